// Calls and returns: the entry points through which engine code runs script
// code, calls of functions, bound methods and natives, method invocation,
// instantiation, imports, and the out-of-line call instructions. The
// executor (VMThread.cpp) opens the frames of plain script calls itself.

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/VMThreadCaches.h>
#include <Engine/Diagnostics/Log.h>

#include <cstdlib>
#include <string>

namespace {

// Thrown by a safe point once a stop is requested and caught only by the
// two run entry points below, so that it crosses nothing but the
// executor's own frame: no native, no engine code, no lock of its taking.
struct RunStopped {};

} // namespace

// ---------------------------------------------------------------- run entry points

// The register executor runs every frame it can; a frame it hands over
// runs on the reference interpreter until it reaches an entry point of its
// register code again, or returns. Once a second VM thread runs, the
// executor's locked mode takes over for the rest of the run.
void VMThread::RunInstructionSet() {
    try {
        for (;;) {
            bool shared = ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1;
            int result = shared ? Execute<EXECUTE_LOCKED>() : Execute<EXECUTE_FAST>();
            if (result == EXECUTE_DONE)
                return;
            if (result == EXECUTE_HANDOVER && Step() < 0)
                return;
        }
    }
    catch (const RunStopped&) {
        EndRunWithNull();
    }
}

int VMThread::RunInstruction() {
    try {
        return Step();
    }
    catch (const RunStopped&) {
        EndRunWithNull();
        return -1;
    }
}

void VMThread::EndRunWithNull() {
    if (FrameCount > ReturnFrame) {
        StackTop = Frames[ReturnFrame].Slots;
        if (StackTop < Stack)
            StackTop = Stack;
        FrameCount = ReturnFrame;
    }
    ReturnValue = NULL_VAL;
}

void VMThread::RunFunction(ObjFunction* function, int argCount) {
    VMValue* savedTop = StackTop;
    uint32 savedReturn = ReturnFrame;
    ReturnFrame = FrameCount;
    uint32 before = FrameCount;
    if (Call(function, argCount) && FrameCount > before)
        RunInstructionSet();
    ReturnFrame = savedReturn;
    StackTop = savedTop;
}

void VMThread::RunValue(VMValue callable, int argCount) {
    uint32 savedReturn = ReturnFrame;
    ReturnFrame = FrameCount;
    uint32 before = FrameCount;
    if (CallValue(callable, argCount) && FrameCount > before)
        RunInstructionSet();
    ReturnFrame = savedReturn;
}

void VMThread::InvokeForEntity(VMValue callable, int argCount) {
    VMValue* savedTop = StackTop;
    uint32 savedReturn = ReturnFrame;
    FunctionToInvoke = callable;
    ReturnFrame = FrameCount;
    uint32 before = FrameCount;
    if (CallValue(callable, argCount) && (IS_BOUND_METHOD(callable) || IS_FUNCTION(callable)) &&
        FrameCount > before)
        RunInstructionSet();
    FunctionToInvoke = NULL_VAL;
    ReturnFrame = savedReturn;
    StackTop = savedTop;
}

VMValue VMThread::RunEntityFunction(ObjFunction* function, int argCount) {
    VMValue* savedTop = StackTop;
    uint32 savedReturn = ReturnFrame;
    FunctionToInvoke = OBJECT_VAL(function);
    ReturnFrame = FrameCount;
    uint32 before = FrameCount;
    // Only a run that started has a result; otherwise the value of some
    // earlier return would leak out as this call's result.
    VMValue result = NULL_VAL;
    if (Call(function, argCount) && FrameCount > before) {
        RunInstructionSet();
        result = ReturnValue;
    }
    FunctionToInvoke = NULL_VAL;
    ReturnFrame = savedReturn;
    StackTop = savedTop;
    return result;
}

void VMThread::RunEntityEvent(ObjFunction* function, ObjInstance* receiver) {
    VMValue* savedTop = StackTop;
    if (function->Arity != 0 || FrameCount >= FRAMES_MAX || StackTop >= Stack + STACK_SIZE_MAX) {
        Push(OBJECT_VAL(receiver)); // an overflow raises its error here
        if (StackTop > savedTop)
            RunEntityFunction(function, 0);
        StackTop = savedTop;
        return;
    }
    uint32 savedReturn = ReturnFrame, savedDrop = DroppedRunFrame;
    *StackTop++ = OBJECT_VAL(receiver);
    FunctionToInvoke = OBJECT_VAL(function);
    ReturnFrame = DroppedRunFrame = FrameCount;
    // The frame opens in register code when the function's runtime is at
    // hand and its registers fit; otherwise the executor finds the runtime
    // or hands the frame over, as for any frame opened without one.
    FunctionRuntime* runtime = KnownRuntime(function);
    if (runtime && (!runtime->Translated() || savedTop + runtime->FrameSlots > Stack + STACK_SIZE_MAX))
        runtime = NULL;
    OpenFrame(&Frames[FrameCount++], function, savedTop, runtime);
    RunInstructionSet();
    FunctionToInvoke = NULL_VAL;
    ReturnFrame = savedReturn;
    DroppedRunFrame = savedDrop;
    StackTop = savedTop;
}

