#include <Engine/Bytecode/VMThread.h>

#include <Engine/Application.h>

#include <Engine/Bytecode/FunctionRuntime.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Bytecode/WithLoop.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Utilities/StringUtils.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

uint8 VMThread::InstructionIgnoreMap[256];
uint32 VMThread::VMBranchLimit = 0;
VMThread::ErrorBoxFn VMThread::ShowErrorBox = VMThread::DefaultErrorBox;
void (*VMThread::ExitGame)() = Application::Cleanup;

// The OS thread that may show message boxes: the one that ran static
// initialisation, and again whichever runs ScriptManager::Init.
static std::thread::id MainThreadID = std::this_thread::get_id();

void VMThread::MarkMainThread() {
    MainThreadID = std::this_thread::get_id();
}

bool VMThread::OnMainThread() {
    return std::this_thread::get_id() == MainThreadID;
}

VMThread::VMThread() {
    memset((void*)StackStorage, 0, sizeof(StackStorage));
    Stack = StackStorage + STACK_GUARD_SLOTS;
    StackTop = Stack;
    SavedValue = NULL_VAL;
    memset((void*)Frames, 0, sizeof(Frames));
    for (int i = 0; i < FRAMES_MAX; i++) {
        Frames[i].WithReceiverStackTop = Frames[i].WithReceiverStack;
        Frames[i].WithIteratorStackTop = Frames[i].WithIteratorStack;
    }
    FrameCount = 0;
    ReturnFrame = 0;
    FunctionToInvoke = NULL_VAL;
    ReturnValue = NULL_VAL;
    memset(Name, 0, sizeof(Name));
    ID = 0;
    DebugInfo = false;
    BranchLimit = VMBranchLimit;
    memset(TokenBuffer, 0, sizeof(TokenBuffer));
    memset(VariableNameBuffer, 0, sizeof(VariableNameBuffer));
    memset((void*)RuntimeCache, 0, sizeof(RuntimeCache));
}

// ---------------------------------------------------------------- value stack

void VMThread::Push(VMValue value) {
    if (StackTop >= Stack + STACK_SIZE_MAX) {
        ThrowRuntimeError(true, "Stack overflow! \nStack Top: %p \nStack: %p\nCount: %d", (void*)StackTop,
            (void*)Stack, STACK_SIZE_MAX);
        return;
    }
    *StackTop++ = value;
}

VMValue VMThread::Pop() {
    if (StackTop <= Stack) {
        ThrowRuntimeError(true, "Stack underflow!");
        StackTop = Stack;
        return Stack[0];
    }
    return *--StackTop;
}

void VMThread::Pop(unsigned amount) {
    while (amount-- > 0)
        Pop();
}

// ---------------------------------------------------------------- errors

int VMThread::DefaultErrorBox(const char* title, const char* message, bool fatal) {
    const SDL_MessageBoxButtonData full[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ERROR_RES_EXIT, "Exit Game"},
        {0, ERROR_RES_IGNORE_ALL, "Ignore All"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ERROR_RES_CONTINUE, "Continue"},
    };
    const SDL_MessageBoxButtonData exitOnly[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, ERROR_RES_EXIT, "Exit Game"},
    };
    // No box without a display (or under a headless video driver): the
    // caller then stops asking.
    int answer = -1;
    if (!Application::ShowMessageBox(SDL_MESSAGEBOX_ERROR, title, message, fatal ? exitOnly : full, fatal ? 1 : 3,
            &answer))
        return -1;
    return answer;
}

int VMThread::ThrowRuntimeError(bool fatal, const char* format, ...) {
    char message[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char* text = (char*)malloc(512);
    PrintBuffer report;
    report.Buffer = &text;
    report.WriteIndex = 0;
    report.BufferSize = text ? 512 : 0;
    if (text)
        text[0] = 0;
    MakeErrorMessage(&report, message);
    Log::Print(Log::LOG_ERROR, "%s", text ? text : message);
    PrintStack();

    if (InstructionIgnoreMap[0] || !OnMainThread()) {
        // Boxes are modal and belong to the main thread; an error on a
        // script thread is logged and the script goes on ("Continue").
        free(text);
        return 1;
    }

    int answer = ShowErrorBox ? ShowErrorBox("Script Error", text ? text : message, fatal) : -1;
    if (answer < 0)
        answer = ERROR_RES_IGNORE_ALL; // no box can be shown: never block on errors again
    free(text);
    if (answer == ERROR_RES_EXIT) {
        if (ExitGame)
            ExitGame();
        exit(-1);
    }
    if (answer == ERROR_RES_IGNORE_ALL)
        InstructionIgnoreMap[0] = 1;
    return 1;
}

static const char* SourceNameOf(ObjFunction* function) {
    if (function && function->Module && function->Module->SourceFilename)
        return function->Module->SourceFilename->Chars;
    return NULL;
}

void VMThread::MakeErrorMessage(PrintBuffer* buffer, const char* text) {
    if (FrameCount > 0) {
        PrintStackTrace(buffer, text);
        return;
    }
    if (IS_OBJECT(FunctionToInvoke)) {
        VMValue callee = FunctionToInvoke;
        if (IS_NATIVE(callee)) {
            buffer_printf(buffer, "While calling native function:\n\n    %s\n", text);
            return;
        }
        ObjFunction* function = NULL;
        if (IS_BOUND_METHOD(callee))
            function = AS_BOUND_METHOD(callee)->Method;
        else if (IS_FUNCTION(callee))
            function = AS_FUNCTION(callee);
        if (function) {
            std::string name = GetFunctionName(function);
            const char* source = SourceNameOf(function);
            if (source)
                buffer_printf(buffer, "While calling %s of %s:\n\n    %s\n", name.c_str(), source, text);
            else
                buffer_printf(buffer, "While calling %s:\n\n    %s\n", name.c_str(), text);
            return;
        }
        buffer_printf(buffer, "While calling value: %s\n", text);
        return;
    }
    buffer_printf(buffer, "%s\n", text);
}

static int LineOf(CallFrame* frame) {
    ObjFunction* function = frame->Function;
    int32 offset = (int32)(frame->IPLast - frame->IPStart);
    if (offset < 0 || offset >= function->Chunk.Count)
        return 0;
    return function->Chunk.GetLine(offset) & 0xFFFF;
}

void VMThread::PrintStackTrace(PrintBuffer* buffer, const char* text) {
    CallFrame* frame = &Frames[FrameCount - 1];
    ObjFunction* function = frame->Function;
    std::string name = GetFunctionName(function);
    const char* source = SourceNameOf(function);
    if (function->Chunk.Lines) {
        if (source)
            buffer_printf(buffer, "In %s of %s, line %d:\n\n    %s\n", name.c_str(), source, LineOf(frame), text);
        else
            buffer_printf(buffer, "In %s, line %d:\n\n    %s\n", name.c_str(), LineOf(frame), text);
    }
    else
        buffer_printf(buffer, "On line %d:\n    %s\n", (int)(frame->IP - frame->IPStart), text);

    buffer_printf(buffer, "\nCall Trace (Thread %d):\n", (int)ID);
    for (uint32 i = 0; i < FrameCount; i++) {
        ObjFunction* called = Frames[i].Function;
        std::string calledName = GetFunctionName(called);
        const char* calledSource = SourceNameOf(called);
        if (calledSource)
            buffer_printf(buffer, "    called %s of %s", calledName.c_str(), calledSource);
        else
            buffer_printf(buffer, "    called %s", calledName.c_str());
        if (i > 0 && Frames[i - 1].Function->Chunk.Lines) {
            int line = LineOf(&Frames[i - 1]);
            if (line > 0)
                buffer_printf(buffer, " on Line %d", line);
        }
        if (i + 1 < FrameCount)
            buffer_printf(buffer, ", then");
        buffer_printf(buffer, "\n");
    }
}

void VMThread::PrintStack() {
    printf("Stack:\n");
    int position = 0;
    for (VMValue* slot = StackTop - 1; slot >= Stack; slot--, position--) {
        printf("%4d '", position);
        Values::PrintValue(NULL, *slot);
        printf("'\n");
    }
}

std::string VMThread::GetFunctionName(ObjFunction* function) {
    std::string token = GetToken(function->NameHash);
    if (token == "main")
        return "top-level function";
    if (token == "<anonymous-fn>")
        return token;
    if (function->ClassName)
        return std::string("method ") + function->ClassName->Chars + "::" + token;
    return "function " + token;
}

const char* VMThread::GetToken(uint32 hash) {
    char* text;
    if (ScriptManager::Tokens && ScriptManager::Tokens->GetIfExists(hash, &text) && text)
        return text;
    snprintf(TokenBuffer, sizeof TokenBuffer, "%X", hash);
    return TokenBuffer;
}

const char* VMThread::GetVariableOrMethodName(uint32 hash) {
    char* text;
    if (ScriptManager::Tokens && ScriptManager::Tokens->GetIfExists(hash, &text) && text)
        snprintf(VariableNameBuffer, sizeof VariableNameBuffer, "\"%s\"", text);
    else
        snprintf(VariableNameBuffer, sizeof VariableNameBuffer, "$[%08X]", hash);
    return VariableNameBuffer;
}

const char* VMThread::GetClassNameText(ObjClass* klass) {
    if (klass->Name)
        return klass->Name->Chars;
    return GetToken(klass->Hash);
}

// ---------------------------------------------------------------- run entry points

// The fast executor hands over (result 1 or 2) when another VM thread has
// started or when a frame's code could not be rewritten; the locked one
// then runs the rest of this run.
void VMThread::RunInstructionSet() {
    bool locked = ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1;
    for (;;) {
        int result = locked ? Execute<EXECUTE_LOCKED>() : Execute<EXECUTE_FAST>();
        if (result < 0)
            return;
        locked = true;
    }
}

int VMThread::RunInstruction() {
    return Execute<EXECUTE_STEP>();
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
    return true;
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

    CallFrame* frame = &Frames[FrameCount++];
    frame->Function = function;
    frame->IP = frame->IPStart = frame->IPLast = function->Chunk.Code;
    frame->Slots = StackTop - (function->Arity + 1);
    frame->WithReceiverStackTop = frame->WithReceiverStack;
    frame->WithIteratorStackTop = frame->WithIteratorStack;
    frame->Module = function->Module;
    frame->Runtime = NULL;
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
    if (instance->Fields->GetIfExists(hash, &field))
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

// ---------------------------------------------------------------- properties

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter) {
    for (int depth = 0; depth < 256; depth++) {
        if (!ScriptManager::Lock())
            return false;
        VMValue value;
        if (checkFields && klass->Fields->GetIfExists(hash, &value)) {
            StackTop[-1] = ScriptManager::DelinkValue(value);
            ScriptManager::Unlock();
            return true;
        }
        if (klass->Methods->GetIfExists(hash, &value)) {
            StackTop[-1] = value;
            ScriptManager::Unlock();
            return true;
        }
        if (getter && getter(object, hash, &value, ID)) {
            StackTop[-1] = value;
            ScriptManager::Unlock();
            return true;
        }
        ObjClass* parent = ScriptManager::GetClassParent(klass);
        ScriptManager::Unlock();
        if (!parent)
            break;
        object = (Obj*)parent;
        klass = parent;
        getter = parent->PropertyGet;
    }
    ThrowRuntimeError(false, "Undefined property %s.", GetVariableOrMethodName(hash));
    StackTop[-1] = NULL_VAL;
    return false;
}

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields) {
    return GetProperty(object, klass, hash, checkFields, klass->PropertyGet);
}

