/*
 * Checks what a garbage collection keeps and what it frees, by building small object graphs,
 * collecting, and searching the collector's object list afterwards. The tests hang objects on one
 * root, such as a global, the module list, a thread or a hook of the scene, and leave others
 * loose. Sizes are summed over the same linked list and compared with the collector's own byte
 * counter. Objects that should be gone are only looked up by address and never read.
 */
#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/IO/Stream.h>

#include <algorithm>

namespace {

class GarbageCollectorTest : public ScriptRuntimeTest {
protected:
    // Globals are roots, so this carries a value through a collection. Putting another value under
    // the same name lets go of the first.
    static void Keep(const char* name, VMValue value) { ScriptManager::Globals->Put(name, value); }

    // Counts the fixed record alone, without an array's elements or a string's characters, because
    // the collector's counter is compared with these sums. A type missing here adds 0 and makes
    // the comparison fail.
    static size_t RecordSize(ObjType type) {
        switch (type) {
        case OBJ_BOUND_METHOD: return sizeof(ObjBoundMethod);
        case OBJ_CLASS: return sizeof(ObjClass);
        case OBJ_CLOSURE: return sizeof(ObjClosure);
        case OBJ_FUNCTION: return sizeof(ObjFunction);
        case OBJ_INSTANCE: return sizeof(ObjInstance);
        case OBJ_NATIVE: return sizeof(ObjNative);
        case OBJ_STRING: return sizeof(ObjString);
        case OBJ_UPVALUE: return sizeof(ObjUpvalue);
        case OBJ_ARRAY: return sizeof(ObjArray);
        case OBJ_MAP: return sizeof(ObjMap);
        case OBJ_STREAM: return sizeof(ObjStream);
        case OBJ_NAMESPACE: return sizeof(ObjNamespace);
        case OBJ_ENUM: return sizeof(ObjEnum);
        case OBJ_MODULE: return sizeof(ObjModule);
        case OBJ_MATERIAL: return sizeof(ObjMaterial);
        default: return 0;
        }
    }
    static size_t ListedSize() {
        size_t size = 0;
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
            size += RecordSize(object->Type);
        return size;
    }
    // A mark left on a survivor would carry over into the next collection.
    static bool NothingMarked() {
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next) {
            if (object->Marked)
                return false;
        }
        return true;
    }
};

// A stream that counts how often it is closed.
class CountingStream : public Stream {
public:
    // Static because a stream is gone once closed and could not hold the count itself.
    static int Closes;
    // The object frees itself, so it must come from new and may be closed only once.
    void Close() override {
        Closes++;
        delete this;
    }
};
int CountingStream::Closes = 0;

TEST_F(GarbageCollectorTest, ACollectionFreesEverythingUnreachable) {
    // The fixture has already made objects, so the expectations below are stated relative to these
    // two baselines.
    size_t rooted = CountObjectsForTest(); // the built-in classes, their names and natives
    size_t rootedSize = GarbageCollector::GarbageSize;

    // Only the class is kept. The map holds the array and itself, the array holds the instance,
    // and the bound method holds the map, so nothing but reachability can tell that they are
    // garbage.
    ObjClass* klass = NewClass(Murmur::EncryptString("Thing"));
    Keep("Thing", OBJECT_VAL(klass));
    ObjInstance* instance = NewInstance(klass);
    InstanceFields::Put(instance, "name", Str("lost"));
    ObjArray* array = NewArray();
    array->Values->push_back(OBJECT_VAL(instance));
    array->Values->push_back(Str("element"));
    ObjMap* map = NewMap();
    MapSet(map, "array", OBJECT_VAL(array));
    MapSet(map, "self", OBJECT_VAL(map));
    ObjFunction* method = NewFunction();
    NewBoundMethod(OBJECT_VAL(map), method);
    CountingStream::Closes = 0;
    NewStream(new CountingStream(), false);
    MaterialImpl::VM_New();

    GarbageCollector::Collect();
    // Left: the roots, the class kept in Globals, and the function, which
    // the collector never frees (it only leaves the list).
    EXPECT_EQ(CountObjectsForTest(), rooted + 1);
    EXPECT_TRUE(OnObjectList((Obj*)klass));
    // The function's record is still counted although it has left the list, so the sum over the
    // list falls short of the counter by exactly one ObjFunction.
    EXPECT_EQ(GarbageCollector::GarbageSize, rootedSize + sizeof(ObjClass) + sizeof(ObjFunction));
    EXPECT_EQ(ListedSize() + sizeof(ObjFunction), GarbageCollector::GarbageSize);
    EXPECT_EQ(CountingStream::Closes, 1);
    EXPECT_TRUE(Material::List.empty());
    EXPECT_TRUE(NothingMarked());
    // The function is an orphan now; the script manager frees it when it
    // shuts down.
    EXPECT_NE(std::find(GarbageCollector::Orphans.begin(), GarbageCollector::Orphans.end(), (Obj*)method),
        GarbageCollector::Orphans.end());
}

