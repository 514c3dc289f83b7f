#include "Bytecode/ScriptGameTestUtils.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>

#include <cstdio>
#include <thread>

// The script manager in a running game: loading files by name and classes
// from the class map, the thread slots, collections and shutdown.

namespace {

class ScriptManagerGameTest : public ScriptGameTest {};

std::string CompiledPath(const char* sourceName) {
    char path[64];
    snprintf(path, sizeof path, "Resources/Objects/%08X.ibc", ScriptManager::MakeFilenameHash(sourceName));
    return path;
}

TEST_F(ScriptManagerGameTest, ScriptsRunOnceByName) {
    Write("Scripts/init.zsl", "print \"init\";\n");
    Write("Scripts/lib/tools.zsl", "print \"tools\";\n");
    Start();
    EXPECT_EQ(Printed, "\"init\"\n");
    EXPECT_EQ(Load("lib/tools.zsl"), "\"tools\"\n");
    EXPECT_EQ(Load("lib/tools"), "") << "the same file, already run";
    EXPECT_EQ(Load("init.zsl"), "");
    EXPECT_EQ(Load("missing.zsl"), "!not loaded\n");
    EXPECT_FALSE(ScriptManager::LoadScript(""));
    EXPECT_FALSE(ScriptManager::LoadScript((const char*)NULL));
    Stop();
}

// A compiled file that does not read is not taken for run: every try
// fails, and its bytes do not stay behind.
TEST_F(ScriptManagerGameTest, AFileThatDoesNotReadFailsEveryTime) {
    Write("Scripts/init.zsl", "");
    Start();
    Write(CompiledPath("broken.zsl"), "ZLVM but nothing a module needs");
    uint32 hash = ScriptManager::MakeFilenameHash("broken.zsl");
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        LogCapture log;
        EXPECT_FALSE(ScriptManager::LoadScript("broken.zsl"));
        EXPECT_FALSE(ScriptManager::Sources->Exists(hash));
        EXPECT_GE(log.Errors(), 1);
    }
    Stop();
}

