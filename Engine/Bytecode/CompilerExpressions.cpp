// Expressions: precedence climbing over the rule table. Each prefix or
// infix operation emits its stack code as it parses; an expression leaves
// exactly one value on the stack.

#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>

#include <Engine/Diagnostics/Memory.h>

#include <string>

// The operation that ran last at the level of the ParsePrecedence call that
// just returned, and the plain read that an access operation emitted last.
// Prefix ++ and -- use both to find the variable, property or element that
// their operand names, and to turn its read into a store.
static Compiler::ParseFn LastOperation = NULL;
// Start and End bound the bytes of the read instruction alone, not the code that pushed its
// receiver or index. Cutting the chunk back to Start therefore removes the read and leaves its
// operands on the stack.
static struct {
    bool Valid;
    int Start;
    int End;
    uint8 GetOp;
    uint8 SetOp;
    int Argument;
    Token Name;
} LastAccess;

// Only the flag is lowered. GetPrefixIncrement still reads the other fields after calling this, so
// they must keep their values.
static void ClearAccess() {
    LastAccess.Valid = false;
}

static void RecordAccess(int start, int end, uint8 getOp, uint8 setOp, int argument, Token name) {
    LastAccess.Valid = true;
    LastAccess.Start = start;
    LastAccess.End = end;
    LastAccess.GetOp = getOp;
    LastAccess.SetOp = setOp;
    LastAccess.Argument = argument;
    LastAccess.Name = name;
}

