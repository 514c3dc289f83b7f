#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H

// The script API's classes and natives as data, made from NativeIndex.def,
// and the one rule that binds a native to its function.
//
// Each class has a namespace table, IdNatives, defined in the class's own
// file (Engine/Bytecode/StandardLibrary/IdNatives.cpp) and listing the
// natives of the class that are built, Lua-auxlib style:
//
//     const NativeImpl StringNatives[] = {
//         NATIVE_IMPL(String, Format),
//         NATIVE_IMPL(String, Split),
//         NATIVE_TABLE_END,
//     };
//
// Registration looks every native of the index up in its class's table; a
// native the table does not list is registered all the same, as a stub that
// raises "<Class>.<Name> is not implemented yet." when called, so that every
// game script links. Making a native real is thus a change to its own
// class's file only: define the function (its declaration is below) and
// add its NATIVE_IMPL line.

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

#include <string>

// One built native of a namespace table.
struct NativeImpl {
    const char* Name; // the script name within its class
    NativeFn Function;
};

#define NATIVE_IMPL(klass, name) {#name, klass##_##name}
#define NATIVE_TABLE_END {NULL, NULL}

// Every native function, declared once: Class_Name, as the index names it.
#define NATIVE_CLASS(id, scriptName, nameSpace, summary)
#define NATIVE(klass, name, parameters) VMValue klass##_##name(int argCount, VMValue* args, uint32 threadID);
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS

// The namespace tables, one per class.
#define NATIVE_CLASS(id, scriptName, nameSpace, summary) extern const NativeImpl id##Natives[];
#define NATIVE(klass, name, parameters)
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS

// Class numbers, in index order: NATIVE_CLASS_String ...
enum NativeClassId : int32 {
#define NATIVE_CLASS(id, scriptName, nameSpace, summary) NATIVE_CLASS_##id,
#define NATIVE(klass, name, parameters)
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
    NATIVE_CLASS_COUNT
};

// Native numbers, in index order: NATIVE_String_Format ...
enum NativeId : int32 {
#define NATIVE_CLASS(id, scriptName, nameSpace, summary)
#define NATIVE(klass, name, parameters) NATIVE_##klass##_##name,
#include <Engine/Bytecode/StandardLibrary/NativeIndex.def>
#undef NATIVE
#undef NATIVE_CLASS
    NATIVE_COUNT
};

struct NativeClassInfo {
    const char* Name;      // the script name
    const char* Namespace; // "RSDK", or null for a class among the constants
    const char* Summary;   // one line for the reference
    const NativeImpl* Table;
    int32 FirstNative;     // NativeId of its first native
    int32 NativeCount;
};

struct NativeInfo {
    const char* Name;       // the script name within its class
    int32 Class;            // NativeClassId
    const char* Parameters; // the argument list as the reference shows it
};

class NativeIndex {
public:
    static const NativeClassInfo Classes[NATIVE_CLASS_COUNT];
    static const NativeInfo Natives[NATIVE_COUNT];

    // The built function of a native, from its class's table; null while
    // the native is not built.
    static NativeFn Implementation(int32 id);
    // The function a namespace table lists under a name; null when it lists
    // none (or there is no table).
    static NativeFn FindIn(const NativeImpl* table, const char* name);
    // What registration binds: the built function, else the native's stub.
    static NativeFn Function(int32 id);
    // The stub of a native, distinct for each native so that it can name
    // itself in its report.
    static NativeFn Stub(int32 id);
    // "Draw.Sprite", "RSDK.Math.Sin256".
    static std::string QualifiedName(int32 id);
    // The native of a class (NativeClassId) with that script name; -1 when
    // the class holds none of that name.
    static int32 Find(int32 klass, const char* name);
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H */
