#ifndef TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H
#define TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H

// A running script runtime for tests: the script manager's tables and
// threads, the built-in classes, runtime errors caught instead of shown,
// and a small builder that writes a function's code by hand.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Utilities/StringUtils.h>

#include "Bytecode/ScriptTestUtils.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Runtime errors raised while a test runs, as the text the error box would
// show (the message with its location).
inline std::vector<std::string>& RaisedErrors() {
    static std::vector<std::string> errors;
    return errors;
}

inline int RecordErrorBox(const char*, const char* message, bool) {
    RaisedErrors().push_back(message);
    return ERROR_RES_CONTINUE;
}

// Functions made by ScriptCode. A collection takes an unreachable function
// off the object list without freeing it (functions belong to modules),
// so the fixture frees these itself.
inline std::vector<ObjFunction*>& TestFunctions() {
    static std::vector<ObjFunction*> functions;
    return functions;
}

// A function written opcode by opcode. Slot 0 of its frame is the callee
// slot; the first value the code pushes is slot 1.
class ScriptCode {
public:
    ObjFunction* Function;

    explicit ScriptCode(int arity = 0) {
        Function = NewFunction();
        TestFunctions().push_back(Function);
        Function->Arity = arity;
        Function->MinArity = arity;
        Function->NameHash = Murmur::EncryptString("test");
    }

    ScriptCode& Op(uint8 op) { return Byte(op); }
    ScriptCode& Byte(uint8 byte) {
        Function->Chunk.Write(byte, 1);
        return *this;
    }
    ScriptCode& U16(uint16 value) { return Byte((uint8)value).Byte((uint8)(value >> 8)); }
    ScriptCode& U32(uint32 value) { return U16((uint16)value).U16((uint16)(value >> 16)); }

    ScriptCode& Constant(VMValue value) { return Op(OP_CONSTANT).U32((uint32)Function->Chunk.AddConstant(value)); }
    ScriptCode& Integer(int32 value) { return Constant(INTEGER_VAL(value)); }
    ScriptCode& String(const char* text) { return Constant(OBJECT_VAL(CopyString(text))); }
    ScriptCode& Local(uint8 op, uint8 slot) { return Op(op).Byte(slot); }
    // An instruction whose operand is a name hash.
    ScriptCode& Named(uint8 op, const char* name) { return Op(op).U32(Murmur::EncryptString(name)); }
    ScriptCode& Invoke(const char* name, uint8 argCount) {
        return Op(OP_INVOKE).Byte(argCount).U32(Murmur::EncryptString(name)).Byte(0);
    }
    ScriptCode& Call(uint8 argCount) { return Op(OP_CALL).Byte(argCount); }

    int Here() const { return Function->Chunk.Count; }
    // A forward jump to patch; returns where its operand is.
    int Jump(uint8 op) {
        Op(op).U16(0);
        return Here() - 2;
    }
    void Patch(int operand) {
        uint16 distance = (uint16)(Here() - (operand + 2));
        Function->Chunk.Code[operand] = (uint8)distance;
        Function->Chunk.Code[operand + 1] = (uint8)(distance >> 8);
    }
    ScriptCode& Loop(int start) {
        uint16 distance = (uint16)(Here() + 3 - start); // from the end of the operand
        return Op(OP_JUMP_BACK).U16(distance);
    }

    // Runs the function on thread 0 and gives its result.
    VMValue Run() {
        VMThread& thread = ScriptManager::Threads[0];
        thread.ReturnValue = NULL_VAL;
        thread.RunFunction(Function, 0);
        VMValue result = thread.ReturnValue;
        thread.ReturnValue = NULL_VAL;
        return result;
    }
};

