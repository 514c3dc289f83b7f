#ifndef TESTS_BYTECODE_SCRIPTTESTUTILS_H
#define TESTS_BYTECODE_SCRIPTTESTUTILS_H

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Memory.h>

#include "TestUtils.h"

#include <string>

// Releases every object on the list of all objects with what its kind
// owns (the collector's job, which these tests do not have), so that each
// test starts and ends with an empty list and leak checking stays exact.
static inline void FreeObjectForTest(Obj* object) {
    switch (object->Type) {
    case OBJ_CLASS: {
        ObjClass* klass = (ObjClass*)object;
        delete klass->Methods;
        delete klass->Fields;
        break;
    }
    case OBJ_CLOSURE:
        Memory::Free(((ObjClosure*)object)->Upvalues);
        break;
    case OBJ_FUNCTION:
        ((ObjFunction*)object)->Chunk.Free();
        break;
    case OBJ_INSTANCE:
        FreeInstanceFields((ObjInstance*)object);
        break;
    case OBJ_STRING:
        FreeStringChars((ObjString*)object);
        break;
    case OBJ_ARRAY:
        delete ((ObjArray*)object)->Values;
        break;
    case OBJ_MAP: {
        ObjMap* map = (ObjMap*)object;
        map->Keys->WithAll([](uint32, char* text) { Memory::Free(text); });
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
    FreeObjectBlock(object);
}

static inline void FreeAllObjectsForTest() {
    Obj* object = GarbageCollector::RootObject;
    while (object) {
        Obj* next = object->Next;
        FreeObjectForTest(object);
        object = next;
    }
    GarbageCollector::RootObject = NULL;
    GarbageCollector::GarbageSize = 0;
}

static inline size_t CountObjectsForTest() {
    size_t count = 0;
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
        count++;
    return count;
}

// Every test of script objects starts with an empty object list and frees
// what it made.
class ScriptObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllObjectsForTest();
        GarbageCollector::Init();
    }
    void TearDown() override { FreeAllObjectsForTest(); }
};

// A print buffer in a malloc block, as the printer's callers make one.
struct TestPrintBuffer {
    char* Text;
    PrintBuffer Buffer;
    explicit TestPrintBuffer(int size = 16) {
        Text = (char*)malloc((size_t)size);
        Text[0] = '\0';
        Buffer.Buffer = &Text;
        Buffer.WriteIndex = 0;
        Buffer.BufferSize = size;
    }
    ~TestPrintBuffer() { free(Text); }
    std::string Str() const { return std::string(Text, (size_t)Buffer.WriteIndex); }
};

#endif /* TESTS_BYTECODE_SCRIPTTESTUTILS_H */