bool VMThread::GetProperty(Obj* object, ObjClass* klass, uint32 hash) {
    return GetProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields, PropertyGetFn getter) {
    for (int depth = 0; depth < 256; depth++) {
        if (!ScriptManager::Lock())
            return false;
        bool found = (checkFields && klass->Fields->Exists(hash)) || klass->Methods->Exists(hash) ||
                     (getter && getter(object, hash, NULL, ID));
        ObjClass* parent = found ? NULL : ScriptManager::GetClassParent(klass);
        ScriptManager::Unlock();
        if (found)
            return true;
        if (!parent)
            return false;
        object = (Obj*)parent;
        klass = parent;
        getter = parent->PropertyGet;
    }
    return false;
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash, bool checkFields) {
    return HasProperty(object, klass, hash, checkFields, klass->PropertyGet);
}

bool VMThread::HasProperty(Obj* object, ObjClass* klass, uint32 hash) {
    return HasProperty(object, klass, hash, true, klass->PropertyGet);
}

bool VMThread::SetProperty(HashMap<VMValue>* fields, uint32 hash, VMValue existing, VMValue value) {
    if (IS_LINKED_INTEGER(existing)) {
        VMValue converted = value;
        if (!ScriptManager::DoIntegerConversion(converted, ID))
            return false;
        *existing.as.LinkedInteger = AS_INTEGER(converted);
        return true;
    }
    if (IS_LINKED_DECIMAL(existing)) {
        VMValue converted = value;
        if (!ScriptManager::DoDecimalConversion(converted, ID))
            return false;
        *existing.as.LinkedDecimal = AS_DECIMAL(converted);
        return true;
    }
    fields->Put(hash, value);
    return true;
}

// ---------------------------------------------------------------- classes

bool VMThread::DoClassExtension(VMValue added, VMValue existing, bool clear) {
    ObjClass* source = AS_CLASS(added);
    ObjClass* target = AS_CLASS(existing);
    if (source == target)
        return true;
    source->Methods->WithAll([target](uint32 key, VMValue value) { target->Methods->Put(key, value); });
    if (clear)
        source->Methods->Clear();
    source->Fields->WithAll([target](uint32 key, VMValue value) { target->Fields->Put(key, value); });
    if (clear)
        source->Fields->Clear();
    return true;
}

// ---------------------------------------------------------------- instruction helpers
//
// Each runs on written-back state: StackTop is the stack top, and the
// active frame's IP is just past the instruction's operands.

void VMThread::RaiseMissingHandler(uint8 op) {
    ThrowRuntimeError(false, "Unknown opcode %d.", (int)op);
}

void VMThread::OpNewArray(uint32 count) {
    if (!ScriptManager::Lock())
        return;
    if ((size_t)(StackTop - Stack) < count) {
        ThrowRuntimeError(true, "Stack underflow!");
        ScriptManager::Unlock();
        return;
    }
    ObjArray* array = NewArray();
    VMValue* first = StackTop - count;
    array->Values->assign(first, StackTop);
    StackTop = first;
    Push(OBJECT_VAL(array));
    ScriptManager::Unlock();
}

static void MapPut(ObjMap* map, const char* key, VMValue value) {
    uint32 hash = map->Values->HashText(key);
    map->Values->Put(hash, value);
    // The text of a key that is already there stays; a second copy would
    // only replace it and leak the first.
    if (!map->Keys->Exists(hash))
        map->Keys->Put(hash, StringUtils::Duplicate(key));
}

void VMThread::OpNewMap(uint32 count) {
    if (!ScriptManager::Lock())
        return;
    if ((size_t)(StackTop - Stack) < (size_t)count * 2) {
        ThrowRuntimeError(true, "Stack underflow!");
        ScriptManager::Unlock();
        return;
    }
    ObjMap* map = NewMap();
    VMValue* first = StackTop - (size_t)count * 2;
    for (uint32 i = 0; i < count; i++) {
        VMValue key = first[i * 2];
        if (!IS_STRING(key)) {
            ThrowRuntimeError(false, "Cannot use a key of type %s in a map.", GetValueTypeString(key));
            continue;
        }
        MapPut(map, AS_CSTRING(key), first[i * 2 + 1]);
    }
    StackTop = first;
    Push(OBJECT_VAL(map));
    ScriptManager::Unlock();
}

VMValue VMThread::GetGlobalOrConstant(uint32 hash, bool* found) {
    VMValue value;
    *found = true;
    if (ScriptManager::Globals && ScriptManager::Globals->GetIfExists(hash, &value))
        return ScriptManager::DelinkValue(value);
    if (ScriptManager::Constants && ScriptManager::Constants->GetIfExists(hash, &value))
        return ScriptManager::DelinkValue(value);
    *found = false;
    return NULL_VAL;
}

void VMThread::OpGetGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    bool found;
    VMValue value = GetGlobalOrConstant(hash, &found);
    if (!found)
        ThrowRuntimeError(false, "Variable %s does not exist.", GetVariableOrMethodName(hash));
    Push(value);
    ScriptManager::Unlock();
}

void VMThread::OpSetGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Peek(0);
    VMValue existing;
    if (!ScriptManager::Globals->GetIfExists(hash, &existing)) {
        if (ScriptManager::Constants->Exists(hash))
            ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
        else
            ThrowRuntimeError(false, "Global variable %s does not exist.", GetVariableOrMethodName(hash));
    }
    else if (IS_LINKED_INTEGER(existing)) {
        VMValue converted = ScriptManager::CastValueAsInteger(value);
        if (IS_NULL(converted))
            ThrowRuntimeError(false, "Expected value to be of type %s instead of %s.", GetTypeString(VAL_INTEGER),
                GetValueTypeString(value));
        else
            *existing.as.LinkedInteger = AS_INTEGER(converted);
    }
    else if (IS_LINKED_DECIMAL(existing)) {
        VMValue converted = ScriptManager::CastValueAsDecimal(value);
        if (IS_NULL(converted))
            ThrowRuntimeError(false, "Expected value to be of type %s instead of %s.", GetTypeString(VAL_DECIMAL),
                GetValueTypeString(value));
        else
            *existing.as.LinkedDecimal = AS_DECIMAL(converted);
    }
    else
        ScriptManager::Globals->Put(hash, value);
    ScriptManager::Unlock();
}

void VMThread::OpDefineGlobal(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Peek(0);
    VMValue existing;
    if (ScriptManager::Globals->GetIfExists(hash, &existing)) {
        if (IS_CLASS(value) && IS_CLASS(existing))
            DoClassExtension(value, existing, true);
        else
            ScriptManager::Globals->Put(hash, value);
    }
    else if (ScriptManager::Constants->GetIfExists(hash, &existing)) {
        if (IS_CLASS(value) && IS_CLASS(existing))
            DoClassExtension(value, existing, true);
        else
            ThrowRuntimeError(false, "Cannot redefine constant %s!", GetVariableOrMethodName(hash));
    }
    else
        ScriptManager::Globals->Put(hash, value);
    Pop();
    ScriptManager::Unlock();
}

void VMThread::OpGetModuleLocal(CallFrame* frame, uint16 index) {
    if (!ScriptManager::Lock())
        return;
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : NULL;
    Push(locals && index < locals->size() ? (*locals)[index] : NULL_VAL);
    ScriptManager::Unlock();
}

void VMThread::OpSetModuleLocal(CallFrame* frame, uint16 index) {
    if (!ScriptManager::Lock())
        return;
    std::vector<VMValue>* locals = frame->Module ? frame->Module->Locals : NULL;
    if (locals && index < locals->size())
        (*locals)[index] = Peek(0);
    ScriptManager::Unlock();
}

void VMThread::OpDefineModuleLocal(CallFrame* frame) {
    if (!ScriptManager::Lock())
        return;
    VMValue value = Pop();
    if (frame->Module && frame->Module->Locals)
        frame->Module->Locals->push_back(value);
    ScriptManager::Unlock();
}

void VMThread::OpGetProperty(uint32 hash) {
    VMValue receiver = Peek(0);
    if (!IS_OBJECT(receiver)) {
        ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
            GetValueTypeString(receiver));
        StackTop[-1] = NULL_VAL;
        return;
    }
    Obj* object = AS_OBJECT(receiver);
    switch (object->Type) {
    case OBJ_INSTANCE: {
        ObjInstance* instance = (ObjInstance*)object;
        VMValue value;
        if (!ScriptManager::Lock())
            return;
        bool own = instance->Fields->GetIfExists(hash, &value);
        ScriptManager::Unlock();
        if (own) {
            StackTop[-1] = ScriptManager::DelinkValue(value);
            return;
        }
        if (!GetProperty(object, object->Class, hash, false, instance->PropertyGet))
            ThrowRuntimeError(false, "Could not find %s in instance!", GetVariableOrMethodName(hash));
        return;
    }
    case OBJ_CLASS:
        if (!GetProperty(object, (ObjClass*)object, hash))
            ThrowRuntimeError(false, "Could not find %s in class!", GetVariableOrMethodName(hash));
        return;
    case OBJ_NAMESPACE:
    case OBJ_ENUM: {
        // An enumeration's members are read like a namespace's fields;
        // without this no script could read `Color.Red`.
        VMValue value;
        if (!ScriptManager::Lock())
            return;
        HashMap<VMValue>* fields =
            object->Type == OBJ_NAMESPACE ? ((ObjNamespace*)object)->Fields : ((ObjEnum*)object)->Fields;
        bool found = fields->GetIfExists(hash, &value);
        ScriptManager::Unlock();
        if (found)
            StackTop[-1] = ScriptManager::DelinkValue(value);
        else {
            ThrowRuntimeError(false, object->Type == OBJ_NAMESPACE ? "Could not find %s in namespace!"
                                                                   : "Could not find %s in enumeration!",
                GetVariableOrMethodName(hash));
            StackTop[-1] = NULL_VAL;
        }
        return;
    }
    default:
        if (object->Class) {
            if (!GetProperty(object, object->Class, hash))
                ThrowRuntimeError(false, "Could not find %s in object!", GetVariableOrMethodName(hash));
            return;
        }
        ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
            GetValueTypeString(receiver));
        StackTop[-1] = NULL_VAL;
        return;
    }
}

