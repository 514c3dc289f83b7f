/*
 * Runs hand-assembled bytecode through the VM to check classes, method call sites, super calls,
 * elements, enumerations, namespaces, `with` loops and error reports. Tests build functions with
 * an Assembler, finish them into a module, run them, and compare the returned value and the
 * collected reports. Slot 0 of a frame holds the receiver, arguments follow from slot 1, and
 * values left on the stack become the next slots, so a wrong push or pop shifts everything after
 * it. Several tests run the same function twice, because the second run meets call sites that the
 * first has already filled.
 */
#include "VMTestUtils.h"

#include <Engine/Bytecode/InstanceFields.h>

#include <thread>

namespace {

// The value is evaluated once, which matters because it is often a Run call. ASSERT_EQ returns
// from the enclosing function on a wrong tag, so the macro fits only functions returning void, and
// the payload is not read under another type.
#define EXPECT_INT(value, expected)              \
    do {                                         \
        VMValue v_ = (value);                    \
        ASSERT_EQ(v_.Type, (uint32)VAL_INTEGER); \
        EXPECT_EQ(v_.as.Integer, (expected));    \
    } while (0)

class VMClassTest : public VMTest {
protected:
    // Declares a class the way compiled top-level code does: OP_CLASS,
    // optional OP_INHERIT, OP_DEFINE_GLOBAL, then one OP_METHOD per method
    // (each method is a function of the module).
    ObjClass* Declare(const char* name, const char* parent, std::vector<std::pair<const char*, ObjFunction*>> methods) {
        Assembler top;
        top.Op(OP_CLASS).U32(NameHash(name)).U8(0);
        if (parent)
            top.Named(OP_INHERIT, parent);
        top.Named(OP_DEFINE_GLOBAL, name);
        for (auto& method : methods) {
            // OP_METHOD names its function by its index in the module, so the method must already
            // have been finished into this Module. The search has no end test of its own. The
            // index is written as one byte, so it has to stay below 256.
            size_t index = 0;
            while ((*Module->Functions)[index] != method.second)
                index++;
            // The class is fetched by name again for each method. When the name was already
            // declared, the methods thus reach the class registered under it.
            top.Named(OP_GET_GLOBAL, name).Op(OP_METHOD).U8((uint8)index).U32(NameHash(method.first));
        }
        top.Op(OP_NULL).Return();
        Run(top.Finish(Module, "main"));
        // Looked up by name, so a repeated declaration returns the class that was registered
        // first.
        return ScriptManager::GetObjectClass(name);
    }