static size_t CountStrings() {
    size_t count = 0;
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
        count += object->Type == OBJ_STRING;
    return count;
}

// What a native that collects sees: the strings left after each run.
static std::vector<size_t> StringsAfterCollecting;

// Collects in the middle of a script run, when the caller's locals are held by nothing but the
// thread's stack.
static VMValue CollectNative(int, VMValue*, uint32) {
    GarbageCollector::Collect();
    StringsAfterCollecting.push_back(CountStrings());
    return NULL_VAL;
}

TEST_F(GarbageCollectorTest, AStringHeldByARunningLocalSurvives) {
    // var s = "ab" + "cd"; collect(); var t = "x" + "y"; t = null; collect(); return s;
    StringsAfterCollecting.clear();
    Keep("collect", OBJECT_VAL(NewNative(CollectNative)));
    VMValue result = RunCode([](Assembler& code) {
        // The sum stays on the stack and thereby becomes local 1; no store is needed.
        code.Str("ab").Str("cd").Op(OP_ADD); // slot 1
        code.Named(OP_GET_GLOBAL, "collect").Call(0).Op(OP_POP);
        code.Str("x").Str("y").Op(OP_ADD); // slot 2
        // This overwrites the only reference to "xy". SetLocal leaves its value on the stack,
        // hence the pop.
        code.Op(OP_NULL).SetLocal(2).Op(OP_POP);
        code.Named(OP_GET_GLOBAL, "collect").Call(0).Op(OP_POP);
        // The string is read after both collections, so it must have survived each of them.
        code.GetLocal(1);
    });
    ASSERT_TRUE(IS_STRING(result));
    EXPECT_STREQ(AS_CSTRING(result), "abcd");
    EXPECT_TRUE(OnObjectList(AS_OBJECT(result)));
    // The constants live with the function; "xy" went once nothing held it.
    ASSERT_EQ(StringsAfterCollecting.size(), (size_t)2);
    // "xy" was made and dropped between the two runs; had it survived, the second count would be
    // one higher.
    EXPECT_EQ(StringsAfterCollecting[1], StringsAfterCollecting[0]);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(GarbageCollectorTest, AnArrayThatHoldsItselfIsMarkedOnce) {
    ObjArray* array = NewArray();
    array->Values->push_back(OBJECT_VAL(array));
    // The second self-reference gives the collector another chance to queue the array twice.
    array->Values->push_back(OBJECT_VAL(array));
    Keep("cycle", OBJECT_VAL(array));
    // This one refers to itself but hangs on no root, so the cycle must not keep it alive.
    ObjArray* lostCycle = NewArray();
    lostCycle->Values->push_back(OBJECT_VAL(lostCycle));

    GarbageCollector::Collect();
    // The gray list still holds its entries after the collection. The global and two
    // self-references reach the array three times, yet it may be listed only once.
    EXPECT_EQ(std::count(GarbageCollector::GrayList.begin(), GarbageCollector::GrayList.end(), (Obj*)array), 1);
    EXPECT_TRUE(OnObjectList((Obj*)array));
    EXPECT_FALSE(OnObjectList((Obj*)lostCycle));
    EXPECT_FALSE(array->Object.Marked);
}

TEST_F(GarbageCollectorTest, AMapKeepsItsKeysAndWhatItsValuesHold) {
    ObjMap* map = NewMap();
    // The string can be reached only through three steps, from the global to the map, to this
    // array, to its element.
    ObjArray* onlyInMap = NewArray();
    onlyInMap->Values->push_back(Str("deep"));
    MapSet(map, "list", OBJECT_VAL(onlyInMap));
    Keep("map", OBJECT_VAL(map));

    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)onlyInMap));
    EXPECT_STREQ(AS_CSTRING((*onlyInMap->Values)[0]), "deep");
    // The key is a string object of its own, so it has to be marked separately from the value
    // stored under it.
    EXPECT_STREQ(map->Keys->Get("list")->Chars, "list");
    VMValue keys = CallNative(MapImpl::VM_GetKeys, {OBJECT_VAL(map)});
    EXPECT_STREQ(AS_CSTRING((*AS_ARRAY(keys)->Values)[0]), "list");
}

TEST_F(GarbageCollectorTest, TheThresholdMovesAboveWhatSurvived) {
    for (int i = 0; i < 100; i++)
        NewArray();
    Keep("one", Str("survivor"));
    GarbageCollector::Collect();
    // The new threshold is the surviving size plus 1 MiB (1024 * 1024 bytes). It has to be
    // computed after the sweep, or the hundred lost arrays would raise it.
    EXPECT_EQ(GarbageCollector::NextGC, GarbageCollector::GarbageSize + 1024 * 1024);
    EXPECT_EQ(GarbageCollector::GarbageSize, ListedSize());
}