// The table is allocated once and refilled on each call, so calling this again is harmless. The
// precedence given here is the one a token has after an operand; prefix rules choose the level of
// their own operand themselves.
void Compiler::MakeRules() {
    if (!Rules)
        Rules = (RuleEntry*)Memory::TrackedCalloc("Compiler::Rules", TOKEN_TYPE_COUNT, sizeof(RuleEntry));
    if (!Rules)
        Memory::OutOfMemory("Out of memory for the compiler's rule table!");
    // A token without a rule gets Precedence::None, which ends the operator loop in
    // ParsePrecedence. That is how `)`, `,` or `;` closes an expression.
    for (int i = 0; i < TOKEN_TYPE_COUNT; i++)
        Rules[i] = RuleEntry{NULL, NULL, Precedence::None};

    auto rule = [](int type, ParseFn prefix, ParseFn infix, Precedence precedence) {
        Rules[type] = RuleEntry{prefix, infix, precedence};
    };
    rule(TOKEN_LEFT_BRACE, &Compiler::GetMap, NULL, Precedence::Call);
    rule(TOKEN_DECREMENT, &Compiler::GetUnary, NULL, Precedence::Call);
    rule(TOKEN_INCREMENT, &Compiler::GetUnary, NULL, Precedence::Call);
    rule(TOKEN_LEFT_PAREN, &Compiler::GetGrouping, &Compiler::GetCall, Precedence::Call);
    rule(TOKEN_LEFT_SQUARE_BRACE, &Compiler::GetArray, &Compiler::GetElement, Precedence::Call);
    rule(TOKEN_DOT, NULL, &Compiler::GetDot, Precedence::Call);
    rule(TOKEN_LOGICAL_NOT, &Compiler::GetUnary, NULL, Precedence::Unary);
    rule(TOKEN_BITWISE_NOT, &Compiler::GetUnary, NULL, Precedence::Unary);
    rule(TOKEN_TYPEOF, &Compiler::GetUnary, NULL, Precedence::Unary);
    rule(TOKEN_NEW, &Compiler::GetNew, NULL, Precedence::Unary);
    rule(TOKEN_MULTIPLY, NULL, &Compiler::GetBinary, Precedence::Factor);
    rule(TOKEN_DIVISION, NULL, &Compiler::GetBinary, Precedence::Factor);
    rule(TOKEN_MODULO, NULL, &Compiler::GetBinary, Precedence::Factor);
    rule(TOKEN_PLUS, NULL, &Compiler::GetBinary, Precedence::Term);
    // Term applies to the infix minus only. GetUnary parses the operand of a prefix minus at
    // Unary, so `-a * b` is `(-a) * b`.
    rule(TOKEN_MINUS, &Compiler::GetUnary, &Compiler::GetBinary, Precedence::Term);
    rule(TOKEN_BITWISE_LEFT, NULL, &Compiler::GetBinary, Precedence::Shift);
    rule(TOKEN_BITWISE_RIGHT, NULL, &Compiler::GetBinary, Precedence::Shift);
    rule(TOKEN_LESS, NULL, &Compiler::GetBinary, Precedence::Comparison);
    rule(TOKEN_LESS_EQUAL, NULL, &Compiler::GetBinary, Precedence::Comparison);
    rule(TOKEN_GREATER, NULL, &Compiler::GetBinary, Precedence::Comparison);
    rule(TOKEN_GREATER_EQUAL, NULL, &Compiler::GetBinary, Precedence::Comparison);
    rule(TOKEN_EQUALS, NULL, &Compiler::GetBinary, Precedence::Equality);
    rule(TOKEN_NOT_EQUALS, NULL, &Compiler::GetBinary, Precedence::Equality);
    rule(TOKEN_HAS, NULL, &Compiler::GetHas, Precedence::Equality);
    rule(TOKEN_BITWISE_AND, NULL, &Compiler::GetBinary, Precedence::BitwiseAnd);
    rule(TOKEN_BITWISE_XOR, NULL, &Compiler::GetBinary, Precedence::BitwiseXor);
    rule(TOKEN_BITWISE_OR, NULL, &Compiler::GetBinary, Precedence::BitwiseOr);
    rule(TOKEN_LOGICAL_AND, NULL, &Compiler::GetLogicalAND, Precedence::And);
    rule(TOKEN_LOGICAL_OR, NULL, &Compiler::GetLogicalOR, Precedence::Or);
    rule(TOKEN_TERNARY, NULL, &Compiler::GetConditional, Precedence::Ternary);
    rule(TOKEN_IDENTIFIER, &Compiler::GetVariable, NULL, Precedence::None);
    rule(TOKEN_STRING, &Compiler::GetString, NULL, Precedence::None);
    rule(TOKEN_NUMBER, &Compiler::GetInteger, NULL, Precedence::None);
    rule(TOKEN_DECIMAL, &Compiler::GetDecimal, NULL, Precedence::None);
    rule(TOKEN_FALSE, &Compiler::GetLiteral, NULL, Precedence::None);
    rule(TOKEN_TRUE, &Compiler::GetLiteral, NULL, Precedence::None);
    rule(TOKEN_NULL, &Compiler::GetLiteral, NULL, Precedence::None);
    rule(TOKEN_THIS, &Compiler::GetThis, NULL, Precedence::None);
    rule(TOKEN_SUPER, &Compiler::GetSuper, NULL, Precedence::None);
}

// Never returns NULL, so callers read the fields without a test. An out-of-range type, or a call
// before MakeRules, yields a shared empty entry that nobody may write to.
Compiler::RuleEntry* Compiler::GetRule(int type) {
    static RuleEntry none = {NULL, NULL, Precedence::None};
    if (!Rules || type < 0 || type >= TOKEN_TYPE_COUNT)
        return &none;
    return &Rules[type];
}

void Compiler::GetExpression() {
    ParsePrecedence(Precedence::Assignment);
}

