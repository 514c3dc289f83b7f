// Statements and control flow, with the jump lists that route break and
// continue and collect the labels of a switch.
//
// Layout notation in the comments: JIF is OP_JUMP_IF_FALSE (jumps when the
// value on top is falsy and leaves it there), JMP is OP_JUMP, LOOP jumps
// back to a label.

#include <Engine/Bytecode/Compiler.h>

void Compiler::StartBreakJumpList() {
    BreakJumpListStack.push_back(std::vector<int>());
    BreakScopeStack.push_back(ScopeDepth);
}

void Compiler::EndBreakJumpList() {
    for (int offset : BreakJumpListStack.back())
        PatchJump(offset);
    BreakJumpListStack.pop_back();
    BreakScopeStack.pop_back();
}

void Compiler::StartContinueJumpList() {
    ContinueJumpListStack.push_back(std::vector<int>());
    ContinueScopeStack.push_back(ScopeDepth);
}

void Compiler::EndContinueJumpList() {
    for (int offset : ContinueJumpListStack.back())
        PatchJump(offset);
    ContinueJumpListStack.pop_back();
    ContinueScopeStack.pop_back();
}

void Compiler::StartSwitchJumpList() {
    SwitchJumpListStack.push_back(std::vector<switch_case>());
    SwitchScopeStack.push_back(ScopeDepth + 1);
}

void Compiler::EndSwitchJumpList() {
    SwitchJumpListStack.pop_back();
    SwitchScopeStack.pop_back();
}

void Compiler::GetStatement() {
    if (!EnterNesting())
        return;

    if (MatchToken(TOKEN_PRINT))
        GetPrintStatement();
    else if (MatchToken(TOKEN_CONTINUE))
        GetContinueStatement();
    else if (MatchToken(TOKEN_DEFAULT))
        GetDefaultStatement();
    else if (MatchToken(TOKEN_RETURN))
        GetReturnStatement();
    else if (MatchToken(TOKEN_REPEAT))
        GetRepeatStatement();
    else if (MatchToken(TOKEN_SWITCH))
        GetSwitchStatement();
    else if (MatchToken(TOKEN_WHILE))
        GetWhileStatement();
    else if (MatchToken(TOKEN_BREAK))
        GetBreakStatement();
    else if (MatchToken(TOKEN_CASE))
        GetCaseStatement();
    else if (MatchToken(TOKEN_WITH))
        GetWithStatement();
    else if (MatchToken(TOKEN_FOR))
        GetForStatement();
    else if (MatchToken(TOKEN_FOREACH))
        GetForEachStatement();
    else if (MatchToken(TOKEN_DO))
        GetDoWhileStatement();
    else if (MatchToken(TOKEN_IF))
        GetIfStatement();
    else if (MatchToken(TOKEN_LEFT_BRACE)) {
        ScopeBegin();
        GetBlockStatement();
        ScopeEnd();
    }
    else
        GetExpressionStatement();

    LeaveNesting();
}

void Compiler::GetBlockStatement() {
    while (!CheckToken(TOKEN_RIGHT_BRACE) && !CheckToken(TOKEN_EOF))
        GetDeclaration();
    ConsumeToken(TOKEN_RIGHT_BRACE, "Expected \"}\" after block.");
}

void Compiler::GetPrintStatement() {
    GetExpression();
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after value.");
    EmitByte(OP_PRINT);
}

void Compiler::GetExpressionStatement() {
    GetExpression();
    ConsumeToken(TOKEN_SEMICOLON, "Expected \";\" after expression.");
    EmitByte(OP_POP);
}

// c, JIF ELSE, POP, s1, JMP END, ELSE: POP, s2, END
void Compiler::GetIfStatement() {
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'if'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    int thenJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    GetStatement();
    int elseJump = EmitJump(OP_JUMP);

    PatchJump(thenJump);
    EmitByte(OP_POP);
    if (MatchToken(TOKEN_ELSE))
        GetStatement();
    PatchJump(elseJump);
}

// START: c, JIF EXIT, POP, s, [continue] LOOP START, EXIT: POP, [break]
void Compiler::GetWhileStatement() {
    int loopStart = CodePointer();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'while'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);

    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();
    EmitLoop(loopStart);

    PatchJump(exitJump);
    EmitByte(OP_POP);
    EndBreakJumpList();
}

