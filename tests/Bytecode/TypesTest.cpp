/*
 * Checks the script value and object layer from the bottom up: the tagged VMValue record, the
 * object allocators, strings, chunks, the script lock and the engine material list. The object
 * tests share one fixture and read global state that the allocators change, namely the collector's
 * object list and size, the pool's block count and the tracked memory table. Most therefore take a
 * count first, allocate, compare against that count, and release the objects before comparing
 * again. Tests that change Memory::IsTracking or ScriptManager::ThreadCount put the value back at
 * their end, since later tests read the same globals.
 */
#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ObjectPool.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Hashing/FNV1A.h>
#include <Engine/Rendering/Material.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(VMValueTest, IsASixteenBytePlainRecordWhoseZeroIsNull) {
    // Both properties are fixed at compile time. Being trivially copyable is also what makes the
    // memset and memcpy calls in these tests valid on a VMValue.
    static_assert(sizeof(VMValue) == 16, "");
    static_assert(std::is_trivially_copyable<VMValue>::value, "");
    VMValue zero;
    memset(&zero, 0, sizeof zero);
    // Tag 0 is null, so memory cleared with zeros already reads as null values and needs no
    // constructor pass.
    EXPECT_TRUE(IS_NULL(zero));
    EXPECT_TRUE(IS_NULL(NULL_VAL));
    EXPECT_EQ(NULL_VAL.as.Object, nullptr);
}

TEST(VMValueTest, ConstructorsSetTagAndPayloadAndZeroTheRest) {
    VMValue i = INTEGER_VAL(-7);
    EXPECT_TRUE(IS_INTEGER(i));
    EXPECT_EQ(AS_INTEGER(i), -7);
    // The upper payload bytes are zero, so equal numbers are equal bytes.
    VMValue j = INTEGER_VAL(-7);
    EXPECT_EQ(memcmp(&i.as, &j.as, sizeof i.as), 0);

    VMValue d = DECIMAL_VAL(1.5f);
    EXPECT_TRUE(IS_DECIMAL(d));
    EXPECT_EQ(AS_DECIMAL(d), 1.5f);
    VMValue e = DECIMAL_VAL(1.5f);
    EXPECT_EQ(memcmp(&d.as, &e.as, sizeof d.as), 0);

    // Every byte is defined, the padding after the tag included (zero).
    int anchor = 0;
    // These payloads have awkward bits: a negative number, the sign bit alone as integer and as
    // decimal, and a full pointer. A constructor that widened a payload carelessly could leave
    // traces of them elsewhere in the record.
    const VMValue made[] = {INTEGER_VAL(-7), INTEGER_VAL(INT32_MIN), DECIMAL_VAL(-0.0f), OBJECT_VAL(&anchor)};
    for (const VMValue& value : made) {
        uint32 padding;
        // The tag fills bytes 0 to 3 and the pointer-sized payload starts at byte 8, so the
        // padding is bytes 4 to 7. Copying the bytes out avoids reading them through a pointer of
        // another type.
        memcpy(&padding, (const unsigned char*)&value + sizeof(uint32), sizeof padding);
        EXPECT_EQ(padding, 0u);
    }
    // The integer is zero-extended, not sign-extended: -1 is 0xFFFFFFFF in the low half and zero
    // in the upper half. Sign extension would give a pointer of all one bits and fail here.
    EXPECT_EQ(INTEGER_VAL(-1).as.Object, (Obj*)(uintptr_t)0xFFFFFFFFu);
    EXPECT_EQ(AS_OBJECT(OBJECT_VAL(&anchor)), (Obj*)&anchor);
}

TEST(VMValueTest, LinkedValuesReadThroughTheirPointer) {
    int32 engineInteger = 5;
    float32 engineDecimal = 2.5f;
    // A linked value holds the address of the engine's variable, so that variable has to outlive
    // the value.
    VMValue li = LINKED_INTEGER_VAL(&engineInteger);
    VMValue ld = LINKED_DECIMAL_VAL(&engineDecimal);
    EXPECT_TRUE(IS_LINKED_INTEGER(li));
    EXPECT_TRUE(IS_ANY_INTEGER(li));
    EXPECT_TRUE(IS_ANY_DECIMAL(ld));
    EXPECT_TRUE(IS_NUMBER(li));
    EXPECT_TRUE(IS_LINKED(ld));
    // The variables change after the values were made. A value that had copied them would still
    // read 5 and 2.5 below.
    engineInteger = 9;
    engineDecimal = -1.0f;
    EXPECT_EQ(AS_ANY_INTEGER(li), 9);
    EXPECT_EQ(AS_LINKED_INTEGER(li), 9);
    EXPECT_EQ(AS_ANY_DECIMAL(ld), -1.0f);
    // The AS_ANY form takes a plain integer as well, so callers need not ask first which of the
    // two they hold.
    EXPECT_EQ(AS_ANY_INTEGER(INTEGER_VAL(3)), 3);
    EXPECT_FALSE(IS_NUMBER(NULL_VAL));
}

