#ifndef ENGINE_BYTECODE_TYPES_H
#define ENGINE_BYTECODE_TYPES_H

// Script values and heap objects.
//
// A VMValue is a 16-byte plain record (tag + payload) copied by value
// through stacks, tables, constants and native calls; a zero-filled record
// is null. Objects are records that begin with the header Obj, so any
// object pointer can be read as an Obj* and its kind taken from the header.
// Every object is made by AllocateObject, which links it at the head of the
// list of all objects (GarbageCollector::RootObject) and counts its record
// size in GarbageCollector::GarbageSize.
//
// Who frees what: the collector frees unreachable objects of the kinds that
// scripts make at run time; the script manager releases classes, natives,
// namespaces and enumerations at shutdown; functions and modules are never
// released while the program runs. What each kind owns (and so what goes
// with its record) is listed at the records below.

#include <Engine/Includes/Standard.h>
#include <Engine/Utilities/HashMap.h>

#include <atomic>
#include <vector>

class Stream;
class Material;
class Entity;

struct Obj;
struct ObjClass;
struct ObjFunction;
struct ObjString;
struct ObjUpvalue;
struct ObjModule;
struct FunctionRuntime;

// ---------------------------------------------------------------- values

enum ValueType : uint32 {
    VAL_NULL = 0,
    VAL_INTEGER = 1,
    VAL_DECIMAL = 2,
    VAL_OBJECT = 3,
    // Point at an engine variable; read and written in place. Only the
    // script manager's link calls and entity field links make these, and
    // they live only inside tables: instructions that read such an entry
    // hand out a plain copy of the number.
    VAL_LINKED_INTEGER = 4,
    VAL_LINKED_DECIMAL = 5,
};

struct VMValue {
    uint32 Type;
    union {
        Obj* Object; // first, so that brace-initialisation zeroes all 8 bytes
        int32 Integer;
        float32 Decimal;
        int32* LinkedInteger;
        float32* LinkedDecimal;
    } as;
};

static_assert(sizeof(VMValue) == 16, "VMValue is a 16-byte record");
static_assert(std::is_trivially_copyable<VMValue>::value && std::is_standard_layout<VMValue>::value,
    "VMValue is a plain record");

// Tag tests.
#define IS_NULL(value) ((value).Type == VAL_NULL)
#define IS_INTEGER(value) ((value).Type == VAL_INTEGER)
#define IS_DECIMAL(value) ((value).Type == VAL_DECIMAL)
#define IS_OBJECT(value) ((value).Type == VAL_OBJECT)
#define IS_LINKED_INTEGER(value) ((value).Type == VAL_LINKED_INTEGER)
#define IS_LINKED_DECIMAL(value) ((value).Type == VAL_LINKED_DECIMAL)
// Integer or linked integer; decimal or linked decimal; any of the four.
#define IS_ANY_INTEGER(value) ((value).Type == VAL_INTEGER || (value).Type == VAL_LINKED_INTEGER)
#define IS_ANY_DECIMAL(value) ((value).Type == VAL_DECIMAL || (value).Type == VAL_LINKED_DECIMAL)
#define IS_NUMBER(value) (IS_ANY_INTEGER(value) || IS_ANY_DECIMAL(value))
#define IS_NOT_NUMBER(value) (!IS_NUMBER(value))
#define IS_LINKED(value) ((value).Type == VAL_LINKED_INTEGER || (value).Type == VAL_LINKED_DECIMAL)

// Payloads; no tag check.
#define AS_INTEGER(value) ((value).as.Integer)
#define AS_DECIMAL(value) ((value).as.Decimal)
#define AS_OBJECT(value) ((value).as.Object)
#define AS_LINKED_INTEGER(value) (*(value).as.LinkedInteger)
#define AS_LINKED_DECIMAL(value) (*(value).as.LinkedDecimal)
// The number of an integer or linked integer (a decimal or linked
// decimal), read through the pointer for a linked value.
#define AS_ANY_INTEGER(value) \
    ((value).Type == VAL_LINKED_INTEGER ? *(value).as.LinkedInteger : (value).as.Integer)
#define AS_ANY_DECIMAL(value) \
    ((value).Type == VAL_LINKED_DECIMAL ? *(value).as.LinkedDecimal : (value).as.Decimal)

// A value from its tag and its payload bits, every byte defined (the
// padding after the tag is zero). Built as one 16-byte unit, so that a
// value written to a stack slot or a table is one store: a 16-byte copy of
// the slot soon after (a push, a return) then takes the value forwarded
// from that store, where one made of two stores would wait for them to
// reach the cache.
static inline VMValue MakeValue(uint32 type, uint64 payload) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    typedef uint64 Words __attribute__((vector_size(16)));
    Words words = {(uint64)type, payload};
    VMValue value;
    memcpy((void*)&value, &words, sizeof value);
    return value;
