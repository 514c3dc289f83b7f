// Script events on threads of their own: their arguments and receivers,
// the eight VM thread slots, the script lock while a thread sleeps, and
// the wait for running events when the runtime stops.

#include "Bytecode/ScriptGameTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/ThreadNatives.h>

#include <chrono>
#include <thread>

namespace {

class ThreadNatives : public ScriptGameTest {
protected:
    // Starts the game with its init script and waits for the events it
    // started; what all of it logged is in Log.
    void StartAndWait(const std::string& init) {
        Write("Scripts/init.zsl", init);
        ResourceManager::Init(NULL, NULL);
        VMThread::ShowErrorBox = AnswerScriptErrorBox;
        {
            LogCapture log;
            Scene::Init();
            Thread_WaitForEvents();
            Log = log.Text();
        }
        Printed = Lines(Log);
        Running = true;
    }
    void TearDown() override {
        Thread_Delay = SDL_Delay;
        ScriptGameTest::TearDown();
    }
};

TEST_F(ThreadNatives, EventsRunWithTheirArgumentsAndReceivers) {
    Write("Scripts/check.zsl", "print got;\nprint counter.n;\n");
    Write("Scripts/recheck.zsl", "print counter.n;\n");
    StartAndWait(
        "var got = null;\n"
        "event Worker(a, b) { got = [a, b]; }\n"
        "class Counter {\n"
        "    Counter() { this.n = 0; }\n"
        "    Add(k) { this.n = this.n + k; }\n"
        "}\n"
        "var counter = new Counter();\n"
        "print Thread.RunEvent(Worker, 1, \"a\");\n");
    EXPECT_EQ(Printed, "null\n");
    EXPECT_NE(Log.find("IMPORTANT: Thread 1 closed.\n"), std::string::npos) << Log;
    EXPECT_EQ(Load("check.zsl"), "[1,\"a\"]\n0\n");

    // Scripts reach methods as plain functions; the engine hands out
    // bound ones.
    VMValue counter = ScriptManager::Globals->Get("counter");
    ASSERT_TRUE(IS_INSTANCE(counter));
    VMValue add = AS_OBJECT(counter)->Class->Methods->Get("Add");
    ASSERT_TRUE(IS_FUNCTION(add));
    VMValue args[2] = {OBJECT_VAL(NewBoundMethod(counter, AS_FUNCTION(add))), INTEGER_VAL(5)};
    EXPECT_EQ(Thread_RunEvent(2, args, 0).Type, VAL_NULL);
    Thread_WaitForEvents();
    EXPECT_EQ(Load("recheck.zsl"), "5\n");
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 1u);
}

TEST_F(ThreadNatives, OnlyFunctionsAndBoundMethodsRun) {
    StartAndWait("Thread.RunEvent(5);\nThread.RunEvent();\nThread.RunEvent(\"text\", 1);\n");
    EXPECT_EQ(Printed, "!error: Expected at least 1 arguments but got 0.\n");
    EXPECT_NE(Log.find("5\n    ERROR: No callback.\n"), std::string::npos) << Log;
    EXPECT_NE(Log.find("\"text\"\n    ERROR: No callback.\n"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("closed."), std::string::npos) << Log;
}

// Seven events hold every slot but the main thread's; an eighth is refused.
// Once they end, their slots are free again.
TEST_F(ThreadNatives, EightVMThreadsAtMostAndFreedSlotsAreTakenAgain) {
    Thread_Delay = [](uint32) { std::this_thread::yield(); };
    Write("Scripts/release.zsl", "release = 1;\n");
    // Each event marks its own element: a shared counter would lose
    // increments between threads.
    Write("Scripts/count.zsl", "print finished;\n");
    Write("Scripts/recount.zsl", "print finished;\n");
    Write("Scripts/again.zsl", "Thread.RunEvent(Wait, 8);\n");
    Write("Scripts/init.zsl",
        "var release = 0;\n"
        "var finished = [0, 0, 0, 0, 0, 0, 0, 0, 0];\n"
        "event Wait(index) {\n"
        "    while (release == 0)\n"
        "        Thread.Sleep(1);\n"
        "    finished[index] = 1;\n"
        "}\n"
        "for (var i = 0; i < 8; i++)\n"
        "    Thread.RunEvent(Wait, i);\n");
    Start();
    EXPECT_EQ(Printed, "!error: Cannot start another script thread: all 8 are in use.\n");
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 8u);
    for (uint32 slot = 0; slot < THREAD_COUNT_MAX; slot++)
        EXPECT_TRUE(ScriptManager::IsThreadInUse(slot)) << slot;
    Load("release.zsl");
    Thread_WaitForEvents();
    EXPECT_EQ(Load("count.zsl"), "[1,1,1,1,1,1,1,0,0]\n");
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 1u);

    EXPECT_EQ(Load("again.zsl"), "");
    Thread_WaitForEvents();
    EXPECT_EQ(Load("recount.zsl"), "[1,1,1,1,1,1,1,0,1]\n");
}

// A sleeping script thread holds no script lock: here the main thread
// sleeps until the event it started has ended, which it could not do if
// the sleep kept the lock the event needs to run at all.
TEST_F(ThreadNatives, SleepingLetsTheOtherThreadsRun) {
    Thread_Delay = [](uint32) {
        for (int i = 0; i < 60000 && ScriptManager::ThreadCount.load() > 1; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    StartAndWait(
        "var done = 0;\n"
        "event Setter() { done = 1; }\n"
        "Thread.RunEvent(Setter);\n"
        "Thread.Sleep(100000);\n"
        "print done;\n");
    EXPECT_EQ(Printed, "1\n");
}

// Stopping the runtime waits for the events still running.
TEST_F(ThreadNatives, StoppingWaitsForRunningEvents) {
    Thread_Delay = [](uint32) { std::this_thread::yield(); };
    Write("Scripts/init.zsl",
        "var steps = 0;\n"
        "event Busy() {\n"
        "    for (var i = 0; i < 2000; i++) {\n"
        "        steps = steps + 1;\n"
        "        Thread.Sleep(1);\n"
        "    }\n"
        "}\n"
        "Thread.RunEvent(Busy);\n");
    Start();
    Stop();
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 1u);
    EXPECT_FALSE(ScriptManager::IsThreadInUse(1));
}

} // namespace