// Expects the first token of the expression in parser.Current. The prefix rule emits the left
// operand, then the loop takes every operator that binds at least as tightly as `precedence`. In
// `1 + 2 * 3` the right side of `+` is parsed at a higher level that still takes `*`, so the
// multiplication is emitted first.
void Compiler::ParsePrecedence(Precedence precedence) {
    // Once this succeeds, each way out must call LeaveNesting, or the depth count drifts. When it
    // fails, no token has been consumed.
    if (!EnterNesting())
        return;

    AdvanceToken();
    ParseFn prefix = GetRule(parser.Previous.Type)->Prefix;
    if (!prefix) {
        Error("Expected expression.");
        LeaveNesting();
        return;
    }

    // Only an operand parsed at the lowest level may be followed by an assignment. The flag goes
    // to the infix rules too, so that `a.b = 1` reaches GetDot with it set.
    bool assignable = precedence <= Precedence::Assignment;
    // Both marks are taken before the prefix rule emits anything. The folding code needs them to
    // know where this expression starts and which constants it added itself.
    int32 position = CodePointer();
    int32 constantCount = (int32)CurrentChunk()->Constants->size();
    (this->*prefix)(assignable);
    // Set after the call, because nested ParsePrecedence calls inside the rule overwrite it. On
    // return it thus names the operation of this level.
    LastOperation = prefix;
    if (DoOptimizations)
        constantCount = CheckPrefixOptimize(position, constantCount, prefix);

    while (precedence <= GetRule(parser.Current.Type)->Prec) {
        ParseFn infix = GetRule(parser.Current.Type)->Infix;
        if (!infix) {
            // `{`, `++`, `--`, `!`, `~`, `typeof` and `new` bind tightly but
            // cannot continue an operand.
            ErrorAtCurrent("Expected expression.");
            break;
        }
        AdvanceToken();
        (this->*infix)(assignable);
        LastOperation = infix;
        if (DoOptimizations)
            constantCount = CheckInfixOptimize(position, constantCount, infix);
    }

    // An assignment operator still waiting here had no rule that could take it. In `a + b = 1`,
    // `b` is parsed above Assignment and leaves the `=`, and the addition is no target, so the
    // error is raised here.
    if (assignable && MatchAssignmentToken())
        Error("Invalid assignment target.");
    LeaveNesting();
}

// ---------------------------------------------------------------- names and access

void Compiler::GetVariable(bool assignable) {
    NamedVariable(parser.Previous, assignable);
}

// Looks the name up as a local, then as a module local, and otherwise treats it as a global, so an
// inner name hides an outer one. An unknown name is no error here; it is emitted as a global
// access, with `argument` at -1.
void Compiler::NamedVariable(Token name, bool assignable) {
    uint8 getOp, setOp;
    int argument = ResolveLocal(&name);
    if (argument != -1) {
        getOp = OP_GET_LOCAL;
        setOp = OP_SET_LOCAL;
    }
    else if ((argument = ResolveModuleLocal(&name)) != -1) {
        getOp = OP_GET_MODULE_LOCAL;
        setOp = OP_SET_MODULE_LOCAL;
    }
    else {
        getOp = OP_GET_GLOBAL;
        setOp = OP_SET_GLOBAL;
    }

    ClearAccess();
    if (assignable && MatchAssignmentToken()) {
        Token op = parser.Previous;
        switch (op.Type) {
        case TOKEN_INCREMENT:
        case TOKEN_DECREMENT:
            // The value of x++ is the old value, kept aside while x is stored.
            EmitGetOperation(getOp, argument, name);
            // With x at 5 the stack goes 5, then 5 5; the save takes the copy, the step makes 6,
            // the store leaves 6, the pop drops it and the load pushes 5.
            EmitCopy(1);
            EmitByte(OP_SAVE_VALUE);
            EmitAssignmentToken(op);
            EmitSetOperation(setOp, argument, name);
            EmitByte(OP_POP);
            EmitByte(OP_LOAD_VALUE);
            break;
        case TOKEN_ASSIGNMENT:
            // The right side is a full expression that may assign in turn, so `a = b = 3` stores 3
            // in b and then in a.
            GetExpression();
            EmitSetOperation(setOp, argument, name);
            break;
        default:
            // The old value is read before the right side runs. In `x += f()` a change that f
            // makes to x does not affect the sum.
            EmitGetOperation(getOp, argument, name);
            GetExpression();
            EmitAssignmentToken(op);
            EmitSetOperation(setOp, argument, name);
            break;
        }
        return;
    }

    int start = CodePointer();
    EmitGetOperation(getOp, argument, name);
    RecordAccess(start, CodePointer(), getOp, setOp, argument, name);
}