#else
    VMValue value;
    memset((void*)&value, 0, sizeof value);
    value.Type = type;
    memcpy((void*)&value.as, &payload, sizeof payload);
    return value;
#endif
}

// Constructors. The payload bytes past a number are zero, so that equal
// values are equal bytes (the serializer and tests rely on that).
static inline VMValue INTEGER_VAL(int32 integer) {
    return MakeValue(VAL_INTEGER, (uint64)(uint32)integer);
}
static inline VMValue DECIMAL_VAL(float32 decimal) {
    uint32 bits;
    memcpy(&bits, &decimal, sizeof bits);
    return MakeValue(VAL_DECIMAL, (uint64)bits);
}
static inline VMValue OBJECT_VAL(void* object) {
    return MakeValue(VAL_OBJECT, (uint64)(uintptr_t)object);
}
static inline VMValue LINKED_INTEGER_VAL(int32* pointer) {
    VMValue value;
    value.Type = VAL_LINKED_INTEGER;
    value.as.LinkedInteger = pointer;
    return value;
}
static inline VMValue LINKED_DECIMAL_VAL(float32* pointer) {
    VMValue value;
    value.Type = VAL_LINKED_DECIMAL;
    value.as.LinkedDecimal = pointer;
    return value;
}
inline constexpr VMValue NULL_VAL = {VAL_NULL, {nullptr}};

// The native function type. `args` points at the first argument; for a
// method of a built-in class it points at the receiver and `argCount`
// counts it. `threadID` indexes ScriptManager::Threads; errors go there.
typedef VMValue (*NativeFn)(int argCount, VMValue* args, uint32 threadID);

// ---------------------------------------------------------------- objects

enum ObjType : uint32 {
    OBJ_BOUND_METHOD = 0,
    OBJ_CLASS = 1,
    OBJ_CLOSURE = 2,
    OBJ_FUNCTION = 3,
    OBJ_INSTANCE = 4,
    OBJ_NATIVE = 5,
    OBJ_STRING = 6,
    OBJ_UPVALUE = 7,
    OBJ_ARRAY = 8,
    OBJ_MAP = 9,
    OBJ_STREAM = 10,
    OBJ_NAMESPACE = 11,
    OBJ_ENUM = 12,
    OBJ_MODULE = 13,
    OBJ_MATERIAL = 14,
    OBJ_KIND_COUNT = 15
};

struct Obj {
    ObjType Type;
    bool Marked;   // the collector's mark; false outside a collection
    uint8 PoolClass; // ObjectPool class of the object's block; 0 = the engine allocator's
    // Where the VM looks up methods and hooks: an instance's class, or the
    // built-in class of strings, functions, arrays, maps and materials as it
    // stood when the object was made; null for the other kinds.
    ObjClass* Class;
    Obj* Next;     // list of all objects, newest first
};

// Class hooks. Each returns true when it handled the name or index. A read
// hook given a null result only answers whether it knows the name.
typedef bool (*PropertyGetFn)(Obj* object, uint32 hash, VMValue* result, uint32 threadID);
typedef bool (*PropertySetFn)(Obj* object, uint32 hash, VMValue value, uint32 threadID);
typedef bool (*ElementGetFn)(Obj* object, VMValue index, VMValue* result, uint32 threadID);
typedef bool (*ElementSetFn)(Obj* object, VMValue index, VMValue value, uint32 threadID);
typedef Obj* (*ClassNewFn)(void);

// The code of one function.
struct Chunk {
    int32 Count;     // code bytes in use
    int32 Capacity;  // code bytes allocated; 0 for code loaded from a file
    uint8* Code;
    uint8* Failsafe; // set by OP_FAILSAFE; Init leaves it
    // One entry per code byte: line in the low 16 bits, column in the high
    // 16. Null without debug information. For loaded code this points into
    // the file's bytes at any alignment: read entries only with GetLine.
    int32* Lines;
    std::vector<VMValue>* Constants;
    // Code and Lines were allocated here (compiler output) rather than
    // pointing into a loaded module's bytes. Init leaves it.
    bool OwnsMemory;

    void Init();
    // Appends one code byte with its line entry; capacity runs 0, 8, 16, 32...
    void Write(uint8 byte, int line);
    // Resizes Code and Lines to Capacity entries and sets OwnsMemory.
    void Alloc();
    int AddConstant(VMValue value);
    // Frees Code and Lines when owned, and the constant vector (not the
    // objects among the constants).
    void Free();