// START: s, [continue] c, JIF EXIT, POP, LOOP START, EXIT: POP, [break]
void Compiler::GetDoWhileStatement() {
    int loopStart = CodePointer();
    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();

    ConsumeToken(TOKEN_WHILE, "Expected 'while' at end of 'do' block.");
    ConsumeToken(TOKEN_LEFT_PAREN, "Expected '(' after 'while'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expected ')' after condition.");
    ConsumeToken(TOKEN_SEMICOLON, "Expected ';' after ')'.");

    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);
    EmitLoop(loopStart);

    PatchJump(exitJump);
    EmitByte(OP_POP);
    EndBreakJumpList();
}

// init, START: c, JIF EXIT, POP, JMP BODY, STEP: step, POP, LOOP START,
// BODY: s, [continue] LOOP STEP, EXIT: POP, [break]
void Compiler::GetForStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'for'.");
    if (MatchToken(TOKEN_SEMICOLON)) {
    }
    else if (MatchToken(TOKEN_VAR))
        GetVariableDeclaration();
    else
        GetExpressionStatement();

    int loopStart = CodePointer();
    int exitJump = -1;
    if (!MatchToken(TOKEN_SEMICOLON)) {
        GetExpression();
        ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after loop condition.");
        exitJump = EmitJump(OP_JUMP_IF_FALSE);
        EmitByte(OP_POP);
    }

    if (!MatchToken(TOKEN_RIGHT_PAREN)) {
        int bodyJump = EmitJump(OP_JUMP);
        int stepStart = CodePointer();
        GetExpression();
        EmitByte(OP_POP);
        ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after for clauses.");
        EmitLoop(loopStart);
        loopStart = stepStart;
        PatchJump(bodyJump);
    }

    // Opened inside the loop's scope, so a break or continue pops only
    // what the body pushed; the loop variable stays for the step.
    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();
    EmitLoop(loopStart);

    if (exitJump != -1) {
        PatchJump(exitJump);
        EmitByte(OP_POP);
    }
    EndBreakJumpList();
    ScopeEnd();
}

// $iterObj = e, $iterValue = null,
// START: $iterValue = $iterObj.iterate($iterValue), != null, JIF EXIT, POP,
//        name = $iterObj.iteratorValue($iterValue), s, pop name,
//        [continue] LOOP START, EXIT: POP, [break], pop both hidden locals
void Compiler::GetForEachStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'foreach'.");
    ConsumeToken(TOKEN_IDENTIFIER, "Expect variable name.");
    Token name = parser.Previous;
    ConsumeToken(TOKEN_IN, "Expect 'in' after variable name.");

    GetExpression();
    int iterObj = AddHiddenLocal("$iterObj", 8);
    EmitByte(OP_NULL);
    int iterValue = AddHiddenLocal("$iterValue", 10);
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after expression.");
    // Only after a reported error; the file is not written then.
    if (iterObj < 0 || iterValue < 0)
        iterObj = iterValue = 0;

    // After the hidden locals, so that a break or continue leaves them.
    StartBreakJumpList();
    StartContinueJumpList();

    int loopStart = CodePointer();
    EmitBytes(OP_GET_LOCAL, (uint8)iterObj);
    EmitBytes(OP_GET_LOCAL, (uint8)iterValue);
    EmitCall("iterate", 1, false);
    EmitBytes(OP_SET_LOCAL, (uint8)iterValue);
    EmitByte(OP_NULL);
    EmitByte(OP_EQUAL_NOT);
    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_POP);

    EmitBytes(OP_GET_LOCAL, (uint8)iterObj);
    EmitBytes(OP_GET_LOCAL, (uint8)iterValue);
    EmitCall("iteratorValue", 1, false);

    ScopeBegin();
    DeclareVariable(&name);
    MarkInitialized();
    GetStatement();
    ScopeEnd();

    EndContinueJumpList();
    EmitLoop(loopStart);

    PatchJump(exitJump);
    EmitByte(OP_POP);
    EndBreakJumpList();
    ScopeEnd();
}