// The loader refusing a compiled file is reported the way a syntax error
// is; with the default handler the program ends with -1, never going on
// without the file as if start-up had gone well.
TEST_F(ScriptManagerGameTest, ARefusedFileIsASyntaxErrorThatEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write("Scripts/init.zsl", "");
    Start();
    Write(CompiledPath("broken.zsl"), "ZLVM but nothing a module needs");
    uint32 hash = ScriptManager::MakeFilenameHash("broken.zsl");
    char expected[96];
    snprintf(expected, sizeof expected, "!syntax error: Could not load the compiled script \"Objects/%08X.ibc\"!",
        hash);
    {
        LogCapture log;
        EXPECT_FALSE(ScriptManager::LoadScript("broken.zsl"));
        EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    }
    EXPECT_EXIT(
        {
            Compiler::OnSyntaxError = Compiler::ShowSyntaxErrorAndExit;
            ScriptManager::LoadScript("broken.zsl");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "");
    Stop();
}

// Classes load from the class map when first imported: the declaring file
// runs first, then the files that extend the class.
TEST_F(ScriptManagerGameTest, ClassesLoadOnDemandFromTheClassMap) {
    Write("Scripts/A_more.zsl",
        "print \"more\";\n"
        "class Enemy+ { Two() { return 2; } }\n");
    Write("Scripts/Enemy.zsl",
        "print \"enemy\";\n"
        "class Enemy { One() { return 1; } }\n");
    Write("Scripts/init.zsl",
        "print \"init\";\n"
        "import \"Enemy\";\n"
        "var e = new Enemy();\n"
        "print e.One() + e.Two();\n"
        "import \"Enemy\";\n");
    Start();
    EXPECT_EQ(Printed, "\"init\"\n\"enemy\"\n\"more\"\n3\n");
    EXPECT_TRUE(ScriptManager::ClassExists("Enemy"));
    EXPECT_FALSE(ScriptManager::ClassExists("Nobody"));
    EXPECT_TRUE(ScriptManager::Classes->Exists("Enemy"));
    EXPECT_NE(Log.find("Loading class Enemy, 2 filename(s)..."), std::string::npos) << Log;
    Stop();
}

TEST_F(ScriptManagerGameTest, LoadObjectClassFailures) {
    Write("Scripts/init.zsl", "");
    Write("Scripts/Liar.zsl", "class Liar { }\n");
    Start();
    {
        LogCapture log;
        EXPECT_FALSE(ScriptManager::LoadObjectClass("Nobody", true));
        EXPECT_TRUE(log.Contains("Could not find classmap for Nobody!"));
    }
    EXPECT_FALSE(ScriptManager::LoadObjectClass("", true));
    EXPECT_FALSE(ScriptManager::LoadObjectClass(NULL, true));

    // The class map names a file that is gone.
    remove(CompiledPath("Liar.zsl").c_str());
    {
        LogCapture log;
        EXPECT_FALSE(ScriptManager::LoadObjectClass("Liar", true));
        EXPECT_TRUE(log.Contains("Code for the object class \"Liar\" does not exist!"));
    }
    // The class map names a file that defines no such class.
    ScriptManager::Globals->Remove("Liar");
    SourceFileMap::AddClassFile(Murmur::EncryptString("Fake"), ScriptManager::MakeFilenameHash("init.zsl"), false);
    {
        LogCapture log;
        EXPECT_FALSE(ScriptManager::LoadObjectClass("Fake", true));
        EXPECT_TRUE(log.Contains("Could not find class of Fake!"));
    }
    Stop();
}

// With "loadAllClasses" every class's files run after the init script;
// files that already ran (the init script declares a class too) do not
// run again.
TEST_F(ScriptManagerGameTest, LoadAllClassesRunsEachFileOnce) {
    Write("Scripts/init.zsl",
        "print \"init\";\n"
        "class Settings { }\n");
    Write("Scripts/Enemy.zsl",
        "print \"enemy\";\n"
        "class Enemy { }\n"
        "class Boss < Enemy { }\n");
    Write("Scripts/Loose.zsl", "print \"loose\";\n");
    SetDevSetting("loadAllClasses", true);
    Start();
    EXPECT_TRUE(ScriptManager::LoadAllClasses);
    EXPECT_EQ(Printed, "\"init\"\n\"enemy\"\n") << "each file once; a file without classes is no class's";
    EXPECT_NE(ScriptManager::GetObjectClass("Boss"), nullptr);
    Stop();
}

TEST_F(ScriptManagerGameTest, CallFunctionRunsGlobalEvents) {
    Write("Scripts/init.zsl",
        "event Enemy_Load() { print \"loaded\"; }\n"
        "var NotAFunction = 1;\n");
    Start();
    LogCapture log;
    EXPECT_TRUE(ScriptManager::CallFunction("Enemy_Load"));
    EXPECT_FALSE(ScriptManager::CallFunction("NotAFunction"));
    EXPECT_FALSE(ScriptManager::CallFunction("Missing"));
    EXPECT_EQ(Lines(log.Text()), "\"loaded\"\n");
    Stop();
}

// Thread slots are found by a search, since threads end in any order.
TEST_F(ScriptManagerGameTest, ThreadSlotsAreSearchedAndRefusedWhenFull) {
    Write("Scripts/init.zsl", "");
    Start();
    std::vector<int> slots;
    for (int i = 1; i < THREAD_COUNT_MAX; i++)
        slots.push_back(ScriptManager::AcquireThread(0));
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ScriptManager::ThreadCount.load(), (uint32)THREAD_COUNT_MAX);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScriptManager::AcquireThread(0), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("!error: Cannot start another script thread: all 8 are in use."), std::string::npos) << out;
    EXPECT_EQ(ScriptManager::ThreadCount.load(), (uint32)THREAD_COUNT_MAX);

    // Slot 2 ends first: the next thread gets slot 2, not slot ThreadCount.
    ScriptManager::ReleaseThread(2);
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 7u);
    EXPECT_EQ(ScriptManager::AcquireThread(0), 2);
    ScriptManager::ReleaseThread(0); // the main thread's slot is never handed back
    EXPECT_TRUE(ScriptManager::IsThreadInUse(0));
    for (int slot : slots)
        ScriptManager::ReleaseThread((uint32)slot);
    ScriptManager::ReleaseThread(3); // twice: nothing more
    EXPECT_EQ(ScriptManager::ThreadCount.load(), 1u);
    Stop();
}

