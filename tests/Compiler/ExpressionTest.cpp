/*
 * Pins down the bytecode and the error reports for each form of expression. A test compiles a
 * short source, often through TopLevel, and compares the bytes with a sequence built by the
 * chained calls of Code; literal tests look into the constant table instead. Constant(n) refers to
 * an index in that table, not to a value. The sequences assume that folding is off, so operators
 * on literals still appear as instructions. An expression statement ends by popping its value,
 * which is why OP_POP comes before Return so often.
 */
#include "CompilerTestUtils.h"

namespace {

typedef CompilerTest CompilerExpressions;

TEST_F(CompilerExpressions, BinaryOperatorsFollowPrecedenceAndGroupLeft) {
    // The multiplication is emitted first because its operands lie on top: the stack holds 1, 2,
    // 3, then 1, 6, then 7.
    EXPECT_CODE(TopLevel("1 + 2 * 3;"),
        Code().Constant(0).Constant(1).Constant(2).Op(OP_MULTIPLY).Op(OP_ADD).Op(OP_POP).Return());
    // The first subtraction comes before c is loaded, which means (a - b) - c. Grouping to the
    // right would load all three names first.
    EXPECT_CODE(TopLevel("a - b - c;"), Code()
                                            .Global(OP_GET_GLOBAL, "a")
                                            .Global(OP_GET_GLOBAL, "b")
                                            .Op(OP_SUBTRACT)
                                            .Global(OP_GET_GLOBAL, "c")
                                            .Op(OP_SUBTRACT)
                                            .Op(OP_POP)
                                            .Return());
}

TEST_F(CompilerExpressions, EveryBinaryOperatorHasItsOpcode) {
    struct Case {
        const char* Operator;
        uint8 Opcode;
    } cases[] = {
        {"*", OP_MULTIPLY}, {"/", OP_DIVIDE}, {"%", OP_MODULO}, {"+", OP_ADD}, {"-", OP_SUBTRACT},
        {"<<", OP_BITSHIFT_LEFT}, {">>", OP_BITSHIFT_RIGHT}, {"<", OP_LESS}, {"<=", OP_LESS_EQUAL},
        {">", OP_GREATER}, {">=", OP_GREATER_EQUAL}, {"==", OP_EQUAL}, {"!=", OP_EQUAL_NOT},
        {"&", OP_BW_AND}, {"^", OP_BW_XOR}, {"|", OP_BW_OR},
    };
    for (const Case& c : cases) {
        std::string source = std::string("a ") + c.Operator + " b;";
        // The left operand is pushed first and lies below the right one. Swapping the loads would
        // change subtraction, division, shifts and comparisons.
        EXPECT_CODE(TopLevel(source),
            Code().Global(OP_GET_GLOBAL, "a").Global(OP_GET_GLOBAL, "b").Op(c.Opcode).Op(OP_POP).Return());
    }
}

// The operand is loaded before the operator's instruction. The trailing space in "typeof "
// matters, since "typeofa" would be scanned as one name.
TEST_F(CompilerExpressions, UnaryOperators) {
    struct Case {
        const char* Operator;
        uint8 Opcode;
    } cases[] = {{"!", OP_LG_NOT}, {"~", OP_BW_NOT}, {"typeof ", OP_TYPEOF}, {"-", OP_NEGATE}};
    for (const Case& c : cases) {
        std::string source = std::string(c.Operator) + "a;";
        EXPECT_CODE(TopLevel(source), Code().Global(OP_GET_GLOBAL, "a").Op(c.Opcode).Op(OP_POP).Return());
    }
    // A unary operator binds tighter than any binary one.
    EXPECT_CODE(TopLevel("-a * b;"), Code()
                                         .Global(OP_GET_GLOBAL, "a")
                                         .Op(OP_NEGATE)
                                         .Global(OP_GET_GLOBAL, "b")
                                         .Op(OP_MULTIPLY)
                                         .Op(OP_POP)
                                         .Return());
}

// A store leaves the stored value on the stack, so a = b = 3 needs no second load and each
// statement ends with a pop. A postfix operator yields the old value: with x at 5, the copy of 5
// is saved, 6 is stored and popped, and 5 is loaded again. Reading and then writing a property
// needs the object twice, hence OP_COPY 1; an element needs both container and index twice, hence
// OP_COPY 2. Plain assignment reads nothing first and has no copy.
TEST_F(CompilerExpressions, AssignmentsToVariablesPropertiesAndElements) {
    struct Case {
        const char* Source;
        Code Expected;
    } cases[] = {
        {"x++;", Code()
                     .Global(OP_GET_GLOBAL, "x")
                     .Op(OP_COPY, 1)
                     .Op(OP_SAVE_VALUE)
                     .Op(OP_INCREMENT)
                     .Global(OP_SET_GLOBAL, "x")
                     .Op(OP_POP)
                     .Op(OP_LOAD_VALUE)
                     .Op(OP_POP)},
        {"x -= 2;", Code().Global(OP_GET_GLOBAL, "x").Constant(0).Op(OP_SUBTRACT).Global(OP_SET_GLOBAL, "x").Op(OP_POP)},
        {"a = b = 3;", Code().Constant(0).Global(OP_SET_GLOBAL, "b").Global(OP_SET_GLOBAL, "a").Op(OP_POP)},
        {"o.p += 2;", Code()
                          .Global(OP_GET_GLOBAL, "o")
                          .Op(OP_COPY, 1)
                          .Global(OP_GET_PROPERTY, "p")
                          .Constant(0)
                          .Op(OP_ADD)
                          .Global(OP_SET_PROPERTY, "p")
                          .Op(OP_POP)},
        {"o.p--;", Code()
                       .Global(OP_GET_GLOBAL, "o")
                       .Op(OP_COPY, 1)
                       .Global(OP_GET_PROPERTY, "p")
                       .Op(OP_COPY, 1)
                       .Op(OP_SAVE_VALUE)
                       .Op(OP_DECREMENT)
                       .Global(OP_SET_PROPERTY, "p")
                       .Op(OP_POP)
                       .Op(OP_LOAD_VALUE)
                       .Op(OP_POP)},
        {"o.p = 1;", Code().Global(OP_GET_GLOBAL, "o").Constant(0).Global(OP_SET_PROPERTY, "p").Op(OP_POP)},
        {"a[i] -= 1;", Code()
                           .Global(OP_GET_GLOBAL, "a")
                           .Global(OP_GET_GLOBAL, "i")
                           .Op(OP_COPY, 2)
                           .Op(OP_GET_ELEMENT)
                           .Constant(0)
                           .Op(OP_SUBTRACT)
                           .Op(OP_SET_ELEMENT)
                           .Op(OP_POP)},
        {"a[i]++;", Code()
                        .Global(OP_GET_GLOBAL, "a")
                        .Global(OP_GET_GLOBAL, "i")
                        .Op(OP_COPY, 2)
                        .Op(OP_GET_ELEMENT)
                        .Op(OP_COPY, 1)
                        .Op(OP_SAVE_VALUE)
                        .Op(OP_INCREMENT)
                        .Op(OP_SET_ELEMENT)
                        .Op(OP_POP)
                        .Op(OP_LOAD_VALUE)
                        .Op(OP_POP)},
        {"a[i] = v;", Code()
                          .Global(OP_GET_GLOBAL, "a")
                          .Global(OP_GET_GLOBAL, "i")
                          .Global(OP_GET_GLOBAL, "v")
                          .Op(OP_SET_ELEMENT)
                          .Op(OP_POP)},
    };
    // Return() is appended here for all rows, so the table lists only the instructions of the
    // statement itself.
    for (Case& c : cases)
        EXPECT_CODE(TopLevel(c.Source), c.Expected.Return());
}

// The target is read before the right side is evaluated, then combined and stored, so x -= y means
// x - y and not y - x. The operators share their opcodes with the binary forms.
TEST_F(CompilerExpressions, EveryCompoundAssignmentAppliesItsOperator) {
    struct Case {
        const char* Operator;
        uint8 Opcode;
    } cases[] = {
        {"+=", OP_ADD}, {"-=", OP_SUBTRACT}, {"*=", OP_MULTIPLY}, {"/=", OP_DIVIDE}, {"%=", OP_MODULO},
        {"<<=", OP_BITSHIFT_LEFT}, {">>=", OP_BITSHIFT_RIGHT}, {"&=", OP_BW_AND}, {"|=", OP_BW_OR}, {"^=", OP_BW_XOR},
    };
    for (const Case& c : cases) {
        std::string source = std::string("x ") + c.Operator + " y;";
        EXPECT_CODE(TopLevel(source), Code()
                                          .Global(OP_GET_GLOBAL, "x")
                                          .Global(OP_GET_GLOBAL, "y")
                                          .Op(c.Opcode)
                                          .Global(OP_SET_GLOBAL, "x")
                                          .Op(OP_POP)
                                          .Return());
    }
}

// The new value is the result, so the save and load of the postfix form are absent: with x at 5, y
// = --x stores 4 in x and the same 4 in y. The initial value of a local stays on the stack as the
// local itself, here in slot 1, so the block example ends with two pops, one for the expression
// and one for v. In ++o.a.b only the object that holds b is copied; o.a is read once.
TEST_F(CompilerExpressions, PrefixIncrementStoresAndYieldsTheNewValue) {
    struct Case {
        const char* Source;
        Code Expected;
    } cases[] = {
        {"++x;", Code().Global(OP_GET_GLOBAL, "x").Op(OP_INCREMENT).Global(OP_SET_GLOBAL, "x").Op(OP_POP)},
        {"y = --x;", Code()
                         .Global(OP_GET_GLOBAL, "x")
                         .Op(OP_DECREMENT)
                         .Global(OP_SET_GLOBAL, "x")
                         .Global(OP_SET_GLOBAL, "y")
                         .Op(OP_POP)},
        {"{ var v = 1; ++v; }", Code()
                                    .Constant(0)
                                    .Op(OP_GET_LOCAL, 1)
                                    .Op(OP_INCREMENT)
                                    .Op(OP_SET_LOCAL, 1)
                                    .Op(OP_POP)
                                    .Op(OP_POP)},
        {"--o.p;", Code()
                       .Global(OP_GET_GLOBAL, "o")
                       .Op(OP_COPY, 1)
                       .Global(OP_GET_PROPERTY, "p")
                       .Op(OP_DECREMENT)
                       .Global(OP_SET_PROPERTY, "p")
                       .Op(OP_POP)},
        {"++o.a.b;", Code()
                         .Global(OP_GET_GLOBAL, "o")
                         .Global(OP_GET_PROPERTY, "a")
                         .Op(OP_COPY, 1)
                         .Global(OP_GET_PROPERTY, "b")
                         .Op(OP_INCREMENT)
                         .Global(OP_SET_PROPERTY, "b")
                         .Op(OP_POP)},
        {"++a[i];", Code()
                        .Global(OP_GET_GLOBAL, "a")
                        .Global(OP_GET_GLOBAL, "i")
                        .Op(OP_COPY, 2)
                        .Op(OP_GET_ELEMENT)
                        .Op(OP_INCREMENT)
                        .Op(OP_SET_ELEMENT)
                        .Op(OP_POP)},
        // Binds like any unary operator: (++x) + 1.
        {"++x + 1;", Code()
                         .Global(OP_GET_GLOBAL, "x")
                         .Op(OP_INCREMENT)
                         .Global(OP_SET_GLOBAL, "x")
                         .Constant(0)
                         .Op(OP_ADD)
                         .Op(OP_POP)},
    };
    for (Case& c : cases)
        EXPECT_CODE(TopLevel(c.Source), c.Expected.Return());
}

TEST_F(CompilerExpressions, PrefixIncrementNeedsSomethingToStore) {
    // Each operand yields a value without a place to store it. Parentheses alone are enough to
    // make a variable unassignable, as with (a) = 1, and ++-a fails because the negation is a
    // computed value.
    for (const char* source : {"++5;", "++(a);", "++a.f();", "++f(x);", "++(a ? b : c);", "x = ++-a;", "++new A;"})
        ExpectError(source, "Invalid assignment target.");
    // Inside a method, this names the receiver in slot 0 and cannot be stored to.
    ExpectError("class A { F() { ++this; } }", "Invalid assignment target.");
}

// Once an operand is complete, a token that can only begin an expression is reported at that
// token. A postfix ++ is accepted after a plain x, but not after the right operand of + or the
// operand of a unary minus, where assignment is no longer allowed.
TEST_F(CompilerExpressions, OperatorsThatCannotContinueAnOperandAreErrors) {
    struct Case {
        const char* Source;
        const char* Report;
    } cases[] = {
        {"x = a + b++;", "at '++': Expected expression."},
        {"x = a + b--;", "at '--': Expected expression."},
        {"x = a {", "at '{': Expected expression."},
        {"x = a !b;", "at '!': Expected expression."},
        {"x = a ~b;", "at '~': Expected expression."},
        {"x = a typeof b;", "at 'typeof': Expected expression."},
        {"x = a new B;", "at 'new': Expected expression."},
        {"print -x++;", "at '++': Expected expression."},
    };
    for (const Case& c : cases)
        ExpectError(c.Source, c.Report);
}

TEST_F(CompilerExpressions, AssignmentNeedsAnAssignableTarget) {
    // The equals sign must not be taken as part of the right operand, which would read this as a +
    // (b = 3).
    ExpectError("a + b = 3;", "at '=': Invalid assignment target.");
    ExpectError("(a) = 1;", "at '=': Invalid assignment target.");
    ExpectError("a.f() = 1;", "at '=': Invalid assignment target.");
}

// OP_JUMP_IF_FALSE leaves the tested value on the stack, so it can become the result or be popped.
// A global load takes 5 bytes, a pop 1 and a jump 3. If a is false, skipping 6 bytes lands on the
// second test with a still on the stack; that test skips the 3 byte jump, pops a and loads c. If b
// is true, the jump of 6 passes over the pop and the load of c, leaving b as the result.
TEST_F(CompilerExpressions, LogicalOperatorsJumpAndYieldTheDecidingOperand) {
    // (a && b) || c
    EXPECT_CODE(TopLevel("a && b || c;"), Code()
                                              .Global(OP_GET_GLOBAL, "a")
                                              .Jump(OP_JUMP_IF_FALSE, 6)
                                              .Op(OP_POP)
                                              .Global(OP_GET_GLOBAL, "b")
                                              .Jump(OP_JUMP_IF_FALSE, 3)
                                              .Jump(OP_JUMP, 6)
                                              .Op(OP_POP)
                                              .Global(OP_GET_GLOBAL, "c")
                                              .Op(OP_POP)
                                              .Return());
    // A false condition skips 9 bytes: the pop, the load of a and the jump. A true one runs them
    // and then skips 6, the other pop and the load of b. Each path pops the condition once, so
    // exactly one value remains.
    EXPECT_CODE(TopLevel("c ? a : b;"), Code()
                                            .Global(OP_GET_GLOBAL, "c")
                                            .Jump(OP_JUMP_IF_FALSE, 9)
                                            .Op(OP_POP)
                                            .Global(OP_GET_GLOBAL, "a")
                                            .Jump(OP_JUMP, 6)
                                            .Op(OP_POP)
                                            .Global(OP_GET_GLOBAL, "b")
                                            .Op(OP_POP)
                                            .Return());
    ExpectError("x = c ? a b;", "Expected \":\" after conditional condition.");
}

TEST_F(CompilerExpressions, CallsInvocationsAndInstantiation) {
    // The result of the first call is the callee of the second. The operand of OP_CALL counts
    // arguments only, without the callee.
    EXPECT_CODE(TopLevel("f(a)(b);"), Code()
                                          .Global(OP_GET_GLOBAL, "f")
                                          .Global(OP_GET_GLOBAL, "a")
                                          .Op(OP_CALL, 1)
                                          .Global(OP_GET_GLOBAL, "b")
                                          .Op(OP_CALL, 1)
                                          .Op(OP_POP)
                                          .Return());
    // A method call becomes a single invoke with the argument count and the name; no property load
    // comes before it. The object is pushed first and lies below its arguments.
    EXPECT_CODE(TopLevel("o.m(1, 2);"),
        Code().Global(OP_GET_GLOBAL, "o").Constant(0).Constant(1).Invoke(2, "m").Op(OP_POP).Return());
    // Leaving out the parentheses means zero arguments.
    EXPECT_CODE(TopLevel("new A;"), Code().Global(OP_GET_GLOBAL, "A").Op(OP_NEW, 0).Op(OP_POP).Return());
    EXPECT_CODE(TopLevel("new A(x);"),
        Code().Global(OP_GET_GLOBAL, "A").Global(OP_GET_GLOBAL, "x").Op(OP_NEW, 1).Op(OP_POP).Return());
    // The right side of has is a name carried in the instruction, so no variable p is loaded.
    EXPECT_CODE(TopLevel("o has p;"), Code().Global(OP_GET_GLOBAL, "o").Global(OP_HAS_PROPERTY, "p").Op(OP_POP).Return());
    EXPECT_CODE(TopLevel("a[1];"), Code().Global(OP_GET_GLOBAL, "a").Constant(0).Op(OP_GET_ELEMENT).Op(OP_POP).Return());

    ExpectError("new 5;", "Expect class name.");
    ExpectError("o has 5;", "Expect property name.");
    ExpectError("o.5;", "Expect property name after '.'.");
    ExpectError("a[1;", "Expected matching ']'.");
    ExpectError("f(1;", "Expected \")\" after arguments.");
    ExpectError("x = (1;", "Expected \")\" after expression.");
}

// The argument count is stored in one byte, so 255 is the largest call that can be encoded and 256
// has to be refused.
TEST_F(CompilerExpressions, ArgumentListsHoldAtMost255) {
    auto call = [](int count) {
        std::string source = "f(";
        for (int i = 0; i < count; i++)
            source += i ? ", a" : "a";
        return source + ");";
    };
    ExpectCompiles(call(255));
    // Each global load takes 5 bytes. The callee and 255 arguments fill 256 * 5 = 1280 bytes, so
    // the opcode is at offset 1280 and its count at 1281.
    EXPECT_EQ(Bytes()[255 * 5 + 5], OP_CALL);
    EXPECT_EQ(Bytes()[255 * 5 + 6], 255);
    ExpectError(call(256), "Cannot have more than 255 arguments.");
}

TEST_F(CompilerExpressions, ThisAndSuper) {
    // Inside a method `this` is slot 0; super calls set the super flag.
    ExpectCompiles("class A < B { F() { this.x; super.Create(1); super.x; } }");
    // Function 0 is the top level code, so the method is function 1. A super call pushes this as
    // the receiver and sets the flag in the invoke, while reading super.x first replaces this with
    // its superclass and then loads the property.
    EXPECT_CODE(Bytes(1), Code()
                              .Op(OP_GET_LOCAL, 0)
                              .Global(OP_GET_PROPERTY, "x")
                              .Op(OP_POP)
                              .Op(OP_GET_LOCAL, 0)
                              .Constant(0)
                              .Invoke(1, "Create", 1)
                              .Op(OP_POP)
                              .Op(OP_GET_LOCAL, 0)
                              .Op(OP_GET_SUPERCLASS)
                              .Global(OP_GET_PROPERTY, "x")
                              .Op(OP_POP)
                              .Return());
    // Outside methods `this` is an ordinary global name.
    EXPECT_CODE(TopLevel("this;"), Code().Global(OP_GET_GLOBAL, "this").Op(OP_POP).Return());

    // On its own super is not a value; a member name has to follow it. An event is not a method,
    // so super is refused there as well.
    ExpectError("class A { F() { super; } }", "Expect '.' after 'super'.");
    ExpectError("super.x;", "Cannot use 'super' outside of a method.");
    ExpectError("event F() { super.x(); }", "Cannot use 'super' outside of a method.");
}

// Decimal literals that are too large stop at 2147483647, whereas hexadecimal ones keep their low
// 32 bits: 0x123456789 loses its leading 1, and 0xFFFFFFFF becomes -1. A prefix without digits is
// accepted as 0, and leading zeros are allowed.
TEST_F(CompilerExpressions, IntegerLiterals) {
    struct Case {
        const char* Source;
        int32 Value;
    } cases[] = {
        {"x = 3000000000;", 2147483647}, {"x = 99999999999999999999;", 2147483647}, {"x = 0xFFFFFFFF;", -1},
        {"x = 0x7fffffff;", 2147483647}, {"x = 0x123456789;", 0x23456789}, {"x = 0x;", 0}, {"x = 0X1f;", 31},
        {"x = 12;", 12}, {"x = 007;", 7},
    };
    for (const Case& c : cases) {
        ExpectCompiles(c.Source);
        // An assertion, because the checks below index the table and must not run when it is
        // empty.
        ASSERT_EQ(Constants().size(), 1u) << c.Source;
        EXPECT_TRUE(IS_INTEGER(Constants()[0])) << c.Source;
        EXPECT_EQ(AS_INTEGER(Constants()[0]), c.Value) << c.Source;
    }
}

TEST_F(CompilerExpressions, DecimalLiteralsAndWhatFollowsThem) {
    ExpectCompiles("x = 1.5;");
    ASSERT_TRUE(IS_DECIMAL(Constants()[0]));
    // 1.5 has an exact binary form, so an exact comparison works here.
    EXPECT_EQ(AS_DECIMAL(Constants()[0]), 1.5f);
    // 1.5e2 is the decimal 1.5 followed by the name e2, never 150.
    ExpectError("x = 1.5e2;", "at 'e2': Expected \";\" after expression.");
}

TEST_F(CompilerExpressions, StringLiteralsTranslateEscapes) {
    // Escapes are read twice, first by C++ and then by the script compiler. The script text holds
    // a backslash followed by n, which the compiler must turn into one line break.
    ExpectCompiles("x = \"a\\\"b\\\\c\\nd\\'e\";");
    ASSERT_TRUE(IS_STRING(Constants()[0]));
    // The string is built from Chars and Length, so a wrong length fails even when the characters
    // up to the terminator match.
    EXPECT_EQ(std::string(AS_STRING(Constants()[0])->Chars, AS_STRING(Constants()[0])->Length), "a\"b\\c\nd'e");
    ExpectCompiles("x = \"\";");
    EXPECT_EQ(AS_STRING(Constants()[0])->Length, 0u);
    // Here C++ has already produced a real line break, so this checks that a literal may span
    // lines without any escape.
    ExpectCompiles("x = \"two\nlines\";");
    EXPECT_STREQ(AS_STRING(Constants()[0])->Chars, "two\nlines");

    // The script sees a backslash and a t. Only some escapes are known, and others are errors, not
    // copied through.
    ExpectError("x = \"\\t\";", "Unknown escape character");
}

TEST_F(CompilerExpressions, ArrayAndMapLiterals) {
    // The element count follows the opcode as a 32-bit number. The trailing comma adds no element,
    // so the count stays 3.
    EXPECT_CODE(TopLevel("x = [1, 2, 3,];"), Code()
                                                 .Constant(0)
                                                 .Constant(1)
                                                 .Constant(2)
                                                 .Op(OP_NEW_ARRAY)
                                                 .U32(3)
                                                 .Global(OP_SET_GLOBAL, "x")
                                                 .Op(OP_POP)
                                                 .Return());
    EXPECT_CODE(TopLevel("x = [];"), Code().Op(OP_NEW_ARRAY).U32(0).Global(OP_SET_GLOBAL, "x").Op(OP_POP).Return());
    // Keys and values are pushed in turn, and the operand counts pairs: four constants, but a
    // count of 2. The keys are therefore constants 0 and 2.
    EXPECT_CODE(TopLevel("x = { \"a\": 1, \"b\": 2 };"), Code()
                                                            .Constant(0)
                                                            .Constant(1)
                                                            .Constant(2)
                                                            .Constant(3)
                                                            .Op(OP_NEW_MAP)
                                                            .U32(2)
                                                            .Global(OP_SET_GLOBAL, "x")
                                                            .Op(OP_POP)
                                                            .Return());
    EXPECT_STREQ(AS_STRING(Constants()[0])->Chars, "a");
    EXPECT_STREQ(AS_STRING(Constants()[2])->Chars, "b");
    EXPECT_CODE(TopLevel("x = { \"a\": 1, };"),
        Code().Constant(0).Constant(1).Op(OP_NEW_MAP).U32(1).Global(OP_SET_GLOBAL, "x").Op(OP_POP).Return());

    ExpectError("x = [1, 2;", "Expected \"]\" at end of array.");
    // A comma may follow an element but cannot stand in for one.
    ExpectError("x = [,];", "Expected expression.");
    ExpectError("x = { \"a\" 1 };", "Expected \":\" after key string.");
    ExpectError("x = { \"a\": 1 ;", "Expected \"}\" after map.");
}

TEST_F(CompilerExpressions, MapKeysMustBeStringLiterals) {
    // The key must be a string token directly after the brace or comma; even a parenthesised
    // string is refused.
    for (const char* source : {"x = { a: 1 };", "x = { 5: 1 };", "x = { ab: 1 };", "x = { (\"a\"): 1 };"})
        ExpectError(source, "Expected string key.");
}

TEST_F(CompilerExpressions, ExpressionsNeedAnOperand) {
    // The report names the token found where the operand should begin. The second source ends
    // there instead, so only the message is checked.
    ExpectError("x = ;", "at ';': Expected expression.");
    ExpectError("x = ", "Expected expression.");
    ExpectError(")", "at ')': Expected expression.");
    // `and` and `or` are reserved but no operator.
    ExpectError("x = a and b;", "at 'and': Expected \";\" after expression.");
}

} // namespace