// The receiver is already on the stack, and each form below replaces it with one value: the stored
// or old value, the result of a method call, or the property read.
void Compiler::GetDot(bool assignable) {
    // Taken into a local and reset before anything else is parsed. The right side or the arguments
    // may contain a `super` of their own, and in `super.a.b` the second dot must be an ordinary
    // access.
    bool isSuper = InstanceToken.Type == TOKEN_SUPER;
    InstanceToken.Type = -1;

    ConsumeToken(TOKEN_IDENTIFIER, "Expect property name after '.'.");
    Token name = parser.Previous;

    ClearAccess();
    if (assignable && MatchAssignmentToken()) {
        Token op = parser.Previous;
        // Emitted before any copy of the receiver, so that the read and the store work on the same
        // object.
        if (isSuper)
            EmitByte(OP_GET_SUPERCLASS);
        switch (op.Type) {
        case TOKEN_INCREMENT:
        case TOKEN_DECREMENT:
            // The read uses up one receiver and the store needs another below the value. For
            // `obj.n++` with n at 5: obj obj, obj 5, obj 5 5, save, obj 5, obj 6, then the store
            // leaves 6, which is popped, and 5 is loaded.
            EmitCopy(1);
            EmitGetOperation(OP_GET_PROPERTY, 0, name);
            EmitCopy(1);
            EmitByte(OP_SAVE_VALUE);
            EmitAssignmentToken(op);
            EmitSetOperation(OP_SET_PROPERTY, 0, name);
            EmitByte(OP_POP);
            EmitByte(OP_LOAD_VALUE);
            break;
        case TOKEN_ASSIGNMENT:
            GetExpression();
            EmitSetOperation(OP_SET_PROPERTY, 0, name);
            break;
        default:
            EmitCopy(1);
            EmitGetOperation(OP_GET_PROPERTY, 0, name);
            GetExpression();
            EmitAssignmentToken(op);
            EmitSetOperation(OP_SET_PROPERTY, 0, name);
            break;
        }
        return;
    }

    // A method call is one instruction carrying the name, with the receiver below the arguments;
    // the property is not read first. For `super` the flag goes to EmitCall in place of
    // OP_GET_SUPERCLASS.
    if (MatchToken(TOKEN_LEFT_PAREN)) {
        uint8 argumentCount = GetArgumentList();
        EmitCall(name, argumentCount, isSuper);
        // The arguments may have recorded a read of their own. LastOperation is GetDot for a call
        // as well as for a read, so a stale record must not make `++obj.f(x)` look like a
        // property.
        ClearAccess();
        return;
    }

    if (isSuper)
        EmitByte(OP_GET_SUPERCLASS);
    // Taken after OP_GET_SUPERCLASS, so that a prefix ++ that cuts the code back to this point
    // keeps the superclass step.
    int start = CodePointer();
    EmitGetOperation(OP_GET_PROPERTY, 0, name);
    RecordAccess(start, CodePointer(), OP_GET_PROPERTY, OP_SET_PROPERTY, 0, name);
}

// The container is already on the stack and the index is pushed above it. OP_GET_ELEMENT uses up
// both; OP_SET_ELEMENT uses up both and the value, and leaves the value.
void Compiler::GetElement(bool assignable) {
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_SQUARE_BRACE, "Expected matching ']'.");

    // Has to follow the index expression, which may have recorded a read: in `a[i]` that is the
    // read of `i`.
    ClearAccess();
    // Serves only to fill the Name field of the record; element instructions carry no name.
    Token bracket = parser.Previous;
    if (assignable && MatchAssignmentToken()) {
        Token op = parser.Previous;
        switch (op.Type) {
        case TOKEN_INCREMENT:
        case TOKEN_DECREMENT:
            // Container and index are copied as a pair, one pair for the read and one for the
            // store. For `a[i]++` at 5: a i a i, a i 5, a i 5 5, save, a i 5, a i 6, then 6 is
            // popped and 5 loaded.
            EmitCopy(2);
            EmitByte(OP_GET_ELEMENT);
            EmitCopy(1);
            EmitByte(OP_SAVE_VALUE);
            EmitAssignmentToken(op);
            EmitByte(OP_SET_ELEMENT);
            EmitByte(OP_POP);
            EmitByte(OP_LOAD_VALUE);
            break;
        case TOKEN_ASSIGNMENT:
            GetExpression();
            EmitByte(OP_SET_ELEMENT);
            break;
        default:
            EmitCopy(2);
            EmitByte(OP_GET_ELEMENT);
            GetExpression();
            EmitAssignmentToken(op);
            EmitByte(OP_SET_ELEMENT);
            break;
        }
        return;
    }

    int start = CodePointer();
    EmitByte(OP_GET_ELEMENT);
    RecordAccess(start, CodePointer(), OP_GET_ELEMENT, OP_SET_ELEMENT, 0, bracket);
}