void VMThread::OpSetProperty(uint32 hash) {
    VMValue value = Peek(0);
    VMValue receiver = Peek(1);
    HashMap<VMValue>* fields = NULL;
    PropertySetFn setter = NULL;
    const char* refusal = NULL;
    // The receiver is an array, map, string, function or material: its
    // class's fields are shared by every object of the kind, so only the
    // class's hook may take the write.
    bool shared = false;
    if (IS_OBJECT(receiver)) {
        Obj* object = AS_OBJECT(receiver);
        switch (object->Type) {
        case OBJ_INSTANCE:
            fields = ((ObjInstance*)object)->Fields;
            setter = ((ObjInstance*)object)->PropertySet;
            break;
        case OBJ_CLASS:
            fields = ((ObjClass*)object)->Fields;
            setter = ((ObjClass*)object)->PropertySet;
            break;
        case OBJ_NAMESPACE:
            refusal = "Cannot modify a namespace.";
            break;
        case OBJ_ENUM:
            refusal = "Cannot modify the values of an enumeration.";
            break;
        default:
            if (object->Class) {
                fields = object->Class->Fields;
                setter = object->Class->PropertySet;
                shared = true;
            }
            break;
        }
    }
    if (!fields) {
        if (refusal)
            ThrowRuntimeError(false, "%s", refusal);
        else
            ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
                GetValueTypeString(receiver));
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    if (!ScriptManager::Lock())
        return;
    StackTop--; // the value
    VMValue existing;
    bool stored = true;
    if (shared) {
        if (!(setter && setter(AS_OBJECT(receiver), hash, value, ID))) {
            ThrowRuntimeError(false, "Cannot set property %s on a value of type %s.", GetVariableOrMethodName(hash),
                GetValueTypeString(receiver));
            stored = false;
        }
    }
    else if (fields->GetIfExists(hash, &existing))
        stored = SetProperty(fields, hash, existing, value);
    else if (!(setter && setter(AS_OBJECT(receiver), hash, value, ID)))
        fields->Put(hash, value);
    ScriptManager::Unlock();
    StackTop[-1] = stored ? value : NULL_VAL;
}

void VMThread::OpHasProperty(uint32 hash) {
    VMValue receiver = Peek(0);
    bool result = false;
    if (IS_OBJECT(receiver)) {
        Obj* object = AS_OBJECT(receiver);
        switch (object->Type) {
        case OBJ_INSTANCE: {
            ObjInstance* instance = (ObjInstance*)object;
            if (!ScriptManager::Lock())
                return;
            result = instance->Fields->Exists(hash);
            ScriptManager::Unlock();
            if (!result)
                result = HasProperty(object, object->Class, hash, false, instance->PropertyGet);
            break;
        }
        case OBJ_CLASS:
            result = HasProperty(object, (ObjClass*)object, hash);
            break;
        case OBJ_NAMESPACE:
        case OBJ_ENUM:
            if (!ScriptManager::Lock())
                return;
            result = (object->Type == OBJ_NAMESPACE ? ((ObjNamespace*)object)->Fields : ((ObjEnum*)object)->Fields)
                         ->Exists(hash);
            ScriptManager::Unlock();
            break;
        default:
            if (object->Class) {
                result = HasProperty(object, object->Class, hash);
                break;
            }
            goto refused;
        }
        StackTop[-1] = INTEGER_VAL(result ? 1 : 0);
        return;
    }
refused:
    ThrowRuntimeError(false, "Only instances and classes have properties; value was of type %s.",
        GetValueTypeString(receiver));
    StackTop[-1] = INTEGER_VAL(0);
}

void VMThread::OpGetElement() {
    VMValue index = Pop();
    VMValue container = Pop();
    VMValue result = NULL_VAL;
    if (!IS_OBJECT(container))
        ThrowRuntimeError(false, "Cannot get value from non-Array or non-Map.");
    else if (IS_ARRAY(container)) {
        ObjArray* array = AS_ARRAY(container);
        if (!IS_INTEGER(index))
            ThrowRuntimeError(false, "Cannot get value from array using non-Integer value as an index.");
        else if (ScriptManager::Lock()) {
            int32 i = AS_INTEGER(index);
            int32 size = (int32)array->Values->size();
            if (i < 0 || i >= size)
                ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", i, size);
            else
                result = (*array->Values)[i];
            ScriptManager::Unlock();
        }
    }
    else if (IS_MAP(container)) {
        if (!IS_STRING(index))
            ThrowRuntimeError(false, "Cannot get value from map using non-String value as an index.");
        else if (AS_STRING(index)->Length == 0 || !AS_CSTRING(index)[0])
            ThrowRuntimeError(false, "Cannot find value at empty key.");
        else if (ScriptManager::Lock()) {
            ObjMap* map = AS_MAP(container);
            map->Values->GetIfExists(AS_CSTRING(index), &result);
            ScriptManager::Unlock();
        }
    }
    else {
        ObjClass* klass = AS_OBJECT(container)->Class;
        VMValue value = NULL_VAL;
        if (klass && klass->ElementGet && klass->ElementGet(AS_OBJECT(container), index, &value, ID))
            result = value;
        else
            ThrowRuntimeError(false, "Cannot get value from object that's non-Array or non-Map.");
    }
    Push(result);
}

