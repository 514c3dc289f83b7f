/*
 * Checks the bytecode and the error messages for declarations: events, classes, enumerations,
 * parameters, variables, module locals, imports and namespaces. Each test compiles a short source
 * through the fixture and compares the whole instruction sequence, so a changed operand or a
 * missing pop shows up at once. Function 0 is the top-level code, which creates the others by
 * their index. Many tests compile the same kind of declaration both at top level and in a block,
 * since the first defines a global and the second leaves its value on the stack as a local. Faulty
 * sources are checked by the end of their single report.
 */
#include "CompilerTestUtils.h"

namespace {

// The alias gives these tests a suite name of their own while sharing the fixture unchanged.
typedef CompilerTest CompilerDeclarations;

// The operand of OP_EVENT is the function's index in Compiler::Functions. "main" takes 0, so the
// first event is 1.
TEST_F(CompilerDeclarations, EventsAreGlobalFunctions) {
    EXPECT_CODE(TopLevel("event Update() { }"),
        Code().Op(OP_EVENT, 1).Global(OP_DEFINE_GLOBAL, "Update").Return());
    ASSERT_EQ(Compiler::Functions.size(), 2u);
    EXPECT_STREQ(Fn(0)->Name->Chars, "main");
    EXPECT_STREQ(Fn(1)->Name->Chars, "Update");
    EXPECT_EQ(Fn(1)->Arity, 0);
    EXPECT_CODE(Bytes(1), Code().Return());
    // Inside a block or another function an event is still global.
    ExpectCompiles("event A() { event B() { } }");
    // A has index 1 although B's body is finished first: a function gets its number when its
    // declaration starts, so nested ones come after the function around them.
    EXPECT_CODE(Bytes(1), Code().Op(OP_EVENT, 2).Global(OP_DEFINE_GLOBAL, "B").Return());
}

// The class is defined as a global before its members are compiled, and it is fetched again by
// name for each one. OP_SET_PROPERTY leaves a value behind, hence the OP_POP after it, while
// OP_METHOD needs none. Function 1 is the constructor, recognised by having the class's name, and
// function 2 is Update.
TEST_F(CompilerDeclarations, ClassWithParentConstructorMethodAndStaticProperty) {
    ExpectCompiles("class Player < Entity { Player(x) { } Update() { } static speed = 2; }");
    EXPECT_CODE(Bytes(0), Code()
                              .Global(OP_CLASS, "Player")
                              .U8(0)
                              .Global(OP_INHERIT, "Entity")
                              .Global(OP_DEFINE_GLOBAL, "Player")
                              .Global(OP_GET_GLOBAL, "Player")
                              .Op(OP_METHOD, 1)
                              .Hash("Player")
                              .Global(OP_GET_GLOBAL, "Player")
                              .Op(OP_METHOD, 2)
                              .Hash("Update")
                              .Global(OP_GET_GLOBAL, "Player")
                              .Constant(0)
                              .Global(OP_SET_PROPERTY, "speed")
                              .Op(OP_POP)
                              .Return());
    // The constructor returns its instance.
    EXPECT_CODE(Bytes(1), Code().Op(OP_GET_LOCAL, 0).Op(OP_RETURN));
    EXPECT_EQ(Fn(1)->Arity, 1);
    EXPECT_CODE(Bytes(2), Code().Return());
    // The two lists run in parallel: entry 0 holds the name's hash in one and the extension flag
    // in the other, with the same flag value as the byte after OP_CLASS.
    EXPECT_EQ(Top->ClassHashList, std::vector<uint32>{Murmur::EncryptString("Player")});
    EXPECT_EQ(Top->ClassExtendedList, std::vector<uint32>{0});
}

// The plus sign turns the flag byte after the class hash from 0 to 1. An event inside a class body
// becomes a method, with OP_METHOD in place of OP_EVENT and a global definition.
TEST_F(CompilerDeclarations, ClassExtensionsAndClassesInBlocks) {
    EXPECT_CODE(TopLevel("class Player+ { event Jump() { } }"), Code()
                                                                     .Global(OP_CLASS, "Player")
                                                                     .U8(1)
                                                                     .Global(OP_DEFINE_GLOBAL, "Player")
                                                                     .Global(OP_GET_GLOBAL, "Player")
                                                                     .Op(OP_METHOD, 1)
                                                                     .Hash("Jump")
                                                                     .Return());
    EXPECT_EQ(Top->ClassExtendedList, std::vector<uint32>{1});

    // In a block the class is a local; it is still listed for the class map.
    EXPECT_CODE(TopLevel("{ class A { F() { } } }"), Code()
                                                        .Global(OP_CLASS, "A")
                                                        .U8(0)
                                                        .Op(OP_GET_LOCAL, 1)
                                                        .Op(OP_METHOD, 1)
                                                        .Hash("F")
                                                        .Op(OP_POP)
                                                        .Return());
    EXPECT_EQ(Top->ClassHashList, std::vector<uint32>{Murmur::EncryptString("A")});
    // One declared inside a method belongs to that method's compiler.
    ExpectCompiles("class A { F() { class B { } } }");
    EXPECT_EQ(Top->ClassHashList, std::vector<uint32>{Murmur::EncryptString("A")});
}

// One "static" can declare several properties. Each gets its own fetch, set and pop, and one
// without an initialiser is set to null explicitly.
TEST_F(CompilerDeclarations, StaticPropertyLists) {
    EXPECT_CODE(TopLevel("class A { static a, b = 1; }"), Code()
                                                              .Global(OP_CLASS, "A")
                                                              .U8(0)
                                                              .Global(OP_DEFINE_GLOBAL, "A")
                                                              .Global(OP_GET_GLOBAL, "A")
                                                              .Op(OP_NULL)
                                                              .Global(OP_SET_PROPERTY, "a")
                                                              .Op(OP_POP)
                                                              .Global(OP_GET_GLOBAL, "A")
                                                              .Constant(0)
                                                              .Global(OP_SET_PROPERTY, "b")
                                                              .Op(OP_POP)
                                                              .Return());
}

// Each value is duplicated, so that OP_SAVE_VALUE can take one copy and the definition the other.
// The next member loads the saved value and steps it by constant 1. With C = 10, the first two
// members start from 0 and step once, then D steps on from the saved 10 rather than from B.
TEST_F(CompilerDeclarations, UnnamedEnumerationsDefineVariables) {
    ExpectCompiles("enum { A, B, C = 10, D }");
    EXPECT_CODE(Bytes(), Code()
                             .Constant(0)
                             .Op(OP_COPY, 1)
                             .Op(OP_SAVE_VALUE)
                             .Global(OP_DEFINE_GLOBAL, "A")
                             .Op(OP_LOAD_VALUE)
                             .Constant(1)
                             .Op(OP_ENUM_NEXT)
                             .Op(OP_COPY, 1)
                             .Op(OP_SAVE_VALUE)
                             .Global(OP_DEFINE_GLOBAL, "B")
                             .Constant(2)
                             .Op(OP_COPY, 1)
                             .Op(OP_SAVE_VALUE)
                             .Global(OP_DEFINE_GLOBAL, "C")
                             .Op(OP_LOAD_VALUE)
                             .Constant(1)
                             .Op(OP_ENUM_NEXT)
                             .Op(OP_COPY, 1)
                             .Op(OP_SAVE_VALUE)
                             .Global(OP_DEFINE_GLOBAL, "D")
                             .Return());
    // Three constants serve four members: the step of 1 is stored once and used for both B and D.
    ASSERT_EQ(Constants().size(), 3u);
    EXPECT_EQ(AS_INTEGER(Constants()[0]), 0);
    EXPECT_EQ(AS_INTEGER(Constants()[1]), 1);
    EXPECT_EQ(AS_INTEGER(Constants()[2]), 10);

    // A member without a comma ends a run; C starts a new one at 0.
    std::vector<uint8> runs = TopLevel("enum { A, B C }");
    EXPECT_CODE(std::vector<uint8>(runs.end() - 15, runs.end()),
        Code().Constant(0).Op(OP_COPY, 1).Op(OP_SAVE_VALUE).Global(OP_DEFINE_GLOBAL, "C").Return());

    // In a block the members are locals.
    EXPECT_CODE(TopLevel("{ enum { A } print A; }"), Code()
                                                         .Constant(0)
                                                         .Op(OP_COPY, 1)
                                                         .Op(OP_SAVE_VALUE)
                                                         .Op(OP_GET_LOCAL, 1)
                                                         .Op(OP_PRINT)
                                                         .Op(OP_POP)
                                                         .Return());
}

// The enumeration object is created and made global first. For each member it is fetched again,
// the value is worked out as in the unnamed form, and OP_ADD_ENUM stores it under the member's
// hash. The OP_POP clears what that leaves on the stack.
TEST_F(CompilerDeclarations, NamedEnumerationsAddFields) {
    EXPECT_CODE(TopLevel("enum Color { Red, Green }"), Code()
                                                           .Global(OP_NEW_ENUM, "Color")
                                                           .Global(OP_DEFINE_GLOBAL, "Color")
                                                           .Global(OP_GET_GLOBAL, "Color")
                                                           .Constant(0)
                                                           .Op(OP_COPY, 1)
                                                           .Op(OP_SAVE_VALUE)
                                                           .Global(OP_ADD_ENUM, "Red")
                                                           .Op(OP_POP)
                                                           .Global(OP_GET_GLOBAL, "Color")
                                                           .Op(OP_LOAD_VALUE)
                                                           .Constant(1)
                                                           .Op(OP_ENUM_NEXT)
                                                           .Op(OP_COPY, 1)
                                                           .Op(OP_SAVE_VALUE)
                                                           .Global(OP_ADD_ENUM, "Green")
                                                           .Op(OP_POP)
                                                           .Return());
}

// Arity counts all parameters and MinArity those before the opening bracket. For "a, b, [c, d]"
// that gives 4 and 2. The table also pins down that a list compiles when the closing bracket is
// left out.
TEST_F(CompilerDeclarations, ParameterListsAndOptionalParameters) {
    struct Case {
        const char* Source;
        int Arity;
        int MinArity;
    } cases[] = {
        {"event f() { }", 0, 0},
        {"event f(a) { }", 1, 1},
        {"event f(a, [b]) { }", 2, 1},
        {"event f(a, b, [c, d]) { }", 4, 2},
        {"event f(a, [b) { }", 2, 1},
        {"event f([a, b]) { }", 2, 0},
    };
    for (const Case& c : cases) {
        ExpectCompiles(c.Source);
        EXPECT_EQ(Fn(1)->Arity, c.Arity) << c.Source;
        EXPECT_EQ(Fn(1)->MinArity, c.MinArity) << c.Source;
    }
    // Parameters are locals from slot 1.
    ExpectCompiles("event f(a, b) { print b; }");
    EXPECT_CODE(Bytes(1), Code().Op(OP_GET_LOCAL, 2).Op(OP_PRINT).Return());

    // A closing bracket ends the whole list, so the comma after "[b]" is already an error.
    ExpectError("event f(a, [b], c) { }", "Expect ')' after parameters.");
    ExpectError("event f(5) { }", "Expect parameter name.");
    ExpectError("event f(a, a) { }", "Variable with this name already declared in this scope.");
    ExpectError("event f { }", "Expect '(' after function name.");
    ExpectError("event f() print 1;", "Expect '{' before function body.");
    ExpectError("event 5() { }", "Expected event name.");
}

TEST_F(CompilerDeclarations, ParameterAndLocalLimits) {
    // Builds an event with the given number of distinct parameters: parameters(2) gives "event
    // f(p0, p1) { }". The names have to differ, or the duplicate check would fail first.
    auto parameters = [](int count) {
        std::string source = "event f(";
        for (int i = 0; i < count; i++)
            source += (i ? ", p" : "p") + std::to_string(i);
        return source + ") { }";
    };
    ExpectCompiles(parameters(254));
    EXPECT_EQ(Fn(1)->Arity, 254);
    // Slot 0 is the receiver slot, so the 255th parameter has no slot left.
    ExpectError(parameters(255), "Too many local variables in function.");

    // Variables in the body draw on the same slots as parameters. With slot 0 taken, 254 of them
    // fill slots 1 to 254 and one more is refused.
    auto locals = [](int count) {
        std::string source = "event f() {";
        for (int i = 0; i < count; i++)
            source += " var v" + std::to_string(i) + ";";
        return source + " }";
    };
    ExpectCompiles(locals(254));
    ExpectError(locals(255), "Too many local variables in function.");
}

TEST_F(CompilerDeclarations, VariablesAtTopLevelAndInBlocks) {
    EXPECT_CODE(TopLevel("var a = 1, b;"),
        Code().Constant(0).Global(OP_DEFINE_GLOBAL, "a").Op(OP_NULL).Global(OP_DEFINE_GLOBAL, "b").Return());
    // A local has no define instruction: its initial value, or null, stays where it was pushed and
    // that place is its slot. Leaving the block drops both with one OP_POPN 2, while a block with
    // one local uses a plain OP_POP.
    EXPECT_CODE(TopLevel("{ var a = 1, b; print a; }"),
        Code().Constant(0).Op(OP_NULL).Op(OP_GET_LOCAL, 1).Op(OP_PRINT).Op(OP_POPN, 2).Return());
    // At top level the initialiser reads the global of that name.
    EXPECT_CODE(TopLevel("var x = x;"), Code().Global(OP_GET_GLOBAL, "x").Global(OP_DEFINE_GLOBAL, "x").Return());
    // In a block the new name is already declared when its initialiser is compiled, so x means the
    // unfinished local and not a global.
    ExpectError("{ var x = x; }", "Cannot read local variable in its own initializer.");
    ExpectError("{ var a; var a; }", "Variable with this name already declared in this scope.");
    // Shadowing an outer block's variable is allowed.
    EXPECT_CODE(TopLevel("{ var a = 1; { var a = 2; print a; } print a; }"), Code()
                                                                              .Constant(0)
                                                                              .Constant(1)
                                                                              .Op(OP_GET_LOCAL, 2)
                                                                              .Op(OP_PRINT)
                                                                              .Op(OP_POP)
                                                                              .Op(OP_GET_LOCAL, 1)
                                                                              .Op(OP_PRINT)
                                                                              .Op(OP_POP)
                                                                              .Return());
    ExpectError("var 5;", "Expected variable name.");
    ExpectError("var a = 1", "Expected \";\" after variable declaration.");
}

// Module locals are numbered in order of declaration, so OP_DEFINE_MODULE_LOCAL carries no
// operand. Reads and writes name the number in two bytes: m is 0 and n is 1. The assignment leaves
// its value on the stack, and the statement pops it.
TEST_F(CompilerDeclarations, ModuleLocals) {
    EXPECT_CODE(TopLevel("local var m = 1, n; print m; n = 2;"), Code()
                                                                    .Constant(0)
                                                                    .Op(OP_DEFINE_MODULE_LOCAL)
                                                                    .Op(OP_NULL)
                                                                    .Op(OP_DEFINE_MODULE_LOCAL)
                                                                    .Op(OP_GET_MODULE_LOCAL)
                                                                    .U16(0)
                                                                    .Op(OP_PRINT)
                                                                    .Constant(1)
                                                                    .Op(OP_SET_MODULE_LOCAL)
                                                                    .U16(1)
                                                                    .Op(OP_POP)
                                                                    .Return());
    // Every function of the file sees them; a local of the function wins.
    ExpectCompiles("local var m; event F() { m = 1; } event G(m) { print m; }");
    EXPECT_CODE(Bytes(1), Code().Constant(0).Op(OP_SET_MODULE_LOCAL).U16(0).Op(OP_POP).Return());
    // G's parameter has the same name as the module local, and the lookup finds slot 1 of the
    // function first.
    EXPECT_CODE(Bytes(2), Code().Op(OP_GET_LOCAL, 1).Op(OP_PRINT).Return());

    ExpectError("local var m; local var m;", "Local with this name already declared in this module.");
    ExpectError("local m;", "Expected \"var\" after \"local\" declaration.");
    ExpectError("event F() { local var x = 1; }", "Cannot use local declaration outside of top-level code.");
    ExpectError("{ local var x = 1; }", "Cannot use local declaration outside of top-level code.");
    // Unlike a plain top-level "var x = x", which reads a global, a module local can't name itself
    // in its initialiser.
    ExpectError("local var m = m;", "Cannot read local variable in its own initializer.");
}

// Imports refer to their names through four-byte constant indexes, so the strings themselves are
// kept in the chunk. Namespaces are given by hash and need no constant. A list after one keyword
// yields one instruction per name.
TEST_F(CompilerDeclarations, ImportsAndNamespaces) {
    ExpectCompiles("import \"Enemy\", \"Boss\";");
    EXPECT_CODE(Bytes(), Code().Op(OP_IMPORT).U32(0).Op(OP_IMPORT).U32(1).Return());
    EXPECT_STREQ(AS_STRING(Constants()[0])->Chars, "Enemy");
    EXPECT_STREQ(AS_STRING(Constants()[1])->Chars, "Boss");
    // "from" changes the opcode alone; the operands are built the same way.
    EXPECT_CODE(TopLevel("import from \"a/b\", \"c\";"),
        Code().Op(OP_IMPORT_MODULE).U32(0).Op(OP_IMPORT_MODULE).U32(1).Return());
    EXPECT_CODE(TopLevel("using namespace UI, Sound;"),
        Code().Global(OP_USE_NAMESPACE, "UI").Global(OP_USE_NAMESPACE, "Sound").Return());

    ExpectError("import Enemy;", "Expect string after 'import'.");
    ExpectError("import \"Enemy\"", "Expected \";\" after \"import\" declaration.");
    ExpectError("using UI;", "Expected \"namespace\" after \"using\" declaration.");
    ExpectError("using namespace 5;", "Expected namespace name.");
    ExpectError("using namespace UI", "Expected \";\" after \"using\" declaration.");
    ExpectError("{ using namespace UI; }", "Cannot use namespaces outside of top-level code.");
}

// Each source breaks off or goes wrong at a different point of a class or enumeration, so each row
// reaches a different message.
TEST_F(CompilerDeclarations, DeclarationErrors) {
    struct Case {
        const char* Source;
        const char* Message;
    } cases[] = {
        {"class 5 { }", "Expect class name."},
        {"class A < 5 { }", "Expect base class name."},
        {"class A ;", "Expect '{' before class body."},
        {"class A {", "Expect '}' after class body."},
        {"class A { 5() { } }", "Expect method name."},
        {"class A { static 5; }", "Expected property name."},
        {"class A { static a }", "Expected \";\" after property declaration."},
        {"enum ;", "Expect '{' before enum body."},
        {"enum { 5 }", "Expected constant name."},
        {"enum { A", "Expect '}' after enum body."},
    };
    for (const Case& c : cases)
        ExpectError(c.Source, c.Message);
}

TEST_F(CompilerDeclarations, AFileHoldsAtMost255Functions) {
    // Each event has its own number in its name and sits on its own line.
    auto events = [](int count) {
        std::string source;
        for (int i = 0; i < count; i++)
            source += "event e" + std::to_string(i) + "() { }\n";
        return source;
    };
    ExpectCompiles(events(255));
    // The 255 events and the top-level code make 256 functions, indexes 0 to 255, which is as many
    // as a one-byte operand can name.
    EXPECT_EQ(Compiler::Functions.size(), 256u);
    std::vector<uint8> code = Bytes();
    // The last event is function 255, named by its one byte.
    EXPECT_EQ(code[code.size() - 2 - 5 - 1], 255);
    ExpectError(events(256), "Too many functions in one file.");
    // Methods and constructors count the same.
    ExpectError(events(255) + "class A { A() { } }", "Too many functions in one file.");
}

} // namespace