TEST(TypeNamesTest, TagsAndKindsHaveTheirNames) {
    // Tags 4 and 5 repeat the names of 1 and 2, because a linked number is named by its number
    // type. Tag 6 and the largest tag check that numbers past the end get the fallback text.
    struct {
        uint32 tag;
        const char* name;
    } tags[] = {{0, "Null"}, {1, "Integer"}, {2, "Decimal"}, {3, "Object"}, {4, "Integer"}, {5, "Decimal"},
        {6, "Unknown Type"}, {0xFFFFFFFF, "Unknown Type"}};
    for (auto& c : tags)
        EXPECT_STREQ(GetTypeString(c.tag), c.name) << c.tag;

    // The position in this list is the kind's number, so the order has to follow that numbering. A
    // new kind needs its name here and a higher bound in the loop and in the check for 15.
    const char* kinds[] = {"Bound Method", "Class", "Closure", "Function", "Instance", "Native", "String",
        "Upvalue", "Array", "Map", "Stream", "Namespace", "Enumeration", "Module", "Material"};
    for (uint32 k = 0; k < 15; k++)
        EXPECT_STREQ(GetObjectTypeString(k), kinds[k]) << k;
    EXPECT_STREQ(GetObjectTypeString(15), "Unknown Object Type");
}

class ObjectTest : public ScriptObjectTest {};

// For an object the name comes from its kind, not from the value's tag, which would give "Object"
// for all of them.
TEST_F(ObjectTest, ValueTypeStringNamesTheKindOfObjects) {
    int32 x = 0;
    EXPECT_STREQ(GetValueTypeString(LINKED_INTEGER_VAL(&x)), "Integer");
    EXPECT_STREQ(GetValueTypeString(OBJECT_VAL(NewArray())), "Array");
    EXPECT_STREQ(GetValueTypeString(OBJECT_VAL(NewEnum(1))), "Enumeration");
    EXPECT_STREQ(GetValueTypeString(NULL_VAL), "Null");
}

TEST_F(ObjectTest, AllocateObjectLinksNewestFirstAndCountsRecordSizes) {
    ObjArray* a = NewArray();
    ObjMap* m = NewMap();
    ObjString* s = CopyString("text");
    // Each allocation becomes the new head of the list, so the walk runs string, map, array. The
    // array's null Next also shows that the list was empty when the test began.
    EXPECT_EQ(GarbageCollector::RootObject, (Obj*)s);
    EXPECT_EQ(s->Object.Next, (Obj*)m);
    EXPECT_EQ(m->Object.Next, (Obj*)a);
    EXPECT_EQ(a->Object.Next, nullptr);
    // Record sizes only: texts, vectors and tables are not counted.
    EXPECT_EQ(GarbageCollector::GarbageSize, sizeof(ObjArray) + sizeof(ObjMap) + sizeof(ObjString));
    for (Obj* o = GarbageCollector::RootObject; o; o = o->Next)
        EXPECT_FALSE(o->Marked);
}

