// Runtime errors and what they show: the located report with its call
// trace, the "Script Error" box and its answers, the dump of the value
// stack, and the readable names of functions and name hashes.

#include <Engine/Bytecode/VMThread.h>

#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/Values.h>
#include <Engine/Diagnostics/Log.h>

#include <SDL2/SDL.h>

#include <cstdarg>
#include <string>
#include <thread>

// Entry 0 is the process-wide switch for silencing error boxes: once it is 1, ThrowRuntimeError
// logs and returns without asking.
uint8 VMThread::InstructionIgnoreMap[256];
uint32 VMThread::VMBranchLimit = 0;
VMThread::ErrorBoxFn VMThread::ShowErrorBox = VMThread::DefaultErrorBox;

// The OS thread that may show message boxes: the one that ran static
// initialisation, and again whichever runs ScriptManager::Init.
static std::thread::id MainThreadID = std::this_thread::get_id();

void VMThread::MarkMainThread() {
    MainThreadID = std::this_thread::get_id();
}

bool VMThread::OnMainThread() {
    return std::this_thread::get_id() == MainThreadID;
}

// ---------------------------------------------------------------- errors

int VMThread::DefaultErrorBox(const char* title, const char* message, bool fatal) {
    // The button ids are the ERROR_RES_ codes themselves, so the box's answer needs no
    // translation. Escape picks Exit and Return picks Continue.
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
    // A fatal error offers one button, so Ignore All and Continue cannot be chosen for it. The
    // count must match the array passed: 1 for exitOnly, 3 for full.
    if (!ScriptHost::ShowMessageBox(SDL_MESSAGEBOX_ERROR, title, message, fatal ? exitOnly : full, fatal ? 1 : 3,
            &answer))
        return -1;
    return answer;
}

// Returns 1 and does not unwind anything, so the instruction that raised the error runs on.
// Callers must still leave the value stack at the depth the next instruction expects and release
// any lock they hold.
int VMThread::ThrowRuntimeError(bool fatal, const char* format, ...) {
    char message[2048];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2047 characters plus the terminator.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char* text = (char*)malloc(512);
    PrintBuffer report;
    // The report holds the address of text, not the block itself, so later lines must read text
    // again and not a pointer saved before the report was written.
    report.Buffer = &text;
    report.WriteIndex = 0;
    report.BufferSize = text ? 512 : 0;
    if (text)
        text[0] = 0;
    MakeErrorMessage(&report, message);
    // The report goes through "%s" because script names and messages inside it may contain percent
    // signs. Logging comes before the silencing test, so ignored errors still reach the log.
    Log::Print(Log::LOG_ERROR, "%s", text ? text : message);
    PrintStack();

    if (InstructionIgnoreMap[0] || !OnMainThread()) {
        // Boxes are modal and belong to the main thread; an error on a
        // script thread is logged and the script goes on ("Continue").
        free(text);
        return 1;
    }

    // A null ShowErrorBox counts as an answer of -1, the same as a box that could not be shown.
    int answer = ShowErrorBox ? ShowErrorBox("Script Error", text ? text : message, fatal) : -1;
    if (answer < 0)
        answer = ERROR_RES_IGNORE_ALL; // no box can be shown: never block on errors again
    // The box has finished with the text by now, and freeing here covers all the answers below.
    free(text);
    if (answer == ERROR_RES_EXIT)
        ScriptHost::Terminate(-1);
    if (answer == ERROR_RES_IGNORE_ALL)
        InstructionIgnoreMap[0] = 1;
    return 1;
}

static const char* SourceNameOf(ObjFunction* function) {
    if (function && function->Module && function->Module->SourceFilename)
        return function->Module->SourceFilename->Chars;
    return NULL;
}

// Chooses the heading by what the thread was doing. With active frames it prints the full trace;
// with none, the callee waiting in FunctionToInvoke is named; failing that, the text stands alone.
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
        // A bound method is unwrapped to its function so that both kinds are named alike. Other
        // callees leave this NULL and get the "calling value" wording.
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

// Line of the frame's IPLast, or 0 when that lies outside the chunk. The low 16 bits of the entry
// are the line: 0x0005002A gives 42. The chunk must have a Lines table, which both callers test
// first.
static int LineOf(CallFrame* frame) {
    ObjFunction* function = frame->Function;
    int32 offset = (int32)(frame->IPLast - frame->IPStart);
    if (offset < 0 || offset >= function->Chunk.Count)
        return 0;
    return function->Chunk.GetLine(offset) & 0xFFFF;
}

// Needs at least one active frame, since it starts from Frames[FrameCount - 1]; MakeErrorMessage
// checks this.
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
    // Runs from the outermost call to the innermost, the reverse of many debuggers.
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

// Lists the stack from the top down, numbered by distance from the top: three values print as 0,
// -1 and -2. An empty stack prints just the heading.
void VMThread::PrintStack() {
    printf("Stack:\n");
    int position = 0;
    for (VMValue* slot = StackTop - 1; slot >= Stack; slot--, position--) {
        printf("%4d '", position);
        Values::PrintValue(NULL, *slot);
        printf("'\n");
    }
}

// The token is copied into a std::string because GetToken may return a buffer that its next call
// overwrites. Update in class Player becomes "method Player::Update"; without a class it is
// "function Update".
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

// An unknown hash is written as hex into TokenBuffer, so 0x1A2B reads "1A2B". That result lasts
// until the next unknown hash; copy it to keep it.
const char* VMThread::GetToken(uint32 hash) {
    char* text;
    if (ScriptManager::Tokens && ScriptManager::Tokens->GetIfExists(hash, &text) && text)
        return text;
    snprintf(TokenBuffer, sizeof TokenBuffer, "%X", hash);
    return TokenBuffer;
}

// Known names come back in quotes, unknown ones as $[00001A2B]. Both use one buffer, so two calls
// within the same format call would show the same name twice.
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