    // Finishing into Module is what lets Declare find the function later. In the body, slot 0 is
    // `this` and the arguments start at slot 1.
    ObjFunction* Method(int arity, std::function<void(Assembler&)> body) {
        Assembler a(arity);
        body(a);
        return a.Finish(Module, "method");
    }
};

TEST_F(VMClassTest, ConstructorFieldsAndMethodCalls) {
    // class Counter { Counter() { this.count = 0; } add(n) { this.count = this.count + n; return this; } get() ... }
    ObjFunction* init = Method(0, [](Assembler& a) {
        // OP_SET_PROPERTY leaves the assigned value on the stack, hence the pop. The initializer
        // then returns its receiver.
        a.GetLocal(0).Int(0).Named(OP_SET_PROPERTY, "count").Op(OP_POP).GetLocal(0).Return();
    });
    ObjFunction* add = Method(1, [](Assembler& a) {
        // The receiver is pushed twice: the first stays below as the target of the write, the
        // second is used up by reading count.
        a.GetLocal(0).GetLocal(0).Named(OP_GET_PROPERTY, "count").GetLocal(1).Op(OP_ADD);
        a.Named(OP_SET_PROPERTY, "count").Op(OP_POP).GetLocal(0).Return();
    });
    ObjFunction* get = Method(0, [](Assembler& a) { a.GetLocal(0).Named(OP_GET_PROPERTY, "count").Return(); });
    ObjClass* counter = Declare("Counter", NULL, {{"Counter", init}, {"add", add}, {"get", get}});
    ASSERT_TRUE(counter);
    // The method named like its class has become the initializer.
    EXPECT_TRUE(IS_FUNCTION(counter->Initializer));
    ASSERT_TRUE(init->ClassName);
    EXPECT_STREQ(init->ClassName->Chars, "Counter");

    Assembler a;
    a.Named(OP_GET_GLOBAL, "Counter").Op(OP_NEW).U8(0); // slot 1
    Assembler::Label loop = a.NewLabel(), done = a.NewLabel();
    a.Int(0);                                           // slot 2: i
    // The jump leaves the condition on the stack, so it is popped on both ways: here when the loop
    // goes on, and at `done` when it ends.
    a.Bind(loop).GetLocal(2).Int(100).Op(OP_LESS).Jump(OP_JUMP_IF_FALSE, done).Op(OP_POP);
    // Adds i & 3, which runs 0, 1, 2, 3 and so on. Over 100 rounds that is 25 * 6 = 150.
    a.GetLocal(1).GetLocal(2).Int(3).Op(OP_BW_AND).Invoke(1, "add").Op(OP_POP);
    // This is i++ as a statement: the old value is copied and saved, i is increased and stored,
    // then the saved value is loaded and dropped. The stack ends as it began, which keeps i in
    // slot 2.
    a.GetLocal(2).Op(OP_COPY).U8(1).Op(OP_SAVE_VALUE).Op(OP_INCREMENT).SetLocal(2).Op(OP_POP).Op(OP_LOAD_VALUE).Op(OP_POP);
    a.JumpBack(loop);
    a.Bind(done).Op(OP_POP).GetLocal(1).Invoke(0, "get").Return();
    ObjFunction* run = a.Finish(Module, "run");
    EXPECT_INT(Run(run), 150);
    EXPECT_TRUE(Reports.empty()) << AllReports();

    // A method added after the call sites cached the old one is called
    // from then on; so is a field that holds a function.
    ObjFunction* add2 = Method(1, [](Assembler& a) { a.GetLocal(0).Return(); });
    // DefineMethod takes the class from the thread's stack, so it has to be pushed first.
    ScriptManager::Threads[0].Push(OBJECT_VAL(counter));
    ScriptManager::DefineMethod(&ScriptManager::Threads[0], add2, NameHash("add"));
    EXPECT_INT(Run(run), 0); // add no longer adds: count stays 0
}

TEST_F(VMClassTest, MethodCacheSeesAParentMethodShadowedLater) {
    ObjFunction* parentName = Method(0, [](Assembler& a) { a.Int(1).Return(); });
    ObjFunction* childName = Method(0, [](Assembler& a) { a.Int(2).Return(); });
    Declare("Base", NULL, {{"name", parentName}});
    ObjClass* derived = Declare("Derived", "Base", {});
    Assembler a;
    a.Named(OP_GET_GLOBAL, "Derived").Op(OP_NEW).U8(0).Invoke(0, "name").Return();
    ObjFunction* run = a.Finish(Module, "run");
    // The first run fills the call site and the second goes through what it remembered.
    EXPECT_INT(Run(run), 1);
    EXPECT_INT(Run(run), 1);
    // Writes straight into the method table, without DefineMethod. The call site must still notice
    // that the inherited method is now shadowed.
    derived->Methods->Put(NameHash("name"), OBJECT_VAL(childName));
    EXPECT_INT(Run(run), 2);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// One call site over receivers of more classes than it remembers at once,
// in turn, some inheriting the method: each call reaches its receiver's
// method, also after a class that inherited it gains its own.
TEST_F(VMClassTest, OneCallSiteOverManyReceiverClasses) {
    // K1 < K0 and K3 < K2 inherit `id`; the others define their own.
    const char* names[] = {"K0", "K1", "K2", "K3", "K4", "K5"};
    std::vector<ObjClass*> classes;
    for (int k = 0; k < 6; k++) {
        // Each class's method returns its own number, k + 1. For K1 and K3 it is built but not
        // attached, so those two answer with their parent's number.
        ObjFunction* id = Method(0, [k](Assembler& a) { a.Int(k + 1).Return(); });
        bool inherits = k == 1 || k == 3;
        std::vector<std::pair<const char*, ObjFunction*>> methods;
        if (!inherits)
            methods.push_back({"id", id});
        classes.push_back(Declare(names[k], inherits ? names[k - 1] : NULL, methods));
    }
    // The one Invoke sits in a function of its own, so all 15 calls pass through the same call
    // site with changing receivers.
    ObjFunction* callId = Method(1, [](Assembler& a) { a.GetLocal(1).Invoke(0, "id").Return(); });
    DefineGlobal("callId", OBJECT_VAL(callId));
    // Visits all six classes in a row, then returns to earlier ones in another order, with some
    // immediate repeats.
    const int order[] = {0, 1, 2, 3, 4, 5, 5, 3, 1, 4, 2, 0, 1, 1, 5};
    Assembler a;
    a.Int(0); // slot 1: sum = sum * 7 + id
    for (int k : order) {
        // Multiplying by 7 makes the result depend on the order, so two swapped answers are
        // noticed where a plain sum would hide them. K0, K1, K2 give 1, then 1 * 7 + 1 = 8, then 8
        // * 7 + 3 = 59. The modulo keeps the numbers small.
        a.GetLocal(1).Int(7).Op(OP_MULTIPLY);
        a.Named(OP_GET_GLOBAL, "callId").Named(OP_GET_GLOBAL, names[k]).Op(OP_NEW).U8(0).Call(1);
        a.Op(OP_ADD).Int(1000003).Op(OP_MODULO).SetLocal(1).Op(OP_POP);
    }
    a.GetLocal(1).Return();
    ObjFunction* run = a.Finish(Module, "run");
    auto expected = [&](const int* ids) {
        int32 sum = 0;
        for (int k : order)
            sum = (sum * 7 + ids[k]) % 1000003;
        return sum;
    };
    // K1 answers with the 1 of K0, and K3 with the 3 of K2.
    const int inherited[] = {1, 1, 3, 3, 5, 6};
    EXPECT_INT(Run(run), expected(inherited));
    EXPECT_INT(Run(run), expected(inherited));
    ObjFunction* own = Method(0, [](Assembler& a) { a.Int(20).Return(); });
    // K1 alone gains a method. K0 must keep answering 1, so what the site remembers for one class
    // may not leak into another.
    classes[1]->Methods->Put(NameHash("id"), OBJECT_VAL(own));
    const int owned[] = {1, 20, 3, 3, 5, 6};
    EXPECT_INT(Run(run), expected(owned));
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// With C < B < A, B's method calling super.who() must reach A: starting from
// the receiver's class would find B's own method again and never stop.
TEST_F(VMClassTest, SuperResolvesFromTheDefiningClass) {
    ObjFunction* whoA = Method(0, [](Assembler& a) { a.Int(1).Return(); });
    ObjFunction* whoB = Method(0, [](Assembler& a) {
        // The last argument makes this a super call. The receiver is still slot 0, and only the
        // class where the search starts differs.
        a.GetLocal(0).Invoke(0, "who", true).Int(10).Op(OP_ADD).Return();
    });
    ObjFunction* whoC = Method(0, [](Assembler& a) {
        a.GetLocal(0).Invoke(0, "who", true).Int(100).Op(OP_ADD).Return();
    });
    // super.tag reads a static field of the grand-parent through B.
    ObjFunction* tagB = Method(0, [](Assembler& a) {
        a.GetLocal(0).Op(OP_GET_SUPERCLASS).Named(OP_GET_PROPERTY, "tag").Return();
    });
    ObjClass* A = Declare("A", NULL, {{"who", whoA}});
    Declare("B", "A", {{"who", whoB}, {"tagB", tagB}});
    Declare("C", "B", {{"who", whoC}});
    A->Fields->Put(NameHash("tag"), INTEGER_VAL(7));

    Assembler a;
    a.Named(OP_GET_GLOBAL, "C").Op(OP_NEW).U8(0);
    a.GetLocal(1).Invoke(0, "who").GetLocal(1).Invoke(0, "tagB").Op(OP_ADD).Return();
    // The calls nest as C adds 100, B adds 10 and A returns 1, giving 111. B's inherited tagB adds
    // the 7 stored on A.
    EXPECT_INT(Run(a.Finish(Module, "run")), 111 + 7);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

TEST_F(VMClassTest, PropertyErrorsLeaveOneNull) {
    Declare("Plain", NULL, {});
    // Each failing instruction must leave exactly one value, as a success would. One too many or
    // too few would shift the later slots and the four values collected at the end.
    Assembler a;
    a.Named(OP_GET_GLOBAL, "Plain").Op(OP_NEW).U8(0);            // slot 1
    a.GetLocal(1).Named(OP_GET_PROPERTY, "missing");             // slot 2: null
    a.Int(5).Named(OP_GET_PROPERTY, "x");                        // slot 3: null
    a.Named(OP_GET_GLOBAL, "Plain").Int(1).Op(OP_NEW).U8(1);     // slot 4: null (no initializer)
    a.GetLocal(1).Named(OP_HAS_PROPERTY, "missing");             // slot 5: 0
    // Collects the top four values, slots 2 to 5. Slot 1 stays below as the instance.
    a.Op(OP_NEW_ARRAY).U32(4).Return();
    VMValue result = Run(a.Finish(Module, "run"));
    ASSERT_TRUE(IS_ARRAY(result));
    ArrayValues& v = *AS_ARRAY(result)->Values;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(IS_NULL(v[0]) && IS_NULL(v[1]) && IS_NULL(v[2]));
    EXPECT_INT(v[3], 0);
    EXPECT_TRUE(Reported("Undefined property \"missing\".")) << AllReports();
    EXPECT_TRUE(Reported("Could not find \"missing\" in instance!")) << AllReports();
    EXPECT_TRUE(Reported("Only instances and classes have properties; value was of type Integer.")) << AllReports();
    EXPECT_TRUE(Reported("Expected no arguments to initializer, got 1.")) << AllReports();
}

TEST_F(VMClassTest, MapsAndArraysThroughElements) {
    Assembler a;
    // The key "a" appears twice in the literal, and the later value, 3, wins.
    a.Str("a").Int(1).Str("b").Int(2).Str("a").Int(3).Op(OP_NEW_MAP).U32(3); // slot 1
    a.GetLocal(1).Str("b").Int(20).Op(OP_SET_ELEMENT).Op(OP_POP);
    a.GetLocal(1).Str("b").Int(21).Op(OP_SET_ELEMENT).Op(OP_POP);          // same key again
    a.GetLocal(1).Str("a").Op(OP_GET_ELEMENT);                               // 3
    a.GetLocal(1).Str("b").Op(OP_GET_ELEMENT);                               // 21
    a.GetLocal(1).Str("zz").Op(OP_GET_ELEMENT);                              // null, no error
    // Index 3 is the first one past the end of three elements.
    a.Int(1).Int(2).Int(3).Op(OP_NEW_ARRAY).U32(3).Int(3).Op(OP_GET_ELEMENT); // out of bounds
    // The pair is refused but the map is still made, so the result is an empty map and not null.
    a.Int(7).Int(8).Op(OP_NEW_MAP).U32(1);                                   // integer key: refused
    a.Op(OP_NEW_ARRAY).U32(5).Return();
    VMValue result = Run(a.Finish(Module, "run"));
    ASSERT_TRUE(IS_ARRAY(result));
    ArrayValues& v = *AS_ARRAY(result)->Values;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_INT(v[0], 3);
    EXPECT_INT(v[1], 21);
    EXPECT_TRUE(IS_NULL(v[2]));
    EXPECT_TRUE(IS_NULL(v[3]));
    ASSERT_TRUE(IS_MAP(v[4]));
    EXPECT_EQ(AS_MAP(v[4])->Values->Count, 0);
    EXPECT_TRUE(Reported("Index 3 is out of bounds of array of size 3.")) << AllReports();
    EXPECT_TRUE(Reported("Cannot use a key of type Integer in a map.")) << AllReports();
    // Exactly two reports, which shows that reading the absent key "zz" gave null silently.
    EXPECT_EQ(Reports.size(), 2u) << AllReports();
}

TEST_F(VMClassTest, EnumerationsAndNamespaces) {
    Assembler a;
    a.Named(OP_NEW_ENUM, "Color").Named(OP_DEFINE_GLOBAL, "Color");
    // OP_ADD_ENUM leaves the member's value on the stack. It is saved so that the next member can
    // continue from it.
    a.Named(OP_GET_GLOBAL, "Color").Int(3).Named(OP_ADD_ENUM, "Red").Op(OP_SAVE_VALUE);
    // Loads the 3 of Red and steps it by 1, so Green becomes 4.
    a.Named(OP_GET_GLOBAL, "Color").Op(OP_LOAD_VALUE).Int(1).Op(OP_ENUM_NEXT).Named(OP_ADD_ENUM, "Green").Op(OP_POP);
    a.Named(OP_GET_GLOBAL, "Color").Named(OP_GET_PROPERTY, "Green");
    a.Str("s").Int(1).Op(OP_ENUM_NEXT);                          // null, no error
    a.Named(OP_GET_GLOBAL, "Color").Int(1).Named(OP_SET_PROPERTY, "Red"); // refused
    a.Op(OP_NEW_ARRAY).U32(3).Return();
    VMValue result = Run(a.Finish(Module, "run"));
    ASSERT_TRUE(IS_ARRAY(result));
    ArrayValues& v = *AS_ARRAY(result)->Values;
    EXPECT_INT(v[0], 4);
    EXPECT_TRUE(IS_NULL(v[1]));
    EXPECT_TRUE(IS_NULL(v[2]));
    EXPECT_TRUE(Reported("Cannot modify the values of an enumeration.")) << AllReports();

    ObjNamespace* space = NewNamespace(NameHash("Space"));
    space->Fields->Put(NameHash("answer"), INTEGER_VAL(42));
    ScriptManager::Constants->Put(NameHash("Space"), OBJECT_VAL(space));
    Assembler b;
    // Using the namespace a second time must change nothing. Its field is then found by the bare
    // name.
    b.Named(OP_USE_NAMESPACE, "Space").Named(OP_USE_NAMESPACE, "Space").Named(OP_GET_GLOBAL, "answer").Return();
    EXPECT_INT(Run(b.Finish(Module, "run")), 42);
    EXPECT_TRUE(space->InUse);
}

TEST_F(VMClassTest, ClassDeclaredTwiceMergesIntoTheFirst) {
    ObjFunction* one = Method(0, [](Assembler& a) { a.Int(1).Return(); });
    ObjFunction* two = Method(0, [](Assembler& a) { a.Int(2).Return(); });
    ObjFunction* extra = Method(0, [](Assembler& a) { a.Int(3).Return(); });
    ObjClass* first = Declare("Twice", NULL, {{"m", one}});
    ObjClass* second = Declare("Twice", NULL, {{"m", two}, {"n", extra}});
    EXPECT_EQ(first, second);
    // The shared name m counts once and n is new, so there are two methods, not three.
    EXPECT_EQ(first->Methods->Count, 2);
}

TEST_F(VMClassTest, WithOverAnInstanceRunsOnceAndRestoresTheReceiver) {
    Declare("Thing", NULL, {});
    Assembler a;
    a.Int(5);                                                 // slot 1: the receiver slot
    a.Named(OP_GET_GLOBAL, "Thing").Op(OP_NEW).U8(0);         // target
    Assembler::Label body = a.NewLabel(), past = a.NewLabel();
    // The start instruction puts the target into slot 1 and sets the 5 aside. With nothing to
    // visit it jumps to `past`. The step goes back to `body` while targets remain, and the end
    // instruction puts the 5 back.
    a.With(WITH_MODE_START_SLOT, 1, past);
    a.Bind(body).GetLocal(1).Int(9).Named(OP_SET_PROPERTY, "seen").Op(OP_POP);
    a.With(WITH_MODE_STEP, 0, body);
    a.With(WITH_MODE_END, 0, past).Bind(past);
    // Null skips the whole loop, past its end instruction.
    Assembler::Label body2 = a.NewLabel(), past2 = a.NewLabel();
    // The jump has to land behind the end instruction as well, because a loop that never started
    // has no receiver to restore.
    a.Op(OP_NULL).With(WITH_MODE_START_SLOT, 1, past2);
    a.Bind(body2).Int(1).Named(OP_SET_GLOBAL, "never").Op(OP_POP);
    a.With(WITH_MODE_STEP, 0, body2);
    a.With(WITH_MODE_END, 0, past2).Bind(past2);
    a.GetLocal(1).Return();
    EXPECT_INT(Run(a.Finish(Module, "run")), 5);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// `new` and the first write of a field have shortcuts on the lock-free
// path; they must end as the ordinary path (used while another VM thread
// runs) ends: the same instance fields, the same errors, the same nulls.
TEST_F(VMClassTest, NewAndFirstFieldWritesMatchTheOrdinaryPath) {
    // Pair(a, b) { this.a = a; this.b = b; }  (returns this)
    ObjFunction* init = Method(2, [](Assembler& a) {
        a.GetLocal(0).GetLocal(1).Named(OP_SET_PROPERTY, "a").Op(OP_POP);
        a.GetLocal(0).GetLocal(2).Named(OP_SET_PROPERTY, "b").Op(OP_POP).GetLocal(0).Return();
    });
    ObjClass* pair = Declare("Pair", NULL, {{"Pair", init}});
    Declare("Bare", NULL, {});
    Assembler a;
    a.Named(OP_GET_GLOBAL, "Pair").Int(1).Int(2).Op(OP_NEW).U8(2);                // slot 1
    a.Named(OP_GET_GLOBAL, "Pair").Int(1).Op(OP_NEW).U8(1);                       // slot 2: null, error
    a.Named(OP_GET_GLOBAL, "Bare").Op(OP_NEW).U8(0);                              // slot 3
    a.GetLocal(3).Int(4).Named(OP_SET_PROPERTY, "c");                             // slot 4: 4
    // The operand is an integer, not a class. The failed `new` must still replace it by one null.
    a.Int(5).Op(OP_NEW).U8(0);                                                    // slot 5: null, error
    a.GetLocal(1).Named(OP_GET_PROPERTY, "a").GetLocal(1).Named(OP_GET_PROPERTY, "b").Op(OP_ADD); // slot 6
    a.GetLocal(3).Named(OP_GET_PROPERTY, "c");                                    // slot 7
    a.Op(OP_NEW_ARRAY).U32(7).Return();
    ObjFunction* run = a.Finish(Module, "run");

    std::string texts[2];
    for (int locked = 0; locked < 2; locked++) {
        Reports.clear();
        // A count of 2 sends the same code down the locked path without starting a second thread.
        ScriptManager::ThreadCount = locked ? 2 : 1;
        VMValue result = Run(run);
        // Put back before the first ASSERT, which could leave the test early and let later tests
        // run with a count of 2.
        ScriptManager::ThreadCount = 1;
        ASSERT_TRUE(IS_ARRAY(result));
        ArrayValues& v = *AS_ARRAY(result)->Values;
        ASSERT_EQ(v.size(), 7u);
        ASSERT_TRUE(IS_INSTANCE(v[0]));
        EXPECT_EQ(AS_INSTANCE(v[0])->Object.Class, pair);
        EXPECT_EQ((int)InstanceFields::Count(AS_INSTANCE(v[0])), 2);
        EXPECT_TRUE(IS_NULL(v[1]));
        EXPECT_INT(v[3], 4);
        EXPECT_TRUE(IS_NULL(v[4]));
        EXPECT_INT(v[5], 3);
        EXPECT_INT(v[6], 4);
        EXPECT_TRUE(Reported("Expected 2 arguments to function call, got 1.")) << AllReports();
        EXPECT_TRUE(Reported("Cannot instantiate non-class.")) << AllReports();
        // Keeps the message and drops the trace. A report without a trace is kept whole, since
        // find then gives npos and substr takes all of the text.
        for (const std::string& report : Reports)
            texts[locked] += report.substr(0, report.find("Call Trace")) + "\n";
    }
    // Both passes must report the same errors in the same order.
    EXPECT_EQ(texts[0], texts[1]);

    // A later initializer is the one `new` runs.
    ObjFunction* other = Method(2, [](Assembler& a) {
        a.GetLocal(0).Int(9).Named(OP_SET_PROPERTY, "a").Op(OP_POP).GetLocal(0).Return();
    });
    // Replaces the initializer after earlier runs have used it. The result 9 can only come from
    // the new one, as the old one would set a to 1.
    ScriptManager::Threads[0].Push(OBJECT_VAL(pair));
    ScriptManager::DefineMethod(&ScriptManager::Threads[0], other, NameHash("Pair"));
    Reports.clear();
    Assembler b;
    b.Named(OP_GET_GLOBAL, "Pair").Int(1).Int(2).Op(OP_NEW).U8(2).Named(OP_GET_PROPERTY, "a").Return();
    EXPECT_INT(Run(b.Finish(Module, "run")), 9);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// A method call site remembers the method, not its rewritten code: code
// put in the method's place later runs as it is.
TEST_F(VMClassTest, MethodWithReplacedCodeRunsTheNewCode) {
    ObjFunction* method = Method(0, [](Assembler& a) { a.Int(1).Return(); });
    // True counts as 1 in an addition, so this returns 5 + 1 = 6.
    ObjFunction* replacement = Method(0, [](Assembler& a) { a.Int(5).Op(OP_TRUE).Op(OP_ADD).Return(); });
    Declare("Swapped", NULL, {{"m", method}});
    Assembler a;
    a.Named(OP_GET_GLOBAL, "Swapped").Op(OP_NEW).U8(0).Invoke(0, "m").Return();
    ObjFunction* run = a.Finish(Module, "run");
    EXPECT_INT(Run(run), 1);
    EXPECT_INT(Run(run), 1);
    Chunk saved = method->Chunk;
    // The function object stays the same and only its code changes, so a call site that had kept
    // the old code would still return 1.
    method->Chunk = replacement->Chunk;
    EXPECT_INT(Run(run), 6);
    // Each function has its own chunk again before the objects are released, and the old code must
    // still run correctly.
    method->Chunk = saved;
    EXPECT_INT(Run(run), 1);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// An instance with a write hook gets every new field through the hook,
// never straight into its table.
static int HookedWrites = 0;
// Returning true tells the VM that the write has been handled, so no field is stored. The count
// lives in a static because a plain function pointer carries no state.
static bool CountingSetter(Obj*, uint32, VMValue, uint32) {
    HookedWrites++;
    return true;
}

TEST_F(VMClassTest, FirstFieldWriteGoesThroughTheInstancesHook) {
    ObjClass* klass = Declare("Hooked", NULL, {});
    ObjInstance* instance = NewInstance(klass);
    // The hook is set on this one instance and not on its class, so the shortcut for new fields
    // has to look at the instance.
    instance->PropertySet = CountingSetter;
    DefineGlobal("hooked", OBJECT_VAL(instance));
    Assembler a;
    a.Named(OP_GET_GLOBAL, "hooked").Int(1).Named(OP_SET_PROPERTY, "x").Op(OP_POP);
    a.Named(OP_GET_GLOBAL, "hooked").Int(2).Named(OP_SET_PROPERTY, "y").Return();
    HookedWrites = 0;
    // The assignment still yields its value, 2, though the hook stored nothing.
    EXPECT_INT(Run(a.Finish(Module, "run")), 2);
    EXPECT_EQ(HookedWrites, 2);
    EXPECT_EQ((int)InstanceFields::Count(instance), 0);
    EXPECT_TRUE(Reports.empty()) << AllReports();
}

// ---------------------------------------------------------------- error reports

TEST_F(VMTest, ErrorReportNamesFunctionFileLineAndTrace) {
    Assembler inner(0);
    inner.Line(3).Op(OP_NULL).Int(1).Op(OP_ADD).Line(4).Return();
    DefineGlobal("inner", OBJECT_VAL(inner.Finish(Module, "inner")));
    Assembler outer(0);
    outer.Line(10).Named(OP_GET_GLOBAL, "inner").Line(11).Call(0).Return();
    Run(outer.Finish(Module, "main"));
    ASSERT_EQ(Reports.size(), 1u) << AllReports();
    // The whole text is compared, so a change of wording or spacing fails here. The trace runs
    // from the outermost call inwards.
    EXPECT_EQ(Reports[0],
        "In function inner of test.zsl, line 3:\n\n"
        "    Cannot perform \"plus\" operation on non-number value of type Null.\n"
        "\nCall Trace (Thread 0):\n"
        "    called top-level function of test.zsl, then\n"
        "    called function inner of test.zsl on Line 11\n");
}

TEST_F(VMTest, ErrorReportWithoutLinesGivesTheOffset) {
    Assembler a;
    a.Op(OP_NULL).Op(OP_NEGATE).Return();
    ObjModule* bare = MakeTestModule(NULL);
    Run(a.Finish(bare, "main"));
    ASSERT_EQ(Reports.size(), 1u);
    // Without line data the report gives a code offset: the two instructions take bytes 0 and 1,
    // so the position past OP_NEGATE is 2. Searching backwards from position 0 and expecting 0 is
    // a starts-with test.
    EXPECT_EQ(Reports[0].rfind("On line 2:\n    Cannot perform \"negate\"", 0), 0u) << Reports[0];
    EXPECT_NE(Reports[0].find("    called top-level function\n"), std::string::npos) << Reports[0];
}

TEST_F(VMTest, ErrorWithoutFramesIsTheTextAlone) {
    Thread->ThrowRuntimeError(false, "Plain %d", 5);
    ASSERT_EQ(Reports.size(), 1u);
    // With no frame running there is no function, line or trace to name, so the formatted text
    // stands alone with its newline.
    EXPECT_EQ(Reports[0], "Plain 5\n");
    EXPECT_STREQ(Thread->GetToken(0xABCDEF), "ABCDEF");
    // The fallback for an unknown hash is padded to eight hex digits, while GetToken above leaves
    // out the leading zeros.
    EXPECT_STREQ(Thread->GetVariableOrMethodName(0x00ABCDEF), "$[00ABCDEF]");
}

TEST_F(VMTest, IgnoreAllSilencesLaterBoxesAndHeadlessCountsAsIgnoreAll) {
    // The fixture's box gives this answer to the first error, and the second then opens no box, so
    // one report remains.
    Answer = ERROR_RES_IGNORE_ALL;
    Thread->ThrowRuntimeError(false, "first");
    Thread->ThrowRuntimeError(false, "second");
    EXPECT_EQ(Reports.size(), 1u);

    ScriptManager::Init();
    // Set after Init, so that this box is the one in place for the third error. Its -1 means no
    // answer could be had, and the error then returns 1 and marks entry 0 of the ignore map.
    VMThread::ShowErrorBox = [](const char*, const char*, bool) { return -1; }; // cannot show
    EXPECT_EQ(Thread->ThrowRuntimeError(false, "third"), 1);
    EXPECT_EQ(VMThread::InstructionIgnoreMap[0], 1);

    // The default box never shows under the headless video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(VMThread::DefaultErrorBox("Script Error", "text", false), -1);
}

// Boxes belong to the main thread; an error on another OS thread is logged
// and goes on, and its name texts are built in that thread's own buffers.
TEST_F(VMTest, ErrorsOnOtherThreadsNeverShowABox) {
    VMThread* other = &ScriptManager::Threads[1];
    // Fetched before the worker runs and compared after it, so a buffer shared by both VM threads
    // would show "beta" here as well.
    const char* mine = Thread->GetVariableOrMethodName(NameHash("alpha"));
    int result = 0;
    const char* theirs = NULL;
    std::thread worker([&]() {
        result = other->ThrowRuntimeError(false, "from a script thread");
        theirs = other->GetVariableOrMethodName(NameHash("beta"));
    });
    // The join comes before result and theirs are read, which rules out a race. The text is still
    // read after the worker has ended, so its buffer has to belong to the VMThread and not to the
    // OS thread.
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Reports.empty());
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "\"alpha\"");
    EXPECT_STREQ(theirs, "\"beta\"");
}

} // namespace