void VMThread::OpSetElement() {
    VMValue value = Pop();
    VMValue index = Pop();
    VMValue container = Pop();
    bool stored = false;
    if (!IS_OBJECT(container))
        ThrowRuntimeError(false, "Cannot set value in non-Array or non-Map.");
    else if (IS_ARRAY(container)) {
        ObjArray* array = AS_ARRAY(container);
        if (!IS_INTEGER(index))
            ThrowRuntimeError(false, "Cannot set value from array using non-Integer value as an index.");
        else if (ScriptManager::Lock()) {
            int32 i = AS_INTEGER(index);
            int32 size = (int32)array->Values->size();
            if (i < 0 || i >= size)
                ThrowRuntimeError(false, "Index %d is out of bounds of array of size %d.", i, size);
            else {
                (*array->Values)[i] = value;
                stored = true;
            }
            ScriptManager::Unlock();
        }
    }
    else if (IS_MAP(container)) {
        if (!IS_STRING(index))
            ThrowRuntimeError(false, "Cannot get value from map using non-String value as an index.");
        else if (AS_STRING(index)->Length == 0 || !AS_CSTRING(index)[0])
            ThrowRuntimeError(false, "Cannot find value at empty key.");
        else if (ScriptManager::Lock()) {
            MapPut(AS_MAP(container), AS_CSTRING(index), value);
            stored = true;
            ScriptManager::Unlock();
        }
    }
    else {
        ObjClass* klass = AS_OBJECT(container)->Class;
        if (klass && klass->ElementSet && klass->ElementSet(AS_OBJECT(container), index, value, ID))
            stored = true;
        else
            ThrowRuntimeError(false, "Cannot set value in object that's non-Array or non-Map.");
    }
    Push(stored ? value : NULL_VAL);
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

void VMThread::OpPrint() {
    VMValue value = Peek(0);
    char* text = (char*)malloc(64);
    if (text) {
        text[0] = 0;
        PrintBuffer buffer;
        buffer.Buffer = &text;
        buffer.WriteIndex = 0;
        buffer.BufferSize = 64;
        Values::PrintValue(&buffer, value);
        Log::Print(Log::LOG_INFO, "%s", text);
        free(text);
    }
    Pop();
}

void VMThread::OpFailsafe(CallFrame* frame, uint16 offset) {
    frame->Function->Chunk.Failsafe = frame->IPStart + offset;
}

// Reads of the two switch layouts are bounded by the function's code: the
// verifier refuses them in loaded modules, but the interpreter must not read
// past a chunk that holds one anyway.
void VMThread::OpSwitchTable(CallFrame* frame) {
    uint8* end = frame->IPStart + frame->Function->Chunk.Count;
    if (frame->IP + 2 > end) {
        frame->IP = end;
        return;
    }
    uint16 count = ReadUInt16(frame);
    VMValue value = Pop();
    uint8* base = frame->IP + 3 * count + 3;
    bool haveDefault = false;
    uint16 defaultDistance = 0;
    for (uint16 i = 0; i < count; i++) {
        if (frame->IP + 3 > end)
            break;
        uint8 index = ReadByte(frame);
        uint16 distance = ReadUInt16(frame);
        if (index == 0xFF) {
            haveDefault = true;
            defaultDistance = distance;
            continue;
        }
        std::vector<VMValue>* constants = frame->Function->Chunk.Constants;
        if (index < constants->size() && ScriptManager::ValuesSortaEqual(value, (*constants)[index])) {
            frame->IP = base + distance;
            return;
        }
    }
    if (haveDefault)
        frame->IP = base + defaultDistance;
}

void VMThread::OpSwitch(CallFrame* frame) {
    uint8* end = frame->IPStart + frame->Function->Chunk.Count;
    if (frame->IP + 4 > end) {
        frame->IP = end;
        return;
    }
    uint16 length = ReadUInt16(frame);
    uint16 count = ReadUInt16(frame);
    VMValue value = Pop();
    uint8* base = frame->IP + length + 1;
    bool haveDefault = false;
    uint16 defaultDistance = 0;
    for (uint16 i = 0; i < count; i++) {
        if (frame->IP + 3 > end)
            break;
        uint8 kind = ReadByte(frame);
        uint16 distance = ReadUInt16(frame);
        VMValue compared;
        switch (kind) {
        case 0: {
            if (frame->IP + 1 > end)
                return;
            uint8 index = ReadByte(frame);
            std::vector<VMValue>* constants = frame->Function->Chunk.Constants;
            if (index >= constants->size())
                continue;
            compared = (*constants)[index];
            break;
        }
        case 1:
            if (frame->IP + 1 > end)
                return;
            compared = frame->Slots[ReadByte(frame)];
            break;
        case 2: {
            if (frame->IP + 4 > end)
                return;
            uint32 hash = ReadUInt32(frame);
            bool found;
            compared = GetGlobalOrConstant(hash, &found);
            if (!found)
                ThrowRuntimeError(false, "Variable %s does not exist.", GetVariableOrMethodName(hash));
            break;
        }
        case 3:
            haveDefault = true;
            defaultDistance = distance;
            continue;
        default:
            continue;
        }
        if (ScriptManager::ValuesSortaEqual(value, compared)) {
            frame->IP = base + distance;
            return;
        }
    }
    if (haveDefault)
        frame->IP = base + defaultDistance;
}

static ObjString* MakeTokenName(uint32 hash) {
    char* text;
    if (ScriptManager::Tokens && ScriptManager::Tokens->GetIfExists(hash, &text) && text)
        return CopyString(text);
    char name[16];
    snprintf(name, sizeof name, "%8X", hash);
    return CopyString(name);
}

void VMThread::OpClass(uint32 hash, uint8 flag) {
    ObjClass* klass = NewClass(hash);
    klass->Type = flag;
    klass->Name = MakeTokenName(hash);
    Push(OBJECT_VAL(klass));
}

void VMThread::OpInherit(uint32 hash) {
    if (StackTop > Stack && IS_CLASS(Peek(0)))
        AS_CLASS(Peek(0))->ParentHash = hash;
}

void VMThread::OpMethod(CallFrame* frame, uint8 index, uint32 hash) {
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : NULL;
    if (!functions || index >= functions->size() || StackTop <= Stack)
        return;
    ScriptManager::DefineMethod(this, (*functions)[index], hash);
}

void VMThread::OpEvent(CallFrame* frame, uint8 index) {
    std::vector<ObjFunction*>* functions = frame->Module ? frame->Module->Functions : NULL;
    if (!functions || index >= functions->size())
        return;
    Push(OBJECT_VAL((*functions)[index]));
}

void VMThread::OpGetSuperclass(CallFrame* frame) {
    VMValue value = Peek(0);
    ObjClass* klass = NULL;
    if (IS_INSTANCE(value))
        klass = AS_OBJECT(value)->Class;
    else if (IS_CLASS(value))
        klass = AS_CLASS(value);
    else if (IS_OBJECT(value))
        klass = AS_OBJECT(value)->Class;
    if (!klass) {
        ThrowRuntimeError(false, "Only instances and classes have superclasses; value was of type %s.",
            GetValueTypeString(value));
        StackTop[-1] = NULL_VAL;
        return;
    }
    if (!ScriptManager::Lock()) {
        StackTop[-1] = NULL_VAL;
        return;
    }
    ObjClass* methodClass = GetMethodClass(frame->Function);
    if (methodClass)
        klass = methodClass;
    ObjClass* parent = ScriptManager::GetClassParent(klass);
    if (parent)
        StackTop[-1] = OBJECT_VAL(parent);
    else {
        ThrowRuntimeError(false, "Class '%s' has no superclass!", GetClassNameText(klass));
        StackTop[-1] = NULL_VAL;
    }
    ScriptManager::Unlock();
}

void VMThread::OpNewEnum(uint32 hash) {
    ObjEnum* enumeration = NewEnum(hash);
    enumeration->Name = MakeTokenName(hash);
    Push(OBJECT_VAL(enumeration));
}

void VMThread::OpEnumNext() {
    VMValue step = Peek(0);
    VMValue previous = Peek(1);
    if (IS_NUMBER(step) && IS_NUMBER(previous)) {
        VMValue sum = Values_Plus();
        Push(sum);
        return;
    }
    StackTop -= 2;
    Push(NULL_VAL);
}

void VMThread::OpAddEnum(uint32 hash) {
    VMValue value = Peek(0);
    VMValue target = Peek(1);
    if (!IS_ENUM(target)) {
        ThrowRuntimeError(false, "Unexpected value type; value was of type %s.", GetValueTypeString(target));
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    if (!ScriptManager::Lock()) {
        StackTop -= 2;
        Push(NULL_VAL);
        return;
    }
    AS_ENUM(target)->Fields->Put(hash, value);
    StackTop -= 2;
    Push(value);
    ScriptManager::Unlock();
}

void VMThread::OpUseNamespace(uint32 hash) {
    if (!ScriptManager::Lock())
        return;
    VMValue value;
    bool found = ScriptManager::Globals->GetIfExists(hash, &value) ||
                 ScriptManager::Constants->GetIfExists(hash, &value);
    if (!found)
        ThrowRuntimeError(false, "Namespace %s does not exist.", GetVariableOrMethodName(hash));
    else if (!IS_NAMESPACE(value))
        ThrowRuntimeError(false, "Value was not a namespace.");
    else {
        ObjNamespace* space = AS_NAMESPACE(value);
        if (!space->InUse) {
            space->Fields->WithAll([](uint32 key, VMValue member) {
                VMValue existing;
                bool exists = ScriptManager::Globals->GetIfExists(key, &existing) ||
                              ScriptManager::Constants->GetIfExists(key, &existing);
                if (exists && IS_CLASS(member) && IS_CLASS(existing))
                    DoClassExtension(member, existing, false);
                else
                    ScriptManager::Globals->Put(key, member);
            });
            space->InUse = true;
        }
    }
    ScriptManager::Unlock();
}

// ---------------------------------------------------------------- with loops

void VMThread::OpWith(CallFrame* frame, uint8 mode, uint8 slot, uint16 distance) {
    switch (mode) {
    case WITH_MODE_START:
    case WITH_MODE_START_SLOT: {
        VMValue target = Peek(0);
        Pop();
        // A target with no receivers skips the body together with the step
        // and end instructions after it, so the loop's stacks stay balanced.
        WithIter iter;
        VMValue receiver;
        if (!WithLoop::Start(target, &iter, &receiver)) {
            frame->IP += distance;
            return;
        }
        if (frame->WithIteratorStackTop >= frame->WithIteratorStack + WITH_STACK_MAX) {
            ThrowRuntimeError(false, "Too many nested with statements! (Count %d / %d)", WITH_STACK_MAX + 1,
                WITH_STACK_MAX);
            frame->IP += distance;
            return;
        }
        iter.ReceiverSlot = slot;
        *frame->WithReceiverStackTop++ = frame->Slots[slot];
        frame->Slots[slot] = receiver;
        *frame->WithIteratorStackTop++ = iter;
        return;
    }
    case WITH_MODE_STEP: {
        if (frame->WithIteratorStackTop <= frame->WithIteratorStack)
            return;
        WithIter* iter = frame->WithIteratorStackTop - 1;
        frame->Slots[iter->ReceiverSlot] = frame->WithReceiverStackTop[-1];
        VMValue receiver;
        if (WithLoop::Step(iter, &receiver)) {
            frame->Slots[iter->ReceiverSlot] = receiver;
            frame->IP -= distance;
        }
        return;
    }
    case WITH_MODE_END: {
        if (frame->WithIteratorStackTop <= frame->WithIteratorStack)
            return;
        WithIter* iter = --frame->WithIteratorStackTop;
        VMValue saved = *--frame->WithReceiverStackTop;
        frame->Slots[iter->ReceiverSlot] = saved;
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- runtimes

// Every function's rewritten copy, made once. The function itself points at
// its copy, which answers nearly every lookup with one load; the per-thread
// front caches and the locked table answer the rest.
static std::mutex RuntimeTableLock;
static std::unordered_map<ObjFunction*, FunctionRuntime*> RuntimeTable;
static std::atomic<uint32> RuntimeGeneration(1);

FunctionRuntime* VMThread::GetRuntime(ObjFunction* function) {
    // The copy is published whole (release below), and a copy made from
    // other code than the function now holds is not taken.
    FunctionRuntime* known = function->Runtime.load(std::memory_order_acquire);
    if (known && known->Source == function->Chunk.Code && known->Count == function->Chunk.Count)
        return known;
    RuntimeSlot& slot = RuntimeCache[((uintptr_t)function >> 4) & 255];
    if (slot.Function == function && slot.Runtime && slot.Runtime->Source == function->Chunk.Code &&
        RuntimeCacheGeneration == RuntimeGeneration.load(std::memory_order_relaxed))
        return slot.Runtime;
    uint32 generation = RuntimeGeneration.load(std::memory_order_relaxed);
    if (RuntimeCacheGeneration != generation) {
        memset((void*)RuntimeCache, 0, sizeof(RuntimeCache));
        RuntimeCacheGeneration = generation;
    }
    std::lock_guard<std::mutex> guard(RuntimeTableLock);
    FunctionRuntime*& runtime = RuntimeTable[function];
    if (runtime && (runtime->Source != function->Chunk.Code || runtime->Count != function->Chunk.Count)) {
        function->Runtime.store(NULL, std::memory_order_release);
        delete runtime;
        runtime = NULL;
    }
    if (!runtime)
        runtime = FunctionRuntime::Create(function);
    function->Runtime.store(runtime, std::memory_order_release);
    slot.Function = function;
    slot.Runtime = runtime;
    return runtime;
}

void VMThread::ForgetFunctionRuntimes() {
    std::lock_guard<std::mutex> guard(RuntimeTableLock);
    for (auto& entry : RuntimeTable) {
        entry.first->Runtime.store(NULL, std::memory_order_release);
        delete entry.second;
    }
    RuntimeTable.clear();
    RuntimeGeneration.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- the executor

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

// Integer forms that wrap as two's complement without undefined behaviour.
static inline int32 WrapAdd(int32 a, int32 b) {
    return (int32)((uint32)a + (uint32)b);
}
static inline int32 WrapSub(int32 a, int32 b) {
    return (int32)((uint32)a - (uint32)b);
}

// GetRuntime's first answer, here so that calls take it inline.
static inline FunctionRuntime* KnownRuntime(ObjFunction* function) {
    FunctionRuntime* known = function->Runtime.load(std::memory_order_acquire);
    if (LIKELY(known && known->Source == function->Chunk.Code && known->Count == function->Chunk.Count))
        return known;
    return NULL;
}

static inline bool FieldSlotHolds(HashMap<VMValue>* fields, uint32 slot, uint32 hash) {
    return slot < (uint32)fields->Capacity && fields->Data[slot].Used && fields->Data[slot].Key == hash;
}

// Whether the instance's own fields lack the name, answered from the
// cache's remembered home slot when the table size matches: an unused slot
// that was never used ends every probe there.
static inline bool FieldsLack(InlineCache* cache, HashMap<VMValue>* fields) {
    if (fields->Count == 0)
        return true;
    if (cache->FieldsCapacity != fields->Capacity) {
        cache->FieldsCapacity = fields->Capacity;
        cache->FieldsHome = fields->TranslateIndex(cache->Hash);
    }
    // FindKey's probe, here so that it stays inline on the call path.
    uint32 index = cache->FieldsHome;
    int32 window = fields->ChainLength < fields->Capacity ? fields->ChainLength : fields->Capacity;
    for (int32 i = 0; i < window; i++) {
        const HashMapElement<VMValue>& slot = fields->Data[index];
        if (slot.Used) {
            if (slot.Key == cache->Hash)
                return false;
        }
        else if (!slot.Removed)
            return true;
        index = (index + 1) & (uint32)fields->CapacityMask;
    }
    return true;
}

// The slot of a method cached for `klass`, or NotFound.
static inline uint32 CachedMethodSlot(InlineCache* cache, ObjClass* klass) {
    if (cache->Class != klass || cache->Depth == 0)
        return HashMap<VMValue>::NotFound;
    for (int32 i = 0; i < cache->Depth; i++) {
        if (cache->Path[i]->Methods->Version != cache->Versions[i])
            return HashMap<VMValue>::NotFound;
    }
    return cache->HolderSlot;
}

static void FillMethodCache(InlineCache* cache, ObjClass* klass) {
    cache->Depth = 0;
    cache->Class = klass;
    ObjClass* walk = klass;
    for (int32 depth = 0; walk && depth < 4; depth++) {
        cache->Path[depth] = walk;
        cache->Versions[depth] = walk->Methods->Version;
        uint32 slot = walk->Methods->FindKey(cache->Hash);
        if (slot != HashMap<VMValue>::NotFound) {
            cache->Holder = walk->Methods;
            cache->HolderSlot = slot;
            cache->Depth = depth + 1;
            return;
        }
        walk = ScriptManager::GetClassParent(walk);
    }
    cache->Class = NULL;
}

static bool FillGlobalCache(InlineCache* cache) {
    HashMap<VMValue>* globals = ScriptManager::Globals;
    HashMap<VMValue>* constants = ScriptManager::Constants;
    if (!globals || !constants)
        return false;
    uint32 slot = globals->FindKey(cache->Hash);
    HashMap<VMValue>* map = globals;
    if (slot == HashMap<VMValue>::NotFound) {
        slot = constants->FindKey(cache->Hash);
        map = constants;
    }
    if (slot == HashMap<VMValue>::NotFound)
        return false;
    cache->Map = map;
    cache->Slot = slot;
    cache->GlobalsVersion = globals->Version;
    cache->ConstantsVersion = constants->Version;
    return true;
}

static inline bool GlobalCacheValid(InlineCache* cache) {
    return ScriptManager::Globals && cache->GlobalsVersion == ScriptManager::Globals->Version &&
           cache->ConstantsVersion == ScriptManager::Constants->Version;
}

// Writes an integer into a local as two plain stores, tag and payload
// (the payload's upper half zero, as INTEGER_VAL leaves it). Loop locals
// are read field by field by the next fused form, which then takes both
// forwarded; a 16-byte vector store would make that read wait.
static inline void PutInteger(VMValue* slot, int32 value) {
    uint64 payload = (uint32)value;
    slot->Type = VAL_INTEGER;
    memcpy((void*)&slot->as, &payload, sizeof payload);
}

// The value `s++` leaves in the saved-value register, made from the
// integer rather than copied: the local was last written as tag and
// payload (PutInteger), and a 16-byte copy spanning both stores would wait
// for them to land instead of taking them forwarded.
static inline VMValue SavedInteger(const VMValue* local) {
    return INTEGER_VAL(local->as.Integer);
}

// ScriptManager::ValuesSortaEqual with null answered here: null equals
// only null (a linked value is a number, never null).
static inline bool LooselyEqual(VMValue a, VMValue b) {
    if (a.Type == VAL_NULL || b.Type == VAL_NULL)
        return a.Type == b.Type;
    return ScriptManager::ValuesSortaEqual(a, b);
}

static inline VMValue Delinked(VMValue value) {
    if (UNLIKELY(value.Type >= VAL_LINKED_INTEGER))
        return ScriptManager::DelinkValue(value);
    return value;
}

// A write of a plain number into a field linked to engine memory (the
// fields of script entities), as SetProperty makes it, without its
// conversion call; false for any other pair, which takes the slow path.
static inline bool StoreLinkedNumber(VMValue field, VMValue value) {
    if (field.Type == VAL_LINKED_DECIMAL) {
        if (value.Type == VAL_DECIMAL)
            *field.as.LinkedDecimal = value.as.Decimal;
        else if (value.Type == VAL_INTEGER)
            *field.as.LinkedDecimal = (float32)value.as.Integer;
        else
            return false;
        return true;
    }
    if (field.Type == VAL_LINKED_INTEGER && value.Type == VAL_INTEGER) {
        *field.as.LinkedInteger = value.as.Integer;
        return true;
    }
    return false;
}

// The executor. EXECUTE_FAST runs the rewritten copy with threaded dispatch
// and no locking (one VM thread); EXECUTE_LOCKED runs the original code,
// each shared-table instruction under the script lock; EXECUTE_STEP runs
// one instruction of the original code and returns.
//
// ip, sp, slots and the code base live in locals. SYNC writes them back
// (translated to the original code) before anything that may read the
// thread state: helpers, natives, errors, calls. A helper that may change
// frames or IP is followed by a full reload (load_frame).
template <int Mode>
int VMThread::Execute() {
#define OP_LABEL(name, format, emitted) &&op_##name,
#define QUICK_LABEL(name) (Mode == EXECUTE_FAST ? &&opq_##name : &&op_invalid),
    static const void* const dispatchTable[OPQ_END] = {OPCODE_LIST(OP_LABEL) QUICK_OPCODE_LIST(QUICK_LABEL)};
#undef OP_LABEL
#undef QUICK_LABEL

    CallFrame* frame;
    uint8* ip;
    uint8* ipl;
    uint8* base;
    uint8* origStart;
    VMValue* sp;
    VMValue* slots;
    VMValue* constants;
    InlineCache* caches = NULL;
    VMValue* const stackEnd = Stack + STACK_SIZE_MAX;

#define SYNC()                                         \
    do {                                               \
        frame->IP = origStart + (ip - base);           \
        frame->IPLast = origStart + (ipl - base);      \
        StackTop = sp;                                 \
    } while (0)

#define DISPATCH()                                               \
    do {                                                         \
        if (Mode == EXECUTE_STEP)                                \
            goto step_done;                                      \
        ipl = ip;                                                \
        if (Mode != EXECUTE_FAST && UNLIKELY(*ip >= OP_COUNT))   \
            goto op_invalid;                                     \
        goto* dispatchTable[*ip++];                              \
    } while (0)

// A helper that leaves frames and IP as they were.
#define SLOW(call)          \
    do {                    \
        SYNC();             \
        call;               \
        sp = StackTop;      \
        DISPATCH();         \
    } while (0)

// A helper that may push or pop frames or move IP; in the fast mode it may
// also have started another VM thread (natives), after which the locked
// mode takes over.
#define SLOW_RELOAD(call)                                                                     \
    do {                                                                                      \
        SYNC();                                                                               \
        call;                                                                                 \
        if (Mode == EXECUTE_FAST && ScriptManager::ThreadCount.load(std::memory_order_relaxed) > 1) \
            return 1;                                                                         \
        goto load_frame;                                                                      \
    } while (0)

#define PUSH(value)                          \
    do {                                     \
        if (UNLIKELY(sp >= stackEnd))        \
            goto stack_overflow;             \
        *sp++ = (value);                     \
    } while (0)

// Pops below the stack are caught here (the verifier does not track depth).
// The run goes on at ip, so an instruction reads its operands first; a
// fused form hands a short stack to its first instruction instead.
#define NEED(n)                                   \
    do {                                          \
        if (UNLIKELY(sp - Stack < (n)))           \
            goto stack_underflow;                 \
    } while (0)

// An instruction whose operand is a 32-bit name hash, handled out of line
// once `n` values are on the stack.
#define SLOW_HASH(n, handler)          \
    do {                               \
        uint32 nameHash = CodeReadUInt32(ip); \
        ip += 4;                       \
        NEED(n);                       \
        SLOW(handler(nameHash));       \
    } while (0)

// Whether n more values fit: a fused form takes its fast case only when
// the instructions it stands for would not have overflowed the stack.
#define ROOM(n) (sp + (n) <= stackEnd)

// Opens the frame of a script function whose arguments lie on the stack
// above the callee or receiver slot, and goes on in it. The caller's state
// is written back first: its return and any error read it from its frame.
// `runtime` is the callee's rewritten code in the fast mode, else null.
#define ENTER_FRAME(function, runtime, argCount)                                  \
    do {                                                                          \
        SYNC();                                                                   \
        CallFrame* callee_ = &Frames[FrameCount++];                               \
        callee_->Function = (function);                                           \
        callee_->IP = callee_->IPStart = callee_->IPLast = (function)->Chunk.Code; \
        callee_->Slots = sp - (argCount)-1;                                       \
        callee_->WithReceiverStackTop = callee_->WithReceiverStack;               \
        callee_->WithIteratorStackTop = callee_->WithIteratorStack;               \
        callee_->Module = (function)->Module;                                     \
        callee_->Runtime = (runtime);                                             \
        frame = callee_;                                                          \
        origStart = (function)->Chunk.Code;                                       \
        slots = callee_->Slots;                                                   \
        constants = (function)->Chunk.Constants->data();                          \
        if (Mode == EXECUTE_FAST) {                                               \
            base = (runtime)->Code;                                               \
            caches = (runtime)->Caches.data();                                    \
        }                                                                         \
        else                                                                      \
            base = origStart;                                                     \
        ip = base;                                                                \
        DISPATCH();                                                               \
    } while (0)

    // One instruction per step: a step that ends by reloading the frame
    // (a call, a return) stops there.
    bool stepped = false;
    if (FrameCount == 0 || FrameCount <= ReturnFrame)
        return -1;

load_frame:
    if (Mode == EXECUTE_STEP && stepped)
        return 0;
    frame = &Frames[FrameCount - 1];
    origStart = frame->IPStart;
    slots = frame->Slots;
    constants = frame->Function->Chunk.Constants->data();
    if (Mode == EXECUTE_FAST) {
        FunctionRuntime* runtime = frame->Runtime;
        if (!runtime) {
            runtime = frame->Runtime = GetRuntime(frame->Function);
            if (!runtime)
                return 2; // unsound code runs on the original, locked path
        }
        base = runtime->Code;
        caches = runtime->Caches.data();
    }
    else
        base = origStart;
    ip = base + (frame->IP - origStart);
    sp = StackTop;
    if (Mode == EXECUTE_STEP) {
        stepped = true;
        ipl = ip;
        if (UNLIKELY(*ip >= OP_COUNT))
            goto op_invalid;
        goto* dispatchTable[*ip++];
    }
    DISPATCH();

step_done:
    SYNC();
    return 0;

stack_overflow:
    SYNC();
    Push(NULL_VAL); // raises the fatal overflow error; the value is lost
    sp = StackTop;
    ipl = ip;
    if (Mode == EXECUTE_STEP)
        goto step_done;
    DISPATCH();

stack_underflow:
    SYNC();
    ThrowRuntimeError(true, "Stack underflow!");
    StackTop = Stack;
    sp = Stack;
    DISPATCH();

op_invalid:
op_OP_ERROR:
op_OP_SUPER:
    // No handler: compiled code never holds these. The run ends, as if
    // every frame it opened had returned null.
    SYNC();
    RaiseMissingHandler(ipl - base < frame->Function->Chunk.Count ? origStart[ipl - base] : (uint8)OP_ERROR);
    if (FrameCount > ReturnFrame) {
        StackTop = Frames[ReturnFrame].Slots;
        if (StackTop < Stack)
            StackTop = Stack;
        FrameCount = ReturnFrame;
    }
    ReturnValue = NULL_VAL;
    return -1;

    // ------------------------------------------------------------ literals and stack

op_OP_CONSTANT:
    ip += 4;
    PUSH(constants[CodeReadUInt32(ip - 4)]);
    DISPATCH();

op_OP_NULL:
    PUSH(NULL_VAL);
    DISPATCH();

op_OP_TRUE:
    PUSH(INTEGER_VAL(1));
    DISPATCH();

op_OP_FALSE:
    PUSH(INTEGER_VAL(0));
    DISPATCH();

op_OP_POP:
    NEED(1);
    sp--;
    DISPATCH();

op_OP_POPN: {
    uint8 count = *ip++;
    NEED(count);
    sp -= count;
    DISPATCH();
}

op_OP_COPY: {
    uint8 count = *ip++;
    NEED(count);
    if (UNLIKELY(sp + count > stackEnd))
        goto stack_overflow;
    for (uint8 i = 0; i < count; i++) {
        *sp = sp[-(int)count];
        sp++;
    }
    DISPATCH();
}

op_OP_SAVE_VALUE:
    NEED(1);
    SavedValue = *--sp;
    DISPATCH();

op_OP_LOAD_VALUE:
    PUSH(SavedValue);
    DISPATCH();

op_OP_NEW_ARRAY: {
    uint32 count = CodeReadUInt32(ip);
    ip += 4;
    SLOW(OpNewArray(count));
}

op_OP_NEW_MAP: {
    uint32 count = CodeReadUInt32(ip);
    ip += 4;
    SLOW(OpNewMap(count));
}

    // ------------------------------------------------------------ variables

op_OP_GET_LOCAL:
    ip++;
    PUSH(slots[ip[-1]]);
    DISPATCH();

op_OP_SET_LOCAL: {
    uint8 slot = *ip++;
    NEED(1);
    slots[slot] = sp[-1];
    DISPATCH();
}

op_OP_GET_GLOBAL:
    SLOW_HASH(0, OpGetGlobal);

op_OP_SET_GLOBAL:
    SLOW_HASH(1, OpSetGlobal);

op_OP_DEFINE_GLOBAL:
    SLOW_HASH(1, OpDefineGlobal);

op_OP_GET_MODULE_LOCAL: {
    uint16 index = CodeReadUInt16(ip);
    ip += 2;
    SLOW(OpGetModuleLocal(frame, index));
}

op_OP_SET_MODULE_LOCAL: {
    uint16 index = CodeReadUInt16(ip);
    ip += 2;
    NEED(1);
    SLOW(OpSetModuleLocal(frame, index));
}

op_OP_DEFINE_MODULE_LOCAL:
    NEED(1);
    SLOW(OpDefineModuleLocal(frame));

    // ------------------------------------------------------------ jumps

op_OP_JUMP:
    ip += 2 + CodeReadUInt16(ip);
    DISPATCH();

op_OP_JUMP_BACK:
    ip = ip + 2 - CodeReadUInt16(ip);
    DISPATCH();

op_OP_JUMP_IF_FALSE: {
    uint16 distance = CodeReadUInt16(ip);
    ip += 2;
    NEED(1);
    VMValue v = sp[-1];
    bool falsey = v.Type == VAL_INTEGER ? v.as.Integer == 0 : ScriptManager::ValueFalsey(v);
    if (falsey)
        ip += distance;
    DISPATCH();
}

op_OP_SWITCH_TABLE:
    SLOW_RELOAD(OpSwitchTable(frame));

op_OP_SWITCH:
    SLOW_RELOAD(OpSwitch(frame));

op_OP_FAILSAFE: {
    uint16 offset = CodeReadUInt16(ip);
    ip += 2;
    OpFailsafe(frame, offset);
    DISPATCH();
}

    // ------------------------------------------------------------ operators
    //
    // Integer operands first; everything else goes through the value
    // operators, which raise the errors and pick the substitutes.

#define BINARY_SLOW(function)            \
    do {                                 \
        SYNC();                          \
        VMValue result = function();     \
        sp = StackTop;                   \
        PUSH(result);                    \
        DISPATCH();                      \
    } while (0)

op_OP_ADD: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2] = INTEGER_VAL(WrapAdd(a.as.Integer, b.as.Integer));
        sp--;
        DISPATCH();
    }
    if (a.Type == VAL_DECIMAL && b.Type == VAL_DECIMAL) {
        sp[-2] = DECIMAL_VAL(a.as.Decimal + b.as.Decimal);
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Plus);
}

op_OP_SUBTRACT: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2] = INTEGER_VAL(WrapSub(a.as.Integer, b.as.Integer));
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Minus);
}

op_OP_MULTIPLY: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2] = INTEGER_VAL((int32)((uint32)a.as.Integer * (uint32)b.as.Integer));
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Multiply);
}