void VMThread::CallInitializer(VMValue initializer) {
    FunctionToInvoke = initializer;
    if (IS_FUNCTION(initializer)) {
        ObjFunction* function = AS_FUNCTION(initializer);
        if (function->MinArity != 0)
            ThrowRuntimeError(false, "Initializer must have no parameters.");
        else {
            VMValue* savedTop = StackTop;
            uint32 savedReturn = ReturnFrame;
            ReturnFrame = FrameCount;
            RunFunction(function, 0);
            ReturnFrame = savedReturn;
            StackTop = savedTop;
        }
    }
    FunctionToInvoke = NULL_VAL;
}

// ---------------------------------------------------------------- calls

bool VMThread::CallNative(NativeFn native, int argCount, VMValue* args, VMValue* result) {
    uint32 locks = ScriptManager::OpenLocks();
    NativeDepth++;
    try {
        *result = native(argCount, args, ID);
    }
    catch (const char*) {
        // A native gives up by throwing a text: the call yields null, quietly,
        // and the Locks it took and could not release are released here, or
        // every other VM thread would wait on the script lock for good.
        ScriptManager::UnlockTo(locks);
        *result = NULL_VAL;
    }
    NativeDepth--;
    return true;
}

void VMThread::AtSafePoint() {
    if (SafePoint::StopRequested())
        StopRun();
    if (!GarbageCollector::Pending() || NativeDepth != 0 || this != &ScriptManager::Threads[0] ||
        ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1)
        return;
    if (!ScriptManager::Lock())
        return;
    GarbageCollector::CollectInRun();
    ScriptManager::Unlock();
}

// A run stopped before its first instruction (every run that starts after
// the request) goes quietly; one stopped on its way says where it was.
void VMThread::StopRun() {
    const CallFrame* frame = FrameCount ? &Frames[FrameCount - 1] : NULL;
    bool started = frame && (FrameCount > ReturnFrame + 1 || frame->IPLast != frame->IPStart);
    if (started) {
        char message[256];
        const char* reason = SafePoint::StopReason();
        snprintf(message, sizeof message, "Stopped by %s.", reason ? reason : "a request to end the program");
        char* text = (char*)malloc(512);
        PrintBuffer report = {&text, 0, text ? 512 : 0};
        if (text)
            text[0] = 0;
        MakeErrorMessage(&report, message);
        Log::Print(Log::LOG_WARN, "%s", text ? text : message);
        free(text);
    }
    throw RunStopped();
}

bool VMThread::CallValue(VMValue callee, int argCount) {
    if (!IS_OBJECT(callee))
        return false;
    if (!ScriptManager::Lock())
        return false;
    bool result = false;
    switch (OBJECT_TYPE(callee)) {
    case OBJ_BOUND_METHOD:
        result = CallBoundMethod(AS_BOUND_METHOD(callee), argCount);
        break;
    case OBJ_FUNCTION:
        result = Call(AS_FUNCTION(callee), argCount);
        break;
    case OBJ_NATIVE: {
        VMValue* calleeSlot = StackTop - argCount - 1;
        VMValue value;
        CallNative(AS_NATIVE(callee), argCount, calleeSlot + 1, &value);
        StackTop = calleeSlot;
        Push(value);
        result = true;
        break;
    }
    default:
        ThrowRuntimeError(false, "Cannot call value of type %s.", GetObjectTypeString(OBJECT_TYPE(callee)));
        break;
    }
    ScriptManager::Unlock();
    return result;
}

bool VMThread::CallBoundMethod(ObjBoundMethod* bound, int argCount) {
    StackTop[-argCount - 1] = bound->Receiver;
    return Call(bound->Method, argCount);
}