TEST_F(ObjectTest, EveryAllocatorSetsKindClassAndFields) {
    // The zeroed classes serve by address alone: each Impl gets a different one, so the header
    // check can tell which class an allocator put in its object.
    ObjClass stringClass = {}, arrayClass = {}, mapClass = {}, functionClass = {}, materialClass = {};
    StringImpl::Class = &stringClass;
    ArrayImpl::Class = &arrayClass;
    MapImpl::Class = &mapClass;
    FunctionImpl::Class = &functionClass;
    MaterialImpl::Class = &materialClass;

    ObjFunction* function = NewFunction();
    ObjClass* klass = NewClass(0x1234);
    ObjInstance* instance = NewInstance(klass);
    VMValue receiver = OBJECT_VAL(instance);
    ObjBoundMethod* bound = NewBoundMethod(receiver, function);
    // The lambda captures nothing, so it converts to the plain function pointer that a native
    // holds.
    ObjNative* native = NewNative([](int, VMValue*, uint32) { return NULL_VAL; });
    ObjString* string = CopyString("abc");
    VMValue slot = INTEGER_VAL(1);
    ObjUpvalue* upvalue = NewUpvalue(&slot);
    ObjArray* array = NewArray();
    ObjMap* map = NewMap();
    ObjStream* stream = NewStream(NULL, true);
    ObjNamespace* ns = NewNamespace(7);
    ObjEnum* enumeration = NewEnum(8);
    ObjModule* module = NewModule();
    Material engineMaterial(NULL);
    ObjMaterial* material = NewMaterial(&engineMaterial);
    // The count must be set before NewClosure, which sizes the closure's upvalue list from it.
    // Here 3 gives the three null entries checked at the end.
    function->UpvalueCount = 3;
    ObjClosure* closure = NewClosure(function);

    // The Impl classes point at locals of this test. They are cleared before the first ASSERT,
    // which could leave the function early and let later allocations carry dangling class
    // pointers.
    StringImpl::Class = ArrayImpl::Class = MapImpl::Class = FunctionImpl::Class = MaterialImpl::Class = NULL;

    // Kinds whose class is NULL have no Impl class to point to. The instance is the exception, as
    // its class is the one it was made from.
    struct {
        void* object;
        ObjType type;
        ObjClass* klass;
    } headers[] = {
        {bound, OBJ_BOUND_METHOD, NULL}, {klass, OBJ_CLASS, NULL}, {closure, OBJ_CLOSURE, NULL},
        {function, OBJ_FUNCTION, &functionClass}, {instance, OBJ_INSTANCE, klass}, {native, OBJ_NATIVE, NULL},
        {string, OBJ_STRING, &stringClass}, {upvalue, OBJ_UPVALUE, NULL}, {array, OBJ_ARRAY, &arrayClass},
        {map, OBJ_MAP, &mapClass}, {stream, OBJ_STREAM, NULL}, {ns, OBJ_NAMESPACE, NULL},
        {enumeration, OBJ_ENUM, NULL}, {module, OBJ_MODULE, NULL}, {material, OBJ_MATERIAL, &materialClass},
    };
    for (auto& h : headers) {
        // Casting the record to Obj* works because the object header is the record's first member.
        Obj* o = (Obj*)h.object;
        EXPECT_EQ(o->Type, h.type);
        EXPECT_EQ(o->Class, h.klass) << GetObjectTypeString(h.type);
        EXPECT_TRUE(IsObjectType(OBJECT_VAL(o), h.type));
    }

    EXPECT_EQ(klass->Hash, 0x1234u);
    EXPECT_EQ(klass->Name, nullptr);
    // The tables exist from the start with room but no entries, so methods and fields can be put
    // in without a null check.
    EXPECT_EQ(klass->Methods->Count, 0);
    EXPECT_EQ(klass->Methods->Capacity, 4);
    EXPECT_EQ(klass->Fields->Capacity, 16);
    EXPECT_TRUE(IS_NULL(klass->Initializer));
    EXPECT_EQ(klass->Type, 0);
    EXPECT_EQ(klass->ParentHash, 0u);
    EXPECT_EQ(klass->Parent, nullptr);
    EXPECT_EQ(klass->NewFn, nullptr);
    EXPECT_EQ(klass->PropertyGet, nullptr);
    EXPECT_EQ(klass->ElementSet, nullptr);

    EXPECT_EQ(function->Arity, 0);
    EXPECT_EQ(function->MinArity, 0);
    EXPECT_EQ(function->NameHash, 0u);
    EXPECT_EQ(function->Chunk.Count, 0);
    EXPECT_EQ(function->Chunk.Code, nullptr);
    // An ASSERT, since the next line dereferences the pointer. The constants list exists even
    // while the code buffer is still null.
    ASSERT_NE(function->Chunk.Constants, nullptr);
    EXPECT_TRUE(function->Chunk.Constants->empty());

    EXPECT_EQ(InstanceFields::Count(instance), 0u);
    // An instance without fields points at the shared empty layout, not at null.
    EXPECT_EQ(instance->Layout, InstanceFields::Empty());
    EXPECT_EQ(instance->BoundEntity, nullptr);
    EXPECT_EQ(bound->Receiver.as.Object, receiver.as.Object);
    EXPECT_EQ(bound->Method, function);
    EXPECT_NE(native->Function, nullptr);
    // The upvalue is still open: Value points at the live slot, and Closed stays null.
    EXPECT_EQ(upvalue->Value, &slot);
    EXPECT_TRUE(IS_NULL(upvalue->Closed));
    EXPECT_TRUE(array->Values->empty());
    EXPECT_EQ(map->Values->Capacity, 4);
    EXPECT_EQ(map->Keys->Capacity, 4);
    EXPECT_TRUE(stream->Writable);
    EXPECT_FALSE(stream->Closed);
    EXPECT_EQ(ns->Hash, 7u);
    EXPECT_FALSE(ns->InUse);
    EXPECT_EQ(enumeration->Hash, 8u);
    EXPECT_TRUE(module->Functions->empty());
    EXPECT_TRUE(module->Locals->empty());
    EXPECT_EQ(material->EngineMaterial, &engineMaterial);
    EXPECT_EQ(closure->UpvalueCount, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(closure->Upvalues[i], nullptr);
}

TEST_F(ObjectTest, AllocatorsListTheirRecordsUnderTheirLabels) {
    bool saved = Memory::IsTracking;
    // Tracking has to be on before the objects are made, as the label is recorded at allocation.
    Memory::IsTracking = true;
    ObjFunction* function = NewFunction();
    // Closures and upvalues are listed under the general allocator's label, the others under their
    // own. These labels are what a memory listing shows, so changing one changes that listing.
    struct {
        void* object;
        const char* label;
    } cases[] = {
        {NewBoundMethod(NULL_VAL, function), "NewBoundMethod"},
        {NewClass(1), "NewClass"},
        {NewClosure(function), "AllocateObject"},
        {function, "NewFunction"},
        {NewNative(NULL), "NewNative"},
        {CopyString("x"), "NewString"},
        {NewUpvalue(NULL), "AllocateObject"},
        {NewArray(), "NewArray"},
        {NewMap(), "NewMap"},
        {NewStream(NULL, false), "NewStream"},
        {NewNamespace(1), "NewNamespace"},
        {NewEnum(1), "NewEnum"},
        {NewModule(), "NewModule"},
        {NewMaterial(NULL), "NewMaterial"},
    };
    ObjClass* klass = NewClass(2);
    EXPECT_STREQ(Memory::GetName(NewInstance(klass)), "NewInstance");
    for (auto& c : cases)
        EXPECT_STREQ(Memory::GetName(c.object), c.label);
    // TakeString keeps this very block, so its text is still listed under the label given here.
    char* text = (char*)Memory::TrackedMalloc("char", 2);
    strcpy(text, "y");
    ObjString* s = TakeString(text);
    EXPECT_STREQ(Memory::GetName(s->Chars), "char");
    // The objects go before the flag is put back, so tracked blocks are released while tracking is
    // still on.
    FreeAllObjectsForTest();
    Memory::IsTracking = saved;
}

// Slots start inside the instance's block, as many as the class's
// instances came to need; slots that grew out of it keep every field, and
// releasing the instance frees both.
TEST_F(ObjectTest, InstanceFieldsOutgrowTheirBlockWithoutLoss) {
    bool saved = Memory::IsTracking;
    Memory::IsTracking = true;
    size_t before = Memory::TrackedMemory.size();
    ObjClass* klass = NewClass(1);
    size_t withClass = Memory::TrackedMemory.size();
    ObjInstance* first = NewInstance(klass);
    // One new block, as an instance without fields has no separate slot buffer.
    EXPECT_EQ(Memory::TrackedMemory.size(), withClass + 1);
    // No earlier instance of the class has shown a need for slots, so there is no room in the
    // block. Both fields share the one buffer that is added.
    InstanceFields::Put(first, 1u, INTEGER_VAL(1));
    InstanceFields::Put(first, 2u, INTEGER_VAL(2));
    EXPECT_EQ(Memory::TrackedMemory.size(), withClass + 2) << "the first of its class grows its slots";
    // Both are made before either is filled, so the count taken next covers the two blocks, and
    // any later rise must come from slots.
    ObjInstance* small = NewInstance(klass);
    ObjInstance* large = NewInstance(klass);
    size_t made = Memory::TrackedMemory.size();
    InstanceFields::Put(small, 1u, INTEGER_VAL(1));
    InstanceFields::Put(small, 2u, INTEGER_VAL(2));
    EXPECT_EQ(Memory::TrackedMemory.size(), made) << "the next has room in its block";
    EXPECT_EQ(small->Slots, InstanceFields::InlineSlots(small));
    EXPECT_EQ(small->Layout, first->Layout) << "the same names in the same order share a layout";
    // Forty names are far more than the two that the class has learned to make room for. The steps
    // of 977 give distinct hashes from 5 to 38108.
    for (int32 i = 0; i < 40; i++)
        InstanceFields::Put(large, (uint32)i * 977u + 5u, INTEGER_VAL(i));
    EXPECT_NE(large->Slots, InstanceFields::InlineSlots(large));
    // Reads back the whole set after the slots have moved, so a field dropped while growing shows
    // up by its index.
    for (int32 i = 0; i < 40; i++) {
        VMValue value;
        ASSERT_TRUE(InstanceFields::Get(large, (uint32)i * 977u + 5u, &value));
        EXPECT_EQ(value.as.Integer, i);
    }
    FreeAllObjectsForTest();
    // Equal to the count from before the class was made, so the class, its tables, the instances
    // and the outgrown slots have all been released.
    EXPECT_EQ(Memory::TrackedMemory.size(), before);
    Memory::IsTracking = saved;
}

// A string made to be filled, and a copy, hold their bytes in their own
// block; a string given a text keeps that text's block. All are released
// whole.
TEST_F(ObjectTest, StringsAreOneBlockUnlessGivenTheirTextAndAreReleasedWhole) {
    bool saved = Memory::IsTracking;
    Memory::IsTracking = true;
    size_t before = Memory::TrackedMemory.size();
    ObjString* filled = AllocString(5);
    EXPECT_EQ(Memory::TrackedMemory.size(), before + 1);
    memcpy(filled->Chars, "hello", 5);
    // The memcpy brought five letters and no terminator. The comparison holds because AllocString
    // wrote the NUL after them.
    EXPECT_STREQ(filled->Chars, "hello");
    EXPECT_EQ(filled->Length, 5u);
    // Filling the text does not update the hash, which stays 0 until someone computes it.
    EXPECT_EQ(filled->Hash, 0u);
    ObjString* empty = AllocString(0);
    EXPECT_STREQ(empty->Chars, "");
    ObjString* copied = CopyString("hello");
    EXPECT_EQ(Memory::TrackedMemory.size(), before + 3) << "a copy is filled in its own block";
    EXPECT_TRUE(copied->CharsInBlock);
    EXPECT_STREQ(copied->Chars, "hello");
    EXPECT_EQ(copied->Hash, FNV1A::EncryptString("hello"));
    // Copying a string object makes a fourth string and carries the hash along.
    EXPECT_EQ(CopyString(copied)->Hash, copied->Hash);
    char* text = (char*)Memory::TrackedMalloc("char", 6);
    strcpy(text, "taken");
    ObjString* taken = TakeString(text);
    // Four one-block strings, then the text and the object that took it: 4 + 2 = 6.
    EXPECT_EQ(Memory::TrackedMemory.size(), before + 6) << "a taken text stays a block of its own";
    EXPECT_FALSE(taken->CharsInBlock);
    FreeAllObjectsForTest();
    EXPECT_EQ(Memory::TrackedMemory.size(), before);
    Memory::IsTracking = saved;
}

// Objects come from the pool unless memory is tracked, when the tracked
// allocator lists them under their labels; both kinds are released alike.
TEST_F(ObjectTest, ObjectsComeFromThePoolUnlessMemoryIsTracked) {
    bool saved = Memory::IsTracking;
    size_t inUse = ObjectPool::BlocksInUse;
    Memory::IsTracking = false;
    ObjClass* klass = NewClass(1);
    ObjInstance* pooled = NewInstance(klass);
    ObjString* text = AllocString(3);
    EXPECT_NE(pooled->Object.PoolClass, 0);
    EXPECT_NE(text->Object.PoolClass, 0);
    // The class, the instance and the string take one pool block each.
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse + 3);
    Memory::IsTracking = true;
    ObjInstance* tracked = NewInstance(klass);
    // PoolClass 0 marks an object that did not come from the pool, which lets the release tell the
    // two kinds apart in one list.
    EXPECT_EQ(tracked->Object.PoolClass, 0);
    EXPECT_STREQ(Memory::GetName(tracked), "NewInstance");
    FreeAllObjectsForTest();
    // Tracking is on during the release, yet the three pooled objects still went back to the pool.
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse);
    Memory::IsTracking = saved;
}

