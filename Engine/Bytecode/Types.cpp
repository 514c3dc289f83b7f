// Script heap objects: the allocators of every kind, the strings' texts, what
// each kind owns and frees, and the code chunks of functions; value equality
// and type names.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/FNV1A.h>
#include <Engine/Hashing/Murmur.h>

#include <new>


// A block of `size` bytes whose first `counted` are the object's record;
// the rest is the allocator's to fill.
static Obj* AllocateObjectBlock(size_t size, size_t counted, ObjType type) {
    // The pool and the list head and the count are shared by every VM
    // thread.
    bool locked = ScriptManager::Lock();
    // Kept in a local until the record has been zeroed, then stored in the header, where
    // FreeObjectBlock finds it to give the block back the way it came.
    uint8 poolClass;
    Obj* object = (Obj*)ObjectPool::Take(size, "AllocateObject", "Out of memory for a script object!", &poolClass);
    // Records are filled field by field by their allocators; zeroing first
    // keeps any field an allocator forgets (and the padding) deterministic.
    memset((void*)object, 0, counted);
    // Some allocators rely on the zeroed record instead of setting every field: a string's
    // KeyHashed and TextLengthKnown, a class's InstanceSlots and a function's Runtime all start
    // out this way.
    object->Type = type;
    object->Marked = false;
    object->PoolClass = poolClass;
    object->Class = NULL;

    object->Next = GarbageCollector::RootObject;
    GarbageCollector::RootObject = object;
    // The record and the rest of the block are counted apart: a string of 5 bytes passes
    // sizeof(ObjString) and 6, the text with its NUL.
    GarbageCollector::CountRecord(counted, size - counted);
    if (locked)
        ScriptManager::Unlock();
    return object;
}

// For kinds with nothing behind the record: the whole block is zeroed and counted as record.
Obj* AllocateObject(size_t size, ObjType type) {
    return AllocateObjectBlock(size, size, type);
}

void FreeObjectBlock(Obj* object) {
    // Only a pooled block needs the lock here; class 0 goes back without it. The answer is kept in
    // a local because the header can no longer be read once the block is returned.
    bool locked = object->PoolClass && ScriptManager::Lock();
    ObjectPool::TakeBack(object, object->PoolClass);
    if (locked)
        ScriptManager::Unlock();
}

#define ALLOCATE_OBJ(type, kind, label) ((type*)Rename(AllocateObject(sizeof(type), kind), label))

// Hands the block to the memory tracker under its kind's own label, and returns it so that the
// call can sit inside a cast.
static Obj* Rename(Obj* object, const char* label) {
    Memory::Track(object, label);
    return object;
}

ObjBoundMethod* NewBoundMethod(VMValue receiver, ObjFunction* method) {
    ObjBoundMethod* bound = ALLOCATE_OBJ(ObjBoundMethod, OBJ_BOUND_METHOD, "NewBoundMethod");
    bound->Receiver = receiver;
    bound->Method = method;
    return bound;
}

ObjClass* NewClass(uint32 hash) {
    ObjClass* klass = ALLOCATE_OBJ(ObjClass, OBJ_CLASS, "NewClass");
    klass->Name = NULL;
    klass->Hash = hash;
    // The tables are separate blocks that FreeObjectParts deletes. ObjectBlockSize reports 0 for a
    // class, so their size never enters that estimate.
    klass->Methods = new HashMap<VMValue>(NULL, 4);
    klass->Fields = new HashMap<VMValue>(NULL, 16);
    klass->PropertyGet = NULL;
    klass->PropertySet = NULL;
    klass->ElementGet = NULL;
    klass->ElementSet = NULL;
    klass->Initializer = NULL_VAL;
    klass->NewFn = NULL;
    klass->Type = 0;
    klass->ParentHash = 0;
    klass->Parent = NULL;
    return klass;
}