    // The line entry of code byte `offset`; 0 without debug information.
    int32 GetLine(int32 offset) const {
        if (!Lines)
            return 0;
        int32 entry;
        memcpy(&entry, (const uint8*)Lines + (size_t)offset * sizeof(int32), sizeof(int32));
        return entry;
    }
};

// Owns nothing.
struct ObjBoundMethod {
    Obj Object;
    VMValue Receiver;
    ObjFunction* Method;
};

// Owns Methods and Fields.
struct ObjClass {
    Obj Object;
    ObjString* Name;               // set by whoever makes the class
    uint32 Hash;                   // Murmur hash of the name
    HashMap<VMValue>* Methods;     // methods, natives, class constants and links by name hash
    HashMap<VMValue>* Fields;      // static fields by name hash
    PropertyGetFn PropertyGet;
    PropertySetFn PropertySet;
    ElementGetFn ElementGet;
    ElementSetFn ElementSet;
    VMValue Initializer;           // constructor, called after the object is made
    ClassNewFn NewFn;              // when set, makes the object instead of NewInstance
    uint8 Type;                    // 1 for a class that extends an existing one
    uint32 ParentHash;             // 0 for none
    ObjClass* Parent;              // bound lazily from ParentHash
    // The slots the class's instances came to need (at most what fits a
    // pool block), so that NewInstance makes each with that many in its
    // own block.
    uint32 InstanceSlots;
};

// Owns the Upvalues array. Nothing makes closures yet; the kind is kept so
// that the type names, printing and typeof stay complete.
struct ObjClosure {
    Obj Object;
    ObjFunction* Function;
    ObjUpvalue** Upvalues;
    int32 UpvalueCount;
};

// Owns the constant vector, and Code and Lines when Chunk.OwnsMemory.
struct ObjFunction {
    Obj Object;
    int32 Arity;         // declared parameters
    int32 MinArity;      // parameters a call must supply
    int32 UpvalueCount;
    struct Chunk Chunk;
    ObjModule* Module;
    ObjString* Name;
    ObjString* ClassName; // for a method, a copy of its class's name
    uint32 NameHash;      // Murmur hash of the name; set by the module reader
    // The interpreter's rewritten copy of the code once made (see
    // VMThread::GetRuntime), so that a call finds it without a lookup; null
    // before, and again once the script manager forgets the copies.
    std::atomic<FunctionRuntime*> Runtime;
};

struct InstanceLayout;

// Owns its slots outside its block, which FreeObjectParts releases. Which
// name is in which slot, or in which member of the bound entity, is the
// layout's (InstanceFields.h); the layout and the slots change together.
struct ObjInstance {
    Obj Object;           // Object.Class is the instance's class
    const InstanceLayout* Layout;
    VMValue* Slots;       // Layout->SlotCount values in use, Capacity allocated
    uint32 Capacity;
    uint32 InlineCapacity; // slots in the instance's own block, after the record
    uint8 SlotsPoolClass;  // ObjectPool class of slots outside the block; 0 = the engine allocator's
    Entity* BoundEntity;  // the scene entity bound to the instance, or null
    PropertyGetFn PropertyGet;
    PropertySetFn PropertySet;
};

// Where an instance's own slots start in its block: on a 16-byte boundary,
// so that no 16-byte value straddles two cache lines.
#define INSTANCE_SLOTS_AT ((sizeof(ObjInstance) + 15) / 16 * 16)

struct ObjNative {
    Obj Object;
    NativeFn Function;
};

// Owns Chars, which FreeStringChars releases. Never interned: two strings
// with one text are two objects.
struct ObjString {
    Obj Object;
    size_t Length;  // bytes, without the terminator
    char* Chars;    // Length bytes and a NUL, from the engine allocator or in the record's block
    uint32 Hash;    // FNV-1a of the bytes; 0 for strings made by AllocString
    // The text's hash as a map key (StringKeyHash), kept once a lookup
    // needed it: texts never change once a string is handed out.
    uint32 KeyHash;
    uint32 KeySpread; // TranslateHashMapIndex(KeyHash), kept with it
    bool KeyHashed;
    bool CharsInBlock; // Chars follow the record in its own block (AllocString)
    // The bytes before the first NUL (what the script API counts as the
    // text), kept once a native asked, for the same reason as KeyHash.
    bool TextLengthKnown;
    uint32 TextLength;
};

// Nothing makes upvalues yet (see ObjClosure).
struct ObjUpvalue {
    Obj Object;
    VMValue* Value;
    VMValue Closed;
    ObjUpvalue* Next;
};

