#ifndef ENGINE_BYTECODE_COMPILER_H
#define ENGINE_BYTECODE_COMPILER_H

// The script compiler: a single-pass compiler from script source to
// bytecode, with no syntax tree. The scanner hands out one token at a time,
// the parser keeps only the current and the previous token, and every
// construct emits its code as soon as it is parsed.
//
// One Compiler object exists per function being compiled (the file's
// top-level code, each event, method and constructor), chained through
// Enclosing. Scanner, parser and per-file state are static, so one file is
// compiled at a time and the compiler is not re-entrant.

#include <Engine/Bytecode/Opcodes.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Includes/Token.h>
#include <Engine/Utilities/HashMap.h>

#include <string>
#include <unordered_map>
#include <vector>

class Stream;

// A local variable slot of the function being compiled.
struct Local {
    Token Name;   // points into the source (or at a static text for hidden locals)
    int32 Depth;  // scope depth of the declaration; -1 while its initialiser compiles
    bool Used;    // read or assigned by name
};

// One label of the switch being compiled: the case expression's code is
// cut out of the body while it compiles and re-emitted in the dispatch.
struct switch_case {
    bool IsDefault;
    int32 CodeStart;  // where the label's statements begin, counted in the body as compiled
    int32 JumpOffset; // placeholder of the dispatch jump to this label
    int32 CodeLength; // bytes of the case expression
    std::vector<uint8> Code;
    std::vector<int32> Lines;
};

enum class Precedence : int32 {
    None,
    Assignment,
    Ternary,
    Or,
    And,
    BitwiseOr,
    BitwiseXor,
    BitwiseAnd,
    Equality,
    Comparison,
    Shift,
    Term,
    Factor,
    Unary,
    Call,
};

class Compiler {
public:
    // Token kinds. The numbers index the rule table and appear nowhere
    // outside the compiler.
    enum TokenType {
        TOKEN_LEFT_BRACE = 0,
        TOKEN_RIGHT_BRACE,
        TOKEN_DECREMENT,
        TOKEN_INCREMENT,
        TOKEN_LEFT_PAREN,
        TOKEN_RIGHT_PAREN,
        TOKEN_LEFT_SQUARE_BRACE,
        TOKEN_RIGHT_SQUARE_BRACE,
        TOKEN_DOT,
        TOKEN_LOGICAL_NOT,
        TOKEN_BITWISE_NOT,
        TOKEN_TYPEOF,
        TOKEN_NEW,
        TOKEN_MULTIPLY,
        TOKEN_DIVISION,
        TOKEN_MODULO,
        TOKEN_PLUS,
        TOKEN_MINUS,
        TOKEN_BITWISE_LEFT,
        TOKEN_BITWISE_RIGHT,
        TOKEN_LESS,
        TOKEN_LESS_EQUAL,
        TOKEN_GREATER,
        TOKEN_GREATER_EQUAL,
        TOKEN_EQUALS,
        TOKEN_NOT_EQUALS,
        TOKEN_HAS,
        TOKEN_BITWISE_AND,
        TOKEN_BITWISE_XOR,
        TOKEN_BITWISE_OR,
        TOKEN_LOGICAL_AND,
        TOKEN_LOGICAL_OR,
        TOKEN_TERNARY,
        TOKEN_COLON,
        TOKEN_ASSIGNMENT,
        TOKEN_ASSIGNMENT_MULTIPLY,
        TOKEN_ASSIGNMENT_DIVISION,
        TOKEN_ASSIGNMENT_MODULO,
        TOKEN_ASSIGNMENT_PLUS,
        TOKEN_ASSIGNMENT_MINUS,
        TOKEN_ASSIGNMENT_BITWISE_LEFT,
        TOKEN_ASSIGNMENT_BITWISE_RIGHT,
        TOKEN_ASSIGNMENT_BITWISE_AND,
        TOKEN_ASSIGNMENT_BITWISE_XOR,
        TOKEN_ASSIGNMENT_BITWISE_OR,
        TOKEN_COMMA,
        TOKEN_SEMICOLON,
        TOKEN_IDENTIFIER,
        TOKEN_STRING,
        TOKEN_NUMBER,
        TOKEN_DECIMAL,
        TOKEN_FALSE,
        TOKEN_TRUE,
        TOKEN_NULL,
        TOKEN_EVENT,
        TOKEN_VAR,
        TOKEN_STATIC,
        TOKEN_LOCAL,
        TOKEN_DO,
        TOKEN_IF,
        TOKEN_OR,
        TOKEN_AND,
        TOKEN_FOR,
        TOKEN_FOREACH,
        TOKEN_CASE,
        TOKEN_ELSE,
        TOKEN_THIS,
        TOKEN_WITH,
        TOKEN_SUPER,
        TOKEN_BREAK,
        TOKEN_CLASS,
        TOKEN_ENUM,
        TOKEN_WHILE,
        TOKEN_REPEAT,
        TOKEN_RETURN,
        TOKEN_SWITCH,
        TOKEN_DEFAULT,
        TOKEN_CONTINUE,
        TOKEN_IMPORT,
        TOKEN_AS,
        TOKEN_IN,
        TOKEN_FROM,
        TOKEN_USING,
        TOKEN_NAMESPACE,
        TOKEN_PRINT,
        TOKEN_ERROR,
        TOKEN_EOF,