ObjClosure* NewClosure(ObjFunction* function) {
    int32 count = function->UpvalueCount > 0 ? function->UpvalueCount : 0;
    // At least one slot is requested even for a count of 0, because an allocation of zero bytes
    // may return null, which the check below would take for running out of memory.
    ObjUpvalue** upvalues =
        (ObjUpvalue**)Memory::TrackedMalloc("ObjUpvalue*", sizeof(ObjUpvalue*) * (count ? count : 1));
    if (!upvalues)
        Memory::OutOfMemory("Out of memory for a closure's upvalues!");
    for (int32 i = 0; i < count; i++)
        upvalues[i] = NULL;

    ObjClosure* closure = (ObjClosure*)AllocateObject(sizeof(ObjClosure), OBJ_CLOSURE);
    closure->Function = function;
    closure->Upvalues = upvalues;
    closure->UpvalueCount = function->UpvalueCount;
    return closure;
}

ObjFunction* NewFunction() {
    ObjFunction* function = ALLOCATE_OBJ(ObjFunction, OBJ_FUNCTION, "NewFunction");
    function->Object.Class = FunctionImpl::Class;
    function->Arity = 0;
    function->MinArity = 0;
    function->UpvalueCount = 0;
    function->Chunk.Failsafe = NULL;
    // Not owned until Chunk::Alloc runs, so Chunk::Free leaves code that points into a loaded
    // module's bytes alone. Chunk::Init does not set this field, hence the assignment here.
    function->Chunk.OwnsMemory = false;
    function->Chunk.Init();
    function->Module = NULL;
    function->Name = NULL;
    function->ClassName = NULL;
    // Compiled functions carry no hash until the module reader sets one;
    // a stale one would name them wrongly in traces.
    function->NameHash = 0;
    return function;
}

// An instance and its first slots in one block, as many as the class's
// instances came to need (ObjClass::InstanceSlots): one allocation per
// instance, from the object pool's class of that size, and a field read
// touches the line of the instance's header. Only the record counts in
// GarbageSize; the slots count as the instance's own memory.
ObjInstance* NewInstance(ObjClass* klass) {
    // A null class is accepted and gives an instance with no slots of its own and a null header
    // Class.
    uint32 inlineSlots = klass ? klass->InstanceSlots : 0;
    // With 8-byte pointers the record takes 80 bytes, already a multiple of 16, so three slots
    // make a block of 80 + 3 * 16 = 128 bytes.
    size_t size = INSTANCE_SLOTS_AT + (size_t)inlineSlots * sizeof(VMValue);
    uint8* block = (uint8*)Rename(AllocateObjectBlock(size, sizeof(ObjInstance), OBJ_INSTANCE), "NewInstance");
    ObjInstance* instance = (ObjInstance*)block;
    instance->Object.Class = klass;
    instance->Layout = InstanceFields::Empty();
    instance->Slots = InstanceFields::InlineSlots(instance);
    instance->Capacity = inlineSlots;
    // Describes the room in the block itself, which stays there even if Slots later points
    // elsewhere; ObjectBlockSize goes on counting it.
    instance->InlineCapacity = inlineSlots;
    instance->SlotsPoolClass = 0;
    // Slots past the layout's count are never read; null keeps them plain.
    memset((void*)instance->Slots, 0, (size_t)inlineSlots * sizeof(VMValue));
    instance->BoundEntity = NULL;
    instance->PropertyGet = NULL;
    instance->PropertySet = NULL;
    return instance;
}

ObjNative* NewNative(NativeFn function) {
    ObjNative* native = ALLOCATE_OBJ(ObjNative, OBJ_NATIVE, "NewNative");
    native->Function = function;
    return native;
}

ObjUpvalue* NewUpvalue(VMValue* slot) {
    ObjUpvalue* upvalue = (ObjUpvalue*)AllocateObject(sizeof(ObjUpvalue), OBJ_UPVALUE);
    upvalue->Value = slot;
    upvalue->Closed = NULL_VAL;
    upvalue->Next = NULL;
    return upvalue;
}