op_OP_DIVIDE:
    NEED(2);
    BINARY_SLOW(Values_Division);

op_OP_MODULO: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && b.as.Integer > 0)) {
        sp[-2] = INTEGER_VAL(a.as.Integer % b.as.Integer);
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_Modulo);
}

op_OP_NEGATE:
    NEED(1);
    BINARY_SLOW(Values_Negate);

op_OP_INCREMENT: {
    NEED(1);
    VMValue a = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER)) {
        sp[-1] = INTEGER_VAL(WrapAdd(a.as.Integer, 1));
        DISPATCH();
    }
    BINARY_SLOW(Values_Increment);
}

op_OP_DECREMENT: {
    NEED(1);
    VMValue a = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER)) {
        sp[-1] = INTEGER_VAL(WrapSub(a.as.Integer, 1));
        DISPATCH();
    }
    BINARY_SLOW(Values_Decrement);
}

op_OP_BITSHIFT_LEFT:
    NEED(2);
    BINARY_SLOW(Values_BitwiseLeft);

op_OP_BITSHIFT_RIGHT:
    NEED(2);
    BINARY_SLOW(Values_BitwiseRight);

op_OP_BW_NOT:
    NEED(1);
    BINARY_SLOW(Values_BitwiseNOT);

op_OP_BW_AND: {
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        sp[-2] = INTEGER_VAL(a.as.Integer & b.as.Integer);
        sp--;
        DISPATCH();
    }
    BINARY_SLOW(Values_BitwiseAnd);
}