// Owns the Values vector, whose record follows the array's in its block
// (NewArray): an array is one allocation until it holds elements.
struct ObjArray {
    Obj Object;
    std::vector<VMValue>* Values;
};

static_assert(sizeof(ObjArray) % alignof(std::vector<VMValue>) == 0, "an array's vector follows its record");

// Owns both tables (not the key strings, which the collector reaches through
// the map). Both use the default text hash, so a key text has the same key in
// both; Values keeps the insertion order that iteration follows, Keys the
// strings for listing and printing. A key string's text is the key's whole
// text (no NUL inside), and it is often the very string the key was stored
// with: strings never change once handed out, so `keys()` and the printers
// hand the same objects out again.
struct ObjMap {
    Obj Object;
    HashMap<VMValue>* Values;
    HashMap<ObjString*>* Keys;
};

// Owns the engine stream, closed with the object unless Closed is set.
struct ObjStream {
    Obj Object;
    Stream* EngineStream;
    bool Writable;
    bool Closed;
};

// Owns Fields.
struct ObjNamespace {
    Obj Object;
    ObjString* Name;
    uint32 Hash;
    HashMap<VMValue>* Fields;
    bool InUse;
};

// Owns Fields.
struct ObjEnum {
    Obj Object;
    ObjString* Name;
    uint32 Hash;
    HashMap<VMValue>* Fields; // member values by name hash
};

// One loaded compiled file. Owns the two vectors (not the functions).
struct ObjModule {
    Obj Object;
    std::vector<ObjFunction*>* Functions; // function 0 is the top-level code
    std::vector<VMValue>* Locals;         // module locals in definition order
    ObjString* SourceFilename;
};

// Owns nothing: releasing it only takes the material off Material::List.
struct ObjMaterial {
    Obj Object;
    Material* EngineMaterial; // null once the material is gone
};

// One compiled file held in memory. The bytes must outlive every function
// read from them: loaded code points into them.
struct BytecodeContainer {
    uint8* Data;
    size_t Size;
};

// Kind tests and casts.
static inline bool IsObjectType(VMValue value, ObjType type) {
    return value.Type == VAL_OBJECT && value.as.Object->Type == type;
}
#define OBJECT_TYPE(value) (AS_OBJECT(value)->Type)
#define IS_BOUND_METHOD(value) IsObjectType(value, OBJ_BOUND_METHOD)
#define IS_CLASS(value) IsObjectType(value, OBJ_CLASS)
#define IS_CLOSURE(value) IsObjectType(value, OBJ_CLOSURE)
#define IS_FUNCTION(value) IsObjectType(value, OBJ_FUNCTION)
#define IS_INSTANCE(value) IsObjectType(value, OBJ_INSTANCE)
#define IS_NATIVE(value) IsObjectType(value, OBJ_NATIVE)
#define IS_STRING(value) IsObjectType(value, OBJ_STRING)
#define IS_UPVALUE(value) IsObjectType(value, OBJ_UPVALUE)
#define IS_ARRAY(value) IsObjectType(value, OBJ_ARRAY)
#define IS_MAP(value) IsObjectType(value, OBJ_MAP)
#define IS_STREAM(value) IsObjectType(value, OBJ_STREAM)
#define IS_NAMESPACE(value) IsObjectType(value, OBJ_NAMESPACE)
#define IS_ENUM(value) IsObjectType(value, OBJ_ENUM)
#define IS_MODULE(value) IsObjectType(value, OBJ_MODULE)
#define IS_MATERIAL(value) IsObjectType(value, OBJ_MATERIAL)

#define AS_BOUND_METHOD(value) ((ObjBoundMethod*)AS_OBJECT(value))
#define AS_CLASS(value) ((ObjClass*)AS_OBJECT(value))
#define AS_CLOSURE(value) ((ObjClosure*)AS_OBJECT(value))
#define AS_FUNCTION(value) ((ObjFunction*)AS_OBJECT(value))
#define AS_INSTANCE(value) ((ObjInstance*)AS_OBJECT(value))
#define AS_NATIVE(value) (((ObjNative*)AS_OBJECT(value))->Function)
#define AS_STRING(value) ((ObjString*)AS_OBJECT(value))
#define AS_CSTRING(value) (((ObjString*)AS_OBJECT(value))->Chars)
#define AS_UPVALUE(value) ((ObjUpvalue*)AS_OBJECT(value))
#define AS_ARRAY(value) ((ObjArray*)AS_OBJECT(value))
#define AS_MAP(value) ((ObjMap*)AS_OBJECT(value))
#define AS_STREAM(value) ((ObjStream*)AS_OBJECT(value))
#define AS_NAMESPACE(value) ((ObjNamespace*)AS_OBJECT(value))
#define AS_ENUM(value) ((ObjEnum*)AS_OBJECT(value))
#define AS_MODULE(value) ((ObjModule*)AS_OBJECT(value))
#define AS_MATERIAL(value) ((ObjMaterial*)AS_OBJECT(value))