ObjArray* NewArray() {
    size_t size = sizeof(ObjArray) + sizeof(std::vector<VMValue>);
    ObjArray* array = (ObjArray*)Rename(AllocateObjectBlock(size, sizeof(ObjArray), OBJ_ARRAY), "NewArray");
    array->Object.Class = ArrayImpl::Class;
    // Built in place right behind the record, so it must be ended by an explicit destructor call,
    // as FreeObjectParts does, and never by delete.
    array->Values = new (array + 1) std::vector<VMValue>();
    return array;
}

ObjMap* NewMap() {
    ObjMap* map = ALLOCATE_OBJ(ObjMap, OBJ_MAP, "NewMap");
    map->Object.Class = MapImpl::Class;
    map->Values = new HashMap<VMValue>(NULL, 4);
    map->Keys = new HashMap<ObjString*>(NULL, 4);
    // Both tables lie outside the map's block, so allocating the record did not count them. This
    // must follow their creation, since the size is worked out from their capacities.
    GarbageCollector::CountBlock(ObjectBlockSize((Obj*)map));
    return map;
}

ObjStream* NewStream(Stream* stream, bool writable) {
    ObjStream* object = ALLOCATE_OBJ(ObjStream, OBJ_STREAM, "NewStream");
    object->EngineStream = stream;
    object->Writable = writable;
    object->Closed = false;
    return object;
}

ObjNamespace* NewNamespace(uint32 hash) {
    ObjNamespace* ns = ALLOCATE_OBJ(ObjNamespace, OBJ_NAMESPACE, "NewNamespace");
    ns->Name = NULL;
    ns->Hash = hash;
    ns->Fields = new HashMap<VMValue>(NULL, 16);
    ns->InUse = false;
    return ns;
}

ObjEnum* NewEnum(uint32 hash) {
    ObjEnum* enumeration = ALLOCATE_OBJ(ObjEnum, OBJ_ENUM, "NewEnum");
    enumeration->Name = NULL;
    enumeration->Hash = hash;
    enumeration->Fields = new HashMap<VMValue>(NULL, 16);
    return enumeration;
}

ObjModule* NewModule() {
    ObjModule* module = ALLOCATE_OBJ(ObjModule, OBJ_MODULE, "NewModule");
    module->Functions = new std::vector<ObjFunction*>();
    module->Locals = new std::vector<VMValue>();
    module->SourceFilename = NULL;
    return module;
}

ObjMaterial* NewMaterial(Material* material) {
    ObjMaterial* object = ALLOCATE_OBJ(ObjMaterial, OBJ_MATERIAL, "NewMaterial");
    object->Object.Class = MaterialImpl::Class;
    object->EngineMaterial = material;
    return object;
}

// ---------------------------------------------------------------- strings

ObjString* AllocateString(char* chars, size_t length, uint32 hash) {
    // The text stays in the caller's block: CharsInBlock is left false by the zeroed record, which
    // tells FreeStringChars to free Chars separately.
    ObjString* string = ALLOCATE_OBJ(ObjString, OBJ_STRING, "NewString");
    // Counts the NUL too, matching what ObjectBlockSize reports for a string.
    GarbageCollector::CountBlock(length + 1);
    string->Object.Class = StringImpl::Class;
    string->Length = length;
    string->Chars = chars;
    string->Hash = hash;
    return string;
}

ObjString* TakeString(char* chars, size_t length) {
    return AllocateString(chars, length, FNV1A::EncryptData(chars, length));
}

// Measures up to the first NUL; a text with NULs inside needs the overload that takes a length.
ObjString* TakeString(char* chars) {
    return TakeString(chars, strlen(chars));
}

// A copy keeps its text in its own block (AllocString): one allocation,
// which matters where natives make strings by the thousand (split, keys).
ObjString* CopyString(const char* text, size_t length) {
    ObjString* string = AllocString(length);
    // An empty copy skips memcpy, whose pointers must be valid even for zero bytes.
    if (length)
        memcpy(string->Chars, text, length);
    // AllocString leaves the hash at 0, so it has to be set once the bytes are in place.
    string->Hash = FNV1A::EncryptData(text, length);
    return string;
}