op_OP_BW_OR:
    NEED(2);
    BINARY_SLOW(Values_BitwiseOr);

op_OP_BW_XOR:
    NEED(2);
    BINARY_SLOW(Values_BitwiseXor);

op_OP_LG_NOT:
    NEED(1);
    BINARY_SLOW(Values_LogicalNOT);

op_OP_LG_AND:
    NEED(2);
    BINARY_SLOW(Values_LogicalAND);

op_OP_LG_OR:
    NEED(2);
    BINARY_SLOW(Values_LogicalOR);

#define COMPARE(op, function)                                          \
    do {                                                               \
        NEED(2);                                                       \
        VMValue a = sp[-2], b = sp[-1];                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {  \
            sp[-2] = INTEGER_VAL(a.as.Integer op b.as.Integer);        \
            sp--;                                                      \
            DISPATCH();                                                \
        }                                                              \
        BINARY_SLOW(function);                                         \
    } while (0)

op_OP_GREATER:
    COMPARE(>, Values_GreaterThan);

op_OP_GREATER_EQUAL:
    COMPARE(>=, Values_GreaterThanOrEqual);

op_OP_LESS:
    COMPARE(<, Values_LessThan);

op_OP_LESS_EQUAL:
    COMPARE(<=, Values_LessThanOrEqual);

#define EQUALITY(isNot)                                        \
    do {                                                       \
        NEED(2);                                               \
        VMValue a = sp[-2], b = sp[-1];                        \
        bool equal;                                            \
        if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)    \
            equal = a.as.Integer == b.as.Integer;              \
        else                                                   \
            equal = LooselyEqual(b, a);                        \
        sp[-2] = INTEGER_VAL(equal != (isNot) ? 1 : 0);        \
        sp--;                                                  \
        DISPATCH();                                            \
    } while (0)

op_OP_EQUAL:
    EQUALITY(false);

op_OP_EQUAL_NOT:
    EQUALITY(true);

op_OP_TYPEOF:
    NEED(1);
    BINARY_SLOW(Value_TypeOf);

    // ------------------------------------------------------------ printing

op_OP_PRINT:
    NEED(1);
    SLOW(OpPrint());

op_OP_PRINT_STACK:
    SLOW(PrintStack());

    // ------------------------------------------------------------ properties and elements

op_OP_GET_PROPERTY:
    SLOW_HASH(1, OpGetProperty);

op_OP_SET_PROPERTY:
    SLOW_HASH(2, OpSetProperty);

op_OP_HAS_PROPERTY:
    SLOW_HASH(1, OpHasProperty);

op_OP_GET_ELEMENT:
    NEED(2);
    SLOW(OpGetElement());

op_OP_SET_ELEMENT:
    NEED(3);
    SLOW(OpSetElement());

    // ------------------------------------------------------------ calls and returns

op_OP_CALL: {
    uint8 argCount = *ip++;
    NEED(argCount + 1);
    VMValue callee = sp[-1 - argCount];
    if (LIKELY(callee.Type == VAL_OBJECT && callee.as.Object->Type == OBJ_FUNCTION)) {
        ObjFunction* function = (ObjFunction*)callee.as.Object;
        if (LIKELY(function->Arity == argCount && function->MinArity == argCount && FrameCount < FRAMES_MAX)) {
            FunctionRuntime* runtime = NULL;
            if (Mode == EXECUTE_FAST) {
                runtime = KnownRuntime(function);
                if (UNLIKELY(!runtime))
                    runtime = GetRuntime(function);
                if (UNLIKELY(!runtime))
                    goto call_generic;
            }
            ENTER_FRAME(function, runtime, argCount);
        }
    }
call_generic:
    SLOW_RELOAD(OpCall(argCount));
}

op_OP_INVOKE: {
    uint8 argCount = ip[0];
    uint32 hash = CodeReadUInt32(ip + 1);
    bool fromSuper = ip[5] != 0;
    ip += 6;
    SLOW_RELOAD(OpInvoke(argCount, hash, fromSuper));
}

op_OP_NEW: {
    uint8 argCount = *ip++;
    // An instance of a script class whose initializer is a script function
    // taking exactly these arguments: made here and its initializer entered
    // like a call. The lock-free mode only; everything else, errors
    // included, goes the ordinary way.
    if (Mode == EXECUTE_FAST && LIKELY(sp - Stack >= argCount + 1)) {
        VMValue callee = sp[-1 - argCount];
        if (LIKELY(callee.Type == VAL_OBJECT && callee.as.Object->Type == OBJ_CLASS)) {
            ObjClass* klass = (ObjClass*)callee.as.Object;
            VMValue initializer = klass->Initializer;
            if (LIKELY(!klass->NewFn && initializer.Type == VAL_OBJECT &&
                       initializer.as.Object->Type == OBJ_FUNCTION && FrameCount < FRAMES_MAX)) {
                ObjFunction* function = (ObjFunction*)initializer.as.Object;
                FunctionRuntime* runtime = NULL;
                if (function->Arity == argCount && function->MinArity == argCount) {
                    runtime = KnownRuntime(function);
                    if (UNLIKELY(!runtime))
                        runtime = GetRuntime(function);
                }
                if (LIKELY(runtime != NULL)) {
                    sp[-1 - argCount] = OBJECT_VAL(NewInstance(klass));
                    ENTER_FRAME(function, runtime, argCount);
                }
            }
        }
    }
    SLOW_RELOAD(OpNew(argCount));
}

op_OP_RETURN: {
    NEED(1);
    VMValue result = *--sp;
    ReturnValue = result;
    VMValue* windowStart = frame->Slots;
    FrameCount--;
    if (FrameCount == ReturnFrame) {
        StackTop = sp;
        return -1;
    }
    sp = windowStart < Stack ? Stack : windowStart;
    *sp++ = result;
    StackTop = sp;
    goto load_frame;
}

op_OP_IMPORT: {
    VMValue name = constants[CodeReadUInt32(ip)];
    ip += 4;
    SLOW_RELOAD(OpImport(frame, name));
}

op_OP_IMPORT_MODULE: {
    VMValue name = constants[CodeReadUInt32(ip)];
    ip += 4;
    SLOW_RELOAD(OpImportModule(name));
}

    // ------------------------------------------------------------ classes, enumerations, namespaces

op_OP_CLASS: {
    uint32 hash = CodeReadUInt32(ip);
    uint8 flag = ip[4];
    ip += 5;
    SLOW(OpClass(hash, flag));
}

op_OP_INHERIT:
    SLOW_HASH(0, OpInherit);

