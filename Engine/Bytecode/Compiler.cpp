// Compiler state, function compilers, the token stream, variables and
// scopes, diagnostics, and the driver that turns one source text into one
// compiled script file.

#include <Engine/Bytecode/Compiler.h>

#include <Engine/Bytecode/Bytecode.h>
#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/FileStream.h>

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>

// One parser state serves the nested function compilers, so a token consumed by one Compiler is
// gone for its Enclosing one too.
Compiler::ParserState Compiler::parser;

bool Compiler::DoLogging = false;
bool Compiler::ShowWarnings = false;
bool Compiler::WriteDebugInfo = true;
bool Compiler::WriteSourceFilename = true;
bool Compiler::DoOptimizations = true;
Compiler::SyntaxErrorHandler Compiler::OnSyntaxError = Compiler::ShowSyntaxErrorAndExit;
Compiler::SettingReader Compiler::ReadSetting = Compiler::ReadHostSetting;

Compiler::RuleEntry* Compiler::Rules = NULL;
std::vector<ObjFunction*> Compiler::Functions;
std::vector<Local> Compiler::ModuleLocals;
std::unordered_map<std::string, int> Compiler::ModuleLocalIndex;
HashMap<Token>* Compiler::TokenMap = NULL;
Token Compiler::InstanceToken;
int32 Compiler::NestingDepth = 0;
std::vector<Obj*> Compiler::OwnedObjects;

std::vector<std::vector<int>> Compiler::BreakJumpListStack;
std::vector<std::vector<int>> Compiler::ContinueJumpListStack;
std::vector<std::vector<switch_case>> Compiler::SwitchJumpListStack;
std::vector<int> Compiler::BreakScopeStack;
std::vector<int> Compiler::ContinueScopeStack;
std::vector<int> Compiler::SwitchScopeStack;

// Where the scanner is pointed once a syntax error has been reported
// without ending the program: every later token is the end of the input,
// so each open construct closes at once and the file runs out.
static const char EndOfInput[1] = "";

// ---------------------------------------------------------------- seams

bool Compiler::ReadHostSetting(const char* section, const char* key, bool* value) {
    return ScriptHost::ReadSetting(section, key, value);
}

// The first syntax error of any file ends the program. Without a display
// the box cannot show, and the program ends all the same.
void Compiler::ShowSyntaxErrorAndExit(const char* report) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Exit"},
    };
    ScriptHost::ShowMessageBox(SDL_MESSAGEBOX_ERROR, "Syntax Error", report, buttons, SDL_arraysize(buttons), NULL);
    ScriptHost::Terminate(-1);
}

// ---------------------------------------------------------------- life cycle

Compiler::Compiler() {
    Enclosing = NULL;
    Function = NULL;
    Type = 0;
    LocalCount = 0;
    ScopeDepth = 0;
    UnusedVariables = NULL;
}

Compiler::~Compiler() {
    delete UnusedVariables;
}

// A function's position in Functions is its function index. Compile calls this first with type 0,
// which makes the top-level code function 0 as long as FinishCompiling emptied the list after the
// file before.
void Compiler::Initialize(Compiler* enclosing, int scopeDepth, int type) {
    Type = type;
    LocalCount = 0;
    ScopeDepth = scopeDepth;
    Enclosing = enclosing;
    Function = NewFunction();
    KeepObject((Obj*)Function);
    Functions.push_back(Function);
    // The constructor leaves this pointer null, so the delete matters only when the same object is
    // initialised again.
    delete UnusedVariables;
    UnusedVariables = new std::vector<Local>();

    // Types other than 0 take their name from parser.Previous, so the name must be the token
    // consumed last when this is called.
    if (type == 0)
        Function->Name = CopyString("main");
    else
        Function->Name = CopyString(parser.Previous.Start, (size_t)parser.Previous.Length);
    KeepObject((Obj*)Function->Name);

    // Slot 0 is the receiver in methods and constructors; elsewhere it has
    // the empty name, so `this` never resolves to it.
    Local* local = &Locals[LocalCount++];
    // ClearToScope removes only locals deeper than the depth it is given. Slot 0 stands at the
    // function's starting depth and so stays in place while scopes opened later are closed.
    local->Depth = ScopeDepth;
    local->Used = false;
    local->Name.Type = TOKEN_IDENTIFIER;
    local->Name.Line = parser.Previous.Line;
    local->Name.Pos = parser.Previous.Pos;
    if (HasThis()) {
        local->Name.Start = (char*)"this";
        local->Name.Length = 4;
    }
    else {
        local->Name.Start = (char*)"";
        local->Name.Length = 0;
    }
}

