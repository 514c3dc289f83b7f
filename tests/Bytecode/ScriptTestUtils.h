#ifndef TESTS_BYTECODE_SCRIPTTESTUTILS_H
#define TESTS_BYTECODE_SCRIPTTESTUTILS_H

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Memory.h>

#include "TestUtils.h"

#include <string>
#include <thread>

// Releases every object on the list of all objects with what its kind
// owns (the collector's job, which these tests do not have), so that each
// test starts and ends with an empty list and leak checking stays exact.
static inline void FreeObjectForTest(Obj* object) {
    FreeObjectParts(object);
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

// Whether another thread could take the script lock's mutex now.
static inline bool ScriptMutexIsFree() {
    bool free = false;
    std::thread([&] {
        if (ScriptManager::GlobalLock.try_lock()) {
            free = true;
            ScriptManager::GlobalLock.unlock();
        }
    }).join();
    return free;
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