op_OP_METHOD: {
    uint8 index = ip[0];
    uint32 hash = CodeReadUInt32(ip + 1);
    ip += 5;
    SLOW(OpMethod(frame, index, hash));
}

op_OP_EVENT: {
    uint8 index = *ip++;
    SLOW(OpEvent(frame, index));
}

op_OP_GET_SUPERCLASS:
    NEED(1);
    SLOW(OpGetSuperclass(frame));

op_OP_NEW_ENUM:
    SLOW_HASH(0, OpNewEnum);

op_OP_ENUM_NEXT:
    NEED(2);
    SLOW(OpEnumNext());

op_OP_ADD_ENUM:
    SLOW_HASH(2, OpAddEnum);

op_OP_USE_NAMESPACE:
    SLOW_HASH(0, OpUseNamespace);

op_OP_WITH: {
    uint8 mode = *ip++;
    uint8 slot = 0;
    if (mode == WITH_MODE_START_SLOT)
        slot = *ip++;
    uint16 distance = CodeReadUInt16(ip);
    ip += 2;
    if (mode == WITH_MODE_START || mode == WITH_MODE_START_SLOT)
        NEED(1);
    SLOW_RELOAD(OpWith(frame, mode, slot, distance));
}

    // ------------------------------------------------------------ rewritten forms (fast mode only)

opq_OPQ_GET_GLOBAL: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    if (LIKELY(GlobalCacheValid(cache)) || FillGlobalCache(cache)) {
        ip += 4;
        PUSH(Delinked(cache->Map->Data[cache->Slot].Data));
        DISPATCH();
    }
    ip += 4;
    SLOW(OpGetGlobal(cache->Hash));
}

opq_OPQ_GET_PROPERTY: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    ip += 4;
    NEED(1);
    VMValue receiver = sp[-1];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE)) {
        HashMap<VMValue>* fields = ((ObjInstance*)receiver.as.Object)->Fields;
        if (LIKELY(FieldSlotHolds(fields, cache->Slot, cache->Hash))) {
            sp[-1] = Delinked(fields->Data[cache->Slot].Data);
            DISPATCH();
        }
        uint32 slot = fields->FindKey(cache->Hash);
        if (slot != HashMap<VMValue>::NotFound) {
            cache->Slot = slot;
            sp[-1] = Delinked(fields->Data[slot].Data);
            DISPATCH();
        }
    }
    SLOW(OpGetProperty(cache->Hash));
}

opq_OPQ_SET_PROPERTY: {
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    ip += 4;
    NEED(2);
    VMValue receiver = sp[-2];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE)) {
        HashMap<VMValue>* fields = ((ObjInstance*)receiver.as.Object)->Fields;
        uint32 slot = cache->Slot;
        if (!FieldSlotHolds(fields, slot, cache->Hash)) {
            slot = fields->FindKey(cache->Hash);
            if (slot != HashMap<VMValue>::NotFound)
                cache->Slot = slot;
        }
        if (slot != HashMap<VMValue>::NotFound && fields->Data[slot].Data.Type < VAL_LINKED_INTEGER) {
            fields->Data[slot].Data = sp[-1];
            sp[-2] = sp[-1];
            sp--;
            DISPATCH();
        }
        if (slot != HashMap<VMValue>::NotFound && StoreLinkedNumber(fields->Data[slot].Data, sp[-1])) {
            sp[-2] = sp[-1];
            sp--;
            DISPATCH();
        }
        // A new field of an instance without a write hook, as
        // OpSetProperty adds it.
        if (slot == HashMap<VMValue>::NotFound && !((ObjInstance*)receiver.as.Object)->PropertySet) {
            fields->Put(cache->Hash, sp[-1]);
            sp[-2] = sp[-1];
            sp--;
            DISPATCH();
        }
    }
    SLOW(OpSetProperty(cache->Hash));
}

opq_OPQ_INVOKE: {
    uint8 argCount = ip[0];
    InlineCache* cache = &caches[CodeReadUInt32(ip + 1)];
    bool fromSuper = ip[5] != 0;
    ip += 6;
    NEED(argCount + 1);
    VMValue receiver = sp[-1 - argCount];
    if (LIKELY(!fromSuper && receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE &&
               FrameCount < FRAMES_MAX)) {
        ObjInstance* instance = (ObjInstance*)receiver.as.Object;
        ObjClass* klass = instance->Object.Class;
        if (LIKELY(FieldsLack(cache, instance->Fields))) {
            uint32 slot = CachedMethodSlot(cache, klass);
            if (UNLIKELY(slot == HashMap<VMValue>::NotFound)) {
                FillMethodCache(cache, klass);
                slot = CachedMethodSlot(cache, klass);
            }
            if (LIKELY(slot != HashMap<VMValue>::NotFound)) {
                VMValue method = cache->Holder->Data[slot].Data;
                if (LIKELY(method.Type == VAL_OBJECT && method.as.Object->Type == OBJ_FUNCTION)) {
                    ObjFunction* function = (ObjFunction*)method.as.Object;
                    if (LIKELY(function->Arity == argCount && function->MinArity == argCount)) {
                        FunctionRuntime* runtime = KnownRuntime(function);
                        if (UNLIKELY(!runtime))
                            runtime = GetRuntime(function);
                        if (LIKELY(runtime != NULL))
                            ENTER_FRAME(function, runtime, argCount);
                    }
                }
            }
        }
    }
    SLOW_RELOAD(OpInvoke(argCount, cache->Hash, fromSuper));
}

opq_OPQ_GET_LOCAL2:
    if (UNLIKELY(sp + 2 > stackEnd))
        goto op_OP_GET_LOCAL;
    sp[0] = slots[ip[0]];
    sp[1] = slots[ip[2]];
    sp += 2;
    ip += 3;
    DISPATCH();

opq_OPQ_LOCAL_ADD: {
    // x, then GET_LOCAL a; ADD
    if (UNLIKELY(sp <= Stack))
        goto op_OP_GET_LOCAL;
    VMValue a = sp[-1], b = slots[ip[0]];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(1))) {
        sp[-1] = INTEGER_VAL(WrapAdd(a.as.Integer, b.as.Integer));
        ip += 2;
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

#define LOCAL_CONST_ARITH(expr)                                                \
    do {                                                                       \
        VMValue a = slots[ip[0]];                                              \
        VMValue b = constants[CodeReadUInt32(ip + 2)];                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) { \
            int32 x = a.as.Integer, y = b.as.Integer;                          \
            *sp++ = INTEGER_VAL(expr);                                         \
            ip += 7;                                                           \
            DISPATCH();                                                        \
        }                                                                      \
        goto op_OP_GET_LOCAL;                                                  \
    } while (0)

opq_OPQ_LOCAL_CONST_ADD:
    LOCAL_CONST_ARITH(WrapAdd(x, y));

opq_OPQ_LOCAL_CONST_SUBTRACT:
    LOCAL_CONST_ARITH(WrapSub(x, y));

opq_OPQ_LOCAL_CONST_BW_AND:
    LOCAL_CONST_ARITH(x & y);

// GET_LOCAL a; CONSTANT k; <compare>; JUMP_IF_FALSE d; POP. True: on past
// the POP. False: the 0 stays for the POP at the jump's target.
#define LOCAL_CONST_COMPARE_JIF(op)                                            \
    do {                                                                       \
        VMValue a = slots[ip[0]];                                              \
        VMValue b = constants[CodeReadUInt32(ip + 2)];                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) { \
            if (a.as.Integer op b.as.Integer)                                  \
                ip += 11;                                                      \
            else {                                                             \
                *sp++ = INTEGER_VAL(0);                                        \
                ip += 10 + CodeReadUInt16(ip + 8);                                    \
            }                                                                  \
            DISPATCH();                                                        \
        }                                                                      \
        goto op_OP_GET_LOCAL;                                                  \
    } while (0)

opq_OPQ_LOCAL_CONST_LESS_JIF:
    LOCAL_CONST_COMPARE_JIF(<);

opq_OPQ_LOCAL_CONST_LESS_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(<=);

opq_OPQ_LOCAL_CONST_GREATER_JIF:
    LOCAL_CONST_COMPARE_JIF(>);

opq_OPQ_LOCAL_CONST_GREATER_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(>=);

opq_OPQ_LOCAL_CONST_EQUAL_JIF:
    LOCAL_CONST_COMPARE_JIF(==);

opq_OPQ_LOCAL_CONST_LESS_JIF_JUMP: {
    // GET_LOCAL a; CONSTANT k; LESS; JUMP_IF_FALSE d; POP; JUMP e
    VMValue a = slots[ip[0]];
    VMValue b = constants[CodeReadUInt32(ip + 2)];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) {
        if (a.as.Integer < b.as.Integer)
            ip += 14 + CodeReadUInt16(ip + 12);
        else {
            *sp++ = INTEGER_VAL(0);
            ip += 10 + CodeReadUInt16(ip + 8);
        }
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_JUMP_BACK_INC_LOCAL: {
    // JUMP_BACK to `s++;` (8 instructions, 11 bytes) and its JUMP_BACK:
    // both jumps and the step in one.
    uint8* step = ip + 2 - CodeReadUInt16(ip);
    VMValue* local = &slots[step[1]];
    if (LIKELY(local->Type == VAL_INTEGER && ROOM(2))) {
        SavedValue = SavedInteger(local);
        PutInteger(local, WrapAdd(local->as.Integer, 1));
        ip = step + 14 - CodeReadUInt16(step + 12);
        DISPATCH();
    }
    goto op_OP_JUMP_BACK;
}

// GET_LOCAL a; GET_LOCAL b; CONSTANT k; <op>; ADD; SET_LOCAL c; POP: the
// statement c = a + (b op k), typically an accumulation in a loop.
#define ACCUMULATE(expr)                                                                       \
    do {                                                                                       \
        VMValue a = slots[ip[0]];                                                              \
        VMValue b = slots[ip[2]];                                                              \
        VMValue k = constants[CodeReadUInt32(ip + 4)];                                                \
        if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && k.Type == VAL_INTEGER && ROOM(3))) { \
            int32 x = b.as.Integer, y = k.as.Integer;                                          \
            PutInteger(&slots[ip[11]], WrapAdd(a.as.Integer, (expr)));                         \
            ip += 13;                                                                          \
            DISPATCH();                                                                        \
        }                                                                                      \
        goto op_OP_GET_LOCAL;                                                                  \
    } while (0)

opq_OPQ_ACCUMULATE_LOCAL_CONST_BW_AND:
    ACCUMULATE(x & y);

opq_OPQ_ACCUMULATE_LOCAL_CONST_ADD:
    ACCUMULATE(WrapAdd(x, y));

#undef ACCUMULATE

