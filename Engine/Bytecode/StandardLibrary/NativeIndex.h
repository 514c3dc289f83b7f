#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H

// The script API's classes and natives as data, made from NativeIndex.def,
// the one list of them.
//
// Each native's function is the index's Class_Name, taken by address into
// its record here, which registration binds. So a native is added with one
// row of the index and one function in its class's file,
// Engine/Bytecode/StandardLibrary/<Class>Natives.cpp:
//
//     VMValue String_Length(int argCount, VMValue* args, uint32 threadID) { ... }
//
// A row whose function is written nowhere fails the link of every program
// that registers the API, naming the function ("undefined reference to
// `String_Length(int, VMValue*, unsigned int)'"); a function without a row
// is not registered.

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

#include <string>

// Every native function, declared once: Class_Name, as the index names it.
#define NATIVE_CLASS(id, scriptName, nameSpace, summary)
#define NATIVE(klass, name, parameters) VMValue klass##_##name(int argCount, VMValue* args, uint32 threadID);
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
    int32 FirstNative;     // NativeId of its first native
    int32 NativeCount;
};

struct NativeInfo {
    const char* Name;       // the script name within its class
    int32 Class;            // NativeClassId
    const char* Parameters; // the argument list as the reference shows it
    NativeFn Function;      // Class_Name
};

class NativeIndex {
public:
    static const NativeClassInfo Classes[NATIVE_CLASS_COUNT];
    static const NativeInfo Natives[NATIVE_COUNT];

    // "Draw.Sprite", "RSDK.Math.Sin256".
    static std::string QualifiedName(int32 id);
    // The native of a class (NativeClassId) with that script name; -1 when
    // the class holds none of that name.
    static int32 Find(int32 klass, const char* name);
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_NATIVEINDEX_H */