TEST_F(GarbageCollectorTest, ARequestBelowTheThresholdCollectsNothing) {
    // Clears earlier garbage first, so the array made next is the only known loose object.
    GarbageCollector::Collect();
    ObjArray* garbage = NewArray();
    GarbageCollector::NextGC = GarbageCollector::GarbageSize; // equal is not above
    // A request is subject to the threshold, unlike the direct Collect that the other tests use to
    // force a run.
    ScriptManager::RequestGarbageCollection();
    EXPECT_TRUE(OnObjectList((Obj*)garbage));
    GarbageCollector::NextGC = GarbageCollector::GarbageSize + 1;
    ScriptManager::RequestGarbageCollection();
    EXPECT_TRUE(OnObjectList((Obj*)garbage));
}

TEST_F(GarbageCollectorTest, AStreamIsClosedOnceWhateverTheScriptDid) {
    CountingStream::Closes = 0;
    NewStream(new CountingStream(), true); // left open by the script
    ObjStream* closed = NewStream(new CountingStream(), true);
    // The stream has deleted itself here, so EngineStream no longer points to a live object. The
    // Closed flag is what tells the collector to leave it alone.
    closed->EngineStream->Close(); // the script closed it
    closed->Closed = true;
    EXPECT_EQ(CountingStream::Closes, 1);
    GarbageCollector::Collect();
    // One close by hand and one by the collector for the stream left open; 3 would mean that the
    // closed one was closed again.
    EXPECT_EQ(CountingStream::Closes, 2);
}

TEST_F(GarbageCollectorTest, AClassKeepsItsBoundParent) {
    // The parent was bound once, then its global was replaced: only the
    // child's parent link reaches it, and through it the child still reads
    // the parent's static fields and its name.
    ObjClass* parent = NewClass(Murmur::EncryptString("Base"));
    parent->Name = CopyString("Base");
    parent->Fields->Put("table", ArrayOf({Str("kept")}));
    ObjClass* child = NewClass(Murmur::EncryptString("Derived"));
    // The hash only names the parent and holds no reference to it.
    child->ParentHash = parent->Hash;
    Keep("Base", OBJECT_VAL(parent));
    Keep("Derived", OBJECT_VAL(child));
    // The lookup has to happen while the global still holds the class, because it leaves the link
    // in the child that the rest of the test relies on.
    ASSERT_EQ(ScriptManager::GetClassParent(child), parent);
    Keep("Base", INTEGER_VAL(0));

    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)parent));
    EXPECT_TRUE(OnObjectList((Obj*)parent->Name));
    VMValue table = parent->Fields->Get("table");
    EXPECT_TRUE(OnObjectList(AS_OBJECT(table)));
    EXPECT_STREQ(AS_CSTRING((*AS_ARRAY(table)->Values)[0]), "kept");
}

TEST_F(GarbageCollectorTest, AnInstanceKeepsItsClassAndAModuleItsContents) {
    // The class is not a global, so only the kept instance leads to it.
    ObjClass* klass = NewClass(1);
    klass->Name = CopyString("Hidden");
    Keep("it", OBJECT_VAL(NewInstance(klass)));
    ObjModule* module = NewModule();
    ObjFunction* function = NewFunction();
    function->Name = CopyString("fn");
    function->Chunk.AddConstant(Str("constant"));
    module->Functions->push_back(function);
    module->Locals->push_back(Str("local"));
    module->SourceFilename = CopyString("file.zsl");
    // The module list is the root here: it leads to the module, which leads to the function, its
    // name and its constant, and to the local and the file name.
    ScriptManager::ModuleList.push_back(module);

    GarbageCollector::Collect();
    for (Obj* object : {(Obj*)klass, (Obj*)klass->Name, (Obj*)module, (Obj*)function, (Obj*)function->Name,
             AS_OBJECT((*function->Chunk.Constants)[0]), AS_OBJECT((*module->Locals)[0]),
             (Obj*)module->SourceFilename})
        EXPECT_TRUE(OnObjectList(object));
}

