/*
 * Pins down, byte for byte, what statements compile to, and the message for sources with a missing
 * token or a statement in the wrong place. TopLevel compiles a source and returns its top-level
 * code; after ExpectCompiles, Bytes gives the same code and Bytes(1) that of a function in it, so
 * both depend on the compile just before. Jump distances count from the end of the jump
 * instruction, backward ones included. A constant or global access takes five bytes, a jump three,
 * a local access two and an invoke seven, so a changed instruction changes the distances around
 * it.
 */
#include "CompilerTestUtils.h"

namespace {

typedef CompilerTest CompilerStatements;

TEST_F(CompilerStatements, PrintExpressionAndIf) {
    // print consumes its value, so no POP follows it; a bare expression needs one.
    EXPECT_CODE(TopLevel("print a;"), Code().Global(OP_GET_GLOBAL, "a").Op(OP_PRINT).Return());
    EXPECT_CODE(TopLevel("a;"), Code().Global(OP_GET_GLOBAL, "a").Op(OP_POP).Return());
    // JUMP_IF_FALSE leaves the condition on the stack, so both paths start with a POP for it. Its
    // distance of 10 is made of POP 1, GET_GLOBAL 5, POP 1 and JUMP 3, and lands on the POP of the
    // else path. The JUMP at the end of the first path skips the other path's 1 + 5 + 1 = 7 bytes.
    EXPECT_CODE(TopLevel("if (c) a; else b;"), Code()
                                                   .Global(OP_GET_GLOBAL, "c")
                                                   .Jump(OP_JUMP_IF_FALSE, 10)
                                                   .Op(OP_POP)
                                                   .Global(OP_GET_GLOBAL, "a")
                                                   .Op(OP_POP)
                                                   .Jump(OP_JUMP, 7)
                                                   .Op(OP_POP)
                                                   .Global(OP_GET_GLOBAL, "b")
                                                   .Op(OP_POP)
                                                   .Return());
    // Without an else the false path still has to drop the condition, so the closing JUMP stays
    // and skips just that one-byte POP. Without the JUMP the true path would pop twice.
    EXPECT_CODE(TopLevel("if (c) a;"), Code()
                                           .Global(OP_GET_GLOBAL, "c")
                                           .Jump(OP_JUMP_IF_FALSE, 10)
                                           .Op(OP_POP)
                                           .Global(OP_GET_GLOBAL, "a")
                                           .Op(OP_POP)
                                           .Jump(OP_JUMP, 1)
                                           .Op(OP_POP)
                                           .Return());

    ExpectError("print a", "Expected \";\" after value.");
    ExpectError("a", "Expected \";\" after expression.");
    ExpectError("if c) a;", "Expect '(' after 'if'.");
    ExpectError("if (c a;", "Expect ')' after condition.");
}

TEST_F(CompilerStatements, WhileAndDoWhile) {
    // A false condition jumps 10 bytes, over POP 1, constant 5, print 1 and JUMP_BACK 3, to the
    // POP that drops it. The jump back covers those 10, the test's 3 and the OP_FALSE, 14 in all,
    // so the condition is computed anew on each pass.
    EXPECT_CODE(TopLevel("while (false) print 1;"), Code()
                                                        .Op(OP_FALSE)
                                                        .Jump(OP_JUMP_IF_FALSE, 10)
                                                        .Op(OP_POP)
                                                        .Constant(0)
                                                        .Op(OP_PRINT)
                                                        .Jump(OP_JUMP_BACK, 14)
                                                        .Op(OP_POP)
                                                        .Return());
    // The body comes first and the jump back reaches its start: 5 + 1 + 1 + 3 + 1 + 3 = 14. The
    // first POP drops a true condition before the next pass, the second the false one at the end.
    EXPECT_CODE(TopLevel("do print 1; while (false);"), Code()
                                                            .Constant(0)
                                                            .Op(OP_PRINT)
                                                            .Op(OP_FALSE)
                                                            .Jump(OP_JUMP_IF_FALSE, 4)
                                                            .Op(OP_POP)
                                                            .Jump(OP_JUMP_BACK, 14)
                                                            .Op(OP_POP)
                                                            .Return());

    ExpectError("while c) a;", "Expect '(' after 'while'.");
    ExpectError("while (c a;", "Expect ')' after condition.");
    ExpectError("do a; (c);", "Expected 'while' at end of 'do' block.");
    ExpectError("do a; while c);", "Expected '(' after 'while'.");
    ExpectError("do a; while (c;", "Expected ')' after condition.");
    ExpectError("do a; while (c)", "Expected ';' after ')'.");
}

TEST_F(CompilerStatements, ForLoops) {
    // The step stands before the body in the code though it runs after it. A true condition jumps
    // over the 14 bytes of the step into the body; the body jumps back 20, its own 6 and the
    // step's 14, to the step; and the step jumps back 29 to the condition. i is slot 1, the first
    // local of top-level code. Of the last two POPs one drops the false condition and one drops i.
    EXPECT_CODE(TopLevel("for (var i = 0; i < 3; i += 1) print i;"), Code()
                                                                        .Constant(0)
                                                                        .Op(OP_GET_LOCAL, 1)
                                                                        .Constant(1)
                                                                        .Op(OP_LESS)
                                                                        .Jump(OP_JUMP_IF_FALSE, 24)
                                                                        .Op(OP_POP)
                                                                        .Jump(OP_JUMP, 14)
                                                                        .Op(OP_GET_LOCAL, 1)
                                                                        .Constant(2)
                                                                        .Op(OP_ADD)
                                                                        .Op(OP_SET_LOCAL, 1)
                                                                        .Op(OP_POP)
                                                                        .Jump(OP_JUMP_BACK, 29)
                                                                        .Op(OP_GET_LOCAL, 1)
                                                                        .Op(OP_PRINT)
                                                                        .Jump(OP_JUMP_BACK, 20)
                                                                        .Op(OP_POP)
                                                                        .Op(OP_POP)
                                                                        .Return());
    // Without a condition there is nothing to test or pop, and without a step the body jumps
    // straight back to its own start. The break skips the three bytes of that jump.
    EXPECT_CODE(TopLevel("for (;;) { break; }"), Code().Jump(OP_JUMP, 3).Jump(OP_JUMP_BACK, 6).Return());

    ExpectError("for var i;;) a;", "Expect '(' after 'for'.");
    ExpectError("for (;c) a;", "Expect ';' after loop condition.");
    ExpectError("for (;;a a;", "Expect ')' after for clauses.");
}

// The break's own POP drops j, and the start of the body has already dropped the condition. Its
// jump of 5 therefore passes the POP for j at the normal end of the body, the JUMP_BACK and the
// POP for a false condition, 1 + 3 + 1, and lands on the one that drops i. Landing one byte
// earlier would take one value too many off the stack.
TEST_F(CompilerStatements, BreakInForPopsOnlyWhatTheBodyPushed) {
    // The loop variable i stays for the step; only j goes, with one POP.
    EXPECT_CODE(TopLevel("for (var i = 0; i < 3; i += 1) { var j = 2; break; }"), Code()
                                                                                     .Constant(0)
                                                                                     .Op(OP_GET_LOCAL, 1)
                                                                                     .Constant(1)
                                                                                     .Op(OP_LESS)
                                                                                     .Jump(OP_JUMP_IF_FALSE, 31)
                                                                                     .Op(OP_POP)
                                                                                     .Jump(OP_JUMP, 14)
                                                                                     .Op(OP_GET_LOCAL, 1)
                                                                                     .Constant(2)
                                                                                     .Op(OP_ADD)
                                                                                     .Op(OP_SET_LOCAL, 1)
                                                                                     .Op(OP_POP)
                                                                                     .Jump(OP_JUMP_BACK, 29)
                                                                                     .Constant(3)
                                                                                     .Op(OP_POP)
                                                                                     .Jump(OP_JUMP, 5)
                                                                                     .Op(OP_POP)
                                                                                     .Jump(OP_JUMP_BACK, 27)
                                                                                     .Op(OP_POP)
                                                                                     .Op(OP_POP)
                                                                                     .Return());
}

// The jump back covers 37 bytes, 18 for the call of iterate with its test and 19 for the rest, so
// it lands after the two hidden locals are set up. Landing earlier would push them again on each
// pass.
TEST_F(CompilerStatements, ForEachCallsIterateAndIteratorValue) {
    // Slot 1 holds the object, slot 2 the iteration state, which starts as null, and slot 3
    // becomes v. Each pass calls iterate with the state, stores the answer in slot 2 and stops
    // when it is null. Otherwise the result of iteratorValue stays on the stack, and that place is
    // v, so no instruction stores it. The POP before the jump back drops v; the POPN 2 after the
    // loop drops the object and the state.
    EXPECT_CODE(TopLevel("foreach (v in a) print v;"), Code()
                                                           .Global(OP_GET_GLOBAL, "a")
                                                           .Op(OP_NULL)
                                                           .Op(OP_GET_LOCAL, 1)
                                                           .Op(OP_GET_LOCAL, 2)
                                                           .Invoke(1, "iterate")
                                                           .Op(OP_SET_LOCAL, 2)
                                                           .Op(OP_NULL)
                                                           .Op(OP_EQUAL_NOT)
                                                           .Jump(OP_JUMP_IF_FALSE, 19)
                                                           .Op(OP_POP)
                                                           .Op(OP_GET_LOCAL, 1)
                                                           .Op(OP_GET_LOCAL, 2)
                                                           .Invoke(1, "iteratorValue")
                                                           .Op(OP_GET_LOCAL, 3)
                                                           .Op(OP_PRINT)
                                                           .Op(OP_POP)
                                                           .Jump(OP_JUMP_BACK, 37)
                                                           .Op(OP_POP)
                                                           .Op(OP_POPN, 2)
                                                           .Return());

    ExpectError("foreach v in a) a;", "Expect '(' after 'foreach'.");
    ExpectError("foreach (5 in a) a;", "Expect variable name.");
    ExpectError("foreach (v of a) a;", "Expect 'in' after variable name.");
    ExpectError("foreach (v in a a;", "Expect ')' after expression.");
}

// v is slot 3 and w slot 4. After its POPN the continue jumps 11 bytes to the JUMP_BACK, past the
// two single POPs for w and v at the normal end of the body, which would otherwise drop two values
// more. The break jumps 6, over those POPs, the JUMP_BACK and the POP for the condition, to the
// final POPN 2 that removes the hidden pair.
TEST_F(CompilerStatements, BreakAndContinueInForEachLeaveTheHiddenLocals) {
    // Both pop the loop variable and w (POPN 2), never $iterObj or $iterValue.
    EXPECT_CODE(TopLevel("foreach (v in a) { var w; if (v) continue; break; }"), Code()
                                                                                    .Global(OP_GET_GLOBAL, "a")
                                                                                    .Op(OP_NULL)
                                                                                    .Op(OP_GET_LOCAL, 1)
                                                                                    .Op(OP_GET_LOCAL, 2)
                                                                                    .Invoke(1, "iterate")
                                                                                    .Op(OP_SET_LOCAL, 2)
                                                                                    .Op(OP_NULL)
                                                                                    .Op(OP_EQUAL_NOT)
                                                                                    .Jump(OP_JUMP_IF_FALSE, 38)
                                                                                    .Op(OP_POP)
                                                                                    .Op(OP_GET_LOCAL, 1)
                                                                                    .Op(OP_GET_LOCAL, 2)
                                                                                    .Invoke(1, "iteratorValue")
                                                                                    .Op(OP_NULL)
                                                                                    .Op(OP_GET_LOCAL, 3)
                                                                                    .Jump(OP_JUMP_IF_FALSE, 9)
                                                                                    .Op(OP_POP)
                                                                                    .Op(OP_POPN, 2)
                                                                                    .Jump(OP_JUMP, 11)
                                                                                    .Jump(OP_JUMP, 1)
                                                                                    .Op(OP_POP)
                                                                                    .Op(OP_POPN, 2)
                                                                                    .Jump(OP_JUMP, 6)
                                                                                    .Op(OP_POP)
                                                                                    .Op(OP_POP)
                                                                                    .Jump(OP_JUMP_BACK, 56)
                                                                                    .Op(OP_POP)
                                                                                    .Op(OP_POPN, 2)
                                                                                    .Return());
}

// The counter is the tested value itself and stays on the stack from pass to pass, so no POP
// follows the test inside the loop and the jump back lands right on the test. With 3 the test sees
// 3, 2 and 1, each lowered before the body runs, and ends the loop at 0: three passes. The last
// POP drops the counter.
TEST_F(CompilerStatements, RepeatKeepsItsCounterAsALocalOfItsOwnScope) {
    // The count is computed once: the jump back of 13 stops short of the constant that loads it.
    EXPECT_CODE(TopLevel("repeat (3) print 1;"), Code()
                                                     .Constant(0)
                                                     .Jump(OP_JUMP_IF_FALSE, 10)
                                                     .Op(OP_DECREMENT)
                                                     .Constant(1)
                                                     .Op(OP_PRINT)
                                                     .Jump(OP_JUMP_BACK, 13)
                                                     .Op(OP_POP)
                                                     .Return());
    // v takes the slot above the counter; continue pops v and goes to the
    // counter's test.
    EXPECT_CODE(TopLevel("repeat (n) { var v = 5; print v; continue; }"), Code()
                                                                             .Global(OP_GET_GLOBAL, "n")
                                                                             .Jump(OP_JUMP_IF_FALSE, 17)
                                                                             .Op(OP_DECREMENT)
                                                                             .Constant(0)
                                                                             .Op(OP_GET_LOCAL, 2)
                                                                             .Op(OP_PRINT)
                                                                             .Op(OP_POP)
                                                                             .Jump(OP_JUMP, 1)
                                                                             .Op(OP_POP)
                                                                             .Jump(OP_JUMP_BACK, 20)
                                                                             .Op(OP_POP)
                                                                             .Return());
    // The counter is no name a script can reach.
    EXPECT_CODE(TopLevel("repeat (1) print $repeat;"), Code()
                                                          .Constant(0)
                                                          .Jump(OP_JUMP_IF_FALSE, 10)
                                                          .Op(OP_DECREMENT)
                                                          .Global(OP_GET_GLOBAL, "$repeat")
                                                          .Op(OP_PRINT)
                                                          .Jump(OP_JUMP_BACK, 13)
                                                          .Op(OP_POP)
                                                          .Return());

    ExpectError("repeat 3) a;", "Expect '(' after 'repeat'.");
    ExpectError("repeat (3 a;", "Expect ')' after condition.");
}

// The comparisons come first, one block per label, and the bodies follow in source order, which
// lets case 1 run on into case 2. A match drops the comparison result and the switch value with
// POPN 2 before it jumps, so a body finds neither on the stack. A mismatch drops just the result;
// after the last label one more POP drops the value, and the jump goes to the default, or past the
// body if there is none.
TEST_F(CompilerStatements, SwitchDispatchesBeforeItsBody) {
    ExpectCompiles("switch (x) { case 1: print 1; case 2: print 2; break; default: print 0; }");
    // The first match jumps 22 bytes over the rest of the dispatch to the first body. The second
    // jumps 11: the 5 left of the dispatch and the 6 of the first body. The default's 15 passes
    // both bodies, 6 + 6, and the break's 3; the break in turn passes the 6 of the default body.
    // Labels and printed values share constants, so 1 is entry 0 in both places.
    EXPECT_CODE(Bytes(), Code()
                             .Global(OP_GET_GLOBAL, "x")
                             .Op(OP_COPY, 1)
                             .Constant(0)
                             .Op(OP_EQUAL)
                             .Jump(OP_JUMP_IF_FALSE, 5)
                             .Op(OP_POPN, 2)
                             .Jump(OP_JUMP, 22)
                             .Op(OP_POP)
                             .Op(OP_COPY, 1)
                             .Constant(1)
                             .Op(OP_EQUAL)
                             .Jump(OP_JUMP_IF_FALSE, 5)
                             .Op(OP_POPN, 2)
                             .Jump(OP_JUMP, 11)
                             .Op(OP_POP)
                             .Op(OP_POP)
                             .Jump(OP_JUMP, 15)
                             .Constant(0)
                             .Op(OP_PRINT)
                             .Constant(1)
                             .Op(OP_PRINT)
                             .Jump(OP_JUMP, 6)
                             .Constant(2)
                             .Op(OP_PRINT)
                             .Return());
    // The value is still computed and dropped, and the jump past an empty body has distance 0.
    EXPECT_CODE(TopLevel("switch (x) { }"), Code().Global(OP_GET_GLOBAL, "x").Op(OP_POP).Jump(OP_JUMP, 0).Return());
}

// The continue leaves the switch for the loop around it. Its jump stands behind the dispatch,
// directly before the JUMP_BACK, hence the distance 0. It needs no POP, because the match already
// dropped the switch value. Without a match the jump of 3 passes the continue and reaches the same
// JUMP_BACK.
TEST_F(CompilerStatements, ContinueInsideSwitchMovesWithTheBody) {
    EXPECT_CODE(TopLevel("while (a) { switch (x) { case 1: continue; } }"), Code()
                                                                               .Global(OP_GET_GLOBAL, "a")
                                                                               .Jump(OP_JUMP_IF_FALSE, 33)
                                                                               .Op(OP_POP)
                                                                               .Global(OP_GET_GLOBAL, "x")
                                                                               .Op(OP_COPY, 1)
                                                                               .Constant(0)
                                                                               .Op(OP_EQUAL)
                                                                               .Jump(OP_JUMP_IF_FALSE, 5)
                                                                               .Op(OP_POPN, 2)
                                                                               .Jump(OP_JUMP, 5)
                                                                               .Op(OP_POP)
                                                                               .Op(OP_POP)
                                                                               .Jump(OP_JUMP, 3)
                                                                               .Jump(OP_JUMP, 0)
                                                                               .Jump(OP_JUMP_BACK, 41)
                                                                               .Op(OP_POP)
                                                                               .Return());
}

TEST_F(CompilerStatements, SwitchLabelsAndDeclarations) {
    ExpectError("switch x) { }", "Expect '(' after 'switch'.");
    ExpectError("switch (x] { }", "Expect ')' after condition.");
    ExpectError("switch (x) case 1: a;", "Expected \"{\" before statements.");
    ExpectError("switch (x) { case 1 a; }", "Expected \":\" after \"case\".");
    ExpectError("switch (x) { default a; }", "Expected \":\" after \"default\".");
    ExpectError("case 1: a;", "Cannot use case label outside of switch statement.");
    ExpectError("default: a;", "Cannot use default label outside of switch statement.");
    ExpectError("switch (x) { case 1: var v = 1; }", "Cannot initialize variable inside switch statement.");
    // The inner block holds the whole life of v, so no label can be reached while v should be on
    // the stack.
    ExpectCompiles("switch (x) { case 1: { var v = 1; print v; } }");
    // Locals of any declaration straight in the body would be skipped by a
    // jump to a later label; so would a label inside a nested block.
    ExpectError("{ switch (x) { case 1: class A { } } }", "Cannot initialize variable inside switch statement.");
    ExpectError("{ switch (x) { case 1: enum { A } } }", "Cannot initialize variable inside switch statement.");
    ExpectError("switch (x) { case 1: { var v; case 2: print v; } }", "Labels must stand directly in the switch body.");
    ExpectError("switch (x) { case 1: repeat (2) { default: a; } }", "Labels must stand directly in the switch body.");
    ExpectError("switch (x) { default: a; default: b; }", "Cannot have more than one default label in a switch statement.");
    // The body is a block, so even at top level a class there is a local.
    ExpectError("switch (x) { case 1: class A { } }", "Cannot initialize variable inside switch statement.");
    // Unlike a class, an event in a case declares no local of the switch body.
    ExpectCompiles("switch (x) { case 1: event F() { } }");
}

// OP_WITH comes in modes. Mode 3 starts the loop with a slot for the receiver, mode 0 starts it
// with the receiver as this, mode 1 steps to the next pass and mode 2 ends the loop. The start's
// distance leads forward past the end instruction to the POP of the hidden local, 3 + 4 + 4 = 11
// bytes; the step's leads back to the start of the body, 3 + 4 = 7.
TEST_F(CompilerStatements, WithOutsideAndInsideMethods) {
    // Outside methods the receiver goes into a hidden local named this.
    EXPECT_CODE(TopLevel("with (o) print this;"), Code()
                                                      .Op(OP_NULL)
                                                      .Global(OP_GET_GLOBAL, "o")
                                                      .Op(OP_WITH, 3)
                                                      .U8(1)
                                                      .U16(11)
                                                      .Op(OP_GET_LOCAL, 1)
                                                      .Op(OP_PRINT)
                                                      .Op(OP_WITH, 1)
                                                      .U16(7)
                                                      .Op(OP_WITH, 2)
                                                      .U16(0xFFFF)
                                                      .Op(OP_POP)
                                                      .Return());
    // Inside a method the receiver replaces this; other names the outer one.
    ExpectCompiles("class A { F() { with (o) print other; } }");
    // Slot 0 is this. Its value is copied to slot 1 first, since the with then takes this over,
    // and other reads the copy. No slot byte follows mode 0.
    EXPECT_CODE(Bytes(1), Code()
                              .Op(OP_NULL)
                              .Op(OP_GET_LOCAL, 0)
                              .Op(OP_SET_LOCAL, 1)
                              .Op(OP_POP)
                              .Global(OP_GET_GLOBAL, "o")
                              .Op(OP_WITH, 0)
                              .U16(11)
                              .Op(OP_GET_LOCAL, 1)
                              .Op(OP_PRINT)
                              .Op(OP_WITH, 1)
                              .U16(7)
                              .Op(OP_WITH, 2)
                              .U16(0xFFFF)
                              .Op(OP_POP)
                              .Return());
    // With `as` the receiver goes into the named slot and this stays.
    ExpectCompiles("class A { F() { with (o as e) print e; } }");
    std::vector<uint8> code = Bytes(1);
    // Index 13 is the highest read below; a function too short for it stops the test here.
    ASSERT_GT(code.size(), 14u);
    // The preparation is 11 bytes long as in the method above, but the start is mode 3 with slot
    // 1, as outside methods.
    EXPECT_EQ(code[11], OP_WITH);
    EXPECT_EQ(code[12], 3);
    EXPECT_EQ(code[13], 1);
    // break lands on the end instruction, continue on the step.
    EXPECT_CODE(TopLevel("with (o) { if (a) continue; break; }"), Code()
                                                                     .Op(OP_NULL)
                                                                     .Global(OP_GET_GLOBAL, "o")
                                                                     .Op(OP_WITH, 3)
                                                                     .U8(1)
                                                                     .U16(27)
                                                                     .Global(OP_GET_GLOBAL, "a")
                                                                     .Jump(OP_JUMP_IF_FALSE, 7)
                                                                     .Op(OP_POP)
                                                                     .Jump(OP_JUMP, 7)
                                                                     .Jump(OP_JUMP, 1)
                                                                     .Op(OP_POP)
                                                                     .Jump(OP_JUMP, 4)
                                                                     .Op(OP_WITH, 1)
                                                                     .U16(23)
                                                                     .Op(OP_WITH, 2)
                                                                     .U16(0xFFFF)
                                                                     .Op(OP_POP)
                                                                     .Return());

    ExpectError("with o) a;", "Expect '(' after 'with'.");
    ExpectError("with (o as 5) a;", "Expect receiver name.");
    ExpectError("with (o a;", "Expect ')' after condition.");
}

// break is allowed in a loop or a switch, while continue needs a loop: a switch alone does not
// count, but one inside a loop lets it through, as ContinueInsideSwitchMovesWithTheBody shows.
TEST_F(CompilerStatements, BreakContinueAndReturnNeedTheirPlace) {
    ExpectError("break;", "Cannot break outside of loop or switch statement.");
    ExpectError("continue;", "Can't continue outside of loop.");
    ExpectError("switch (x) { case 1: continue; }", "Can't continue outside of loop.");
    ExpectError("while (a) break", "Expect ';' after break.");
    ExpectError("while (a) continue", "Expect ';' after continue.");
    ExpectError("return 1;", "Cannot return from top-level code.");
    ExpectError("return;", "Cannot return from top-level code.");
    // A constructor hands back the instance, so a value has nowhere to go, while a bare return is
    // accepted.
    ExpectError("class A { A() { return 1; } }", "Cannot return a value from an initializer.");
    ExpectError("event F() { return 1 }", "Expect ';' after return value.");
    ExpectCompiles("class A { A() { return; } }");
    // A constructor's bare return gives back the instance.
    EXPECT_CODE(Bytes(1), Code().Op(OP_GET_LOCAL, 0).Op(OP_RETURN).Op(OP_GET_LOCAL, 0).Op(OP_RETURN));
    ExpectCompiles("event F() { return 1; }");
    // The implicit return at the end is written even after an explicit one. Here it is the common
    // ending; in the constructor above it loads slot 0 a second time.
    EXPECT_CODE(Bytes(1), Code().Constant(0).Op(OP_RETURN).Return());
}

// A function has its own code, so a jump from its body could not reach the loop or switch around
// it. While it is compiled those must count as absent, and afterwards they must be back, or the
// break after F in the last source would fail.
TEST_F(CompilerStatements, JumpsInsideAFunctionNeverReachTheEnclosingOne) {
    ExpectError("while (a) { event F() { break; } }", "Cannot break outside of loop or switch statement.");
    ExpectError("for (;;) { event F() { continue; } }", "Can't continue outside of loop.");
    ExpectError("switch (x) { case 1: event F() { case 2: a; } }", "Cannot use case label outside of switch statement.");
    // v is a local of F, not of the switch body, so the rule against locals there does not apply.
    ExpectCompiles("{ switch (x) { case 1: event F() { var v = 1; } } }");
    // The loop's own jumps are untouched by the event in its body.
    ExpectCompiles("while (a) { event F() { while (b) break; } break; }");
}

TEST_F(CompilerStatements, BlocksPopTheirLocals) {
    // A var without a value pushes null, and that stack place is the variable. The end of the
    // block drops its locals together: POPN with a count for several, a plain POP for one.
    EXPECT_CODE(TopLevel("{ var a; var b; var c; }"),
        Code().Op(OP_NULL).Op(OP_NULL).Op(OP_NULL).Op(OP_POPN, 3).Return());
    EXPECT_CODE(TopLevel("{ var a; }"), Code().Op(OP_NULL).Op(OP_POP).Return());
    // The one POP here belongs to the expression statement; a block without locals adds nothing.
    EXPECT_CODE(TopLevel("{ a; }"), Code().Global(OP_GET_GLOBAL, "a").Op(OP_POP).Return());
    ExpectError("{ a;", "Expected \"}\" after block.");
}

} // namespace