// Runs after the operand has been compiled as a plain read, and rewrites that read into read, step
// and store. The new value is the result, so nothing is saved aside as in the postfix forms.
void Compiler::GetPrefixIncrement(Token op, int operandStart) {
    // The read must be the last code emitted, must belong to this operand, and must come from the
    // operation that ended it. `++(x)` passes the first two tests but ended in GetGrouping, and
    // `++this` ended in GetThis, so both are refused.
    bool target = LastAccess.Valid && LastAccess.End == CodePointer() && LastAccess.Start >= operandStart
        && (LastOperation == &Compiler::GetVariable || LastOperation == &Compiler::GetDot
            || LastOperation == &Compiler::GetElement);
    // Uses up the record, so that in `++ ++x` the outer operator finds no target.
    ClearAccess();
    if (!target) {
        ErrorAt(&op, "Invalid assignment target.", true);
        return;
    }

    switch (LastAccess.GetOp) {
    case OP_GET_PROPERTY:
        // The receiver stays below for the store.
        CurrentChunk()->Count = LastAccess.Start;
        // With the read cut off, the receiver is on top again. For `++obj.n` at 5 the stack goes
        // obj obj, obj 5, obj 6, and the store leaves 6.
        EmitCopy(1);
        EmitGetOperation(OP_GET_PROPERTY, 0, LastAccess.Name);
        EmitAssignmentToken(op);
        EmitSetOperation(OP_SET_PROPERTY, 0, LastAccess.Name);
        break;
    case OP_GET_ELEMENT:
        // Drops just the OP_GET_ELEMENT byte; container and index stay on the stack to be copied.
        CurrentChunk()->Count = LastAccess.Start;
        EmitCopy(2);
        EmitByte(OP_GET_ELEMENT);
        EmitAssignmentToken(op);
        EmitByte(OP_SET_ELEMENT);
        break;
    default:
        // The read stays; the new value is stored and remains the result.
        EmitAssignmentToken(op);
        EmitSetOperation(LastAccess.SetOp, LastAccess.Argument, LastAccess.Name);
        break;
    }
}

// ---------------------------------------------------------------- calls and objects

uint8 Compiler::GetArgumentList() {
    // Wider than the uint8 result, so that the limit is tested before the count is narrowed to the
    // one-byte operand.
    int count = 0;
    if (!CheckToken(TOKEN_RIGHT_PAREN)) {
        do {
            GetExpression();
            // Tested after an argument is parsed but before it is counted: the 255th is accepted,
            // the 256th raises the error.
            if (count == 255) {
                Error("Cannot have more than 255 arguments.");
                break;
            }
            count++;
        } while (MatchToken(TOKEN_COMMA));
    }
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected \")\" after arguments.");
    return (uint8)count;
}

// The callee lies below its arguments on the stack, so any expression that leaves a value can be
// called, as in `a[0](1)`.
void Compiler::GetCall(bool assignable) {
    uint8 argumentCount = GetArgumentList();
    EmitBytes(OP_CALL, argumentCount);
}

void Compiler::GetNew(bool assignable) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect class name.");
    // The class is read like any other variable and pushed below the arguments. Passing false
    // keeps an assignment operator from being taken as part of the name.
    NamedVariable(parser.Previous, false);
    uint8 argumentCount = 0;
    // The list is optional: `new A` compiles like `new A()`. It has to be taken here, or the loop
    // in ParsePrecedence would hand the parenthesis to GetCall and call the new object.
    if (MatchToken(TOKEN_LEFT_PAREN))
        argumentCount = GetArgumentList();
    EmitBytes(OP_NEW, argumentCount);
}