ObjString* CopyString(const char* text) {
    return CopyString(text, strlen(text));
}

ObjString* CopyString(ObjString* source) {
    ObjString* string = AllocString(source->Length);
    if (source->Length)
        memcpy(string->Chars, source->Chars, source->Length);
    // Nothing is recomputed: a source whose hash was left at 0 by AllocString gives a copy with 0
    // as well.
    string->Hash = source->Hash;
    return string;
}

// The text follows the record in its block: one allocation per string,
// which matters where strings are built by the million (concatenation) in
// a run that never collects.
ObjString* AllocString(size_t length) {
    // Without this check the block size could wrap round to a small number, and the terminator
    // would be written far outside the block.
    if (length > SIZE_MAX - sizeof(ObjString) - 1)
        Memory::OutOfMemory("Out of memory for a script string!");
    ObjString* string = (ObjString*)Rename(
        AllocateObjectBlock(sizeof(ObjString) + length + 1, sizeof(ObjString), OBJ_STRING), "NewString");
    string->Object.Class = StringImpl::Class;
    string->Length = length;
    string->Chars = (char*)(string + 1);
    // Only the record was zeroed, so the bytes before this terminator are undefined until the
    // caller writes them.
    string->Chars[length] = '\0';
    string->Hash = 0;
    string->CharsInBlock = true;
    return string;
}

uint32 ComputeStringKeyHash(ObjString* string) {
    // Uses strlen and not Length, so a string holding "a", a NUL and "b" gets the same key as
    // plain "a". The hash is kept from here on, so the text must be final before the first lookup.
    string->KeyHash = Murmur::EncryptData(string->Chars, strlen(string->Chars));
    string->KeySpread = TranslateHashMapIndex(string->KeyHash);
    string->KeyHashed = true;
    return string->KeyHash;
}

size_t StringTextLength(ObjString* string) {
    // A flag of its own is needed because 0 is a valid length, for an empty text or one that
    // starts with a NUL.
    if (string->TextLengthKnown)
        return string->TextLength;
    // Bounded by Length: "ab", a NUL and "cd" has Length 5 and gives 2, while a text with no NUL
    // inside gives Length itself.
    size_t length = strnlen(string->Chars, string->Length);
    // A longer count does not fit the 32-bit field, so it is not kept and each call counts again.
    if (length <= UINT32_MAX) {
        string->TextLength = (uint32)length;
        string->TextLengthKnown = true;
    }
    return length;
}

void FreeStringChars(ObjString* string) {
    // Text inside the record's block has no allocation of its own; it goes when FreeObjectBlock
    // returns the block.
    if (!string->CharsInBlock)
        Memory::Free(string->Chars);
    string->Chars = NULL;
}

template <typename T>
static size_t TableSize(const HashMap<T>* map) {
    // Counts the whole element array by capacity, used or not; a null table counts as 0.
    return map ? sizeof(HashMap<T>) + (size_t)map->Capacity * sizeof(HashMapElement<T>) : 0;
}

size_t ObjectBlockSize(Obj* object) {
    switch (object->Type) {
    case OBJ_STRING:
        // The same figure whether the text shares the record's block or has its own, so both ways
        // of making a string weigh alike.
        return ((ObjString*)object)->Length + 1;
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        // Adds both places: the slots in the block are still allocated after the values have moved
        // outside it.
        return (size_t)instance->InlineCapacity * sizeof(VMValue) + InstanceFields::OutsideBytes(instance);
    }
    case OBJ_ARRAY: {
        std::vector<VMValue>* values = ((ObjArray*)object)->Values;
        // Follows capacity and not size: room for 8 elements adds 8 * 16 = 128 bytes even if one
        // is in use.
        return values ? sizeof(*values) + values->capacity() * sizeof(VMValue) : 0;
    }
    case OBJ_MAP: {
        // The key strings are objects of their own, counted as such.
        ObjMap* map = (ObjMap*)object;
        return TableSize(map->Values) + TableSize(map->Keys);
    }
    default:
        return 0;
    }
}