bool VMThread::Call(ObjFunction* function, int argCount) {
    if (function->MinArity < function->Arity) {
        if (argCount < function->MinArity) {
            ThrowRuntimeError(false, "Expected at least %d arguments to function call, got %d.", function->MinArity,
                argCount);
            return false;
        }
        if (argCount > function->Arity) {
            ThrowRuntimeError(false, "Expected at most %d arguments to function call, got %d.", function->Arity,
                argCount);
            return false;
        }
        while (argCount < function->Arity) {
            if (StackTop >= Stack + STACK_SIZE_MAX) {
                Push(NULL_VAL); // raises the overflow
                return false;
            }
            Push(NULL_VAL);
            argCount++;
        }
    }
    else if (argCount != function->Arity) {
        ThrowRuntimeError(false, "Expected %d arguments to function call, got %d.", function->Arity, argCount);
        return false;
    }

    if (FrameCount >= FRAMES_MAX) {
        ThrowRuntimeError(true, "Frame overflow. (Count %d / %d)", FRAMES_MAX, FRAMES_MAX);
        return false;
    }
    if (StackTop - (function->Arity + 1) < Stack - STACK_GUARD_SLOTS) {
        // Fewer values on the stack than the function's window needs: the
        // caller did not push the arguments it claims.
        ThrowRuntimeError(true, "Stack underflow!");
        return false;
    }

    OpenFrame(&Frames[FrameCount++], function, StackTop - (function->Arity + 1), NULL);
    return true;
}

bool VMThread::CallForObject(VMValue callee, int argCount) {
    if (!IS_NATIVE(callee))
        return CallValue(callee, argCount);
    if (!ScriptManager::Lock())
        return false;
    VMValue* receiverSlot = StackTop - argCount - 1;
    VMValue value;
    CallNative(AS_NATIVE(callee), argCount + 1, receiverSlot, &value);
    StackTop = receiverSlot;
    Push(value);
    ScriptManager::Unlock();
    return true;
}

// The class whose method is running in the frame: the class named by the
// function's class name, which DefineMethod sets to the class the global
// names, so methods added by a class extension resolve to the extended
// class. Null for events and top-level code.
ObjClass* VMThread::GetMethodClass(ObjFunction* function) {
    if (!function || !function->ClassName)
        return NULL;
    uint32 hash = ScriptManager::Globals ? ScriptManager::Globals->HashText(function->ClassName->Chars) : 0;
    VMValue klass;
    if (ScriptManager::Globals && ScriptManager::Globals->GetIfExists(hash, &klass) && IS_CLASS(klass))
        return AS_CLASS(klass);
    if (ScriptManager::Constants && ScriptManager::Constants->GetIfExists(hash, &klass) && IS_CLASS(klass))
        return AS_CLASS(klass);
    return NULL;
}

// Where `super` starts: the parent of the class that defines the running
// method. Taking the receiver's class instead would, for a method of B
// running on an instance of C < B < A, find B again and recurse forever.
ObjClass* VMThread::GetSuperFor(CallFrame* frame, ObjClass* fallback) {
    ObjClass* klass = frame ? GetMethodClass(frame->Function) : NULL;
    if (!klass)
        klass = fallback;
    return klass ? ScriptManager::GetClassParent(klass) : NULL;
}

bool VMThread::InvokeForInstance(uint32 hash, int argCount, bool fromSuper) {
    ObjInstance* instance = AS_INSTANCE(Peek(argCount));
    if (fromSuper) {
        ObjClass* parent = GetSuperFor(FrameCount ? &Frames[FrameCount - 1] : NULL, instance->Object.Class);
        if (!parent) {
            ThrowRuntimeError(false, "Instance's class does not have a parent to call method from.");
            return false;
        }
        return InvokeFromClass(parent, hash, argCount);
    }
    VMValue field;
    if (InstanceFields::Get(instance, hash, &field))
        return CallValue(field, argCount);
    return InvokeFromClass(instance->Object.Class, hash, argCount);
}

bool VMThread::InvokeFromClass(ObjClass* klass, uint32 hash, int argCount) {
    if (!ScriptManager::Lock())
        return false;
    bool result = false;
    for (int depth = 0; klass && depth < 256; depth++) {
        VMValue method;
        if (klass->Methods->GetIfExists(hash, &method)) {
            result = CallForObject(method, argCount);
            break;
        }
        klass = ScriptManager::GetClassParent(klass);
    }
    ScriptManager::Unlock();
    return result;
}

bool VMThread::InstantiateClass(VMValue klassValue, int argCount) {
    if (!ScriptManager::Lock())
        return false;
    bool result = false;
    if (!IS_CLASS(klassValue))
        ThrowRuntimeError(false, "Cannot instantiate non-class.");
    else {
        ObjClass* klass = AS_CLASS(klassValue);
        Obj* object = klass->NewFn ? klass->NewFn() : (Obj*)NewInstance(klass);
        StackTop[-argCount - 1] = OBJECT_VAL(object);
        if (!IS_NULL(klass->Initializer))
            result = CallForObject(klass->Initializer, argCount);
        else if (argCount != 0)
            ThrowRuntimeError(false, "Expected no arguments to initializer, got %d.", argCount);
        else
            result = true;
    }
    ScriptManager::Unlock();
    return result;
}