// The right side is a bare name, not an expression. Its hash is written into the code, so only the
// left value is on the stack.
void Compiler::GetHas(bool assignable) {
    ConsumeToken(TOKEN_IDENTIFIER, "Expect property name.");
    EmitByte(OP_HAS_PROPERTY);
    EmitStringHash(parser.Previous);
}

void Compiler::GetThis(bool assignable) {
    InstanceToken = parser.Previous;
    // Not assignable, so the `=` of `this = x` is left for ParsePrecedence to report.
    NamedVariable(parser.Previous, false);
}

void Compiler::GetSuper(bool assignable) {
    InstanceToken = parser.Previous;
    // Slot 0 holds a receiver only in methods and constructors; in top-level
    // code it lies below the frame.
    if (!HasThis()) {
        Error("Cannot use 'super' outside of a method.");
        return;
    }
    // `super` has no value of its own. The dot must follow, because GetDot reads InstanceToken and
    // adds the superclass step to the receiver pushed here.
    if (!CheckToken(TOKEN_DOT)) {
        ErrorAtCurrent("Expect '.' after 'super'.");
        return;
    }
    EmitBytes(OP_GET_LOCAL, 0);
}

// ---------------------------------------------------------------- operators

void Compiler::GetGrouping(bool assignable) {
    // Starts again at the lowest level, so an assignment is allowed inside the parentheses
    // wherever they stand. The parentheses emit no code.
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected \")\" after expression.");
}

void Compiler::GetUnary(bool assignable) {
    // Copied because parsing the operand moves parser.Previous on.
    Token op = parser.Previous;
    int operandStart = CodePointer();
    // Calls, dots and indexes bind tighter and join the operand, so `-a.b` negates the property.
    // Prefix operators may also follow each other, as in `!!x`.
    ParsePrecedence(Precedence::Unary);

    switch (op.Type) {
    case TOKEN_LOGICAL_NOT:
        EmitByte(OP_LG_NOT);
        break;
    case TOKEN_BITWISE_NOT:
        EmitByte(OP_BW_NOT);
        break;
    case TOKEN_TYPEOF:
        EmitByte(OP_TYPEOF);
        break;
    case TOKEN_MINUS:
        EmitByte(OP_NEGATE);
        break;
    case TOKEN_INCREMENT:
    case TOKEN_DECREMENT:
        GetPrefixIncrement(op, operandStart);
        break;
    }
}

void Compiler::GetBinary(bool assignable) {
    Token op = parser.Previous;
    RuleEntry* rule = GetRule(op.Type);
    // One level higher makes equal operators group to the left: in `8 - 3 - 2` the right operand
    // stops at the second minus, which the outer loop then applies to 5, giving 3.
    ParsePrecedence((Precedence)((int32)rule->Prec + 1));

    switch (op.Type) {
    case TOKEN_MULTIPLY:
        EmitByte(OP_MULTIPLY);
        break;
    case TOKEN_DIVISION:
        EmitByte(OP_DIVIDE);
        break;
    case TOKEN_MODULO:
        EmitByte(OP_MODULO);
        break;
    case TOKEN_PLUS:
        EmitByte(OP_ADD);
        break;
    case TOKEN_MINUS:
        EmitByte(OP_SUBTRACT);
        break;
    case TOKEN_BITWISE_LEFT:
        EmitByte(OP_BITSHIFT_LEFT);
        break;
    case TOKEN_BITWISE_RIGHT:
        EmitByte(OP_BITSHIFT_RIGHT);
        break;
    case TOKEN_LESS:
        EmitByte(OP_LESS);
        break;
    case TOKEN_LESS_EQUAL:
        EmitByte(OP_LESS_EQUAL);
        break;
    case TOKEN_GREATER:
        EmitByte(OP_GREATER);
        break;
    case TOKEN_GREATER_EQUAL:
        EmitByte(OP_GREATER_EQUAL);
        break;
    case TOKEN_EQUALS:
        EmitByte(OP_EQUAL);
        break;
    case TOKEN_NOT_EQUALS:
        EmitByte(OP_EQUAL_NOT);
        break;
    case TOKEN_BITWISE_AND:
        EmitByte(OP_BW_AND);
        break;
    case TOKEN_BITWISE_XOR:
        EmitByte(OP_BW_XOR);
        break;
    case TOKEN_BITWISE_OR:
        EmitByte(OP_BW_OR);
        break;
    // Each token that MakeRules maps to this method has a case above; this catches a rule added
    // without one.
    default:
        ErrorAt(&op, "Unknown binary operator.", true);
        break;
    }
}