// Call this once per object, just before FreeObjectBlock: the pointers to deleted tables are not
// cleared, so the object must not be used afterwards.
void FreeObjectParts(Obj* object) {
    switch (object->Type) {
    case OBJ_CLASS:
        delete ((ObjClass*)object)->Methods;
        delete ((ObjClass*)object)->Fields;
        break;
    case OBJ_CLOSURE:
        // Frees only the array of pointers; the upvalues are objects with blocks of their own.
        Memory::Free(((ObjClosure*)object)->Upvalues);
        break;
    case OBJ_FUNCTION:
        ((ObjFunction*)object)->Chunk.Free();
        break;
    case OBJ_INSTANCE:
        InstanceFields::FreeSlots((ObjInstance*)object);
        break;
    case OBJ_STRING:
        FreeStringChars((ObjString*)object);
        break;
    case OBJ_ARRAY: {
        // The vector's record is in the array's block; its elements are not.
        typedef std::vector<VMValue> Vector;
        ObjArray* array = (ObjArray*)object;
        // Ends the vector in place, which frees its elements' storage. A delete would hand the
        // allocator an address in the middle of the array's block.
        if (array->Values)
            array->Values->~Vector();
        // With Values null, ObjectBlockSize reports 0 for the array instead of reading a destroyed
        // vector.
        array->Values = NULL;
        break;
    }
    case OBJ_MAP: {
        ObjMap* map = (ObjMap*)object;
        // Drops the table, not the strings in it, which are objects on the collector's list.
        delete map->Keys;
        delete map->Values;
        break;
    }
    case OBJ_NAMESPACE:
        delete ((ObjNamespace*)object)->Fields;
        break;
    case OBJ_ENUM:
        delete ((ObjEnum*)object)->Fields;
        break;
    case OBJ_MODULE:
        delete ((ObjModule*)object)->Functions;
        delete ((ObjModule*)object)->Locals;
        break;
    default:
        break;
    }
}

size_t ObjectRecordSize(uint32 type) {
    // Indexed by ObjType, so the entries must follow the order of that enum. A new kind needs its
    // entry in the same position; one left off the end would silently read as 0.
    static const size_t sizes[OBJ_KIND_COUNT] = {
        sizeof(ObjBoundMethod), sizeof(ObjClass), sizeof(ObjClosure), sizeof(ObjFunction), sizeof(ObjInstance),
        sizeof(ObjNative), sizeof(ObjString), sizeof(ObjUpvalue), sizeof(ObjArray), sizeof(ObjMap),
        sizeof(ObjStream), sizeof(ObjNamespace), sizeof(ObjEnum), sizeof(ObjModule), sizeof(ObjMaterial)};
    return type < OBJ_KIND_COUNT ? sizes[type] : 0;
}

// ---------------------------------------------------------------- chunks

void Chunk::Init() {
    // Meant for a chunk that holds nothing: the pointers are overwritten without freeing what they
    // named, and a new constant vector is made each time.
    Count = 0;
    Capacity = 0;
    Code = NULL;
    Lines = NULL;
    Constants = new std::vector<VMValue>();
}

void Chunk::Write(uint8 byte, int line) {
    if (Capacity < Count + 1) {
        if (Capacity >= (1 << 30)) // 2 GiB of code: doubling again would overflow
            Memory::OutOfMemory("Out of memory for a function's code!");
        // Set before Alloc, which takes Capacity as its target size. The ninth byte finds 8
        // entries full and grows both arrays to 16.
        Capacity = Capacity < 8 ? 8 : Capacity * 2;
        Alloc();
    }
    // Code and Lines share one index, so GetLine can find the entry of a byte from its offset
    // alone.
    Code[Count] = byte;
    Lines[Count] = line;
    Count++;
}

