#ifndef TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H
#define TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H

// The interpreter fixture (whose script manager makes the five built-in
// classes), and the scene hooks and engine materials cleared
// again afterwards.

#include "Bytecode/VMTestUtils.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class ScriptRuntimeTest : public VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp(); // the script manager makes the built-in classes
    }

    void TearDown() override {
        std::vector<Material*> materials = Material::List;
        for (Material* material : materials)
            delete material;
        GarbageCollector::GraySceneRoots = NULL;
        GarbageCollector::DeleteRemovedEntity = NULL;
        StandardLibrary::ClearResourceLists();
        VMTest::TearDown();
    }

    // A function that returns what `body` leaves on the stack.
    VMValue RunCode(const std::function<void(Assembler&)>& body) {
        Assembler code;
        body(code);
        code.Return();
        return Run(code.Finish(Module, "test"));
    }

    // `foreach (value in collection) acc = acc * 10 + value; return acc;`
    // laid out as the compiler lays it out: the collection and the state in
    // hidden locals 1 and 2, the accumulator in 3, the loop variable in 4.
    VMValue ForeachDigits(VMValue collection) {
        Assembler code;
        Assembler::Label start = code.NewLabel(), exit = code.NewLabel();
        code.Constant(collection).Op(OP_NULL).Int(0);
        code.Bind(start);
        code.GetLocal(1).GetLocal(2).Invoke(1, "iterate");
        code.SetLocal(2).Op(OP_NULL).Op(OP_EQUAL_NOT).Jump(OP_JUMP_IF_FALSE, exit).Op(OP_POP);
        code.GetLocal(1).GetLocal(2).Invoke(1, "iteratorValue");
        code.GetLocal(3).Int(10).Op(OP_MULTIPLY).GetLocal(4).Op(OP_ADD).SetLocal(3).Op(OP_POP);
        code.Op(OP_POP).JumpBack(start);
        code.Bind(exit).Op(OP_POP).GetLocal(3).Return();
        return Run(code.Finish(Module, "digits"));
    }

    static bool OnObjectList(Obj* object) {
        for (Obj* o = GarbageCollector::RootObject; o; o = o->Next) {
            if (o == object)
                return true;
        }
        return false;
    }

    // Calls a native the way the VM calls a method of a built-in class:
    // the receiver first, counted in the argument count.
    static VMValue CallNative(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }

    static VMValue Str(const char* text) { return OBJECT_VAL(CopyString(text)); }
    static VMValue ArrayOf(std::vector<VMValue> values) {
        ObjArray* array = NewArray();
        *array->Values = values;
        return OBJECT_VAL(array);
    }
    // Puts as the element instruction does: the value, and a key string
    // when the key is new.
    static void MapSet(ObjMap* map, const char* key, VMValue value) { MapImpl::Put(map, key, value); }
    static void MapRemove(ObjMap* map, const char* key) {
        uint32 hash = map->Values->HashText(key);
        map->Values->Remove(hash);
        map->Keys->Remove(hash);
    }
};

#endif /* TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H */