// ---------------------------------------------------------------- allocation

// Allocates `size` bytes (the kind's record size) under "AllocateObject",
// fills the header, links the object at the head of the list of all objects
// and counts `size` in GarbageCollector::GarbageSize. Never starts a
// collection. Takes the script lock while more than one VM thread runs.
// Out of memory is fatal: logged, and the program ends with exit code -1.
Obj* AllocateObject(size_t size, ObjType type);
// Frees the block AllocateObject made, wherever it came from; what the
// object owns is the caller's to release first.
void FreeObjectBlock(Obj* object);

ObjBoundMethod* NewBoundMethod(VMValue receiver, ObjFunction* method);
ObjClass* NewClass(uint32 hash);
ObjClosure* NewClosure(ObjFunction* function);
ObjFunction* NewFunction();
ObjInstance* NewInstance(ObjClass* klass);
ObjNative* NewNative(NativeFn function);
ObjUpvalue* NewUpvalue(VMValue* slot);
ObjArray* NewArray();
ObjMap* NewMap();
ObjStream* NewStream(Stream* stream, bool writable);
ObjNamespace* NewNamespace(uint32 hash);
ObjEnum* NewEnum(uint32 hash);
ObjModule* NewModule();
ObjMaterial* NewMaterial(Material* material);

// Strings. The string takes over `chars`, which must come from the engine
// allocator and hold a NUL after `length` bytes.
ObjString* AllocateString(char* chars, size_t length, uint32 hash);
ObjString* TakeString(char* chars, size_t length);
ObjString* TakeString(char* chars);
// Copies exactly `length` bytes (NULs included) and adds a terminator.
ObjString* CopyString(const char* text, size_t length);
ObjString* CopyString(const char* text);
// Copies the bytes and keeps the source's hash as it is.
ObjString* CopyString(ObjString* source);
// A string of `length` bytes for the caller to fill; NUL at `length`, and
// its hash stays 0. The bytes share the record's block.
ObjString* AllocString(size_t length);
// The key under which a text map (HashMap::HashText with the default hash)
// files the string's text, up to its first NUL as every text key is.
uint32 ComputeStringKeyHash(ObjString* string);
// The bytes before the first NUL; counted once for texts under 4 GiB.
size_t StringTextLength(ObjString* string);
static inline uint32 StringKeyHash(ObjString* string) {
    return string->KeyHashed ? string->KeyHash : ComputeStringKeyHash(string);
}
// Releases a string's bytes wherever they are; the record stays for the
// caller to free.
void FreeStringChars(ObjString* string);

// Releases what an object owns apart from its block, by kind: a class's
// tables, a closure's upvalue slots, a function's code, an instance's
// fields, a string's bytes, an array's values, a map's keys and values, a
// namespace's or enumeration's fields, a module's tables. Never the objects
// named in them. Streams and materials hold engine resources, which only
// the collector gives back; they and the kinds that own nothing are left
// as they are. The block itself stays for FreeObjectBlock.
void FreeObjectParts(Obj* object);
// The record size a kind's allocator counts in GarbageCollector::GarbageSize.
size_t ObjectRecordSize(uint32 type);
// The bytes an object owns beyond its record, as it stands now: the text of
// a string, the element array of an array, the tables of a map, the value
// slots of an instance (in its block or outside it). An estimate from capacities; what the collector's
// trigger counts (GarbageCollector::BlockSize).
size_t ObjectBlockSize(Obj* object);

// ---------------------------------------------------------------- names

// Identity test of constants: same tag and same integer, float-equal
// decimal (so 0.0 equals -0.0 and NaN equals nothing) or the same object.
// Script equality is ScriptManager::ValuesSortaEqual, not this.
bool ValuesEqual(VMValue a, VMValue b);

// "Null", "Integer", "Decimal", "Object"; "Unknown Type" otherwise.
const char* GetTypeString(uint32 type);
// The kind names ("Bound Method" ... "Material"); "Unknown Object Type".
const char* GetObjectTypeString(uint32 type);
// The kind name of an object, the tag name otherwise.
const char* GetValueTypeString(VMValue value);

#endif /* ENGINE_BYTECODE_TYPES_H */
