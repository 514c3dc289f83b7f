#include "ScriptRunner.h"

#include <Engine/Bytecode/SafePoint.h>

// A stop request (what SIGINT and SIGTERM make) ends a run of script code
// at its next call, return or backward jump, wherever it is: the run comes
// back as if its functions had returned null, the log says where it was,
// and from then on no script code runs at all.

namespace {

VMValue Stop_Now(int argCount, VMValue* args, uint32 threadID) {
    SafePoint::RequestStop("a test");
    return NULL_VAL;
}

class StopInRunTest : public ScriptRunTest {
protected:
    bool StopBeforeRun = false;

    void SetUp() override {
        ScriptRunTest::SetUp();
        BeforeRun = [this]() {
            ObjClass* klass = StandardLibrary::InitClass("Stop");
            ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
            ScriptManager::DefineNative(klass, "Now", Stop_Now);
            if (StopBeforeRun)
                SafePoint::RequestStop("a test");
        };
    }
    void TearDown() override {
        SafePoint::ClearStop();
        ScriptRunTest::TearDown();
    }

    int Count(const std::string& part) const {
        int count = 0;
        for (size_t at = Logged.find(part); at != std::string::npos; at = Logged.find(part, at + 1))
            count++;
        return count;
    }
};

TEST_F(StopInRunTest, TheRunEndsWhereverTheRequestFindsItAndSaysWhere) {
    struct {
        const char* Name;
        const char* Source;
        const char* Printed;
        std::vector<std::string> Logged; // in this order, each "Stopped by" line with its place
    } cases[] = {
        {"a loop at the top level", "print 1;\nwhile (true) { Stop.Now(); }\nprint 2;\n", "1\n",
            {"In top-level function", "line 2:", "Stopped by a test.", "Call Trace (Thread 0):"}},
        {"a loop in a called event",
            "event spin() {\n    while (true) { Stop.Now(); }\n}\nprint 1;\nspin();\nprint 2;\n", "1\n",
            {"In function spin", "line 2:", "Stopped by a test.", "called top-level function",
                "called function spin"}},
        // The callback's run ends and the native goes on with null; the
        // calling run ends at its own next safe point.
        {"a loop in a native's callback",
            "event byValue(a, b) {\n    while (true) { Stop.Now(); }\n}\nvar list = [2, 1, 3];\n"
            "Array.Sort(list, byValue);\nprint \"sorted\";\nwhile (true) {}\nprint \"never\";\n",
            "\"sorted\"\n", {"In function byValue", "Stopped by a test.", "In top-level function", "line 7:",
                                "Stopped by a test."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Source, false), c.Printed) << c.Name;
        ExpectInOrder(Logged, c.Logged);
        EXPECT_EQ(Count("Stopped by"), (int)std::count(c.Logged.begin(), c.Logged.end(), "Stopped by a test."))
            << c.Name << "\n" << Logged;
        SafePoint::ClearStop();
    }
}

TEST_F(StopInRunTest, AfterTheRequestNoScriptCodeRunsUntilItIsCleared) {
    StopBeforeRun = true;
    EXPECT_EQ(Run("print 1;\nwhile (true) {}\n", false), "");
    EXPECT_EQ(Count("Stopped by"), 0) << "a run that never began has no place to report\n" << Logged;

    SafePoint::ClearStop();
    StopBeforeRun = false;
    EXPECT_EQ(Run("var n = 0;\nfor (var i = 0; i < 3; i++) n += i;\nprint n;\n", false), "3\n");
}

} // namespace
