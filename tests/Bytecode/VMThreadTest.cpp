#include "VMTestUtils.h"

#include <Engine/Bytecode/FunctionRuntime.h>
#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>

#include <climits>
#include <functional>
#include <memory>
#include <cmath>
#include <thread>

std::vector<std::string> VMTest::Reports;
std::vector<bool> VMTest::Fatal;
int VMTest::Answer = ERROR_RES_CONTINUE;

namespace {

#define EXPECT_INT(value, expected)           \
    do {                                      \
        VMValue v_ = (value);                 \
        ASSERT_EQ(v_.Type, (uint32)VAL_INTEGER); \
        EXPECT_EQ(v_.as.Integer, (expected)); \
    } while (0)

// fib(n) as an event: if (n < 2) return n; return fib(n - 1) + fib(n - 2);
ObjFunction* MakeFib(ObjModule* module) {
    Assembler a(1);
    Assembler::Label recurse = a.NewLabel();
    a.GetLocal(1).Int(2).Op(OP_LESS).Jump(OP_JUMP_IF_FALSE, recurse).Op(OP_POP);
    a.GetLocal(1).Return();
    a.Bind(recurse).Op(OP_POP);
    a.Named(OP_GET_GLOBAL, "fib").GetLocal(1).Int(1).Op(OP_SUBTRACT).Call(1);
    a.Named(OP_GET_GLOBAL, "fib").GetLocal(1).Int(2).Op(OP_SUBTRACT).Call(1);
    a.Op(OP_ADD).Return();
    return a.Finish(module, "fib");
}

// The shape the compiler gives `for (var i = 0; i < n; i++) sum = sum + (i & 7);`
ObjFunction* MakeLoop(ObjModule* module, int n) {
    Assembler a(0);
    a.Int(0);          // slot 1: sum
    a.Int(0);          // slot 2: i
    Assembler::Label start = a.NewLabel(), body = a.NewLabel(), step = a.NewLabel(), exit = a.NewLabel();
    a.Bind(start).GetLocal(2).Int(n).Op(OP_LESS).Jump(OP_JUMP_IF_FALSE, exit).Op(OP_POP);
    a.Jump(OP_JUMP, body);
    a.Bind(step).GetLocal(2).Op(OP_COPY).U8(1).Op(OP_SAVE_VALUE).Op(OP_INCREMENT).SetLocal(2).Op(OP_POP);
    a.Op(OP_LOAD_VALUE).Op(OP_POP).JumpBack(start);
    a.Bind(body).GetLocal(1).GetLocal(2).Int(7).Op(OP_BW_AND).Op(OP_ADD).SetLocal(1).Op(OP_POP).JumpBack(step);
    a.Bind(exit).Op(OP_POP).GetLocal(1).Return();
    return a.Finish(module, "run");
}

TEST_F(VMTest, RecursiveEventRunsOnEveryPath) {
    ObjFunction* fib = MakeFib(Module);
    DefineGlobal("fib", OBJECT_VAL(fib));
    for (int n : {0, 1, 2, 10, 20}) {
        Thread->Push(INTEGER_VAL(n));
        VMValue result = Thread->RunEntityFunction(fib, 1);
        Thread->Pop();
        int expected[] = {0, 1, 1, 55, 6765};
        int index = n == 0 ? 0 : n == 1 ? 1 : n == 2 ? 2 : n == 10 ? 3 : 4;
        EXPECT_INT(result, expected[index]);
    }
    EXPECT_EQ(Thread->StackSize(), 0);
    EXPECT_EQ(Thread->FrameCount, 0u);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMTest, LoopMatchesOnFastLockedAndSteppedPaths) {
    ObjFunction* loop = MakeLoop(Module, 1000);
    int expected = 0;
    for (int i = 0; i < 1000; i++)
        expected += i & 7;
    EXPECT_INT(Run(loop), expected);

    // The same code under the lock path (another VM thread counted).
    ScriptManager::ThreadCount = 2;
    EXPECT_INT(Run(loop), expected);
    ScriptManager::ThreadCount = 1;

    // And one instruction at a time.
    Thread->ReturnFrame = 0;
    ASSERT_TRUE(Thread->Call(loop, 0));
    int steps = 0;
    while (Thread->RunInstruction() >= 0)
        steps++;
    EXPECT_GT(steps, 1000 * 10);
    EXPECT_INT(Thread->ReturnValue, expected);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// Register code must leave what the stack instructions it stands for
// leave: the same result, the same saved-value register, the same stack,
// the same reports. The reference interpreter, stepping the original code
// one instruction at a time, is the reference; the register code runs both
// ways, with its inline caches (one VM thread) and without them (several).
class TranslationTest : public VMTest {
protected:
    enum Way { REFERENCE, REGISTERS, REGISTERS_LOCKED };
    struct Outcome {
        VMValue Result, Saved;
        int StackSize;
    };
    Outcome RunOn(ObjFunction* function, Way way) {
        Thread->SavedValue = NULL_VAL;
        Thread->ReturnValue = NULL_VAL;
        if (way == REFERENCE) {
            VMValue* savedTop = Thread->StackTop;
            uint32 savedReturn = Thread->ReturnFrame;
            Thread->ReturnFrame = Thread->FrameCount;
            if (Thread->Call(function, 0)) {
                while (Thread->RunInstruction() >= 0)
                    ;
            }
            Thread->ReturnFrame = savedReturn;
            Thread->StackTop = savedTop;
            return {Thread->ReturnValue, Thread->SavedValue, Thread->StackSize()};
        }
        ScriptManager::ThreadCount = way == REGISTERS_LOCKED ? 2 : 1;
        VMValue result = Run(function);
        ScriptManager::ThreadCount = 1;
        return {result, Thread->SavedValue, Thread->StackSize()};
    }
    static std::string Text(VMValue value) {
        if (IS_STRING(value))
            return std::string("string:") + AS_CSTRING(value); // a new one each run
        char text[64];
        snprintf(text, sizeof text, "%u:%llx", value.Type, (unsigned long long)(uintptr_t)value.as.Object);
        return text;
    }
    static bool Translated(ObjFunction* function) {
        std::unique_ptr<FunctionRuntime> runtime(FunctionRuntime::Create(function));
        return runtime->Translated();
    }
    void ExpectSameAsReference(ObjFunction* function, const char* what) {
        ExpectSameAsReference(function, function, what, 1);
    }
    // The register runs of one function against the reference run of
    // another (the same code over objects of its own), each run `runs`
    // times: a run before the last fills the caches the register code
    // then takes.
    void ExpectSameAsReference(ObjFunction* registers, ObjFunction* reference, const char* what, int runs,
        bool translated = true) {
        EXPECT_EQ(Translated(registers), translated) << what;
        for (Way way : {REGISTERS, REGISTERS_LOCKED}) {
            size_t before = Reports.size();
            Outcome fast;
            for (int run = 0; run < runs; run++)
                fast = RunOn(registers, way);
            std::vector<std::string> fastReports(Reports.begin() + (long)before, Reports.end());
            size_t middle = Reports.size();
            Outcome slow;
            for (int run = 0; run < runs; run++)
                slow = RunOn(reference, REFERENCE);
            std::vector<std::string> slowReports(Reports.begin() + (long)middle, Reports.end());
            const char* how = way == REGISTERS ? " (registers)" : " (registers, locked)";
            EXPECT_EQ(fastReports, slowReports) << what << how;
            EXPECT_EQ(Text(fast.Result), Text(slow.Result)) << what << how;
            EXPECT_EQ(Text(fast.Saved), Text(slow.Saved)) << what << how;
            EXPECT_EQ(fast.StackSize, slow.StackSize) << what << how;
            EXPECT_EQ(Thread->FrameCount, 0u) << what << how;
        }
    }
};

// `x == null` and `x != null` as conditions, for null, a number and an
// object.
TEST_F(TranslationTest, NullTestsBranchAsTheComparisonDoes) {
    VMValue values[] = {NULL_VAL, INTEGER_VAL(0), DECIMAL_VAL(0.0f), OBJECT_VAL(CopyString(""))};
    for (uint8 op : {OP_EQUAL, OP_EQUAL_NOT}) {
        for (VMValue value : values) {
            Assembler a;
            Assembler::Label no = a.NewLabel();
            a.Constant(value).Op(OP_NULL).Op(op).Jump(OP_JUMP_IF_FALSE, no).Op(OP_POP);
            a.Int(10).Return();
            a.Bind(no).Op(OP_POP).Int(20).Return();
            ObjFunction* function = a.Finish(Module, "main");
            ExpectSameAsReference(function, opcodeNames[op]);
            bool equal = value.Type == VAL_NULL;
            EXPECT_INT(Run(function), equal != (op == OP_EQUAL_NOT) ? 10 : 20);
        }
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// The value on top tested against a literal as a condition (`x > 0`,
// `Math.Sin(a) < 0.5`) and as the left operand of `||`: integers, decimals
// and their mixes branch as the comparison does, and a value that is no
// number raises its error the ordinary way.
TEST_F(TranslationTest, TopAgainstALiteralBranchesAsTheComparisonDoes) {
    const VMValue tops[] = {INTEGER_VAL(5), INTEGER_VAL(-1), INTEGER_VAL(0), DECIMAL_VAL(0.5f), DECIMAL_VAL(-0.5f),
        OBJECT_VAL(CopyString("x")), NULL_VAL};
    struct {
        uint8 Literal; // OP_CONSTANT, OP_TRUE or OP_FALSE
        VMValue Value;
    } literals[] = {{OP_CONSTANT, INTEGER_VAL(5)}, {OP_CONSTANT, DECIMAL_VAL(0.5f)}, {OP_TRUE, INTEGER_VAL(1)},
        {OP_FALSE, INTEGER_VAL(0)}};
    struct {
        uint8 Op;
    } ops[] = {{OP_LESS}, {OP_GREATER}, {OP_LESS_EQUAL}, {OP_GREATER_EQUAL}};
    for (VMValue top : tops) {
        for (const auto& literal : literals) {
            for (const auto& op : ops) {
                Assembler a;
                Assembler::Label no = a.NewLabel();
                a.Constant(top);
                if (literal.Literal == OP_CONSTANT)
                    a.Constant(literal.Value);
                else
                    a.Op(literal.Literal);
                a.Op(op.Op).Jump(OP_JUMP_IF_FALSE, no).Op(OP_POP);
                a.Int(10).Return();
                a.Bind(no).Op(OP_POP).Int(20).Return();
                ObjFunction* function = a.Finish(Module, "main");
                std::string what = Text(top) + " " + opcodeNames[op.Op] + " " + Text(literal.Value);
                ExpectSameAsReference(function, what.c_str());

                // if (top op literal || right) with the compiler's layout.
                for (int right : {0, 1}) {
                    Assembler o;
                    Assembler::Label second = o.NewLabel(), test = o.NewLabel(), otherwise = o.NewLabel();
                    o.Constant(top);
                    if (literal.Literal == OP_CONSTANT)
                        o.Constant(literal.Value);
                    else
                        o.Op(literal.Literal);
                    o.Op(op.Op).Jump(OP_JUMP_IF_FALSE, second).Jump(OP_JUMP, test);
                    o.Bind(second).Op(OP_POP).Int(right);
                    o.Bind(test).Jump(OP_JUMP_IF_FALSE, otherwise).Op(OP_POP).Int(10).Return();
                    o.Bind(otherwise).Op(OP_POP).Int(20).Return();
                    ObjFunction* either = o.Finish(Module, "main");
                    std::string whatOr = what + " || " + std::to_string(right);
                    ExpectSameAsReference(either, whatOr.c_str());
                }
            }
        }
    }
}

// A local with the literals 0 and 1, which the compiler writes as FALSE and
// TRUE: arithmetic, and comparisons as conditions; a decimal local takes
// the ordinary way.
TEST_F(TranslationTest, LocalWithALiteralOneOrZero) {
    VMValue locals[] = {INTEGER_VAL(-1), INTEGER_VAL(0), INTEGER_VAL(1), INTEGER_VAL(2), INTEGER_VAL(INT_MIN),
        INTEGER_VAL(INT_MAX), DECIMAL_VAL(0.5f)};
    for (VMValue local : locals) {
        for (uint8 literal : {OP_FALSE, OP_TRUE}) {
            for (uint8 op : {OP_ADD, OP_SUBTRACT}) {
                Assembler a;
                a.Constant(local).GetLocal(1).Op(literal).Op(op).Return();
                ObjFunction* function = a.Finish(Module, "main");
                ExpectSameAsReference(function, opcodeNames[op]);
            }
            for (uint8 op : {OP_EQUAL, OP_GREATER, OP_LESS}) {
                Assembler a;
                Assembler::Label no = a.NewLabel();
                a.Constant(local).GetLocal(1).Op(literal).Op(op).Jump(OP_JUMP_IF_FALSE, no).Op(OP_POP);
                a.Int(10).Return();
                a.Bind(no).Op(OP_POP).Int(20).Return();
                ObjFunction* function = a.Finish(Module, "main");
                ExpectSameAsReference(function, opcodeNames[op]);
            }
        }
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A literal stored into a local as a statement (`s = 3;`, `s = "x";`,
// `s = 1;`): the local takes it and the stack is left as it was.
TEST_F(TranslationTest, LiteralStoredIntoALocal) {
    struct {
        uint8 Literal; // OP_CONSTANT, OP_TRUE or OP_FALSE
        VMValue Value;
    } cases[] = {{OP_CONSTANT, INTEGER_VAL(3)}, {OP_CONSTANT, OBJECT_VAL(CopyString("x"))},
        {OP_CONSTANT, DECIMAL_VAL(1.5f)}, {OP_TRUE, INTEGER_VAL(1)}, {OP_FALSE, INTEGER_VAL(0)}};
    for (const auto& c : cases) {
        Assembler a;
        a.Constant(OBJECT_VAL(CopyString("before")));
        if (c.Literal == OP_CONSTANT)
            a.Constant(c.Value);
        else
            a.Op(c.Literal);
        a.SetLocal(1).Op(OP_POP).GetLocal(1).Return();
        ObjFunction* function = a.Finish(Module, "main");
        ExpectSameAsReference(function, Text(c.Value).c_str());
        EXPECT_EQ(Text(Run(function)), Text(c.Value));
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// for (var i = start; i < limit; i++) { sum = sum + i; if (i == skip)
// continue; sum = sum + 1; } with the compiler's layout: the body's
// closing jump goes to the step, the step's to the test.
TEST_F(TranslationTest, ForLoopsStepAndTestAsTheirInstructions) {
    struct {
        VMValue Start, Limit;
    } cases[] = {
        {INTEGER_VAL(0), INTEGER_VAL(10)},        {INTEGER_VAL(5), INTEGER_VAL(5)},
        {INTEGER_VAL(9), INTEGER_VAL(3)},         {INTEGER_VAL(INT_MAX - 2), INTEGER_VAL(INT_MAX)},
        {INTEGER_VAL(0), DECIMAL_VAL(3.5f)},      {DECIMAL_VAL(0.5f), INTEGER_VAL(4)},
    };
    for (auto& c : cases) {
        Assembler a;
        a.Int(0);          // slot 1: sum
        a.Constant(c.Start); // slot 2: i
        Assembler::Label test = a.NewLabel(), body = a.NewLabel(), step = a.NewLabel(), exit = a.NewLabel(),
                         next = a.NewLabel();
        a.Bind(test).GetLocal(2).Constant(c.Limit).Op(OP_LESS).Jump(OP_JUMP_IF_FALSE, exit).Op(OP_POP);
        a.Jump(OP_JUMP, body);
        a.Bind(step).GetLocal(2).Op(OP_COPY).U8(1).Op(OP_SAVE_VALUE).Op(OP_INCREMENT).SetLocal(2).Op(OP_POP);
        a.Op(OP_LOAD_VALUE).Op(OP_POP).JumpBack(test);
        a.Bind(body).GetLocal(1).GetLocal(2).Op(OP_ADD).SetLocal(1).Op(OP_POP);
        a.GetLocal(2).Int(3).Op(OP_EQUAL).Jump(OP_JUMP_IF_FALSE, next).Op(OP_POP).JumpBack(step); // continue
        a.Bind(next).Op(OP_POP).GetLocal(1).Op(OP_TRUE).Op(OP_ADD).SetLocal(1).Op(OP_POP);
        a.JumpBack(step);
        a.Bind(exit).Op(OP_POP).GetLocal(1).GetLocal(2).Op(OP_NEW_ARRAY).U32(2).Return();
        ObjFunction* function = a.Finish(Module, "main");
        Outcome fast = RunOn(function, REGISTERS), locked = RunOn(function, REFERENCE);
        ASSERT_TRUE(IS_ARRAY(fast.Result) && IS_ARRAY(locked.Result));
        ArrayValues& x = *AS_ARRAY(fast.Result)->Values;
        ArrayValues& y = *AS_ARRAY(locked.Result)->Values;
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(Text(x[i]), Text(y[i])) << Text(c.Start) << " " << Text(c.Limit);
        EXPECT_EQ(Text(fast.Saved), Text(locked.Saved));
        EXPECT_EQ(fast.StackSize, locked.StackSize);
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// Near the top of the stack a fused form takes the ordinary way, so the
// overflow is raised exactly where its instructions would raise it.
TEST_F(TranslationTest, FullStackOverflowsWhereTheInstructionsWould) {
    std::vector<std::function<void(Assembler&)>> bodies = {
        [](Assembler& a) { a.GetLocal(1).Op(OP_TRUE).Op(OP_SUBTRACT).Return(); },
        [](Assembler& a) { a.GetLocal(1).Int(3).Op(OP_ADD).Return(); },
        [](Assembler& a) { a.GetLocal(1).GetLocal(1).Int(7).Op(OP_BW_AND).Op(OP_ADD).SetLocal(1).Op(OP_POP).GetLocal(1).Return(); },
        [](Assembler& a) {
            a.GetLocal(1).Op(OP_COPY).U8(1).Op(OP_SAVE_VALUE).Op(OP_INCREMENT).SetLocal(1).Op(OP_POP);
            a.Op(OP_LOAD_VALUE).Op(OP_POP).GetLocal(1).Return();
        },
        [](Assembler& a) { a.GetLocal(1).Return(); },
    };
    for (size_t b = 0; b < bodies.size(); b++) {
        Assembler a;
        a.Int(5); // slot 1
        bodies[b](a);
        ObjFunction* function = a.Finish(Module, "main");
        for (int room = 0; room <= 4; room++) {
            std::string results[2];
            size_t reports[2];
            for (int locked = 0; locked < 2; locked++) {
                Reports.clear();
                Thread->ResetStack();
                // The frame's window starts at the top; slot 1 takes one.
                while (Thread->StackSize() < STACK_SIZE_MAX - 1 - room)
                    Thread->Push(INTEGER_VAL(0));
                results[locked] = Text(RunOn(function, locked ? REFERENCE : REGISTERS).Result);
                reports[locked] = Reports.size();
            }
            EXPECT_EQ(results[0], results[1]) << "body " << b << ", room " << room;
            EXPECT_EQ(reports[0], reports[1]) << "body " << b << ", room " << room;
        }
    }
    Thread->ResetStack();
}

// A pop from an empty stack is reported and the run goes on after the
// instruction and its operands; an operand byte is never run as an opcode
// (a slot or cache index of 0 would read as OP_ERROR and end the run).
TEST_F(TranslationTest, EmptyStackUnderflowsPastTheOperands) {
    std::vector<std::function<void(Assembler&)>> bodies = {
        [](Assembler& a) { a.SetLocal(0); },
        [](Assembler& a) { a.SetLocal(0).Op(OP_POP); },
        [](Assembler& a) {
            Assembler::Label next = a.NewLabel();
            a.Jump(OP_JUMP_IF_FALSE, next).Bind(next);
        },
        [](Assembler& a) { a.GetLocal(0).Op(OP_ADD); },
        [](Assembler& a) { a.Named(OP_SET_PROPERTY, "x").Op(OP_POP); },
    };
    for (size_t b = 0; b < bodies.size(); b++) {
        Assembler a;
        bodies[b](a);
        a.Int(5).Return();
        ObjFunction* function = a.Finish(Module, "main");
        for (int locked = 0; locked < 2; locked++) {
            Reports.clear();
            Thread->ResetStack();
            VMValue result = RunOn(function, locked ? REFERENCE : REGISTERS).Result;
            EXPECT_EQ(Text(result), Text(INTEGER_VAL(5))) << "body " << b << ", locked " << locked << "\n"
                                                          << AllReports();
            EXPECT_TRUE(Reported("Stack underflow!")) << "body " << b << ", locked " << locked;
            EXPECT_FALSE(Reported("Unknown opcode")) << "body " << b << ", locked " << locked;
        }
    }
    Thread->ResetStack();
}

// A function remembers its rewritten code; code put in its place later is
// rewritten afresh, not run from the old copy.
TEST_F(VMTest, CodeReplacedInAFunctionIsRewrittenAfresh) {
    Assembler one;
    one.Int(1).Return();
    ObjFunction* called = one.Finish(Module, "called");
    Assembler other;
    other.Int(2).Op(OP_TRUE).Op(OP_ADD).Return();
    ObjFunction* replacement = other.Finish(Module, "replacement");
    DefineGlobal("called", OBJECT_VAL(called));
    Assembler caller;
    caller.Named(OP_GET_GLOBAL, "called").Call(0).Return();
    ObjFunction* run = caller.Finish(Module, "main");
    EXPECT_INT(Run(run), 1);
    EXPECT_INT(Run(run), 1);
    Chunk saved = called->Chunk;
    called->Chunk = replacement->Chunk;
    EXPECT_INT(Run(run), 3);
    called->Chunk = saved;
    EXPECT_INT(Run(run), 1);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMTest, SteppingExecutesExactlyOneInstruction) {
    Assembler a;
    a.Int(1).Int(2).Op(OP_ADD).Return();
    ObjFunction* function = a.Finish(Module, "main");
    Thread->ReturnFrame = 0;
    ASSERT_TRUE(Thread->Call(function, 0));
    EXPECT_EQ(Thread->RunInstruction(), 0);
    EXPECT_EQ(Thread->StackSize(), 1);
    EXPECT_EQ(Thread->Frames[0].IP - Thread->Frames[0].IPStart, 5);
    EXPECT_EQ(Thread->RunInstruction(), 0);
    EXPECT_EQ(Thread->StackSize(), 2);
    EXPECT_EQ(Thread->RunInstruction(), 0);
    EXPECT_INT(Thread->Peek(0), 3);
    EXPECT_EQ(Thread->RunInstruction(), -1);
    EXPECT_INT(Thread->ReturnValue, 3);
}

// ---------------------------------------------------------------- operators

struct BinaryCase {
    uint8 Op;
    VMValue A, B;
    VMValue Expected;
    const char* Error; // substring of the report, or null for none
};

class OperatorTest : public VMTest, public ::testing::WithParamInterface<BinaryCase> {};

TEST_P(OperatorTest, GivesTheTableResult) {
    const BinaryCase& c = GetParam();
    Assembler a;
    a.Constant(c.A).Constant(c.B).Op(c.Op).Return();
    VMValue result = Run(a.Finish(Module, "main"));
    ASSERT_EQ(result.Type, c.Expected.Type) << opcodeNames[c.Op];
    if (c.Expected.Type == VAL_INTEGER)
        EXPECT_EQ(result.as.Integer, c.Expected.as.Integer) << opcodeNames[c.Op];
    else if (std::isnan(c.Expected.as.Decimal))
        EXPECT_TRUE(std::isnan(result.as.Decimal));
    else
        EXPECT_FLOAT_EQ(result.as.Decimal, c.Expected.as.Decimal) << opcodeNames[c.Op];
    if (c.Error)
        EXPECT_TRUE(Reported(c.Error)) << AllReports();
    else
        EXPECT_TRUE(Reports.empty()) << AllReports();
}

#define I INTEGER_VAL
#define D DECIMAL_VAL
INSTANTIATE_TEST_SUITE_P(Arithmetic, OperatorTest,
    ::testing::Values(BinaryCase{OP_DIVIDE, I(7), I(2), I(3), NULL}, BinaryCase{OP_DIVIDE, I(-7), I(2), I(-3), NULL},
        BinaryCase{OP_MODULO, I(-7), I(2), I(-1), NULL}, BinaryCase{OP_MODULO, I(7), I(-2), I(1), NULL},
        BinaryCase{OP_MODULO, I(5), I(0), I(5), NULL},
        BinaryCase{OP_DIVIDE, I(5), I(0), I(0), "Cannot divide integer by zero."},
        BinaryCase{OP_DIVIDE, D(5.0f), I(0), D(0.0f), "Cannot divide decimal by zero."},
        BinaryCase{OP_DIVIDE, D(5.0f), D(-0.0f), D(0.0f), "Cannot divide decimal by zero."},
        BinaryCase{OP_MODULO, D(5.5f), I(0), D(NAN), NULL},
        BinaryCase{OP_ADD, I(INT_MAX), I(1), I(INT_MIN), NULL},
        BinaryCase{OP_SUBTRACT, I(INT_MIN), I(1), I(INT_MAX), NULL},
        BinaryCase{OP_MULTIPLY, I(INT_MAX), I(2), I(-2), NULL},
        BinaryCase{OP_DIVIDE, I(INT_MIN), I(-1), I(INT_MIN), NULL},
        BinaryCase{OP_MODULO, I(INT_MIN), I(-1), I(0), NULL}, BinaryCase{OP_ADD, I(1), D(2.5f), D(3.5f), NULL},
        BinaryCase{OP_MULTIPLY, I(3), D(1.0f), D(3.0f), NULL},
        BinaryCase{OP_ADD, NULL_VAL, I(1), D(1.0f), "\"plus\" operation on non-number value of type Null"},
        BinaryCase{OP_LESS, NULL_VAL, I(1), I(1), "\"less than\""},
        BinaryCase{OP_LG_AND, D(2.0f), I(1), I(0), NULL}, BinaryCase{OP_LG_OR, I(0), I(3), I(1), NULL}));

INSTANTIATE_TEST_SUITE_P(Bitwise, OperatorTest,
    ::testing::Values(BinaryCase{OP_BITSHIFT_LEFT, I(1), I(33), I(2), NULL},
        BinaryCase{OP_BITSHIFT_LEFT, I(1), I(-1), I(INT_MIN), NULL},
        BinaryCase{OP_BITSHIFT_LEFT, I(0x40000000), I(1), I(INT_MIN), NULL},
        BinaryCase{OP_BITSHIFT_RIGHT, I(-8), I(1), I(-4), NULL},
        BinaryCase{OP_BITSHIFT_RIGHT, I(-1), I(31), I(-1), NULL}, BinaryCase{OP_BW_AND, D(6.7f), I(3), D(2.0f), NULL},
        BinaryCase{OP_BITSHIFT_LEFT, D(1.5f), I(2), D(4.0f), NULL},
        BinaryCase{OP_BW_OR, D(1e20f), I(0), D((float)INT_MAX), NULL},
        BinaryCase{OP_BW_XOR, D(NAN), I(5), D(5.0f), NULL},
        BinaryCase{OP_BITSHIFT_LEFT, NULL_VAL, I(1), I(0), "\"bitwise left\""}));

INSTANTIATE_TEST_SUITE_P(Comparisons, OperatorTest,
    ::testing::Values(BinaryCase{OP_LESS, D(NAN), I(1), I(0), NULL},
        BinaryCase{OP_LESS_EQUAL, D(0.0f), D(-0.0f), I(1), NULL}, BinaryCase{OP_GREATER, I(2), D(1.5f), I(1), NULL},
        BinaryCase{OP_EQUAL, I(1), D(1.0f), I(1), NULL}, BinaryCase{OP_EQUAL_NOT, I(1), D(1.0f), I(0), NULL},
        BinaryCase{OP_EQUAL, NULL_VAL, NULL_VAL, I(1), NULL}, BinaryCase{OP_EQUAL, I(0), NULL_VAL, I(0), NULL}));
#undef I
#undef D

TEST_F(VMTest, UnaryOperatorsFollowTheirTables) {
    struct Case {
        uint8 Op;
        VMValue X;
        VMValue Expected;
    } cases[] = {
        {OP_NEGATE, INTEGER_VAL(INT_MIN), INTEGER_VAL(INT_MIN)},
        {OP_NEGATE, DECIMAL_VAL(2.0f), DECIMAL_VAL(-2.0f)},
        {OP_INCREMENT, INTEGER_VAL(INT_MAX), INTEGER_VAL(INT_MIN)},
        {OP_DECREMENT, INTEGER_VAL(INT_MIN), INTEGER_VAL(INT_MAX)},
        {OP_BW_NOT, INTEGER_VAL(0), INTEGER_VAL(-1)},
        {OP_BW_NOT, DECIMAL_VAL(0.5f), DECIMAL_VAL(-1.0f)},
        {OP_LG_NOT, INTEGER_VAL(0), INTEGER_VAL(1)},
        {OP_LG_NOT, DECIMAL_VAL(0.0f), DECIMAL_VAL(1.0f)},
        {OP_LG_NOT, DECIMAL_VAL(2.5f), DECIMAL_VAL(0.0f)},
        {OP_LG_NOT, NULL_VAL, INTEGER_VAL(1)},
    };
    for (const Case& c : cases) {
        Assembler a;
        a.Constant(c.X).Op(c.Op).Return();
        VMValue result = Run(a.Finish(Module, "main"));
        ASSERT_EQ(result.Type, c.Expected.Type) << opcodeNames[c.Op];
        EXPECT_EQ(memcmp(&result.as, &c.Expected.as, 4), 0) << opcodeNames[c.Op];
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMTest, PlusJoinsStringsAndTypeofNamesKinds) {
    Assembler a;
    a.Str("a").Int(1).Op(OP_ADD);
    a.Int(1).Str("a").Op(OP_ADD).Op(OP_ADD);
    a.Str("x").Dec(1.5f).Op(OP_ADD).Op(OP_ADD);
    a.Str("").Op(OP_NULL).Op(OP_ADD).Op(OP_ADD);
    a.Return();
    VMValue result = Run(a.Finish(Module, "main"));
    ASSERT_TRUE(IS_STRING(result));
    EXPECT_STREQ(AS_CSTRING(result), "a11ax1.500000null");

    const char* expected[] = {"null", "integer", "decimal", "string"};
    VMValue operands[] = {NULL_VAL, INTEGER_VAL(1), DECIMAL_VAL(1), OBJECT_VAL(CopyString("s"))};
    for (int i = 0; i < 4; i++) {
        Assembler t;
        t.Constant(operands[i]).Op(OP_TYPEOF).Return();
        VMValue name = Run(t.Finish(Module, "main"));
        ASSERT_TRUE(IS_STRING(name));
        EXPECT_STREQ(AS_CSTRING(name), expected[i]);
    }
}

// A number joined to a string costs the result and nothing else, and
// reads as print writes it, on either side.
TEST_F(VMTest, PlusWithANumberMakesOnlyTheResult) {
    struct {
        VMValue Left, Right;
        std::string Text;
    } cases[] = {
        {OBJECT_VAL(CopyString("item")), INTEGER_VAL(42), "item42"},
        {OBJECT_VAL(CopyString("n")), INTEGER_VAL(INT32_MIN), "n-2147483648"},
        {INTEGER_VAL(-7), OBJECT_VAL(CopyString("x")), "-7x"},
        {DECIMAL_VAL(0.25f), OBJECT_VAL(CopyString("")), "0.250000"},
        {OBJECT_VAL(CopyString("a\0b", 3)), INTEGER_VAL(0), std::string("a\0b0", 4)},
    };
    for (auto& c : cases) {
        Assembler a;
        a.Constant(c.Left).Constant(c.Right).Op(OP_ADD).Return();
        ObjFunction* function = a.Finish(Module, "main");
        size_t before = CountObjectsForTest();
        VMValue result = Run(function);
        EXPECT_EQ(CountObjectsForTest(), before + 1) << c.Text;
        ASSERT_TRUE(IS_STRING(result));
        EXPECT_EQ(std::string(AS_CSTRING(result), AS_STRING(result)->Length), c.Text);
        EXPECT_EQ(AS_CSTRING(result)[c.Text.size()], '\0');
        EXPECT_EQ(AS_STRING(result)->Hash, 0u);
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMTest, LinkedGlobalsReadThroughAndConvertOnAssignment) {
    int engineInt = 5;
    float engineDec = 1.0f;
    ScriptManager::GlobalLinkInteger(NULL, "lives", &engineInt);
    ScriptManager::GlobalLinkDecimal(NULL, "speed", &engineDec);
    Assembler a;
    a.Named(OP_GET_GLOBAL, "lives").Int(1).Op(OP_ADD).Op(OP_POP);
    a.Dec(2.7f).Named(OP_SET_GLOBAL, "lives").Op(OP_POP);
    a.Int(3).Named(OP_SET_GLOBAL, "speed").Op(OP_POP);
    a.Str("no").Named(OP_SET_GLOBAL, "lives").Op(OP_POP);
    a.Named(OP_GET_GLOBAL, "lives").Return();
    VMValue result = Run(a.Finish(Module, "main"));
    EXPECT_INT(result, 2);
    EXPECT_EQ(engineInt, 2);
    EXPECT_FLOAT_EQ(engineDec, 3.0f);
    EXPECT_TRUE(Reported("Expected value to be of type Integer instead of String.")) << AllReports();
}

TEST_F(VMTest, GlobalErrorsNameTheVariable) {
    ScriptManager::GlobalConstInteger(NULL, "MAX", 9);
    Assembler a;
    a.Named(OP_GET_GLOBAL, "missing").Op(OP_POP);
    a.Op(OP_GET_GLOBAL).U32(0x1234ABCD).Op(OP_POP);
    a.Int(1).Named(OP_SET_GLOBAL, "MAX").Op(OP_POP);
    a.Int(1).Named(OP_SET_GLOBAL, "nothing").Op(OP_POP);
    a.Named(OP_GET_GLOBAL, "MAX").Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 9);
    EXPECT_TRUE(Reported("Variable \"missing\" does not exist.")) << AllReports();
    EXPECT_TRUE(Reported("Variable $[1234ABCD] does not exist.")) << AllReports();
    EXPECT_TRUE(Reported("Cannot redefine constant \"MAX\"!")) << AllReports();
    EXPECT_TRUE(Reported("Global variable \"nothing\" does not exist.")) << AllReports();
}

// The cached global read must see every later change: a new global that
// shadows a constant, an assignment, a removal.
TEST_F(VMTest, GlobalCacheFollowsChanges) {
    ScriptManager::GlobalConstInteger(NULL, "value", 1);
    Assembler a;
    a.Named(OP_GET_GLOBAL, "value").Return();
    ObjFunction* read = a.Finish(Module, "main");
    EXPECT_INT(Run(read), 1);
    EXPECT_INT(Run(read), 1);
    DefineGlobal("value", INTEGER_VAL(2));
    EXPECT_INT(Run(read), 2);
    DefineGlobal("value", INTEGER_VAL(3));
    EXPECT_INT(Run(read), 3);
    for (int i = 0; i < 100; i++) {
        char name[32];
        snprintf(name, sizeof name, "other%d", i);
        DefineGlobal(name, INTEGER_VAL(i)); // grows and re-lays the table
    }
    EXPECT_INT(Run(read), 3);
    ScriptManager::Globals->Remove(NameHash("value"));
    EXPECT_INT(Run(read), 1);
}

TEST_F(VMTest, ModuleLocalsAndStackInstructions) {
    Assembler a;
    a.Int(10).Op(OP_DEFINE_MODULE_LOCAL);
    a.Op(OP_GET_MODULE_LOCAL).U16(5).Op(OP_POP); // beyond: null, no error
    a.Int(7).Op(OP_SET_MODULE_LOCAL).U16(9).Op(OP_POP);
    a.Int(5).Int(6).Op(OP_COPY).U8(2);        // 5 6 5 6
    a.Op(OP_SUBTRACT).Op(OP_SUBTRACT);        // 5 - (6 - 1)... 5 6 -1 -> 5 7
    a.Op(OP_SUBTRACT);                        // -2
    a.Op(OP_GET_MODULE_LOCAL).U16(0).Op(OP_ADD).Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 8);
    ASSERT_EQ(Module->Locals->size(), 1u);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMTest, LongForwardJumpLands) {
    Assembler a;
    Assembler::Label target = a.NewLabel();
    a.Jump(OP_JUMP, target);
    for (int i = 0; i < 40000; i++)
        a.Op(OP_NULL);
    a.Bind(target).Int(42).Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 42);
}

// ---------------------------------------------------------------- stack and frames

TEST_F(VMTest, StackOverflowAndUnderflowAreFatalAndBounded) {
    for (int i = 0; i < STACK_SIZE_MAX; i++)
        Thread->Push(INTEGER_VAL(i));
    EXPECT_TRUE(Reports.empty());
    Thread->Push(INTEGER_VAL(-1));
    EXPECT_EQ(Thread->StackSize(), STACK_SIZE_MAX);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Fatal[0]);
    EXPECT_NE(Reports[0].find("Count: 16384"), std::string::npos);

    Thread->ResetStack();
    Thread->Stack[0] = INTEGER_VAL(77);
    VMValue bottom = Thread->Pop();
    EXPECT_INT(bottom, 77);
    EXPECT_EQ(Thread->StackSize(), 0);
    EXPECT_TRUE(Reported("Stack underflow!"));

    // An instruction that pops an empty stack.
    Reports.clear();
    Assembler a;
    a.Op(OP_POP).Op(OP_ADD).Int(1).Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 1);
    EXPECT_TRUE(Reported("Stack underflow!"));
}

TEST_F(VMTest, FrameOverflowIsFatalAtTheSixtyFifthCall) {
    // event down() { return down(); }
    Assembler a;
    a.Named(OP_GET_GLOBAL, "down").Call(0).Return();
    ObjFunction* down = a.Finish(Module, "down");
    DefineGlobal("down", OBJECT_VAL(down));
    Answer = ERROR_RES_IGNORE_ALL;
    VMValue result = Thread->RunEntityFunction(down, 0);
    EXPECT_TRUE(IS_NULL(result));
    ASSERT_GE(Reports.size(), 1u);
    EXPECT_TRUE(Fatal[0]);
    EXPECT_NE(Reports[0].find("Frame overflow. (Count 64 / 64)"), std::string::npos);
    EXPECT_EQ(Thread->FrameCount, 0u);
    EXPECT_EQ(Thread->StackSize(), 0);
}

TEST_F(VMTest, ArgumentCountsAndOptionalParameters) {
    // event f(a, b?) { return b; }
    Assembler f(2, 1);
    f.GetLocal(2).Return();
    DefineGlobal("f", OBJECT_VAL(f.Finish(Module, "f")));
    Assembler g(1);
    g.GetLocal(1).Return();
    DefineGlobal("g", OBJECT_VAL(g.Finish(Module, "g")));

    Assembler a;
    a.Named(OP_GET_GLOBAL, "f").Int(1).Call(1);                       // b = null
    a.Named(OP_GET_GLOBAL, "f").Int(1).Int(2).Int(3).Call(3);         // too many
    a.Named(OP_GET_GLOBAL, "g").Call(0);                              // wrong count
    a.Int(4).Call(0);                                                 // not callable
    a.Op(OP_NEW_ARRAY).U32(4).Return();
    VMValue result = Run(a.Finish(Module, "main"));
    ASSERT_TRUE(IS_ARRAY(result));
    ArrayValues& values = *AS_ARRAY(result)->Values;
    // Each failed call left exactly one null, so the array holds four.
    ASSERT_EQ(values.size(), 4u);
    for (VMValue v : values)
        EXPECT_TRUE(IS_NULL(v));
    EXPECT_TRUE(Reported("Expected at most 2 arguments to function call, got 3.")) << AllReports();
    EXPECT_TRUE(Reported("Expected 1 arguments to function call, got 0.")) << AllReports();
    EXPECT_TRUE(Reported("Could not call value!")) << AllReports();
    EXPECT_EQ(Thread->StackSize(), 0);
}

// A failed call keeps later locals in their slots: the local after it must
// still read the value stored there.
TEST_F(VMTest, FailedCallsKeepTheStackBalanced) {
    Assembler a;
    a.Int(5).Int(6).Int(7).Call(2); // slot 1: the call's result (null)
    a.Int(11);                      // slot 2
    a.Int(0).Op(OP_NULL).Op(OP_NEW).U8(1); // not a class, one argument: one null
    a.Op(OP_POP);
    a.Int(3).Invoke(0, "nothing").Op(OP_POP);
    a.GetLocal(2).Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 11);
    EXPECT_TRUE(Reported("Could not instantiate class!")) << AllReports();
    EXPECT_TRUE(Reported("Only instances and classes have methods.")) << AllReports();
}

TEST_F(VMTest, RunEntityFunctionGivesNullWhenNoCallStarted) {
    Assembler good;
    good.Int(99).Return();
    ObjFunction* ok = good.Finish(Module, "ok");
    EXPECT_INT(Thread->RunEntityFunction(ok, 0), 99);
    Assembler bad(2);
    bad.Int(1).Return();
    ObjFunction* two = bad.Finish(Module, "two");
    VMValue result = Thread->RunEntityFunction(two, 0);
    EXPECT_TRUE(IS_NULL(result));
    EXPECT_TRUE(Reported("Expected 2 arguments to function call, got 0."));
}

TEST_F(VMTest, OpcodesWithoutHandlersEndTheRun) {
    for (uint8 op : {(uint8)OP_ERROR, (uint8)OP_SUPER, (uint8)74, (uint8)200, (uint8)255}) {
        Reports.clear();
        Assembler a;
        a.Int(1).Op(op).Int(2).Return();
        ObjFunction* function = a.Finish(Module, "main");
        Thread->Push(INTEGER_VAL(123));
        VMValue result = Thread->RunEntityFunction(function, 0);
        EXPECT_TRUE(IS_NULL(result)) << (int)op;
        EXPECT_EQ(Thread->FrameCount, 0u);
        EXPECT_EQ(Thread->StackSize(), 1);
        EXPECT_INT(Thread->Pop(), 123);
        ASSERT_EQ(Reports.size(), 1u) << (int)op;
        EXPECT_NE(Reports[0].find("Unknown opcode"), std::string::npos);
    }
}

// ---------------------------------------------------------------- natives

static VMValue NativeSum(int argCount, VMValue* args, uint32 threadID) {
    int32 sum = 0;
    for (int i = 0; i < argCount; i++)
        sum += args[i].as.Integer;
    return INTEGER_VAL(sum);
}

static VMValue NativeThrows(int argCount, VMValue* args, uint32 threadID) {
    throw "gave up";
}

TEST_F(VMTest, NativesRunAndAThrownTextBecomesNull) {
    DefineGlobal("sum", OBJECT_VAL(NewNative(NativeSum)));
    DefineGlobal("boom", OBJECT_VAL(NewNative(NativeThrows)));
    Assembler a;
    a.Named(OP_GET_GLOBAL, "sum").Int(2).Int(3).Int(4).Call(3);
    a.Named(OP_GET_GLOBAL, "boom").Int(1).Call(1);
    a.Op(OP_NEW_ARRAY).U32(2).Return();
    VMValue result = Run(a.Finish(Module, "main"));
    ASSERT_TRUE(IS_ARRAY(result));
    EXPECT_INT((*AS_ARRAY(result)->Values)[0], 9);
    EXPECT_TRUE(IS_NULL((*AS_ARRAY(result)->Values)[1]));
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A native that takes the script lock and then gives up leaves it free:
// another VM thread could otherwise never take it again.
static VMValue NativeLocksThenThrows(int argCount, VMValue* args, uint32 threadID) {
    ScriptManager::Lock();
    ScriptManager::Lock();
    throw "gave up while locked";
}

TEST_F(VMTest, ANativeThatThrowsWhileLockedLeavesTheLockFree) {
    DefineGlobal("stuck", OBJECT_VAL(NewNative(NativeLocksThenThrows)));
    Assembler a;
    a.Named(OP_GET_GLOBAL, "stuck").Call(0).Return();
    ObjFunction* run = a.Finish(Module, "main");
    ScriptManager::ThreadCount = 2; // as while a second VM thread runs: Locks take the mutex
    VMValue result = Run(run);
    ScriptManager::ThreadCount = 1;
    EXPECT_TRUE(IS_NULL(result));
    EXPECT_TRUE(ScriptMutexIsFree());
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A native that runs script code on the same thread: the inner run ends at
// its own return and the outer script goes on.
static ObjFunction* InnerFunction = NULL;
static VMValue NativeReenters(int argCount, VMValue* args, uint32 threadID) {
    VMThread* thread = &ScriptManager::Threads[threadID];
    thread->Push(INTEGER_VAL(20));
    VMValue inner = thread->RunEntityFunction(InnerFunction, 1);
    thread->Pop();
    return INTEGER_VAL(inner.as.Integer + args[0].as.Integer);
}

TEST_F(VMTest, NestedRunFromANativeReturnsToTheOuterScript) {
    InnerFunction = MakeFib(Module);
    DefineGlobal("fib", OBJECT_VAL(InnerFunction));
    DefineGlobal("outer", OBJECT_VAL(NewNative(NativeReenters)));
    Assembler a;
    a.Int(1000).Named(OP_GET_GLOBAL, "outer").Int(5).Call(1).Op(OP_ADD).Return();
    EXPECT_INT(Run(a.Finish(Module, "main")), 1000 + 6765 + 5);
    EXPECT_EQ(Thread->FrameCount, 0u);
}

// An entity's event, with locals of its own, run on its own and from a
// native in the middle of a script call whose locals the call reads after
// it: the event's frame goes at its return without a trace on the stack,
// and the outer call goes on with its values and ends as its caller
// expects.
static ObjFunction* EventFunction = NULL;
static ObjInstance* EventReceiver = NULL;
static VMValue NativeRunsEvent(int argCount, VMValue* args, uint32 threadID) {
    ScriptManager::Threads[threadID].RunEntityEvent(EventFunction, EventReceiver);
    return INTEGER_VAL(1);
}

TEST_F(VMTest, AnEventRunLeavesTheStackAndTheCallAroundItAsTheyWere) {
    EventReceiver = NewInstance(NewClass(Murmur::EncryptString("Thing")));
    // var a = 7; var b = a + 1; this.x = b + a; a = b;
    Assembler event;
    event.Int(7).GetLocal(1).Int(1).Op(OP_ADD);
    event.GetLocal(0).GetLocal(2).GetLocal(1).Op(OP_ADD).Named(OP_SET_PROPERTY, "x").Op(OP_POP);
    event.GetLocal(2).SetLocal(1).Op(OP_POP).Op(OP_NULL).Return();
    EventFunction = event.Finish(Module, "Update");
    DefineGlobal("runEvent", OBJECT_VAL(NewNative(NativeRunsEvent)));
    // var a = 100; var b = a + 20; var r = runEvent(); return a + b + r;
    Assembler outer;
    outer.Int(100).GetLocal(1).Int(20).Op(OP_ADD);
    outer.Named(OP_GET_GLOBAL, "runEvent").Call(0);
    outer.GetLocal(1).GetLocal(2).Op(OP_ADD).GetLocal(3).Op(OP_ADD).Return();
    ObjFunction* call = outer.Finish(Module, "main");
    for (int run = 0; run < 2; run++) {
        Thread->Push(INTEGER_VAL(123));
        InstanceFields::Put(EventReceiver, "x", INTEGER_VAL(0));
        if (run == 0)
            Thread->RunEntityEvent(EventFunction, EventReceiver);
        else
            EXPECT_INT(Run(call), 221);
        VMValue x;
        ASSERT_TRUE(InstanceFields::Get(EventReceiver, "x", &x));
        EXPECT_INT(x, 15);
        EXPECT_EQ(Thread->FrameCount, 0u) << run;
        EXPECT_EQ(Thread->DroppedRunFrame, (uint32)-1) << run;
        ASSERT_EQ(Thread->StackSize(), 1) << run;
        EXPECT_INT(Thread->Pop(), 123);
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// Every integer operator fused with a constant, a local or a literal 1 or 0
// operand, and with a local and one of those, alone or as a statement that
// stores a local: the same results and errors as the instructions one by
// one,
// for the edges of each operator (shifts past 31 and negative, division
// by zero and by -1, a negative modulus) and for operands that are not
// two integers.
TEST_F(TranslationTest, ArithmeticFormsAsTheirInstructions) {
    const uint8 table[] = {OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_MODULO, OP_BW_AND, OP_BW_OR, OP_BW_XOR,
        OP_BITSHIFT_LEFT, OP_BITSHIFT_RIGHT};
    const VMValue lefts[] = {INTEGER_VAL(7), INTEGER_VAL(-9), INTEGER_VAL(INT_MIN), INTEGER_VAL(INT_MAX),
        DECIMAL_VAL(2.5f)};
    const VMValue rights[] = {INTEGER_VAL(3), INTEGER_VAL(0), INTEGER_VAL(-1), INTEGER_VAL(33), INTEGER_VAL(-3),
        DECIMAL_VAL(0.5f), OBJECT_VAL(CopyString("x"))};
    for (uint8 op : table) {
        for (VMValue left : lefts) {
            for (VMValue right : rights) {
                std::string what = std::string(opcodeNames[op]) + " " + Text(left) + " " + Text(right);
                { // CONSTANT k; op
                    Assembler a;
                    a.Constant(left).Constant(right).Op(op).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; op
                    Assembler a;
                    a.Constant(right).Constant(left).GetLocal(1).Op(op).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // CONSTANT k; op; SET_LOCAL s; POP
                    Assembler a;
                    a.Int(0).Constant(left).Constant(right).Op(op).SetLocal(1).Op(OP_POP).GetLocal(1).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; CONSTANT k; op
                    Assembler a;
                    a.Constant(left).GetLocal(1).Constant(right).Op(op).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; CONSTANT k; op; SET_LOCAL s; POP, into another local
                    Assembler a;
                    a.Int(0).Constant(left).GetLocal(2).Constant(right).Op(op).SetLocal(1).Op(OP_POP);
                    a.GetLocal(1).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; GET_LOCAL b; op; SET_LOCAL s; POP
                    Assembler a;
                    a.Int(0).Constant(left).Constant(right).GetLocal(2).GetLocal(3).Op(op).SetLocal(1).Op(OP_POP);
                    a.GetLocal(1).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
            }
            for (uint8 literal : {OP_TRUE, OP_FALSE}) {
                std::string what = std::string(opcodeNames[op]) + " " + Text(left) + " " + opcodeNames[literal];
                { // TRUE or FALSE; op
                    Assembler a;
                    a.Constant(left).Op(literal).Op(op).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; TRUE or FALSE; op
                    Assembler a;
                    a.Constant(left).GetLocal(1).Op(literal).Op(op).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
                { // GET_LOCAL a; TRUE or FALSE; op; SET_LOCAL a; POP: `a += 1;`
                    Assembler a;
                    a.Constant(left).GetLocal(1).Op(literal).Op(op).SetLocal(1).Op(OP_POP).GetLocal(1).Return();
                    ObjFunction* function = a.Finish(Module, "main");
                    ExpectSameAsReference(function, what.c_str());
                }
            }
        }
    }
}

// One case of a switch, as the compiler lays it out, with the literal as a
// constant or as the TRUE and FALSE that 1 and 0 compile to: a match
// enters the case, a miss goes on with the value, and a value that is not
// an integer compares as EQUAL does.
TEST_F(TranslationTest, SwitchCasesBranchAsTheComparisonDoes) {
    const VMValue values[] = {INTEGER_VAL(0), INTEGER_VAL(1), INTEGER_VAL(5), DECIMAL_VAL(1.0f), NULL_VAL,
        OBJECT_VAL(CopyString("1"))};
    const int literals[] = {0, 1, 5};
    for (VMValue value : values) {
        for (int literal : literals) {
            Assembler a;
            Assembler::Label miss = a.NewLabel(), match = a.NewLabel();
            a.Constant(value).Op(OP_COPY).U8(1);
            if (literal == 0 || literal == 1)
                a.Op(literal ? OP_TRUE : OP_FALSE);
            else
                a.Int(literal);
            a.Op(OP_EQUAL).Jump(OP_JUMP_IF_FALSE, miss).Op(OP_POPN).U8(2).Jump(OP_JUMP, match);
            a.Bind(miss).Op(OP_POP).Op(OP_POP).Int(20).Return();
            a.Bind(match).Int(10).Return();
            ObjFunction* function = a.Finish(Module, "main");
            std::string what = Text(value) + " case " + std::to_string(literal);
            ExpectSameAsReference(function, what.c_str());
        }
    }
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A local's field read with the local kept below it, as `local.x op= ...`
// starts: for an instance that has the field, one that lacks it, and
// values that hold no fields.
TEST_F(TranslationTest, KeptReceiverFieldReadAsItsInstructions) {
    ObjClass* klass = NewClass(Murmur::EncryptString("Thing"));
    ObjInstance* with = NewInstance(klass);
    InstanceFields::Put(with, "x", INTEGER_VAL(2));
    ObjInstance* without = NewInstance(klass);
    const VMValue receivers[] = {OBJECT_VAL(with), OBJECT_VAL(without), INTEGER_VAL(3), NULL_VAL};
    for (VMValue receiver : receivers) {
        Assembler a;
        a.Constant(receiver).GetLocal(1).Op(OP_COPY).U8(1).Named(OP_GET_PROPERTY, "x").Return();
        ObjFunction* function = a.Finish(Module, "main");
        ExpectSameAsReference(function, Text(receiver).c_str());
    }
}

// `local.f op= operand;` (and `local.f = local.f op operand;`) as one
// instruction: for every mix of integers,
// decimals, values that are no numbers and missing fields, in plain
// fields and in fields linked to engine memory (a decimal into a linked
// integer takes the conversion of the ordinary write), with a local's
// field, a constant or the literal 1 as the operand, and for receivers
// that hold no fields. The fast and the locked run each get instances of
// their own, made alike, and must end with the same field and reports.
TEST_F(TranslationTest, FieldUpdateStatementsAsTheirInstructions) {
    struct Linked {
        int32 Integer = 40;
        float32 Decimal = 1.25f;
    };
    enum Kind { INTEGER, BIG, DECIMAL, TEXT, MISSING, LINKED_INTEGER, LINKED_DECIMAL, NOT_INSTANCE };
    const Kind fieldKinds[] = {INTEGER, BIG, DECIMAL, TEXT, MISSING, LINKED_INTEGER, LINKED_DECIMAL, NOT_INSTANCE};
    const Kind operandKinds[] = {INTEGER, DECIMAL, TEXT, MISSING, LINKED_DECIMAL, NOT_INSTANCE};
    ObjClass* klass = NewClass(Murmur::EncryptString("Thing"));
    std::vector<std::unique_ptr<Linked>> linked; // outlives every run
    // A receiver whose field "f" (or "g") is of the kind.
    auto make = [&](Kind kind, const char* name) {
        linked.emplace_back(new Linked()); // one for each receiver, so that runs pair up
        if (kind == NOT_INSTANCE)
            return INTEGER_VAL(3);
        ObjInstance* instance = NewInstance(klass);
        switch (kind) {
        case INTEGER:
            InstanceFields::Put(instance, name, INTEGER_VAL(7));
            break;
        case BIG:
            InstanceFields::Put(instance, name, INTEGER_VAL(2147483647));
            break;
        case DECIMAL:
            InstanceFields::Put(instance, name, DECIMAL_VAL(2.5f));
            break;
        case TEXT:
            InstanceFields::Put(instance, name, OBJECT_VAL(CopyString("text")));
            break;
        case LINKED_INTEGER:
            InstanceFields::Put(instance, name, LINKED_INTEGER_VAL(&linked.back()->Integer));
            break;
        case LINKED_DECIMAL:
            InstanceFields::Put(instance, name, LINKED_DECIMAL_VAL(&linked.back()->Decimal));
            break;
        default:
            break;
        }
        return OBJECT_VAL(instance);
    };
    struct Operator {
        uint8 Op;
    } operators[] = {{OP_ADD}, {OP_SUBTRACT}, {OP_MULTIPLY}};
    const VMValue constants[] = {INTEGER_VAL(3), DECIMAL_VAL(0.5f), OBJECT_VAL(CopyString("more"))};
    // One run: locals 1 and 2 are the receiver and the operand's holder,
    // then the statement and a read of the field it wrote.
    // `local.f op= operand;` keeps the receiver with COPY, `local.f =
    // local.f op operand;` reads it again.
    auto build = [&](VMValue receiver, VMValue other, uint8 op, int form, VMValue constant, bool copy) {
        Assembler a;
        a.Constant(receiver).Constant(other);
        a.GetLocal(1);
        if (copy)
            a.Op(OP_COPY).U8(1);
        else
            a.GetLocal(1);
        a.Named(OP_GET_PROPERTY, "f");
        if (form == 0)
            a.GetLocal(2).Named(OP_GET_PROPERTY, "g");
        else if (form == 1)
            a.Constant(constant);
        else
            a.Op(OP_TRUE);
        a.Op(op).Named(OP_SET_PROPERTY, "f").Op(OP_POP);
        a.GetLocal(1).Named(OP_GET_PROPERTY, "f").Return();
        return a.Finish(Module, "main");
    };
    for (bool copy : {true, false})
    for (const Operator& op : operators) {
        for (Kind field : fieldKinds) {
            for (int form = 0; form < 3; form++) {
                size_t variants = form == 0 ? sizeof operandKinds / sizeof operandKinds[0]
                                            : form == 1 ? sizeof constants / sizeof constants[0] : 1;
                for (size_t v = 0; v < variants; v++) {
                    Kind operand = form == 0 ? operandKinds[v] : INTEGER;
                    VMValue constant = form == 1 ? constants[v] : NULL_VAL;
                    std::string what = std::string(opcodeNames[op.Op]) + " field kind " + std::to_string(field) +
                                       " form " + std::to_string(form) + " variant " + std::to_string(v) +
                                       (copy ? " kept" : " read again");
                    ObjFunction* fast = build(make(field, "f"), make(operand, "g"), op.Op, form, constant, copy);
                    ObjFunction* locked = build(make(field, "f"), make(operand, "g"), op.Op, form, constant, copy);
                    ExpectSameAsReference(fast, locked, what.c_str(), 2);
                }
            }
        }
    }
    // The linked members the runs wrote, in order: each pair alike.
    for (size_t i = 0; i + 3 < linked.size(); i += 4) {
        EXPECT_EQ(linked[i]->Integer, linked[i + 2]->Integer) << i;
        EXPECT_EQ(linked[i]->Decimal, linked[i + 2]->Decimal) << i;
    }
}

// Chains of `+` (a + b + c ...) build their string in place: the texts,
// the casts and the errors are those of the steps one by one, and a string
// that something else holds by the time the next step runs (a local, a
// copy, the saved-value register) is never changed by it.
static VMValue TextOf(int argCount, VMValue* args, uint32 threadID) {
    return OBJECT_VAL(CopyString("called"));
}

TEST_F(TranslationTest, PlusChainsJoinAsTheirStepsDo) {
    DefineGlobal("called", OBJECT_VAL(NewNative(TextOf)));
    std::vector<std::pair<const char*, std::function<void(Assembler&)>>> chains = {
        {"string first", [](Assembler& a) { a.Str("s").Int(1).Op(OP_ADD).Str("x").Op(OP_ADD).Dec(2.5f).Op(OP_ADD); }},
        {"numbers first", [](Assembler& a) { a.Int(1).Int(2).Op(OP_ADD).Str("x").Op(OP_ADD).Int(3).Op(OP_ADD); }},
        {"null joined", [](Assembler& a) { a.Str("a").Op(OP_NULL).Op(OP_ADD).Str("b").Op(OP_ADD); }},
        {"null added", [](Assembler& a) { a.Op(OP_NULL).Int(1).Op(OP_ADD).Str("x").Op(OP_ADD); }},
        {"long texts", [](Assembler& a) {
             a.Str(std::string(300, 'a').c_str());
             for (int i = 0; i < 6; i++)
                 a.Str(std::string(100 + 50 * i, 'b').c_str()).Op(OP_ADD);
         }},
        {"a call between", [](Assembler& a) {
             a.Str("a").Named(OP_GET_GLOBAL, "called").Call(0).Op(OP_ADD).Str("c").Op(OP_ADD);
         }},
        // slot 1 takes the first step's string, which the next must not change
        {"kept in a local", [](Assembler& a) {
             a.Op(OP_NULL).Str("a").Str("b").Op(OP_ADD).SetLocal(1).Str("c").Op(OP_ADD).GetLocal(1).Op(OP_ADD);
         }},
        {"kept as a copy", [](Assembler& a) {
             a.Str("a").Str("b").Op(OP_ADD).Op(OP_COPY).U8(1).Str("c").Op(OP_ADD).Op(OP_ADD);
         }},
        {"kept as the saved value", [](Assembler& a) {
             a.Str("a").Str("b").Op(OP_ADD).Op(OP_COPY).U8(1).Op(OP_SAVE_VALUE).Str("c").Op(OP_ADD);
             a.Op(OP_LOAD_VALUE).Op(OP_ADD);
         }},
    };
    for (auto& chain : chains) {
        Assembler a;
        chain.second(a);
        a.Return();
        ObjFunction* function = a.Finish(Module, "main");
        ExpectSameAsReference(function, chain.first);
        VMValue result = Run(function);
        ASSERT_TRUE(IS_STRING(result)) << chain.first;
        EXPECT_EQ(strlen(AS_CSTRING(result)), AS_STRING(result)->Length) << chain.first;
    }
    // The first chain's three steps make one string.
    Assembler a;
    chains[0].second(a);
    a.Return();
    ObjFunction* function = a.Finish(Module, "main");
    size_t before = CountObjectsForTest();
    EXPECT_STREQ(AS_CSTRING(Run(function)), "s1x2.500000");
    EXPECT_EQ(CountObjectsForTest(), before + 1);
}

// A method call whose receiver or argument is a local or a constant reads
// them where they are, and a property of an enumeration, a namespace or a
// class is read from its table: as the instructions one by one, for
// receivers of every kind a call meets (an instance with a script method,
// an array stepped by foreach from a state that is null, in range, out of
// range or no integer, a class, a value with no methods).
TEST_F(TranslationTest, CallsAndTableReadsFromOperandsWhereTheyAre) {
    ObjClass* klass = NewClass(NameHash("Thing"));
    Assembler twice(1);
    twice.GetLocal(1).Op(OP_COPY).U8(1).Op(OP_ADD).Return();
    klass->Methods->Put(NameHash("twice"), OBJECT_VAL(twice.Finish(Module, "twice", "Thing")));
    klass->Fields->Put(NameHash("limit"), INTEGER_VAL(40));
    klass->Methods->Put(NameHash("twiceToo"), OBJECT_VAL(twice.Finish(Module, "twiceToo", "Thing")));
    ObjInstance* thing = NewInstance(klass);
    ObjArray* array = NewArray();
    array->Values->push_back(INTEGER_VAL(5));
    array->Values->push_back(INTEGER_VAL(6));
    ObjEnum* colors = NewEnum(NameHash("Colors"));
    colors->Fields->Put(NameHash("Red"), INTEGER_VAL(3));
    ObjNamespace* space = NewNamespace(NameHash("Space"));
    space->Fields->Put(NameHash("Red"), DECIMAL_VAL(0.5f));
    Assembler less(2);
    less.GetLocal(1).GetLocal(2).Op(OP_SUBTRACT).Return();
    klass->Methods->Put(NameHash("less"), OBJECT_VAL(less.Finish(Module, "less", "Thing")));
    struct Call {
        VMValue Receiver;
        const char* Method;
        std::vector<VMValue> Arguments;
    } calls[] = {
        {OBJECT_VAL(thing), "twice", {INTEGER_VAL(21)}},
        {OBJECT_VAL(thing), "twice", {OBJECT_VAL(CopyString("ab"))}},
        {OBJECT_VAL(thing), "missing", {}},
        {OBJECT_VAL(thing), "less", {INTEGER_VAL(9), INTEGER_VAL(4)}},
        {OBJECT_VAL(thing), "less", {DECIMAL_VAL(1.5f), INTEGER_VAL(4)}},
        {OBJECT_VAL(thing), "less", {INTEGER_VAL(9)}},
        {OBJECT_VAL(klass), "twiceToo", {INTEGER_VAL(4)}},
        {OBJECT_VAL(array), "iterate", {NULL_VAL}},
        {OBJECT_VAL(array), "iterate", {INTEGER_VAL(0)}},
        {OBJECT_VAL(array), "iterate", {INTEGER_VAL(1)}},
        {OBJECT_VAL(array), "iteratorValue", {INTEGER_VAL(1)}},
        {OBJECT_VAL(array), "iteratorValue", {INTEGER_VAL(2)}},
        {OBJECT_VAL(array), "iteratorValue", {OBJECT_VAL(CopyString("x"))}},
        {INTEGER_VAL(7), "twice", {INTEGER_VAL(1)}},
    };
    for (const Call& c : calls) {
        std::string what = std::string(c.Method) + " on " + Text(c.Receiver);
        for (const VMValue& argument : c.Arguments)
            what += " with " + Text(argument);
        // The receiver and the arguments as locals, then each argument in
        // turn as a constant.
        for (size_t constant = 0; constant <= c.Arguments.size(); constant++) {
            Assembler a;
            a.Constant(c.Receiver);
            for (const VMValue& argument : c.Arguments)
                a.Constant(argument);
            a.GetLocal(1);
            for (size_t i = 0; i < c.Arguments.size(); i++) {
                if (constant == i + 1)
                    a.Constant(c.Arguments[i]);
                else
                    a.GetLocal((uint8)(i + 2));
            }
            a.Invoke((uint8)c.Arguments.size(), c.Method).Return();
            ExpectSameAsReference(a.Finish(Module, "main"), (what + ", constant " + std::to_string(constant)).c_str());
        }
    }
    DefineGlobal("Colors", OBJECT_VAL(colors));
    DefineGlobal("Space", OBJECT_VAL(space));
    DefineGlobal("Thing", OBJECT_VAL(klass));
    const char* reads[][2] = {{"Colors", "Red"}, {"Colors", "Blue"}, {"Space", "Red"}, {"Thing", "limit"},
        {"Thing", "twiceToo"}, {"Thing", "none"}};
    for (auto& read : reads) {
        Assembler a;
        a.Named(OP_GET_GLOBAL, read[0]).Named(OP_GET_PROPERTY, read[1]).Return();
        ObjFunction* function = a.Finish(Module, "main");
        std::string what = std::string(read[0]) + "." + read[1];
        ExpectSameAsReference(function, function, what.c_str(), 2);
    }
}

// Code the translation leaves to the reference interpreter runs there,
// from start to end: two paths that reach one instruction with different
// stack depths, a pop of the frame's slot 0, a switch table.
TEST_F(TranslationTest, CodeThatCannotBeTranslatedRunsOnTheReference) {
    std::vector<std::pair<const char*, std::function<void(Assembler&)>>> bodies = {
        {"depths that differ", [](Assembler& a) {
             Assembler::Label join = a.NewLabel();
             a.Int(4).Op(OP_TRUE).Jump(OP_JUMP_IF_FALSE, join).Op(OP_POP).Int(5).Int(6);
             a.Bind(join).Return();
         }},
        {"slot 0 popped", [](Assembler& a) { a.Op(OP_POP).Int(3).Return(); }},
        {"a switch table", [](Assembler& a) {
             // OP_SWITCH of 2 on the cases 1 and 2 (constants 0 and 1): no
             // entry matches before the second.
             int one = a.AddConstant(INTEGER_VAL(1)), two = a.AddConstant(INTEGER_VAL(2));
             a.Int(2).Op(OP_SWITCH).U16(6).U16(2);
             a.U8(0).U16(0).U8((uint8)one);
             a.U8(0).U16(3).U8((uint8)two);
             a.Int(10).Return().Op(OP_NULL).Int(20).Return();
         }},
    };
    for (auto& body : bodies) {
        Assembler a;
        body.second(a);
        ObjFunction* function = a.Finish(Module, "main");
        ExpectSameAsReference(function, function, body.first, 1, false);
    }
}

// An instruction left to the reference interpreter that leaves the stack
// otherwise than its kind does (a declaration refused: an event or method
// index beyond the module's functions) hands its frame over, and the frame
// goes on in the reference interpreter, re-entering the register code only
// where the stack is as the translation had it.
TEST_F(TranslationTest, AStepThatMissesItsStackEffectHandsTheFrameOver) {
    for (int loops = 0; loops < 2; loops++) {
        Assembler a;
        a.Int(0);                           // slot 1: a sum
        a.Op(OP_EVENT).U8(200);             // pushes nothing: no such function
        Assembler::Label top = a.NewLabel(), out = a.NewLabel();
        a.Int(0);                           // a counter, one slot lower than the translation has it
        a.Bind(top).GetLocal(2).Int(loops ? 50 : 0).Op(OP_LESS).Jump(OP_JUMP_IF_FALSE, out).Op(OP_POP);
        a.GetLocal(1).GetLocal(2).Op(OP_ADD).SetLocal(1).Op(OP_POP);
        a.GetLocal(2).Op(OP_INCREMENT).SetLocal(2).Op(OP_POP).JumpBack(top);
        a.Bind(out).Op(OP_POP).GetLocal(1).Int(1000).Op(OP_MULTIPLY).GetLocal(2).Op(OP_ADD).Return();
        ObjFunction* function = a.Finish(Module, "main");
        ExpectSameAsReference(function, (std::string("loops ") + std::to_string(loops)).c_str());
        EXPECT_INT(Run(function), loops ? 1225 * 1000 + 50 : 0);
    }
}

// Errors raised in register code, through each way it reaches the
// reference interpreter or a native, report the line of the instruction and
// the lines of the calls that led there, as the stack machine's do.
static VMValue NativeRaises(int argCount, VMValue* args, uint32 threadID) {
    ScriptManager::Threads[threadID].ThrowRuntimeError(false, "raised by a native");
    return NULL_VAL;
}

TEST_F(TranslationTest, ErrorsReportTheLinesOfTheStackMachine) {
    DefineGlobal("raise", OBJECT_VAL(NewNative(NativeRaises)));
    std::vector<std::pair<const char*, std::function<void(Assembler&)>>> bodies = {
        {"an operator", [](Assembler& a) { a.Line(3).Op(OP_NULL).Line(4).Int(1).Op(OP_SUBTRACT).Return(); }},
        {"a native", [](Assembler& a) { a.Line(5).Named(OP_GET_GLOBAL, "raise").Line(6).Call(0).Return(); }},
        {"a property", [](Assembler& a) { a.Line(7).Int(3).Line(8).Named(OP_GET_PROPERTY, "x").Return(); }},
        {"an element", [](Assembler& a) { a.Line(9).Op(OP_NEW_ARRAY).U32(0).Int(2).Line(10).Op(OP_GET_ELEMENT).Return(); }},
        {"a call", [](Assembler& a) { a.Line(11).Int(3).Line(12).Call(0).Return(); }},
    };
    for (auto& body : bodies) {
        Assembler inner(1);
        body.second(inner);
        DefineGlobal("inner", OBJECT_VAL(inner.Finish(Module, "inner")));
        Assembler outer;
        outer.Line(20).Int(0).Line(21).Named(OP_GET_GLOBAL, "inner").Int(7).Call(1).Line(22).Return();
        ObjFunction* function = outer.Finish(Module, "main");
        size_t before = Reports.size();
        ExpectSameAsReference(function, body.first);
        ASSERT_GT(Reports.size(), before) << body.first;
        EXPECT_NE(Reports.back().find("on Line 21"), std::string::npos) << Reports.back();
    }
}

// c[i] of two locals and a stored element as a statement, for arrays by
// index in and out of range and maps by present, missing and empty keys,
// and for values that hold no elements: the same as the instructions.
TEST_F(TranslationTest, ElementFormsAsTheirInstructions) {
    ObjArray* array = NewArray();
    array->Values->push_back(INTEGER_VAL(4));
    array->Values->push_back(OBJECT_VAL(CopyString("second")));
    ObjMap* map = NewMap();
    MapImpl::Put(map, "key", INTEGER_VAL(9));
    DefineGlobal("kept", OBJECT_VAL(NewArray()));
    const VMValue containers[] = {OBJECT_VAL(array), OBJECT_VAL(map), INTEGER_VAL(3), NULL_VAL};
    const VMValue indexes[] = {INTEGER_VAL(1), INTEGER_VAL(2), INTEGER_VAL(-1), OBJECT_VAL(CopyString("key")),
        OBJECT_VAL(CopyString("none")), OBJECT_VAL(CopyString("")), DECIMAL_VAL(1.0f)};
    for (VMValue container : containers) {
        for (VMValue index : indexes) {
            std::string what = Text(container) + "[" + Text(index) + "]";
            {
                Assembler a;
                a.Constant(container).Constant(index).GetLocal(1).GetLocal(2).Op(OP_GET_ELEMENT).Return();
                ObjFunction* function = a.Finish(Module, "main");
                ExpectSameAsReference(function, what.c_str());
            }
            {
                Assembler a;
                a.Constant(container).Constant(index).Int(77).Op(OP_SET_ELEMENT).Op(OP_POP);
                a.Constant(container).Constant(index).Op(OP_GET_ELEMENT).Return();
                ObjFunction* function = a.Finish(Module, "main");
                ExpectSameAsReference(function, what.c_str());
            }
        }
    }
}

} // namespace