// The counter is a hidden local of the loop's own scope, so the body's
// locals take the slots above it.
// n, START: JIF EXIT, DECREMENT, s, [continue] LOOP START, EXIT: [break] POP
void Compiler::GetRepeatStatement() {
    ScopeBegin();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'repeat'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");
    // A keyword as its name: no identifier can resolve to it.
    AddHiddenLocal("repeat", 6);

    StartBreakJumpList();
    StartContinueJumpList();

    int loopStart = CodePointer();
    int exitJump = EmitJump(OP_JUMP_IF_FALSE);
    EmitByte(OP_DECREMENT);
    GetStatement();
    EndContinueJumpList();
    EmitLoop(loopStart);

    PatchJump(exitJump);
    EndBreakJumpList();
    ScopeEnd();
}

// The body is compiled first, cut out, and put back behind the dispatch:
// for each case label COPY 1, x, EQUAL, JIF NEXT, POPN 2, JMP label,
// NEXT: POP; then POP, JMP default (or the end), then the body.
void Compiler::GetSwitchStatement() {
    StartBreakJumpList();
    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'switch'.");
    GetExpression();
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");
    ConsumeToken(TOKEN_LEFT_BRACE, "Expected \"{\" before statements.");

    // Continue jumps made inside the body belong to the enclosing loop and
    // move with the body.
    size_t continueMark = ContinueJumpListStack.empty() ? 0 : ContinueJumpListStack.back().size();

    int bodyStart = CodePointer();
    StartSwitchJumpList();
    ScopeBegin();
    GetBlockStatement();
    ScopeEnd();

    Chunk* chunk = CurrentChunk();
    std::vector<uint8> bodyCode(chunk->Code + bodyStart, chunk->Code + chunk->Count);
    std::vector<int32> bodyLines(chunk->Lines + bodyStart, chunk->Lines + chunk->Count);
    chunk->Count = bodyStart;

    std::vector<switch_case>& labels = SwitchJumpListStack.back();
    switch_case* defaultLabel = NULL;
    for (switch_case& label : labels) {
        if (label.IsDefault) {
            defaultLabel = &label;
            continue;
        }
        EmitCopy(1);
        for (int i = 0; i < label.CodeLength; i++)
            CurrentChunk()->Write(label.Code[(size_t)i], label.Lines[(size_t)i]);
        EmitByte(OP_EQUAL);
        int nextJump = EmitJump(OP_JUMP_IF_FALSE);
        EmitBytes(OP_POPN, 2);
        label.JumpOffset = EmitJump(OP_JUMP);
        PatchJump(nextJump);
        EmitByte(OP_POP);
    }
    EmitByte(OP_POP);
    int defaultJump = EmitJump(OP_JUMP);
    if (defaultLabel)
        defaultLabel->JumpOffset = defaultJump;

    int newBodyStart = CodePointer();
    for (size_t i = 0; i < bodyCode.size(); i++)
        CurrentChunk()->Write(bodyCode[i], bodyLines[i]);
    if (!defaultLabel)
        PatchJump(defaultJump);

    int shift = newBodyStart - bodyStart;
    for (switch_case& label : labels) {
        int distance = (label.CodeStart + shift) - (label.JumpOffset + 2);
        if (distance > 0xFFFF) {
            Error("Too much code to jump over.");
            break;
        }
        PatchJump(label.JumpOffset, distance);
    }
    EndSwitchJumpList();

    for (int& offset : BreakJumpListStack.back())
        offset += shift;
    if (!ContinueJumpListStack.empty()) {
        std::vector<int>& continues = ContinueJumpListStack.back();
        for (size_t i = continueMark; i < continues.size(); i++)
            continues[i] += shift;
    }
    EndBreakJumpList();
}

// Labels stand only straight in the switch body: a jump to one inside a
// nested block or loop would skip the pushes of that block's locals, which
// its end still pops.
static const char* LabelPlacementError(int scopeDepth) {
    if (Compiler::SwitchScopeStack.empty() || scopeDepth != Compiler::SwitchScopeStack.back())
        return "Labels must stand directly in the switch body.";
    return NULL;
}

void Compiler::GetCaseStatement() {
    if (SwitchJumpListStack.empty()) {
        Error("Cannot use case label outside of switch statement.");
        return;
    }
    if (const char* message = LabelPlacementError(ScopeDepth)) {
        Error(message);
        return;
    }

    int start = CodePointer();
    GetExpression();
    ConsumeToken(TOKEN_COLON, "Expected \":\" after \"case\".");

    Chunk* chunk = CurrentChunk();
    switch_case label;
    label.IsDefault = false;
    label.CodeStart = start;
    label.JumpOffset = -1;
    label.CodeLength = chunk->Count - start;
    label.Code.assign(chunk->Code + start, chunk->Code + chunk->Count);
    label.Lines.assign(chunk->Lines + start, chunk->Lines + chunk->Count);
    chunk->Count = start;
    SwitchJumpListStack.back().push_back(label);
}