// Short element buffers and a new map's tables come from the pool as well,
// and all of it goes back with the objects, tracked or not.
TEST_F(ObjectTest, ShortArraysAndNewMapsTakeOnlyPoolBlocks) {
    bool saved = Memory::IsTracking;
    Memory::IsTracking = false;
    size_t inUse = ObjectPool::BlocksInUse;

    ObjMap* map = NewMap();
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse + 1) << "a map's tables and first slots are in its block";
    // Forty keys outgrow the four entries that a new map has room for, so the tables have to move
    // out of its block.
    for (int i = 0; i < 40; i++) {
        char key[8];
        snprintf(key, sizeof key, "k%d", i);
        MapImpl::Put(map, key, INTEGER_VAL(i));
    }
    EXPECT_EQ(map->Values->Count, 40);
    // The first and the last key are looked up, so an entry put in before the tables grew must
    // have survived. The hash comes from the map's own HashText, not from an assumed function.
    EXPECT_EQ(AS_INTEGER(map->Values->Get(map->Values->HashText("k0"))), 0);
    EXPECT_EQ(AS_INTEGER(map->Values->Get(map->Values->HashText("k39"))), 39);

    size_t beforeArray = ObjectPool::BlocksInUse;
    ObjArray* roomy = NewArray(3);
    for (int i = 0; i < 3; i++)
        roomy->Values->push_back(INTEGER_VAL(i));
    EXPECT_EQ(ObjectPool::BlocksInUse, beforeArray + 1) << "three values fit the room they were made with";
    roomy->Values->push_back(INTEGER_VAL(3));
    // One block is the array with its built-in room, the other is the buffer the values moved to.
    EXPECT_EQ(ObjectPool::BlocksInUse, beforeArray + 2) << "a fourth moves them to a pool block";
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(AS_INTEGER((*roomy->Values)[i]), i);

    ObjArray* plain = NewArray();
    plain->Values->assign(32, INTEGER_VAL(7));
    // Two blocks belong to the roomy array, one to this array's record and one to its 32 values: 2
    // + 1 + 1 = 4.
    EXPECT_EQ(ObjectPool::BlocksInUse, beforeArray + 4) << "32 values are still a pool block";
    plain->Values->push_back(INTEGER_VAL(8));
    // The 33rd value is past the pool's limit. The values move elsewhere and their old block
    // returns, so the count falls from 4 to 3.
    EXPECT_EQ(ObjectPool::BlocksInUse, beforeArray + 3) << "33 are not";

    // A copy has no room of its own, and assigning it back keeps the
    // array's.
    ArrayValues copy = *roomy->Values;
    copy.push_back(INTEGER_VAL(4));
    *roomy->Values = copy;
    EXPECT_EQ(roomy->Values->size(), 5u);
    EXPECT_EQ(AS_INTEGER(roomy->Values->back()), 4);
    // The copy is a local, not an object on the collector's list, so FreeAllObjectsForTest would
    // not release its buffer. Emptying it here lets the pool count return to its start.
    copy = ArrayValues();

    FreeAllObjectsForTest();
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse);

    // Tracked, a map is one listed block of its own.
    Memory::IsTracking = true;
    size_t tracked = Memory::TrackedMemory.size();
    ObjMap* listed = NewMap();
    EXPECT_EQ(Memory::TrackedMemory.size(), tracked + 1);
    EXPECT_STREQ(Memory::GetName(listed), "NewMap");
    FreeAllObjectsForTest();
    EXPECT_EQ(Memory::TrackedMemory.size(), tracked);
    Memory::IsTracking = saved;
}