// The jump leaves the left value on the stack. When it is false it becomes the result and the
// right side is skipped; otherwise it is popped and the right value replaces it. The result is one
// of the operands, not a converted boolean.
void Compiler::GetLogicalAND(bool assignable) {
    int endJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    ParsePrecedence(Precedence::And);
    PatchJump(endJump);
}

// Built from the same jump-if-false: a true left value falls through to the second jump and is
// kept as the result, while a false one lands on the pop and gives way to the right side.
void Compiler::GetLogicalOR(bool assignable) {
    int elseJump = EmitJump(OP_JUMP_IF_FALSE);
    int endJump = EmitJump(OP_JUMP);
    PatchJump(elseJump);
    EmitByte(OP_POP);
    ParsePrecedence(Precedence::Or);
    PatchJump(endJump);
}

void Compiler::GetConditional(bool assignable) {
    int elseJump = EmitJump(OP_JUMP_IF_FALSE);
    // The jump keeps the condition on the stack, so each branch starts with its own pop. Only one
    // of the two runs, and either way a single value is left.
    EmitByte(OP_POP);
    ParsePrecedence(Precedence::Ternary);
    int endJump = EmitJump(OP_JUMP);
    ConsumeToken(TOKEN_COLON, "Expected \":\" after conditional condition.");
    PatchJump(elseJump);
    EmitByte(OP_POP);
    // Parsing at the same level groups to the right: `a ? b : c ? d : e` is `a ? b : (c ? d : e)`.
    // An assignment in a branch needs parentheses.
    ParsePrecedence(Precedence::Ternary);
    PatchJump(endJump);
}

// ---------------------------------------------------------------- literals

void Compiler::GetLiteral(bool assignable) {
    switch (parser.Previous.Type) {
    case TOKEN_FALSE:
        EmitByte(OP_FALSE);
        break;
    case TOKEN_TRUE:
        EmitByte(OP_TRUE);
        break;
    case TOKEN_NULL:
        EmitByte(OP_NULL);
        break;
    }
}

// Valid for hexadecimal digits only; whatever is not 0-9 or a-f is computed as an upper-case
// letter, so 'B' gives 11.
static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

void Compiler::GetInteger(bool assignable) {
    Token token = parser.Previous;
    int32 value;
    if (token.Length >= 2 && token.Start[0] == '0' && (token.Start[1] == 'x' || token.Start[1] == 'X')) {
        // Only the low 32 bits count, so 0xFFFFFFFF is -1.
        uint32 bits = 0;
        for (int i = 2; i < token.Length; i++)
            bits = (bits << 4) | (uint32)HexDigitValue(token.Start[i]);
        value = (int32)bits;
    }
    else {
        // The lexeme is not terminated in the source; what follows it (an
        // identifier such as e5, say) must not be read as part of it.
        std::string digits(token.Start, (size_t)token.Length);
        // A number too large for 32 bits is held at the limit: 3000000000 becomes 2147483647. A
        // double represents each int32 exactly, so smaller values lose nothing.
        value = SaturateCast<int32>(strtod(digits.c_str(), NULL));
    }
    EmitConstant(INTEGER_VAL(value));
}

void Compiler::GetDecimal(bool assignable) {
    Token token = parser.Previous;
    std::string digits(token.Start, (size_t)token.Length);
    EmitConstant(DECIMAL_VAL((float32)strtod(digits.c_str(), NULL)));
}