TEST_F(GarbageCollectorTest, TheSceneAddsRootsAndDeletesTheEntitiesOfFreedInstances) {
    // These are static because the hooks are lambdas without captures and could not reach ordinary
    // locals.
    static ObjArray* sceneHeld;
    static std::vector<Entity*> deleted;
    sceneHeld = NewArray();
    deleted.clear();
    GarbageCollector::GraySceneRoots = []() { GarbageCollector::GrayObject(sceneHeld); };
    // Only records the pointer: the entities are locals of this test and must not really be
    // deleted.
    GarbageCollector::DeleteRemovedEntity = [](Entity* entity) { deleted.push_back(entity); };

    // Entities of no scene: the collector hands them on.
    ScriptEntity entities[2];
    ObjClass* klass = NewClass(1);
    Keep("Class", OBJECT_VAL(klass));
    ObjInstance* referenced = NewInstance(klass);
    referenced->BoundEntity = (Entity*)&entities[0];
    Keep("held", OBJECT_VAL(referenced));
    ObjInstance* dropped = NewInstance(klass);
    dropped->BoundEntity = (Entity*)&entities[1];
    // Freeing an instance without an entity must not call the hook, or the count below would be 2.
    NewInstance(klass); // bound to nothing

    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)sceneHeld));
    // Only the dropped instance hands on its entity; the held one keeps entities[0].
    ASSERT_EQ(deleted.size(), (size_t)1);
    EXPECT_EQ(deleted[0], (Entity*)&entities[1]);
}

// An entity's properties are reached through its instance, so they live
// while the instance does, whether or not the scene lists the entity yet
// (one being created, whose events may collect).
TEST_F(GarbageCollectorTest, AnInstanceKeepsItsEntitysProperties) {
    ObjClass* klass = NewClass(1);
    Keep("Class", OBJECT_VAL(klass));
    ScriptEntity entity;
    entity.Link(NewInstance(klass));
    // The string is never made a global; the path to it runs from this instance through the entity
    // to its properties.
    Keep("held", OBJECT_VAL(entity.Instance));
    ObjString* name = CopyString("from the scene file");
    entity.Properties->Put("name", OBJECT_VAL(name));

    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)name));
    // The entity is a local that no scene owns, so the test disposes of it itself.
    entity.Dispose();
}

TEST_F(GarbageCollectorTest, WhatAThreadSetAsideSurvives) {
    VMThread& thread = ScriptManager::Threads[0];
    ObjInstance* receiver = NewInstance(NewClass(1));
    // The class is kept but the receiver is not, so only the with-stack can save the receiver.
    Keep("class", OBJECT_VAL(receiver->Object.Class));
    // A `with` loop has set the frame's receiver aside in its with-stack.
    thread.FrameCount = 1;
    // The frame is filled in by hand because no code runs in it. Function and module are null, and
    // the with-stack starts empty before one receiver is pushed; its top points one past the last
    // entry.
    CallFrame& frame = thread.Frames[0];
    frame.Function = NULL;
    frame.Module = NULL;
    frame.WithReceiverStackTop = frame.WithReceiverStack;
    *frame.WithReceiverStackTop++ = OBJECT_VAL(receiver);
    ObjString* saved = CopyString("saved");
    thread.SavedValue = OBJECT_VAL(saved);

    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)receiver));
    EXPECT_TRUE(OnObjectList((Obj*)saved));
    // The thread outlives this test, so the made-up frame and the saved value are taken away
    // before anything else can walk them.
    thread.FrameCount = 0;
    frame.WithReceiverStackTop = frame.WithReceiverStack;
    thread.SavedValue = NULL_VAL;
}

TEST_F(GarbageCollectorTest, TheSlotBelowTheStackCountsOnlyForTheFrameThatUsesIt) {
    VMThread& thread = ScriptManager::Threads[0];
    // A frame that starts on the empty stack has its slot 0 here, one below the first regular
    // slot.
    VMValue* guard = thread.Stack - 1;
    ObjString* stale = CopyString("left over");
    *guard = OBJECT_VAL(stale); // from a run that has ended
    // With no frame active the slot is not a root, so the string is freed although the slot still
    // points to it.
    GarbageCollector::Collect();
    EXPECT_FALSE(OnObjectList((Obj*)stale));

    // A new string is needed, since the stale one no longer exists.
    ObjString* receiver = CopyString("slot 0");
    *guard = OBJECT_VAL(receiver);
    thread.FrameCount = 1;
    // Together with the frame count, this makes the slot a root: the frame's slots begin there.
    thread.Frames[0].Slots = guard; // a top-level frame on the empty stack
    GarbageCollector::Collect();
    EXPECT_TRUE(OnObjectList((Obj*)receiver));
    thread.FrameCount = 0;
    *guard = NULL_VAL;
}

TEST_F(GarbageCollectorTest, ThreadsNotInUseAreNoRoots) {
    ObjString* onIdleThread = CopyString("idle");
    // The value really is on that thread's stack, so its loss shows that the collector passes over
    // the thread as a whole.
    ScriptManager::Threads[1].Push(OBJECT_VAL(onIdleThread));
    GarbageCollector::Collect();
    EXPECT_FALSE(OnObjectList((Obj*)onIdleThread));
    // The stack still holds a pointer to the freed string, so it is emptied before the thread can
    // be used again.
    ScriptManager::Threads[1].ResetStack();
}

} // namespace