opq_OPQ_LOCAL_LOCAL_LESS_JIF: {
    // GET_LOCAL a; GET_LOCAL b; LESS; JUMP_IF_FALSE d; POP
    VMValue a = slots[ip[0]];
    VMValue b = slots[ip[2]];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER && ROOM(2))) {
        if (a.as.Integer < b.as.Integer)
            ip += 8;
        else {
            *sp++ = INTEGER_VAL(0);
            ip += 7 + CodeReadUInt16(ip + 5);
        }
        DISPATCH();
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_LESS_JIF: {
    // LESS; JUMP_IF_FALSE d; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        if (a.as.Integer < b.as.Integer) {
            sp -= 2;
            ip += 4;
        }
        else {
            sp[-2] = INTEGER_VAL(0);
            sp--;
            ip += 3 + CodeReadUInt16(ip + 1);
        }
        DISPATCH();
    }
    goto op_OP_LESS;
}

opq_OPQ_EQUAL_JIF: {
    // EQUAL; JUMP_IF_FALSE d; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    bool equal;
    if (a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)
        equal = a.as.Integer == b.as.Integer;
    else
        equal = LooselyEqual(b, a);
    if (equal) {
        sp -= 2;
        ip += 4;
    }
    else {
        sp[-2] = INTEGER_VAL(0);
        sp--;
        ip += 3 + CodeReadUInt16(ip + 1);
    }
    DISPATCH();
}

// GET_LOCAL s; COPY 1; SAVE_VALUE; INCREMENT; SET_LOCAL s; POP; LOAD_VALUE;
// POP: the statement `s++;`. The saved-value register ends up holding the
// old value, as the unfused sequence leaves it.
#define STEP_LOCAL(delta)                                        \
    do {                                                         \
        VMValue* local = &slots[ip[0]];                          \
        if (LIKELY(local->Type == VAL_INTEGER && ROOM(2))) {     \
            SavedValue = SavedInteger(local);                    \
            PutInteger(local, WrapAdd(local->as.Integer, delta)); \
            ip += 10;                                            \
            DISPATCH();                                          \
        }                                                        \
        goto op_OP_GET_LOCAL;                                    \
    } while (0)

opq_OPQ_INC_LOCAL_POP:
    STEP_LOCAL(1);

opq_OPQ_DEC_LOCAL_POP:
    STEP_LOCAL(-1);

opq_OPQ_SET_LOCAL_POP:
    if (UNLIKELY(sp <= Stack))
        goto op_OP_SET_LOCAL;
    slots[ip[0]] = *--sp;
    ip += 2;
    DISPATCH();

opq_OPQ_ADD_SET_LOCAL_POP: {
    // ADD; SET_LOCAL s; POP
    NEED(2);
    VMValue a = sp[-2], b = sp[-1];
    if (LIKELY(a.Type == VAL_INTEGER && b.Type == VAL_INTEGER)) {
        PutInteger(&slots[ip[1]], WrapAdd(a.as.Integer, b.as.Integer));
        sp -= 2;
        ip += 3;
        DISPATCH();
    }
    goto op_OP_ADD;
}

opq_OPQ_RETURN_LOCAL: {
    // GET_LOCAL s; RETURN
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_GET_LOCAL;
    VMValue result = slots[ip[0]];
    ReturnValue = result;
    VMValue* windowStart = frame->Slots;
    FrameCount--;
    if (FrameCount == ReturnFrame) {
        StackTop = sp;
        return -1;
    }
    sp = windowStart < Stack ? Stack : windowStart;
    *sp++ = result;
    StackTop = sp;
    goto load_frame;
}

opq_OPQ_CONST_RETURN: {
    // CONSTANT k; RETURN
    if (UNLIKELY(!ROOM(1)))
        goto op_OP_CONSTANT;
    VMValue result = constants[CodeReadUInt32(ip)];
    ReturnValue = result;
    VMValue* windowStart = frame->Slots;
    FrameCount--;
    if (FrameCount == ReturnFrame) {
        StackTop = sp;
        return -1;
    }
    sp = windowStart < Stack ? Stack : windowStart;
    *sp++ = result;
    StackTop = sp;
    goto load_frame;
}

opq_OPQ_LOCAL_GET_PROPERTY: {
    // GET_LOCAL s; GET_PROPERTY (rewritten: cache index)
    VMValue receiver = slots[ip[0]];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE && ROOM(1))) {
        InlineCache* cache = &caches[CodeReadUInt32(ip + 2)];
        HashMap<VMValue>* fields = ((ObjInstance*)receiver.as.Object)->Fields;
        if (LIKELY(FieldSlotHolds(fields, cache->Slot, cache->Hash))) {
            *sp++ = Delinked(fields->Data[cache->Slot].Data);
            ip += 6;
            DISPATCH();
        }
    }
    goto op_OP_GET_LOCAL;
}

opq_OPQ_SET_PROPERTY_POP: {
    // SET_PROPERTY (rewritten); POP
    InlineCache* cache = &caches[CodeReadUInt32(ip)];
    if (UNLIKELY(sp - Stack < 2))
        goto opq_OPQ_SET_PROPERTY;
    VMValue receiver = sp[-2];
    if (LIKELY(receiver.Type == VAL_OBJECT && receiver.as.Object->Type == OBJ_INSTANCE)) {
        HashMap<VMValue>* fields = ((ObjInstance*)receiver.as.Object)->Fields;
        if (LIKELY(FieldSlotHolds(fields, cache->Slot, cache->Hash))) {
            HashMapElement<VMValue>& slot = fields->Data[cache->Slot];
            if (slot.Data.Type < VAL_LINKED_INTEGER)
                slot.Data = sp[-1];
            else if (!StoreLinkedNumber(slot.Data, sp[-1]))
                goto opq_OPQ_SET_PROPERTY;
            sp -= 2;
            ip += 5;
            DISPATCH();
        }
        // An initializer's `this.x = x;` on a new instance.
        if (!((ObjInstance*)receiver.as.Object)->PropertySet && FieldsLack(cache, fields)) {
            fields->Put(cache->Hash, sp[-1]);
            sp -= 2;
            ip += 5;
            DISPATCH();
        }
    }
    goto opq_OPQ_SET_PROPERTY;
}

// NULL; EQUAL or EQUAL_NOT; JUMP_IF_FALSE d; POP: `x == null` or
// `x != null` as a condition. Null equals only null.
#define NULL_COMPARE_JIF(isNot)                                 \
    do {                                                        \
        if (UNLIKELY(sp <= Stack || sp >= stackEnd))            \
            goto op_OP_NULL;                                    \
        if ((sp[-1].Type == VAL_NULL) != (isNot)) {             \
            sp--;                                               \
            ip += 5;                                            \
        }                                                       \
        else {                                                  \
            sp[-1] = INTEGER_VAL(0);                            \
            ip += 4 + CodeReadUInt16(ip + 2);                          \
        }                                                       \
        DISPATCH();                                             \
    } while (0)

opq_OPQ_NULL_EQUAL_JIF:
    NULL_COMPARE_JIF(false);

opq_OPQ_NULL_EQUAL_NOT_JIF:
    NULL_COMPARE_JIF(true);

// GET_LOCAL a; TRUE or FALSE; <op>: the compiler writes the literals 1 and
// 0 as TRUE and FALSE, so the operand is the second opcode byte, read from
// the original code (a rewritten byte could start a group of its own).
#define LITERAL_AFTER_LOCAL() ((int32)(origStart[ip + 1 - base] == OP_TRUE))
#define LOCAL_BOOL_ARITH(expr)                                  \
    do {                                                        \
        VMValue a = slots[ip[0]];                               \
        if (LIKELY(a.Type == VAL_INTEGER && ROOM(2))) {         \
            int32 x = a.as.Integer, y = LITERAL_AFTER_LOCAL();  \
            *sp++ = INTEGER_VAL(expr);                          \
            ip += 3;                                            \
            DISPATCH();                                         \
        }                                                       \
        goto op_OP_GET_LOCAL;                                   \
    } while (0)

opq_OPQ_LOCAL_BOOL_ADD:
    LOCAL_BOOL_ARITH(WrapAdd(x, y));

opq_OPQ_LOCAL_BOOL_SUBTRACT:
    LOCAL_BOOL_ARITH(WrapSub(x, y));

// GET_LOCAL a; TRUE or FALSE; <compare>; JUMP_IF_FALSE d; POP.
#define LOCAL_BOOL_COMPARE_JIF(op)                              \
    do {                                                        \
        VMValue a = slots[ip[0]];                               \
        if (LIKELY(a.Type == VAL_INTEGER && ROOM(2))) {         \
            if (a.as.Integer op LITERAL_AFTER_LOCAL())          \
                ip += 7;                                        \
            else {                                              \
                *sp++ = INTEGER_VAL(0);                         \
                ip += 6 + CodeReadUInt16(ip + 4);                      \
            }                                                   \
            DISPATCH();                                         \
        }                                                       \
        goto op_OP_GET_LOCAL;                                   \
    } while (0)

opq_OPQ_LOCAL_BOOL_EQUAL_JIF:
    LOCAL_BOOL_COMPARE_JIF(==);

opq_OPQ_LOCAL_BOOL_GREATER_JIF:
    LOCAL_BOOL_COMPARE_JIF(>);

opq_OPQ_LOCAL_BOOL_LESS_JIF:
    LOCAL_BOOL_COMPARE_JIF(<);

opq_OPQ_FOR_LOOP_INC_LESS: {
    // The end of a for loop's body: JUMP_BACK to the step `s++;`, whose
    // JUMP_BACK reaches the condition `s < k` (GET_LOCAL s; CONSTANT k;
    // LESS; JUMP_IF_FALSE d; POP; JUMP e), and JUMP e enters the body
    // right after the step. The rewrite checked the shapes and that both
    // name s. Step and test in one: on to the body, or out with the 0 the
    // exit's POP takes. The step's reads would have pushed two values;
    // without room for them the ordinary way raises the overflow.
    uint8* step = ip + 2 - CodeReadUInt16(ip);
    uint8* test = step + 14 - CodeReadUInt16(step + 12);
    VMValue* local = &slots[step[1]];
    VMValue limit = constants[CodeReadUInt32(test + 3)];
    if (LIKELY(local->Type == VAL_INTEGER && limit.Type == VAL_INTEGER && ROOM(2))) {
        SavedValue = SavedInteger(local);
        PutInteger(local, WrapAdd(local->as.Integer, 1));
        if (local->as.Integer < limit.as.Integer)
            ip = step + 14;
        else {
            *sp++ = INTEGER_VAL(0);
            ip = test + 11 + CodeReadUInt16(test + 9);
        }
        DISPATCH();
    }
    goto op_OP_JUMP_BACK;
}

#undef SYNC
#undef DISPATCH
#undef SLOW
#undef SLOW_RELOAD
#undef PUSH
#undef NEED
#undef SLOW_HASH
#undef BINARY_SLOW
#undef COMPARE
#undef LOCAL_CONST_ARITH
#undef LOCAL_CONST_COMPARE_JIF
#undef STEP_LOCAL
#undef EQUALITY
#undef ENTER_FRAME
#undef ROOM
#undef NULL_COMPARE_JIF
#undef LOCAL_BOOL_ARITH
#undef LOCAL_BOOL_COMPARE_JIF
#undef LITERAL_AFTER_LOCAL
}

template int VMThread::Execute<EXECUTE_STEP>();
template int VMThread::Execute<EXECUTE_LOCKED>();
template int VMThread::Execute<EXECUTE_FAST>();