TEST_F(ObjectTest, StringsCarryTheirFNV1AHash) {
    ObjString* empty = CopyString("");
    EXPECT_EQ(empty->Length, 0u);
    EXPECT_EQ(empty->Chars[0], '\0');
    EXPECT_EQ(empty->Hash, 0x811C9DC5u);

    // Exactly n bytes, an earlier NUL included.
    ObjString* withNul = CopyString("a\0b", 3);
    EXPECT_EQ(withNul->Length, 3u);
    // Four bytes are compared, so the terminator after the third byte is checked too.
    EXPECT_EQ(memcmp(withNul->Chars, "a\0b", 4), 0);
    EXPECT_EQ(withNul->Hash, FNV1A::EncryptData("a\0b", 3));

    // The string takes ownership of the text, so the block comes from the engine's allocator and
    // is not freed here.
    char* owned = (char*)Memory::Malloc(4);
    memcpy(owned, "\xE9t\xE9", 4);
    ObjString* taken = TakeString(owned);
    // The same pointer comes back: the text was taken over, not copied.
    EXPECT_EQ(taken->Chars, owned);
    EXPECT_EQ(taken->Length, 3u);
    EXPECT_EQ(taken->Hash, FNV1A::EncryptData("\xE9t\xE9", 3)); // sign-extended bytes

    ObjString* filled = AllocString(2);
    EXPECT_EQ(filled->Chars[2], '\0');
    filled->Chars[0] = 'o';
    filled->Chars[1] = 'k';
    EXPECT_EQ(filled->Hash, 0u);
    ObjString* copy = CopyString(filled);
    // The copy takes over the stored hash, here 0, and does not compute one from "ok".
    EXPECT_EQ(copy->Hash, 0u);
    EXPECT_STREQ(copy->Chars, "ok");
    EXPECT_NE(copy->Chars, filled->Chars);

    // Never interned.
    ObjString* a = CopyString("same");
    ObjString* b = CopyString("same");
    EXPECT_NE(a, b);
    // Objects are compared by address. Equal texts in two strings are therefore different
    // constants.
    EXPECT_FALSE(ValuesEqual(OBJECT_VAL(a), OBJECT_VAL(b)));
    EXPECT_TRUE(ValuesEqual(OBJECT_VAL(a), OBJECT_VAL(a)));
}