// Turns a string token, quotes included, into a string object with its escapes replaced. Array and
// map literals and plain strings share it through GetString and GetMap.
VMValue Compiler::MakeString(Token token) {
    const char* text = token.Start + 1;
    int length = token.Length >= 2 ? token.Length - 2 : 0;

    std::string translated;
    translated.reserve((size_t)length);
    for (int i = 0; i < length; i++) {
        char c = text[i];
        if (c != '\\') {
            translated += c;
            continue;
        }
        // A backslash at the very end yields 0, which falls to the error below instead of reading
        // the closing quote.
        char escaped = i + 1 < length ? text[++i] : 0;
        switch (escaped) {
        case '"':
            translated += '"';
            break;
        case '\'':
            translated += '\'';
            break;
        case '\\':
            translated += '\\';
            break;
        case 'n':
            translated += '\n';
            break;
        default:
            Error("Unknown escape character");
            break;
        }
    }

    ObjString* string = CopyString(translated.data(), translated.size());
    // Hands the new string to the compiler, which owns the strings made while compiling.
    KeepObject((Obj*)string);
    return OBJECT_VAL(string);
}

void Compiler::GetString(bool assignable) {
    EmitConstant(MakeString(parser.Previous));
}

// A literal holds its values on the stack until the array or map is made.
// One longer than LiteralPieceValues would not fit there (the loader
// refuses such an instruction), so it is made from its first piece and
// the rest is added in pieces of one call each to a method of the built-in
// class that scripts cannot name. Short literals compile as before.
void Compiler::GetArray(bool assignable) {
    uint32 count = 0;  // values of the current piece on the stack
    bool made = false; // the array is on the stack below them
    while (!CheckToken(TOKEN_RIGHT_SQUARE_BRACE) && !CheckToken(TOKEN_EOF)) {
        // Checked only when another element is about to be parsed, so a literal of exactly
        // LiteralPieceValues elements still compiles to a single instruction.
        if (!made && count == LiteralPieceValues) {
            EmitByte(OP_NEW_ARRAY);
            EmitUint32(count);
            made = true;
            count = 0;
        }
        else if (made && count == MaxArgumentCount) {
            // The call's result takes the place of the array and the values above it. The method
            // must therefore return the array, or the next piece would have no receiver.
            EmitCall(ArrayImpl::AppendName, (int)count, false);
            count = 0;
        }
        GetExpression();
        count++;
        // After a comma the loop tests for the bracket again, so a trailing comma is accepted:
        // `[1, 2,]` has two elements.
        if (!MatchToken(TOKEN_COMMA))
            break;
    }
    ConsumeToken(TOKEN_RIGHT_SQUARE_BRACE, "Expected \"]\" at end of array.");
    if (!made) {
        EmitByte(OP_NEW_ARRAY);
        EmitUint32(count);
    }
    else if (count > 0)
        EmitCall(ArrayImpl::AppendName, (int)count, false);
}

void Compiler::GetMap(bool assignable) {
    uint32 count = 0; // pairs of the current piece on the stack
    bool made = false;
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF)) {
        ConsumeToken(TOKEN_STRING, "Expected string key.");
        // ConsumeToken reports a wrong token but still returns; without this test MakeString would
        // treat some other token as a quoted string.
        if (parser.Previous.Type != TOKEN_STRING)
            break;
        // An equality test on a count that grows by two, so it relies on LiteralPieceValues being
        // even.
        if (!made && count * 2 == LiteralPieceValues) {
            EmitByte(OP_NEW_MAP);
            EmitUint32(count);
            made = true;
            count = 0;
        }
        else if (made && count * 2 + 1 >= MaxArgumentCount) {
            // Sent once another pair would pass the argument limit, so a pair is never split. With
            // a limit of 255, that is after 127 pairs, or 254 values.
            EmitCall(MapImpl::PutName, (int)count * 2, false);
            count = 0;
        }
        // The key goes below its value, and is emitted before the colon is consumed because it is
        // read from parser.Previous.
        EmitConstant(MakeString(parser.Previous));
        ConsumeToken(TOKEN_COLON, "Expected \":\" after key string.");
        GetExpression();
        count++;
        if (!MatchToken(TOKEN_COMMA))
            break;
    }
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after map.");
    if (!made) {
        EmitByte(OP_NEW_MAP);
        EmitUint32(count);
    }
    else if (count > 0)
        EmitCall(MapImpl::PutName, (int)count * 2, false);
}