// `foreach (value in collection) acc = acc * 10 + value; return acc;` as the
// compiler lays it out: the collection and the state in hidden locals 1
// and 2, the accumulator in 3, the loop variable in 4.
inline ScriptCode ForeachDigits(VMValue collection) {
    ScriptCode code;
    code.Constant(collection).Op(OP_NULL).Integer(0);
    int start = code.Here();
    code.Local(OP_GET_LOCAL, 1).Local(OP_GET_LOCAL, 2).Invoke("iterate", 1);
    code.Local(OP_SET_LOCAL, 2).Op(OP_NULL).Op(OP_EQUAL_NOT);
    int exit = code.Jump(OP_JUMP_IF_FALSE);
    code.Op(OP_POP);
    code.Local(OP_GET_LOCAL, 1).Local(OP_GET_LOCAL, 2).Invoke("iteratorValue", 1);
    code.Local(OP_GET_LOCAL, 3).Integer(10).Op(OP_MULTIPLY).Local(OP_GET_LOCAL, 4).Op(OP_ADD);
    code.Local(OP_SET_LOCAL, 3).Op(OP_POP);
    code.Op(OP_POP);
    code.Loop(start);
    code.Patch(exit);
    code.Op(OP_POP).Local(OP_GET_LOCAL, 3).Op(OP_RETURN);
    return code;
}

// Script runtime fixture: the tables, the threads and the five built-in
// classes made as the script manager makes them, errors recorded; every
// object, material and hook gone again afterwards.
class ScriptRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllObjectsForTest();
        GarbageCollector::Init();
        ScriptManager::Init();
        ClearTables();
        ArrayImpl::Init();
        MapImpl::Init();
        FunctionImpl::Init();
        StringImpl::Init();
        MaterialImpl::Init();
        RaisedErrors().clear();
        VMThread::ShowErrorBox = RecordErrorBox;
    }

    void TearDown() override {
        VMThread::ShowErrorBox = VMThread::DefaultErrorBox;
        VMThread::ForgetFunctionRuntimes();
        ClearTables();
        for (ObjFunction* function : TestFunctions()) {
            if (!OnObjectList((Obj*)function)) {
                function->Chunk.Free();
                Memory::Free(function);
            }
        }
        TestFunctions().clear();
        std::vector<Material*> materials = Material::List;
        for (Material* material : materials)
            delete material;
        FreeAllObjectsForTest();
        ArrayImpl::Class = MapImpl::Class = FunctionImpl::Class = StringImpl::Class = MaterialImpl::Class = NULL;
        GarbageCollector::GraySceneRoots = NULL;
        GarbageCollector::DeleteRemovedEntity = NULL;
        StandardLibrary::SpriteAt = NULL;
        StandardLibrary::SoundAt = NULL;
        StandardLibrary::ImageAt = NULL;
    }

    static void ClearTables() {
        ScriptManager::Globals->Clear();
        ScriptManager::Constants->Clear();
        ScriptManager::ClassImplList.clear();
        ScriptManager::ModuleList.clear();
        ScriptManager::Threads[0].ResetStack();
        ScriptManager::Threads[0].ReturnValue = NULL_VAL;
        memset((void*)ScriptManager::Threads[0].Frames, 0, sizeof(ScriptManager::Threads[0].Frames));
        for (CallFrame& frame : ScriptManager::Threads[0].Frames) {
            frame.WithReceiverStackTop = frame.WithReceiverStack;
            frame.WithIteratorStackTop = frame.WithIteratorStack;
        }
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
    // Puts as the element instruction does: the value, and the key's text
    // when the key is new.
    static void MapSet(ObjMap* map, const char* key, VMValue value) {
        uint32 hash = map->Values->HashText(key);
        map->Values->Put(hash, value);
        if (!map->Keys->Exists(hash))
            map->Keys->Put(hash, StringUtils::Duplicate(key));
    }
    static void MapRemove(ObjMap* map, const char* key) {
        uint32 hash = map->Values->HashText(key);
        map->Values->Remove(hash);
        char* text = NULL;
        if (map->Keys->GetIfExists(hash, &text)) {
            Memory::Free(text);
            map->Keys->Remove(hash);
        }
    }

    static bool ErrorRaised(const std::string& message) {
        for (const std::string& error : RaisedErrors()) {
            if (error.find(message) != std::string::npos)
                return true;
        }
        return false;
    }
};

#endif /* TESTS_BYTECODE_SCRIPTRUNTIMETESTUTILS_H */