TEST(ValuesEqualTest, IsTheConstantIdentityTest) {
    float nan = std::nanf("");
    // Decimals compare as numbers, not as bytes. Comparing bytes would fail two rows: 0.0 and -0.0
    // differ in the sign bit yet are equal, while a NaN has equal bytes yet differs from itself.
    // Different tags are unequal even for 1 and 1.0.
    struct {
        VMValue a, b;
        bool equal;
    } cases[] = {
        {INTEGER_VAL(1), INTEGER_VAL(1), true},
        {INTEGER_VAL(1), INTEGER_VAL(2), false},
        {INTEGER_VAL(1), DECIMAL_VAL(1.0f), false},
        {DECIMAL_VAL(0.0f), DECIMAL_VAL(-0.0f), true},
        {DECIMAL_VAL(nan), DECIMAL_VAL(nan), false},
        {DECIMAL_VAL(2.5f), DECIMAL_VAL(2.5f), true},
        {NULL_VAL, NULL_VAL, true},
        {NULL_VAL, INTEGER_VAL(0), false},
    };
    for (auto& c : cases)
        EXPECT_EQ(ValuesEqual(c.a, c.b), c.equal);
}

TEST(ChunkTest, WriteGrowsByDoublingFromEight) {
    Chunk chunk;
    chunk.Failsafe = NULL;
    chunk.OwnsMemory = false;
    chunk.Init();
    EXPECT_EQ(chunk.Capacity, 0);
    chunk.Write(1, 10);
    EXPECT_EQ(chunk.Capacity, 8);
    // The first write allocates the buffers, and from then on the chunk owns them.
    EXPECT_TRUE(chunk.OwnsMemory);
    // Brings the count to exactly eight, which must not grow the buffer. The ninth write doubles
    // it to 16.
    for (int i = 1; i < 8; i++)
        chunk.Write((uint8)(i + 1), 10 + i);
    EXPECT_EQ(chunk.Capacity, 8);
    chunk.Write(9, 0x00050011);
    EXPECT_EQ(chunk.Capacity, 16);
    EXPECT_EQ(chunk.Count, 9);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(chunk.Code[i], i + 1);
    EXPECT_EQ(chunk.GetLine(0), 10);
    // A line is kept as a full 32-bit number, not cut to its low 16 bits.
    EXPECT_EQ(chunk.GetLine(8), 0x00050011);
    EXPECT_EQ(chunk.AddConstant(INTEGER_VAL(4)), 0);
    // An equal constant gets a new index, as AddConstant does not look for duplicates.
    EXPECT_EQ(chunk.AddConstant(INTEGER_VAL(4)), 1);
    chunk.Free();
    EXPECT_EQ(chunk.Code, nullptr);
    EXPECT_EQ(chunk.Lines, nullptr);
    EXPECT_EQ(chunk.Count, 0);
    EXPECT_EQ(chunk.Constants, nullptr);
}