void Chunk::Alloc() {
    // Code and Lines must be null or come from an earlier Alloc, since they are passed to Realloc;
    // pointers into a loaded file's bytes must never reach this.
    uint8* code = Code ? (uint8*)Memory::Realloc(Code, (size_t)Capacity)
                       : (uint8*)Memory::TrackedMalloc("Chunk::Code", (size_t)Capacity);
    if (!code)
        Memory::OutOfMemory("Out of memory for a function's code!");
    Code = code;
    // One 4-byte entry per code byte: a capacity of 16 means 16 bytes of code and 64 bytes of
    // lines.
    int32* lines = Lines ? (int32*)Memory::Realloc(Lines, (size_t)Capacity * sizeof(int32))
                         : (int32*)Memory::TrackedMalloc("Chunk::Lines", (size_t)Capacity * sizeof(int32));
    if (!lines)
        Memory::OutOfMemory("Out of memory for a function's code!");
    Lines = lines;
    OwnsMemory = true;
}

int Chunk::AddConstant(VMValue value) {
    // Equal constants are not merged: adding the same value twice gives two indices. Growth may
    // move the vector's storage, so keep the returned index and not a pointer to the element.
    Constants->push_back(value);
    return (int)Constants->size() - 1;
}

void Chunk::Free() {
    // Code that is not owned belongs to the module's bytes, so its pointers and counts are left as
    // they are.
    if (OwnsMemory) {
        Memory::Free(Code);
        Code = NULL;
        Count = 0;
        Capacity = 0;
        Memory::Free(Lines);
        Lines = NULL;
    }
    // The vector is always the chunk's own, even for loaded code, so it goes in both cases. No
    // constant can be added afterwards until Init makes a new one.
    if (Constants) {
        Constants->clear();
        delete Constants;
        Constants = NULL;
    }
}

// ---------------------------------------------------------------- names

bool ValuesEqual(VMValue a, VMValue b) {
    // Tags are compared first, without conversion: Integer 1 and Decimal 1.0 differ, and so do a
    // linked integer and a plain one with the same number.
    if (a.Type != b.Type)
        return false;
    switch (a.Type) {
    case VAL_NULL:
        return true;
    case VAL_INTEGER:
        return AS_INTEGER(a) == AS_INTEGER(b);
    case VAL_DECIMAL:
        return AS_DECIMAL(a) == AS_DECIMAL(b);
    case VAL_OBJECT:
        return AS_OBJECT(a) == AS_OBJECT(b);
    case VAL_LINKED_INTEGER:
        // Compares the addresses, not the numbers behind them: links to two variables that both
        // hold 5 are unequal.
        return a.as.LinkedInteger == b.as.LinkedInteger;
    case VAL_LINKED_DECIMAL:
        return a.as.LinkedDecimal == b.as.LinkedDecimal;
    }
    return false;
}

const char* GetTypeString(uint32 type) {
    switch (type) {
    case VAL_NULL:
        return "Null";
    case VAL_INTEGER:
    // Linked values share the plain names, so a type name does not reveal that a number lives in
    // an engine variable.
    case VAL_LINKED_INTEGER:
        return "Integer";
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL:
        return "Decimal";
    case VAL_OBJECT:
        return "Object";
    }
    return "Unknown Type";
}

// Indexed by ObjType like the sizes in ObjectRecordSize; a name missing at the end would leave a
// null pointer for GetObjectTypeString to return.
static const char* const ObjectTypeNames[OBJ_KIND_COUNT] = {
    "Bound Method",
    "Class",
    "Closure",
    "Function",
    "Instance",
    "Native",
    "String",
    "Upvalue",
    "Array",
    "Map",
    "Stream",
    "Namespace",
    "Enumeration",
    "Module",
    "Material",
};

const char* GetObjectTypeString(uint32 type) {
    if (type < OBJ_KIND_COUNT)
        return ObjectTypeNames[type];
    return "Unknown Object Type";
}

const char* GetValueTypeString(VMValue value) {
    // The kind is read from the object's header, so a value tagged as an object must hold a
    // non-null pointer.
    if (value.Type == VAL_OBJECT)
        return GetObjectTypeString(OBJECT_TYPE(value));
    return GetTypeString(value.Type);
}