bool VMThread::BindMethod(VMValue receiver, VMValue method) {
    Push(OBJECT_VAL(NewBoundMethod(receiver, AS_FUNCTION(method))));
    return true;
}

bool VMThread::Import(VMValue name) {
    if (!ScriptManager::Lock())
        return false;
    bool result = false;
    if (!IS_STRING(name))
        ThrowRuntimeError(false, "Cannot import from a %s.", GetValueTypeString(name));
    else if (ScriptManager::ClassExists(AS_CSTRING(name))) {
        if (!ScriptManager::Classes || !ScriptManager::Classes->Exists(AS_CSTRING(name)))
            ScriptManager::LoadObjectClass(AS_CSTRING(name), true);
        result = true;
    }
    else
        result = ImportModule(name);
    ScriptManager::Unlock();
    return result;
}

bool VMThread::ImportModule(VMValue name) {
    if (!ScriptManager::Lock())
        return false;
    bool result = false;
    if (!IS_STRING(name))
        ThrowRuntimeError(false, "Cannot import from a %s.", GetValueTypeString(name));
    else if (ScriptManager::LoadScript(AS_CSTRING(name)))
        result = true;
    else
        Log::Print(Log::LOG_ERROR, "Could not import \"%s\"!", AS_CSTRING(name));
    ScriptManager::Unlock();
    return result;
}

// A failed call, invocation or instantiation leaves one null where the
// callee and its arguments were, as a failed property access does, so the
// stack stays balanced and the caller's later locals keep their slots.
void VMThread::ReplaceCallWithNull(int argCount) {
    VMValue* calleeSlot = StackTop - argCount - 1;
    if (calleeSlot < Stack)
        calleeSlot = Stack;
    StackTop = calleeSlot;
    Push(NULL_VAL);
}

void VMThread::OpCall(int argCount) {
    if (StackTop - Stack < argCount + 1) {
        ThrowRuntimeError(true, "Stack underflow!");
        return;
    }
    if (!CallValue(Peek(argCount), argCount)) {
        ThrowRuntimeError(false, "Could not call value!");
        ReplaceCallWithNull(argCount);
    }
}

void VMThread::OpInvoke(int argCount, uint32 hash, bool fromSuper) {
    if (StackTop - Stack < argCount + 1) {
        ThrowRuntimeError(true, "Stack underflow!");
        return;
    }
    VMValue receiver = Peek(argCount);
    if (!IS_OBJECT(receiver)) {
        ThrowRuntimeError(false, "Only instances and classes have methods.");
        ReplaceCallWithNull(argCount);
        return;
    }
    Obj* object = AS_OBJECT(receiver);
    if (object->Type == OBJ_INSTANCE) {
        if (!InvokeForInstance(hash, argCount, fromSuper)) {
            ThrowRuntimeError(false, "Could not invoke %s!", GetVariableOrMethodName(hash));
            ReplaceCallWithNull(argCount);
        }
        return;
    }
    if (object->Type == OBJ_CLASS) {
        ObjClass* klass = (ObjClass*)object;
        VMValue method;
        if (klass->Methods->GetIfExists(hash, &method)) {
            if (!CallValue(method, argCount)) {
                ThrowRuntimeError(false, "Could not invoke %s!", GetVariableOrMethodName(hash));
                ReplaceCallWithNull(argCount);
            }
            return;
        }
        // Both names go through buffers of their own: the method's text is
        // copied before the class name may reuse the token buffer.
        std::string methodName = GetVariableOrMethodName(hash);
        ThrowRuntimeError(false, "Method %s does not exist in class %s.", methodName.c_str(),
            GetClassNameText(klass));
        ReplaceCallWithNull(argCount);
        return;
    }
    VMValue method;
    if (!object->Class || !object->Class->Methods->GetIfExists(hash, &method)) {
        ThrowRuntimeError(false, "Method %s does not exist in object.", GetVariableOrMethodName(hash));
        ReplaceCallWithNull(argCount);
        return;
    }
    if (!CallForObject(method, argCount)) {
        ThrowRuntimeError(false, "Could not invoke %s!", GetVariableOrMethodName(hash));
        ReplaceCallWithNull(argCount);
    }
}

void VMThread::OpNew(int argCount) {
    if (StackTop - Stack < argCount + 1) {
        ThrowRuntimeError(true, "Stack underflow!");
        return;
    }
    if (!InstantiateClass(Peek(argCount), argCount)) {
        ThrowRuntimeError(false, "Could not instantiate class!");
        ReplaceCallWithNull(argCount);
    }
}

void VMThread::OpImport(CallFrame* frame, VMValue name) {
    Import(name);
}

void VMThread::OpImportModule(VMValue name) {
    if (!ImportModule(name))
        ThrowRuntimeError(false, "Could not import module!");
}

