// Declarations: variables, module locals, events, classes with their
// methods and static properties, enumerations, imports and namespaces.
// Names reach the code only as 32-bit hashes.

#include <Engine/Bytecode/Compiler.h>

#include <memory>
#include <utility>

void Compiler::GetDeclaration() {
    if (MatchToken(TOKEN_CLASS))
        GetClassDeclaration();
    else if (MatchToken(TOKEN_ENUM))
        GetEnumDeclaration();
    else if (MatchToken(TOKEN_IMPORT))
        GetImportDeclaration();
    else if (MatchToken(TOKEN_VAR))
        GetVariableDeclaration();
    else if (MatchToken(TOKEN_LOCAL))
        GetModuleVariableDeclaration();
    else if (MatchToken(TOKEN_USING))
        GetUsingDeclaration();
    else if (MatchToken(TOKEN_EVENT))
        GetEventDeclaration();
    else
        GetStatement();
}

namespace {

// The break, continue and switch stacks belong to the function whose code
// their offsets point into. A function body declared inside a loop or a
// switch starts with empty stacks, so that its break, continue and labels
// can never reach the enclosing function's code.
struct JumpListsAside {
    std::vector<std::vector<int>> Breaks, Continues;
    std::vector<std::vector<switch_case>> Switches;
    std::vector<int> BreakScopes, ContinueScopes, SwitchScopes;

    JumpListsAside() {
        Breaks.swap(Compiler::BreakJumpListStack);
        Continues.swap(Compiler::ContinueJumpListStack);
        Switches.swap(Compiler::SwitchJumpListStack);
        BreakScopes.swap(Compiler::BreakScopeStack);
        ContinueScopes.swap(Compiler::ContinueScopeStack);
        SwitchScopes.swap(Compiler::SwitchScopeStack);
    }
    ~JumpListsAside() {
        Breaks.swap(Compiler::BreakJumpListStack);
        Continues.swap(Compiler::ContinueJumpListStack);
        Switches.swap(Compiler::SwitchJumpListStack);
        BreakScopes.swap(Compiler::BreakScopeStack);
        ContinueScopes.swap(Compiler::ContinueScopeStack);
        SwitchScopes.swap(Compiler::SwitchScopeStack);
    }
};

} // namespace

int Compiler::GetFunction(int type, std::string className) {
    int index = (int)Functions.size();
    if (index >= MaxFunctions) {
        Error("Too many functions in one file.");
        return 0;
    }
    if (!EnterNesting())
        return 0;

    JumpListsAside aside;
    std::unique_ptr<Compiler> compiler(new Compiler());
    compiler->ClassName = className;
    compiler->Initialize(this, 1, type);

    compiler->ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after function name.");
    if (!compiler->CheckToken(TOKEN_RIGHT_PAREN)) {
        bool optional = false;
        do {
            if (!optional && compiler->MatchToken(TOKEN_LEFT_SQUARE_BRACE))
                optional = true;
            compiler->ParseVariable("Expect parameter name.");
            compiler->DefineVariableToken(parser.Previous);
            compiler->Function->Arity++;
            if (compiler->Function->Arity > 255) {
                compiler->ErrorAtCurrent("Cannot have more than 255 parameters.");
                break;
            }
            if (!optional)
                compiler->Function->MinArity++;
            else if (compiler->MatchToken(TOKEN_RIGHT_SQUARE_BRACE))
                break;
        } while (compiler->MatchToken(TOKEN_COMMA));
    }
    compiler->ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after parameters.");
    compiler->ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before function body.");
    compiler->GetBlockStatement();
    compiler->Finish();

    LeaveNesting();
    return index;
}

int Compiler::GetFunction(int type) {
    return GetFunction(type, "");
}

void Compiler::GetEventDeclaration() {
    ConsumeToken(TOKEN_IDENTIFIER, "Expected event name.");
    Token name = parser.Previous;
    int index = GetFunction(1);
    EmitBytes(OP_EVENT, (uint8)index);
    EmitByte(OP_DEFINE_GLOBAL);
    EmitStringHash(name);
}

void Compiler::GetMethod(Token className) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect method name.");
    Token name = parser.Previous;
    int type = IdentifiersEqual(&name, &className) ? 2 : 3;
    int index = GetFunction(type, std::string(className.Start, (size_t)className.Length));
    EmitBytes(OP_METHOD, (uint8)index);
    EmitStringHash(name);
}