// A lock taken while one VM thread ran took no mutex; a thread starting
// before the unlock must not make that unlock release one.
TEST_F(ScriptManagerGameTest, LockAndUnlockStayPairedAcrossThreadStarts) {
    Write("Scripts/init.zsl", "");
    Start();
    ASSERT_TRUE(ScriptManager::Lock());
    int slot = ScriptManager::AcquireThread(0);
    ASSERT_GT(slot, 0);
    ASSERT_TRUE(ScriptManager::Lock()); // takes the mutex now
    EXPECT_FALSE(ScriptMutexIsFree());
    ScriptManager::ReleaseThread((uint32)slot);
    ScriptManager::Unlock();
    EXPECT_TRUE(ScriptMutexIsFree());
    ScriptManager::Unlock();
    EXPECT_TRUE(ScriptMutexIsFree());
    Stop();
}

TEST_F(ScriptManagerGameTest, RequestedCollectionsRunOnlyAboveTheThreshold) {
    Write("Scripts/init.zsl", "");
    Start();
    {
        LogCapture log;
        GarbageCollector::NextGC = GarbageCollector::GarbageSize;
        ScriptManager::RequestGarbageCollection();
        EXPECT_FALSE(log.Contains("Freed garbage"));
    }
    {
        LogCapture log;
        ObjString* lost = CopyString("lost");
        (void)lost;
        GarbageCollector::NextGC = 0;
        size_t before = GarbageCollector::GarbageSize;
        ScriptManager::RequestGarbageCollection();
        char line[160];
        snprintf(line, sizeof line, "%04X: Freed garbage from %u to %u (%d), next GC at %d", Scene::Frame, (uint32)before,
            (uint32)GarbageCollector::GarbageSize, (int)GarbageCollector::GarbageSize - (int)before,
            (int)GarbageCollector::NextGC);
        EXPECT_TRUE(log.Contains(line)) << log.Text();
    }
    Stop();
}

// Start-up makes the built-in classes; shutdown releases them with every
// other object (the fixture checks that nothing is left).
TEST_F(ScriptManagerGameTest, BuiltInClassesLiveFromStartToShutdown) {
    Write("Scripts/init.zsl", "var kept = [new Material(\"m\"), {\"a\": \"b\"}, \"text\"];\n");
    Start();
    ASSERT_NE(ArrayImpl::Class, nullptr);
    ASSERT_NE(MaterialImpl::Class, nullptr);
    EXPECT_EQ(ScriptManager::Globals->Get("Material").as.Object, (Obj*)MaterialImpl::Class);
    EXPECT_EQ(ScriptManager::ClassImplList.size(), 5u);
    Stop();
    EXPECT_EQ(ArrayImpl::Class, nullptr);
    EXPECT_EQ(MaterialImpl::Class, nullptr);
    EXPECT_TRUE(ScriptManager::ClassImplList.empty());

    // And again, from fresh tables.
    Start();
    EXPECT_EQ(Printed, "");
    EXPECT_NE(ArrayImpl::Class, nullptr);
    Stop();
}

TEST(ScriptErrorBoxTest, TheApplicationHandsTheRuntimeItsShell) {
    Application::InstallScriptHost();
    EXPECT_EQ(ScriptHost::Cleanup, &Application::Cleanup);
    EXPECT_EQ(ScriptHost::MessageBox, &Application::ShowMessageBox);
    // Headless (the tests run with the dummy video driver): no box, and the
    // caller is told so.
    EXPECT_EQ(VMThread::DefaultErrorBox("Script Error", "message", false), -1);
}

} // namespace

namespace {

int ChooseExitGame(const char*, const char*, bool) {
    return ERROR_RES_EXIT;
}

// "Exit Game" in the error box runs the application's clean-up and ends the
// program with -1.
TEST_F(ScriptManagerGameTest, ExitGameEndsTheProgramThroughTheShell) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write("Scripts/init.zsl", "");
    Write("Scripts/fails.zsl", "print \"before\";\nprint 1 / 0;\nprint \"after\";\n");
    Start();
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log's standard output, where the death test reads
            Log::Initialized = true;
            Log::LogLevel = -1;
            Application::InstallScriptHost();
            VMThread::ShowErrorBox = ChooseExitGame;
            ScriptManager::LoadScript("fails.zsl");
            fprintf(stderr, "still running\n");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "\"before\"(.|\n)*Cannot divide integer by zero(.|\n)*Printing unfreed memory");
    Stop();
}

} // namespace