void Compiler::GetDefaultStatement() {
    if (SwitchJumpListStack.empty()) {
        Error("Cannot use default label outside of switch statement.");
        return;
    }
    if (const char* message = LabelPlacementError(ScopeDepth)) {
        Error(message);
        return;
    }
    for (const switch_case& label : SwitchJumpListStack.back()) {
        if (label.IsDefault) {
            Error("Cannot have more than one default label in a switch statement.");
            return;
        }
    }
    ConsumeToken(TOKEN_COLON, "Expected \":\" after \"default\".");

    switch_case label;
    label.IsDefault = true;
    label.CodeStart = CodePointer();
    label.JumpOffset = -1;
    label.CodeLength = 0;
    SwitchJumpListStack.back().push_back(label);
}

// Start: OP_WITH 0 (receiver into slot 0) or 3 and a slot, distance to the
// code after the end; BODY: s, [continue] OP_WITH 1 back to BODY, [break]
// OP_WITH 2.
void Compiler::GetWithStatement() {
    ScopeBegin();
    EmitByte(OP_NULL);
    int slot = AddHiddenLocal("other", 5);
    if (slot < 0)
        slot = 0; // only after a reported error; the file is not written then
    if (HasThis()) {
        EmitBytes(OP_GET_LOCAL, 0);
        EmitBytes(OP_SET_LOCAL, (uint8)slot);
        EmitByte(OP_POP);
    }

    ConsumeToken(TOKEN_LEFT_PAREN, "Expect '(' after 'with'.");
    GetExpression();
    bool intoSlot = !HasThis();
    if (MatchToken(TOKEN_AS)) {
        ConsumeToken(TOKEN_IDENTIFIER, "Expect receiver name.");
        RenameLocal(&Locals[slot], parser.Previous);
        intoSlot = true;
    }
    else if (!HasThis())
        RenameLocal(&Locals[slot], "this");
    ConsumeToken(TOKEN_RIGHT_PAREN, "Expect ')' after condition.");

    EmitByte(OP_WITH);
    if (intoSlot) {
        EmitByte(WITH_MODE_START_SLOT);
        EmitByte((uint8)slot);
    }
    else
        EmitByte(WITH_MODE_START);
    EmitUint16(0xFFFF);
    int body = CodePointer();

    StartBreakJumpList();
    StartContinueJumpList();
    GetStatement();
    EndContinueJumpList();

    EmitBytes(OP_WITH, WITH_MODE_STEP);
    int distance = CodePointer() - body + 2;
    if (distance > 0xFFFF) {
        Error("Loop body too large.");
        distance = 0xFFFF;
    }
    EmitUint16((uint16)distance);
    EndBreakJumpList();

    EmitBytes(OP_WITH, WITH_MODE_END);
    EmitUint16(0xFFFF);
    int skip = CodePointer() - body;
    if (skip > 0xFFFF)
        Error("Too much code to jump over.");
    else
        PatchJump(body - 2, skip);
    ScopeEnd();
}

void Compiler::GetBreakStatement() {
    if (BreakJumpListStack.empty()) {
        Error("Cannot break outside of loop or switch statement.");
        return;
    }
    PopToScope(BreakScopeStack.back());
    BreakJumpListStack.back().push_back(EmitJump(OP_JUMP));
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after break.");
}

void Compiler::GetContinueStatement() {
    if (ContinueJumpListStack.empty()) {
        Error("Can't continue outside of loop.");
        return;
    }
    PopToScope(ContinueScopeStack.back());
    ContinueJumpListStack.back().push_back(EmitJump(OP_JUMP));
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after continue.");
}

void Compiler::GetReturnStatement() {
    if (Type == 0)
        Error("Cannot return from top-level code.");

    if (MatchToken(TOKEN_SEMICOLON)) {
        EmitReturn();
        return;
    }
    if (Type == 2)
        Error("Cannot return a value from an initializer.");
    GetExpression();
    ConsumeToken(TOKEN_SEMICOLON, "Expect ';' after return value.");
    EmitByte(OP_RETURN);
}