        TOKEN_TYPE_COUNT
    };

    struct ScannerState {
        int32 Line;             // 1 at the start of the text
        const char* Start;      // first character of the token being scanned
        const char* Current;    // next character to read
        const char* LineStart;  // first character of the current line
        const char* SourceFilename; // used only in messages
        // First character of the line the token being scanned began on; a
        // string that spans lines moves LineStart past its line feeds, and
        // its column is still counted from here.
        const char* TokenLineStart;
    };
    struct ParserState {
        Token Current;  // lookahead, not yet consumed
        Token Previous; // consumed last
        bool HadSyntaxError;
        bool ErrorReported;
    };

    static ScannerState scanner;
    static ParserState parser;

    Compiler();
    virtual ~Compiler();

    // Scanner. The three virtual operations are called through the object,
    // so a derived compiler could change whitespace, keyword or token rules.
    virtual char SkipWhitespace();
    virtual int GetKeywordType();
    virtual Token ScanToken();

    // Points the scanner at a NUL-terminated text; the text must outlive
    // every token made from it.
    static void ResetScanner(const char* text, const char* sourceFilename);

    int CheckKeyword(int offset, int length, const char* rest, int type);
    Token NumberToken();
    Token StringToken();
    Token IdentifierToken();
    Token MakeToken(int type);
    Token ErrorToken(const char* message);

    bool IsEOF();
    char AdvanceChar();
    char PeekChar();
    char PeekNextChar();
    char PrevChar();
    bool MatchChar(char c);
    static bool IsDigit(char c);
    static bool IsHexDigit(char c);
    static bool IsAlpha(char c);
    static bool IsIdentifierStart(char c);
    static bool IsIdentifierBody(char c);

    typedef void (Compiler::*ParseFn)(bool assignable);
    struct RuleEntry {
        ParseFn Prefix;
        ParseFn Infix;
        Precedence Prec;
    };

    // Receives the complete text of a fatal syntax error, after it has been
    // logged. The default shows the "Syntax Error" box and ends the program
    // through the host (ScriptHost: its clean-up, then exit code -1). A
    // handler that returns (tests, fuzzing) lets the
    // compiler run out the file without reporting anything more; Compile
    // then writes nothing and returns false.
    typedef void (*SyntaxErrorHandler)(const char* report);
    // Reads a boolean setting: true, with *value stored, when the key
    // exists. Init and Compile read every option through it; the default
    // asks the host (ScriptHost::ReadSetting).
    typedef bool (*SettingReader)(const char* section, const char* key, bool* value);

    // ---- options and seams
    static bool DoLogging;
    static bool ShowWarnings;
    static bool WriteDebugInfo;
    static bool WriteSourceFilename;
    static bool DoOptimizations;
    static SyntaxErrorHandler OnSyntaxError;
    static SettingReader ReadSetting;
    static void ShowSyntaxErrorAndExit(const char* report);
    static bool ReadHostSetting(const char* section, const char* key, bool* value);

    // Nesting of expressions and statements (each parenthesis, block and
    // operand counts) is bounded so that hostile input cannot exhaust the
    // C++ stack; past this, "Too much nesting.".
    static constexpr int32 MaxNestingDepth = 256;
    // One byte names a function in OP_EVENT and OP_METHOD; function 0 is
    // the top-level code.
    static constexpr int32 MaxFunctions = 256;
    // Arguments of one call: its count is one byte.
    static constexpr uint32 MaxArgumentCount = 255;
    // Values a literal puts on the stack at most before its array or map
    // is made; longer ones are built in pieces (GetArray).
    static constexpr uint32 LiteralPieceValues = 4096;