TEST(ChunkTest, FreeOfLoadedCodeLeavesTheFileBytes) {
    // One byte of code, then the lines as little-endian 32-bit numbers: bytes 78 56 34 12 read as
    // 0x12345678, and 1 0 0 0 as 1.
    uint8 file[16] = {OP_NULL, 0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0};
    Chunk chunk;
    chunk.Failsafe = NULL;
    // With this false, Free leaves Code alone. Otherwise it would try to release an array on the
    // stack.
    chunk.OwnsMemory = false;
    chunk.Init();
    chunk.Code = file;
    chunk.Count = 2;
    chunk.Lines = (int32*)(file + 1); // deliberately misaligned, as in a loaded file
    EXPECT_EQ(chunk.GetLine(0), 0x12345678);
    EXPECT_EQ(chunk.GetLine(1), 0x01);
    chunk.AddConstant(INTEGER_VAL(1));
    chunk.Free();
    EXPECT_EQ(chunk.Code, file);
    // The constants belong to the chunk even when its code does not, so they are released all the
    // same.
    EXPECT_EQ(chunk.Constants, nullptr);
}

TEST(ScriptLockTest, TakesNoMutexWithOneThreadAndPairsEachUnlockWithItsLock) {
    ASSERT_EQ(ScriptManager::ThreadCount.load(), 1u);
    // One thread: no mutex at all.
    ASSERT_TRUE(ScriptManager::Lock());
    EXPECT_TRUE(ScriptMutexIsFree());

    // A second thread starts while the first lock is open: the nested lock
    // takes the mutex, and only its own unlock releases it.
    ScriptManager::ThreadCount = 2;
    ASSERT_TRUE(ScriptManager::Lock());
    ASSERT_TRUE(ScriptManager::Lock());
    EXPECT_FALSE(ScriptMutexIsFree());
    // The count drops between lock and unlock: the unlocks still release.
    ScriptManager::ThreadCount = 1;
    ScriptManager::Unlock();
    EXPECT_FALSE(ScriptMutexIsFree());
    ScriptManager::Unlock();
    EXPECT_TRUE(ScriptMutexIsFree());
    ScriptManager::Unlock(); // the first lock took nothing
    EXPECT_TRUE(ScriptMutexIsFree());
    ScriptManager::Unlock(); // unmatched: harmless
    EXPECT_TRUE(ScriptMutexIsFree());
}