// Reporting comes before EmitReturn and drops the list, so a second call would not warn twice. The
// return must be the last thing emitted: the verifier refuses code whose last instruction can fall
// through.
void Compiler::Finish() {
    if (UnusedVariables) {
        WarnVariablesUnused();
        delete UnusedVariables;
        UnusedVariables = NULL;
    }
    EmitReturn();
}

bool Compiler::HasThis() {
    return Type == 2 || Type == 3;
}

// ---------------------------------------------------------------- token stream

void Compiler::AdvanceToken() {
    parser.Previous = parser.Current;
    for (;;) {
        parser.Current = ScanToken();
        if (parser.Current.Type != TOKEN_ERROR)
            break;
        // An error token carries its message in Start instead of source text. Reporting it moves
        // the scanner to the empty text, so the next turn of the loop reads the end of the input
        // and the loop stops.
        ErrorAtCurrent(parser.Current.Start);
    }
}

Token Compiler::NextToken() {
    AdvanceToken();
    return parser.Previous;
}
Token Compiler::PeekToken() {
    return parser.Current;
}
Token Compiler::PrevToken() {
    return parser.Previous;
}
bool Compiler::CheckToken(int type) {
    return parser.Current.Type == type;
}
bool Compiler::MatchToken(int type) {
    if (!CheckToken(type))
        return false;
    AdvanceToken();
    return true;
}
// On a mismatch nothing is consumed and parser.Previous keeps the token before. Callers such as
// ParseVariable go on with that token, which does no harm to the output because Compile writes
// nothing after an error.
void Compiler::ConsumeToken(int type, const char* message) {
    if (CheckToken(type)) {
        AdvanceToken();
        return;
    }
    ErrorAtCurrent(message);
}