    // ---- per-file and program state
    static RuleEntry* Rules;
    static std::vector<ObjFunction*> Functions;
    static std::vector<Local> ModuleLocals;
    // Name text to the newest module local of that name, so that declaring
    // and resolving take one lookup however many a file declares.
    static std::unordered_map<std::string, int> ModuleLocalIndex;
    static HashMap<Token>* TokenMap;
    static Token InstanceToken;
    static int32 NestingDepth;
    // Objects the compiler made for the file (functions, their names, string
    // constants, folded strings). They are kept off the collector's list and
    // freed by FinishCompiling, once the file is written.
    static std::vector<Obj*> OwnedObjects;

    static std::vector<std::vector<int>> BreakJumpListStack;
    static std::vector<std::vector<int>> ContinueJumpListStack;
    static std::vector<std::vector<switch_case>> SwitchJumpListStack;
    static std::vector<int> BreakScopeStack;
    static std::vector<int> ContinueScopeStack;
    static std::vector<int> SwitchScopeStack;

    // ---- one function being compiled
    Compiler* Enclosing;
    ObjFunction* Function;
    int32 Type; // 0 top-level code, 1 function (events), 2 constructor, 3 method
    std::string ClassName;
    Local Locals[256];
    int32 LocalCount;
    int32 ScopeDepth;
    std::vector<uint32> ClassHashList;
    std::vector<uint32> ClassExtendedList;
    std::vector<Local>* UnusedVariables;
    // Where each constant of this function's table first stands, keyed by
    // its tag and payload bits (constants are shared by identity). A hint:
    // the folder may have dropped the entry since, so a hit is checked
    // against the table.
    struct ConstantKey {
        uint32 Type;
        uint64 Bits;
        bool operator==(const ConstantKey& other) const { return Type == other.Type && Bits == other.Bits; }
    };
    struct ConstantKeyHash {
        size_t operator()(const ConstantKey& key) const { return (size_t)(key.Bits * 0x9E3779B97F4A7C15ull) ^ key.Type; }
    };
    std::unordered_map<ConstantKey, int32, ConstantKeyHash> ConstantIndex;

    // ---- driver
    // Init once at start-up; per file PrepareCompiling, a new top-level
    // Compiler, Compile on it, delete it, FinishCompiling (which frees the
    // file's functions and strings); Dispose once at shutdown. The class
    // lists of the top-level object stay readable until it is deleted.
    static void Init();
    static void PrepareCompiling();
    bool Compile(const char* sourcePath, const char* text, const char* outputPath);
    bool WriteBytecode(Stream* stream, const char* sourcePath);
    static void FinishCompiling();
    static void Dispose();
    static void MakeRules();

    // ---- function compiler life cycle
    void Initialize(Compiler* enclosing, int scopeDepth, int type);
    void Finish();
    bool HasThis();

    // ---- token stream
    void AdvanceToken();
    Token NextToken();
    Token PeekToken();
    Token PrevToken();
    bool CheckToken(int type);
    bool MatchToken(int type);
    void ConsumeToken(int type, const char* message);
    bool MatchAssignmentToken();