TEST_F(ObjectTest, AllocationFromSeveralVMThreadsKeepsTheObjectListWhole) {
    // Raised before the threads start, so their allocations take the lock, and lowered again after
    // the last join.
    ScriptManager::ThreadCount = 4;
    const int perThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([] {
            for (int i = 0; i < perThread; i++)
                NewArray();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ScriptManager::ThreadCount = 1;
    // Two threads linking at the same head could drop an object, and two adding to the size could
    // lose an addition. Both totals must come to exactly 4 * 2000 = 8000 arrays.
    EXPECT_EQ(CountObjectsForTest(), (size_t)(4 * perThread));
    EXPECT_EQ(GarbageCollector::GarbageSize, (size_t)(4 * perThread) * sizeof(ObjArray));
}

TEST_F(ObjectTest, MaterialCreateMakesItsScriptObjectAndRemoveTakesItOffTheList) {
    Material* material = Material::Create(NULL);
    ASSERT_NE(material->Object, nullptr);
    EXPECT_EQ(material->Object->EngineMaterial, material);
    EXPECT_EQ(material->ColorDiffuse[0], 1.0f);
    // Calling back() on an empty list is undefined, so this check has to stop the test first.
    ASSERT_FALSE(Material::List.empty());
    EXPECT_EQ(Material::List.back(), material);
    // Remove only takes the material off the list. The object stays valid for the second call and
    // is deleted separately below.
    Material::Remove(material);
    Material::Remove(material); // not there: nothing
    EXPECT_TRUE(std::find(Material::List.begin(), Material::List.end(), material) == Material::List.end());
    delete material;
}

} // namespace