// Increment and decrement count as assignments here. The operator matched is left in
// parser.Previous, where the caller can see which one it was.
bool Compiler::MatchAssignmentToken() {
    switch (parser.Current.Type) {
    case TOKEN_DECREMENT:
    case TOKEN_INCREMENT:
    case TOKEN_ASSIGNMENT:
    case TOKEN_ASSIGNMENT_MULTIPLY:
    case TOKEN_ASSIGNMENT_DIVISION:
    case TOKEN_ASSIGNMENT_MODULO:
    case TOKEN_ASSIGNMENT_PLUS:
    case TOKEN_ASSIGNMENT_MINUS:
    case TOKEN_ASSIGNMENT_BITWISE_LEFT:
    case TOKEN_ASSIGNMENT_BITWISE_RIGHT:
    case TOKEN_ASSIGNMENT_BITWISE_AND:
    case TOKEN_ASSIGNMENT_BITWISE_XOR:
    case TOKEN_ASSIGNMENT_BITWISE_OR:
        AdvanceToken();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- diagnostics

void Compiler::Error(const char* message) {
    ErrorAt(&parser.Previous, message, true);
}
void Compiler::ErrorAtCurrent(const char* message) {
    ErrorAt(&parser.Current, message, true);
}

void Compiler::ErrorAt(Token* token, const char* message, bool isError) {
    if (isError) {
        // Errors after the first are dropped, since they would mostly be consequences of it. Calls
        // with isError false skip this test and leave the flags and the scanner alone.
        if (parser.ErrorReported)
            return;
        parser.ErrorReported = true;
    }

    // These two kinds have no source text to quote: the end of the file has none, and an error
    // token's Start is the message itself. Others give, for example, " at 'foo': Expected ...".
    if (token->Type == TOKEN_EOF || token->Type == TOKEN_ERROR)
        ReportError(token->Line, token->Pos, isError, "%s", message);
    else
        ReportError(token->Line, token->Pos, isError, " at '%.*s': %s", token->Length, token->Start, message);

    if (isError) {
        parser.HadSyntaxError = true;
        // Still running: the handler chose not to end the program. Nothing
        // after the first error is reported, so the rest of the input is
        // dropped and every construct still open closes on the end of file.
        scanner.Start = scanner.Current = scanner.LineStart = scanner.TokenLineStart = EndOfInput;
        parser.Current.Type = TOKEN_EOF;
        parser.Current.Start = (char*)EndOfInput;
        parser.Current.Length = 0;
    }
}

bool Compiler::ReportError(int line, int position, bool fatal, const char* format, ...) {
    // The result is false only for a fatal report, so a suppressed warning still counts as
    // success.
    if (!fatal && !ShowWarnings)
        return true;

    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char* text = (char*)malloc(512);
    if (!text)
        return !fatal;
    PrintBuffer buffer = {&text, 0, 512};
    buffer_printf(&buffer, "In file '%s' on line %d, position %d:\n    %s\n\n",
        scanner.SourceFilename ? scanner.SourceFilename : "(null)", line, position, message);

    if (fatal) {
        // Logging comes first because the handler need not return: the default one ends the
        // program, and the report would otherwise be missing from the log.
        Log::Print(Log::LOG_ERROR, "%s", text);
        OnSyntaxError(text);
        free(text);
        return false;
    }
    Log::Print(Log::LOG_WARN, "%s", text);
    free(text);
    return true;
}

void Compiler::WarningInFunction(const char* format, ...) {
    if (!ShowWarnings)
        return;

    char message[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    const char* file = scanner.SourceFilename ? scanner.SourceFilename : "(null)";
    const char* name = Function && Function->Name ? Function->Name->Chars : "";
    char* text = (char*)malloc(512);
    if (!text)
        return;
    PrintBuffer buffer = {&text, 0, 512};
    // The heading depends on the function's name and then on ClassName, so a method is shown as
    // Class::name while an event, with an empty ClassName, is shown by its name alone.
    if (!strcmp(name, "main"))
        buffer_printf(&buffer, "In top level code of file '%s':\n    %s\n", file, message);
    else if (!ClassName.empty())
        buffer_printf(&buffer, "In method '%s::%s' of file '%s':\n    %s\n", ClassName.c_str(), name, file, message);
    else
        buffer_printf(&buffer, "In function '%s' of file '%s':\n    %s\n", name, file, message);
    Log::Print(Log::LOG_WARN, "%s", text);
    free(text);
}

void Compiler::WarnVariablesUnused() {
    // After a reported error the locals of a half-read file mean nothing.
    if (!UnusedVariables || UnusedVariables->empty() || parser.HadSyntaxError)
        return;

    std::string message;
    // ClearToScope adds the newest local first, so walking backwards restores the order of
    // declaration. A scope declaring a and then b is stored as b, a and printed as a, b.
    for (size_t i = UnusedVariables->size(); i-- > 0;) {
        const Local& local = (*UnusedVariables)[i];
        char line[512];
        // The name is cut at 256 characters so that the rest of the sentence, with the line
        // number, still fits in the 512 bytes.
        snprintf(line, sizeof line, "Variable '%.*s' is unused. (Declared on line %d)", local.Name.Length > 256 ? 256 : local.Name.Length,
            local.Name.Start, local.Name.Line);
        if (!message.empty())
            message += "\n    ";
        message += line;
    }
    WarningInFunction("%s", message.c_str());
}

// A refused call does not raise the depth, so LeaveNesting may be paired only with calls that
// returned true. The counter is static and runs on through nested function compilers, which share
// the same C++ stack.
bool Compiler::EnterNesting() {
    if (NestingDepth >= MaxNestingDepth) {
        Error("Too much nesting.");
        return false;
    }
    NestingDepth++;
    return true;
}

void Compiler::LeaveNesting() {
    NestingDepth--;
}

// ---------------------------------------------------------------- variables

bool Compiler::IdentifiersEqual(const Token* a, const Token* b) {
    // Lengths are compared first, so a name never matches a longer one that starts with it. Two
    // empty names are equal, without memcmp being given their pointers.
    return a->Length == b->Length && (a->Length == 0 || memcmp(a->Start, b->Start, (size_t)a->Length) == 0);
}

void Compiler::ParseVariable(const char* message) {
    ConsumeToken(TOKEN_IDENTIFIER, message);
    DeclareVariable(&parser.Previous);
}

void Compiler::DeclareVariable(Token* name) {
    // Variables at depth 0 take no slot. DefineVariableToken later defines them as globals by the
    // hash of their name.
    if (ScopeDepth == 0)
        return;

    // A local declared straight in a switch body would be skipped by the
    // jump to a later label and then popped at the body's end.
    if (!SwitchScopeStack.empty() && ScopeDepth == SwitchScopeStack.back()) {
        Error("Cannot initialize variable inside switch statement.");
        return;
    }

    for (int i = LocalCount - 1; i >= 0; i--) {
        Local* local = &Locals[i];
        // The search ends at the first local of an outer scope, which is what permits shadowing:
        // an x at depth 1 does not prevent an x at depth 2. A depth of -1 marks a local still
        // being initialised, so it must not end the search.
        if (local->Depth != -1 && local->Depth < ScopeDepth)
            break;
        if (IdentifiersEqual(name, &local->Name)) {
            Error("Variable with this name already declared in this scope.");
            return;
        }
    }
    AddLocal(*name);
}

int Compiler::AddLocal(Token name) {
    // Slots run from 0 to 254, the receiver slot included, which is the range the verifier
    // accepts. Callers get -1 when the function is full.
    if (LocalCount == 255) {
        Error("Too many local variables in function.");
        return -1;
    }
    Local* local = &Locals[LocalCount];
    local->Name = name;
    // The depth stays -1 until MarkInitialized, so in a local `var x = x;` the second x finds the
    // new slot and ResolveLocal reports it.
    local->Depth = -1;
    local->Used = false;
    return LocalCount++;
}

int Compiler::AddLocal(const char* text, int length) {
    if (LocalCount == 255) {
        Error("Too many local variables in function.");
        return -1;
    }
    Local* local = &Locals[LocalCount];
    local->Name.Type = TOKEN_IDENTIFIER;
    // Only the pointer is kept, so the text must outlive the local. A string literal does.
    local->Name.Start = (char*)text;
    local->Name.Length = length;
    local->Name.Line = parser.Previous.Line;
    local->Name.Pos = parser.Previous.Pos;
    local->Depth = -1;
    local->Used = false;
    return LocalCount++;
}

int Compiler::AddHiddenLocal(const char* text, int length) {
    int slot = AddLocal(text, length);
    if (slot < 0)
        return -1;
    // Marked as used because no source name refers to it and a warning would mean nothing to the
    // script's author. The depth is set at once, as no initialiser follows; ClearToScope will pop
    // one value for it, so the emitted code must have put that value on the stack.
    Locals[slot].Used = true;
    Locals[slot].Depth = ScopeDepth;
    return slot;
}

void Compiler::RenameLocal(Local* local, const char* text, int length) {
    // The line and position of the first declaration are kept; only the overload taking a Token
    // replaces them as well.
    local->Name.Start = (char*)text;
    local->Name.Length = length;
}
void Compiler::RenameLocal(Local* local, const char* text) {
    RenameLocal(local, text, (int)strlen(text));
}
void Compiler::RenameLocal(Local* local, Token name) {
    local->Name = name;
}

// This acts on the newest local alone, so it has to run before another local is added.
void Compiler::MarkInitialized() {
    if (ScopeDepth == 0 || LocalCount == 0)
        return;
    Locals[LocalCount - 1].Depth = ScopeDepth;
}

void Compiler::DefineVariableToken(Token name) {
    if (ScopeDepth > 0) {
        // A local needs no code here: the value its initialiser left on the stack is its slot from
        // now on.
        MarkInitialized();
        return;
    }
    EmitByte(OP_DEFINE_GLOBAL);
    EmitStringHash(name);
}

int Compiler::ResolveLocal(Token* name) {
    // Searching from the newest slot down makes an inner declaration hide an outer one. Enclosing
    // is not searched, so -1 means only that this function has no such local.
    for (int i = LocalCount - 1; i >= 0; i--) {
        Local* local = &Locals[i];
        if (IdentifiersEqual(name, &local->Name)) {
            if (local->Depth == -1)
                Error("Cannot read local variable in its own initializer.");
            // An assignment resolves its name here too, so a local that is written but never read
            // is not reported as unused.
            local->Used = true;
            return i;
        }
    }
    return -1;
}

int Compiler::ParseModuleVariable(const char* message) {
    ConsumeToken(TOKEN_IDENTIFIER, message);
    return DeclareModuleVariable(&parser.Previous);
}

static std::string TextOf(const Token* name) {
    return std::string(name->Start, (size_t)(name->Length > 0 ? name->Length : 0));
}

int Compiler::DeclareModuleVariable(Token* name) {
    if (ModuleLocalIndex.count(TextOf(name))) {
        Error("Local with this name already declared in this module.");
        return -1;
    }
    return AddModuleLocal(*name);
}

int Compiler::AddModuleLocal(Token name) {
    // The limit keeps every index between 0 and 65534, within 16 bits.
    if (ModuleLocals.size() == 0xFFFF) {
        Error("Too many locals in module.");
        return -1;
    }
    ModuleLocals.push_back(Local{name, -1, false});
    int index = (int)ModuleLocals.size() - 1;
    // ModuleLocalIndex must change together with ModuleLocals, since declaring and resolving look
    // only at the index.
    ModuleLocalIndex[TextOf(&name)] = index;
    return index;
}

void Compiler::DefineModuleVariable(int index) {
    EmitByte(OP_DEFINE_MODULE_LOCAL);
    // The index is not emitted; it only ends the -1 state that ResolveModuleLocal rejects. The
    // range test lets through the -1 that a failed declaration returned.
    if (index >= 0 && index < (int)ModuleLocals.size())
        ModuleLocals[(size_t)index].Depth = 0;
}

int Compiler::ResolveModuleLocal(Token* name) {
    auto found = ModuleLocalIndex.find(TextOf(name));
    if (found == ModuleLocalIndex.end())
        return -1;
    Local* local = &ModuleLocals[(size_t)found->second];
    if (local->Depth == -1)
        Error("Cannot read local variable in its own initializer.");
    local->Used = true;
    return found->second;
}

// ---------------------------------------------------------------- scopes

void Compiler::ScopeBegin() {
    ScopeDepth++;
}

void Compiler::ScopeEnd() {
    // The depth is lowered first, so that the locals of the scope being closed are the ones deeper
    // than ScopeDepth.
    ScopeDepth--;
    ClearToScope(ScopeDepth);
}

// Forgets the locals deeper than `depth` as well as emitting their pops, so their slots can be
// reused. PopToScope emits the same pops but keeps the locals, for a path that leaves early while
// the code after it still needs them.
void Compiler::ClearToScope(int depth) {
    int count = 0;
    while (LocalCount > 0 && Locals[LocalCount - 1].Depth > depth) {
        if (!Locals[LocalCount - 1].Used && UnusedVariables)
            UnusedVariables->push_back(Locals[LocalCount - 1]);
        LocalCount--;
        count++;
    }
    PopMultiple(count);
}

void Compiler::PopToScope(int depth) {
    int count = 0;
    for (int i = LocalCount - 1; i >= 0 && Locals[i].Depth > depth; i--)
        count++;
    PopMultiple(count);
}

void Compiler::PopMultiple(int count) {
    if (count == 1) {
        EmitByte(OP_POP);
        return;
    }
    while (count > 0) {
        int n = count > 255 ? 255 : count;
        // The count is a single byte, so 300 values become one pop of 255 and one of 45. A count
        // of 0 emits nothing.
        EmitBytes(OP_POPN, (uint8)n);
        count -= n;
    }
}

// ---------------------------------------------------------------- driver

void Compiler::Init() {
    MakeRules();

    // ReadSetting stores a value only when the key exists, so the defaults are set first and a
    // second Init does not inherit earlier settings.
    DoLogging = false;
    ShowWarnings = false;
    WriteDebugInfo = true;
    WriteSourceFilename = true;
    DoOptimizations = true;

    ReadSetting("compiler", "log", &DoLogging);
    // Warnings are only ever shown in a logged build.
    if (DoLogging)
        ReadSetting("compiler", "showWarnings", &ShowWarnings);
    ReadSetting("compiler", "writeDebugInfo", &WriteDebugInfo);
    ReadSetting("compiler", "writeSourceFilename", &WriteSourceFilename);
    ReadSetting("compiler", "optimizations", &DoOptimizations);
}

void Compiler::PrepareCompiling() {
    // An existing map is kept, which lets Compile call this again after the driver already has.
    if (!TokenMap)
        TokenMap = new HashMap<Token>(NULL, 8);
}

static void ClearJumpLists() {
    Compiler::BreakJumpListStack.clear();
    Compiler::ContinueJumpListStack.clear();
    Compiler::SwitchJumpListStack.clear();
    Compiler::BreakScopeStack.clear();
    Compiler::ContinueScopeStack.clear();
    Compiler::SwitchScopeStack.clear();
}

bool Compiler::Compile(const char* sourcePath, const char* text, const char* outputPath) {
    bool debugCompiler = false;
    ReadSetting("dev", "debugCompiler", &debugCompiler);

    ResetScanner(text, sourcePath);
    memset(&parser, 0, sizeof parser);
    // Initialize reads parser.Previous before any token has been scanned, and an error may quote
    // it, so both tokens need valid text after the memset.
    parser.Current.Start = parser.Previous.Start = (char*)EndOfInput;
    parser.HadSyntaxError = false;
    parser.ErrorReported = false;
    InstanceToken.Type = -1;
    NestingDepth = 0;
    // A file that ended in an error can leave entries behind, and DeclareVariable would take an
    // old switch depth for a switch of this file.
    ClearJumpLists();
    if (!Rules)
        MakeRules();
    PrepareCompiling();

    if (debugCompiler)
        Log::PrintSimple("Compiling script into file %s\n", outputPath);

    // The function has to exist before the first declaration is parsed, because declarations emit
    // into it.
    Initialize(NULL, 0, 0);

    // Loads the lookahead, which the loop tests before anything is consumed.
    AdvanceToken();
    while (!CheckToken(TOKEN_EOF))
        GetDeclaration();
    ConsumeToken(TOKEN_EOF, "Expected end of file.");

    // Module locals never read are reported after the top-level ones.
    // Newest first, as one insertion: one at a time at the front would move
    // the whole list for every local.
    if (UnusedVariables) {
        // With module locals m1 and m2 and a top-level local a, the list becomes m2, m1, a, and
        // the backward walk in WarnVariablesUnused prints a, m1, m2.
        std::vector<Local> unused;
        for (size_t i = ModuleLocals.size(); i-- > 0;) {
            if (!ModuleLocals[i].Used)
                unused.push_back(ModuleLocals[i]);
        }
        UnusedVariables->insert(UnusedVariables->begin(), unused.begin(), unused.end());
    }
    Finish();

    if (debugCompiler) {
        for (ObjFunction* function : Functions) {
            DebugChunk(&function->Chunk, function->Name ? function->Name->Chars : "", function->MinArity, function->Arity);
            Log::PrintSimple("\n");
        }
    }

    // Only a syntax-error handler that returns gets here with an error.
    if (parser.HadSyntaxError)
        return false;

    FileStream* stream = FileStream::New(outputPath, FileStream::WRITE_ACCESS);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s' for writing compiled script!", outputPath);
        return false;
    }
    bool written = WriteBytecode(stream, sourcePath);
    // A full disk shows only when the buffered bytes are flushed.
    if (fflush(stream->File) != 0 || ferror(stream->File))
        written = false;
    // Closed only after the checks above, which need the open file, and before remove, because
    // some platforms do not delete a file that is open.
    stream->Close();

    if (!written) {
        // A partial file would load as a broken module on the next start.
        remove(outputPath);
        Log::Print(Log::LOG_ERROR, "Couldn't write compiled script to file '%s'!", outputPath);
        return false;
    }
    return true;
}

bool Compiler::WriteBytecode(Stream* stream, const char* sourcePath) {
    Bytecode* bytecode = new Bytecode();
    bytecode->Version = Bytecode::LatestVersion;
    // The order is kept because OP_EVENT and OP_METHOD name functions by their position in this
    // list.
    for (ObjFunction* function : Functions)
        bytecode->Functions.push_back(function);
    bytecode->HasDebugInfo = WriteDebugInfo;

    bool written = bytecode->Write(stream, WriteSourceFilename ? sourcePath : NULL, TokenMap);

    delete bytecode;
    if (TokenMap)
        TokenMap->Clear();
    return written;
}

// Functions holds plain pointers, so clearing it frees nothing; the objects go in
// FreeOwnedObjects. The file must therefore be written before this is called, and no ObjFunction
// of it may be used afterwards.
void Compiler::FinishCompiling() {
    Functions.clear();
    ModuleLocals.clear();
    ModuleLocalIndex.clear();
    delete TokenMap;
    TokenMap = NULL;
    ClearJumpLists();
    FreeOwnedObjects();
}

void Compiler::Dispose() {
    FreeOwnedObjects();
    DisposeFolding();
    Memory::Free(Rules);
    // Compile builds the table again when it finds this null.
    Rules = NULL;
}