    // ---- diagnostics
    void Error(const char* message);
    void ErrorAtCurrent(const char* message);
    void ErrorAt(Token* token, const char* message, bool isError);
    bool ReportError(int line, int position, bool fatal, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void WarningInFunction(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WarnVariablesUnused();
    // Counts one level of nesting; false (and the error) past the limit.
    bool EnterNesting();
    void LeaveNesting();

    // ---- variables and scopes
    static bool IdentifiersEqual(const Token* a, const Token* b);
    void ParseVariable(const char* message);
    void DeclareVariable(Token* name);
    int AddLocal(Token name);
    int AddLocal(const char* text, int length);
    int AddHiddenLocal(const char* text, int length);
    void RenameLocal(Local* local, const char* text, int length);
    void RenameLocal(Local* local, const char* text);
    void RenameLocal(Local* local, Token name);
    void MarkInitialized();
    void DefineVariableToken(Token name);
    int ResolveLocal(Token* name);
    int ParseModuleVariable(const char* message);
    int DeclareModuleVariable(Token* name);
    int AddModuleLocal(Token name);
    void DefineModuleVariable(int index);
    int ResolveModuleLocal(Token* name);
    void ScopeBegin();
    void ScopeEnd();
    void ClearToScope(int depth);
    void PopToScope(int depth);
    void PopMultiple(int count);

    // ---- code emission
    Chunk* CurrentChunk();
    int CodePointer();
    void EmitByte(uint8 byte);
    void EmitBytes(uint8 a, uint8 b);
    void EmitUint16(uint16 value);
    void EmitUint32(uint32 value);
    static uint32 GetHash(Token token);
    static uint32 GetHash(const char* text);
    void EmitStringHash(Token token);
    void EmitStringHash(const char* text);
    int GetConstantIndex(VMValue value);
    int EmitConstant(VMValue value);
    int EmitJump(uint8 op);
    void PatchJump(int offset);
    void PatchJump(int offset, int distance);
    void EmitLoop(int loopStart);
    void EmitCopy(uint8 count);
    void EmitCall(Token name, int argumentCount, bool isSuper);
    void EmitCall(const char* name, int argumentCount, bool isSuper);
    void EmitGetOperation(uint8 op, int argument, Token name);
    void EmitSetOperation(uint8 op, int argument, Token name);
    void EmitAssignmentToken(Token token);
    void EmitReturn();
    static int GetTotalOpcodeSize(uint8 op) { return ::GetTotalOpcodeSize(op); }
    // Takes a new object out of the collector's list into OwnedObjects.
    static void KeepObject(Obj* object);
    static void FreeOwnedObjects();

    // ---- expressions
    RuleEntry* GetRule(int type);
    void ParsePrecedence(Precedence precedence);
    void GetExpression();
    void NamedVariable(Token name, bool assignable);
    uint8 GetArgumentList();
    VMValue MakeString(Token token);
    void GetGrouping(bool assignable);
    void GetCall(bool assignable);
    void GetMap(bool assignable);
    void GetArray(bool assignable);
    void GetElement(bool assignable);
    void GetDot(bool assignable);
    void GetUnary(bool assignable);
    void GetBinary(bool assignable);
    void GetConditional(bool assignable);
    void GetLogicalAND(bool assignable);
    void GetLogicalOR(bool assignable);
    void GetNew(bool assignable);
    void GetHas(bool assignable);
    void GetThis(bool assignable);
    void GetSuper(bool assignable);
    void GetLiteral(bool assignable);
    void GetString(bool assignable);
    void GetInteger(bool assignable);
    void GetDecimal(bool assignable);
    void GetVariable(bool assignable);
    // Prefix ++ and --: turns the access that the operand compiled to last
    // into a store of the incremented value.
    void GetPrefixIncrement(Token op, int operandStart);

    // ---- constant folding
    int32 CheckPrefixOptimize(int32 position, int32 constantCount, ParseFn prefixRule);
    int32 CheckInfixOptimize(int32 position, int32 constantCount, ParseFn infixRule);
    // Frees the interpreter thread that folding computes on.
    static void DisposeFolding();

    // ---- statements
    void GetStatement();
    void GetBlockStatement();
    void GetPrintStatement();
    void GetExpressionStatement();
    void GetIfStatement();
    void GetWhileStatement();
    void GetDoWhileStatement();
    void GetForStatement();
    void GetForEachStatement();
    void GetRepeatStatement();
    void GetSwitchStatement();
    void GetCaseStatement();
    void GetDefaultStatement();
    void GetWithStatement();
    void GetBreakStatement();
    void GetContinueStatement();
    void GetReturnStatement();
    void StartBreakJumpList();
    void EndBreakJumpList();
    void StartContinueJumpList();
    void EndContinueJumpList();
    void StartSwitchJumpList();
    void EndSwitchJumpList();

    // ---- declarations
    void GetDeclaration();
    int GetFunction(int type, std::string className);
    int GetFunction(int type);
    void GetMethod(Token className);
    void GetPropertyDeclaration(Token className);
    void GetClassDeclaration();
    void GetEnumDeclaration();
    void GetImportDeclaration();
    void GetVariableDeclaration();
    void GetModuleVariableDeclaration();
    void GetUsingDeclaration();
    void GetEventDeclaration();

    // ---- listing
    static void DebugChunk(Chunk* chunk, const char* name, int minArity, int arity);
    static int32 DebugInstruction(Chunk* chunk, int32 offset);
    static int32 SimpleInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 ConstantInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 HashInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 ClassInstruction(uint8 opcode, Chunk* chunk, int32 offset) { return HashInstruction(opcode, chunk, offset); }
    static int32 EnumInstruction(uint8 opcode, Chunk* chunk, int32 offset) { return HashInstruction(opcode, chunk, offset); }
    static int32 ByteInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 ShortInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 LocalInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 MethodInstruction(uint8 opcode, Chunk* chunk, int32 offset);
    static int32 InvokeInstruction(uint8 opcode, Chunk* chunk, int32 offset) { return MethodInstruction(opcode, chunk, offset); }
    static int32 JumpInstruction(uint8 opcode, int sign, Chunk* chunk, int32 offset);
    static int32 WithInstruction(uint8 opcode, Chunk* chunk, int32 offset);
};

#endif /* ENGINE_BYTECODE_COMPILER_H */