void Compiler::GetPropertyDeclaration(Token className) {
    do {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected property name.");
        Token name = parser.Previous;
        NamedVariable(className, false);
        if (MatchToken(TOKEN_ASSIGNMENT))
            GetExpression();
        else
            EmitByte(OP_NULL);
        EmitByte(OP_SET_PROPERTY);
        EmitStringHash(name);
        EmitByte(OP_POP);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after property declaration.");
}

void Compiler::GetClassDeclaration() {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect class name.");
    Token className = parser.Previous;
    DeclareVariable(&className);

    EmitByte(OP_CLASS);
    EmitStringHash(className);
    bool extended = MatchToken(TOKEN_PLUS);
    EmitByte(extended ? 1 : 0);
    ClassHashList.push_back(GetHash(className));
    ClassExtendedList.push_back(extended ? 1 : 0);

    if (MatchToken(TOKEN_LESS)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expect base class name.");
        EmitByte(OP_INHERIT);
        EmitStringHash(parser.Previous);
    }

    DefineVariableToken(className);

    ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before class body.");
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF)) {
        if (MatchToken(TOKEN_STATIC)) {
            GetPropertyDeclaration(className);
            continue;
        }
        MatchToken(TOKEN_EVENT);
        NamedVariable(className, false);
        GetMethod(className);
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expect '}' after class body.");
}

void Compiler::GetEnumDeclaration() {
    bool named = false;
    Token enumName = parser.Previous;
    if (MatchToken(TOKEN_IDENTIFIER)) {
        named = true;
        enumName = parser.Previous;
        DeclareVariable(&enumName);
        EmitByte(OP_NEW_ENUM);
        EmitStringHash(enumName);
        DefineVariableToken(enumName);
    }

    ConsumeToken(TOKEN_LEFT_BRACE, "Expect '{' before enum body.");
    // A member without a comma after it ends a run; the next member starts
    // a new run at 0.
    bool firstOfRun = true;
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected constant name.");
        Token member = parser.Previous;

        if (named)
            NamedVariable(enumName, false);
        else
            DeclareVariable(&member);

        if (MatchToken(TOKEN_ASSIGNMENT))
            GetExpression();
        else if (firstOfRun)
            EmitConstant(INTEGER_VAL(0));
        else {
            EmitByte(OP_LOAD_VALUE);
            EmitConstant(INTEGER_VAL(1));
            EmitByte(OP_ENUM_NEXT);
        }
        EmitCopy(1);
        EmitByte(OP_SAVE_VALUE);

        if (named) {
            EmitByte(OP_ADD_ENUM);
            EmitStringHash(member);
            EmitByte(OP_POP);
        }
        else
            DefineVariableToken(member);

        firstOfRun = !MatchToken(TOKEN_COMMA);
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expect '}' after enum body.");
}

void Compiler::GetImportDeclaration() {
    bool fromModule = MatchToken(TOKEN_FROM);
    do {
        ConsumeToken(TOKEN_STRING, "Expect string after 'import'.");
        if (parser.Previous.Type != TOKEN_STRING)
            break;
        int index = CurrentChunk()->AddConstant(MakeString(parser.Previous));
        EmitByte(fromModule ? OP_IMPORT_MODULE : OP_IMPORT);
        EmitUint32((uint32)index);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after \"import\" declaration.");
}

void Compiler::GetVariableDeclaration() {
    if (!SwitchScopeStack.empty() && ScopeDepth == SwitchScopeStack.back())
        Error("Cannot initialize variable inside switch statement.");

    do {
        ParseVariable("Expected variable name.");
        Token name = parser.Previous;
        if (MatchToken(TOKEN_ASSIGNMENT))
            GetExpression();
        else
            EmitByte(OP_NULL);
        DefineVariableToken(name);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after variable declaration.");
}

void Compiler::GetModuleVariableDeclaration() {
    ConsumeToken(TOKEN_VAR, "Expected \"var\" after \"local\" declaration.");
    if (ScopeDepth > 0)
        Error("Cannot use local declaration outside of top-level code.");

    do {
        int index = ParseModuleVariable("Expected variable name.");
        if (MatchToken(TOKEN_ASSIGNMENT))
            GetExpression();
        else
            EmitByte(OP_NULL);
        DefineModuleVariable(index);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after variable declaration.");
}

void Compiler::GetUsingDeclaration() {
    ConsumeToken(TOKEN_NAMESPACE, "Expected \"namespace\" after \"using\" declaration.");
    if (ScopeDepth > 0)
        Error("Cannot use namespaces outside of top-level code.");

    do {
        ConsumeToken(TOKEN_IDENTIFIER, "Expected namespace name.");
        EmitByte(OP_USE_NAMESPACE);
        EmitStringHash(parser.Previous);
    } while (MatchToken(TOKEN_COMMA));
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after \"using\" declaration.");
}
