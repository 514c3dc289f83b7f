/*
 * Exercises the logger's output, filtering, buffer growth, restart and threading, and the fatal
 * error path that ends the process. The logger's state is static, so the fixture saves the name
 * and level, points the log at a temporary file for each test and puts both back afterwards. Most
 * tests capture standard output around a print and compare it with an exact string. Reading the
 * file closes the log first, so that step comes last in a test.
 */
#include "TestUtils.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Opens the log into a temporary file and restores the logger afterwards.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedLevel = Log::LogLevel;
        SavedName = Log::LogFilename;
        Path = Dir.File("Test.log");
        Log::Close();
        Log::Initialized = false;
        // The logger gets a pointer into Path's own buffer, so Path must not change or die while
        // the name is in use. TearDown puts the saved pointer back before the members are
        // destroyed.
        Log::LogFilename = Path.c_str();
        Log::LogLevel = 0;
        Log::Init();
    }
    void TearDown() override {
        Log::Close();
        Log::LogFilename = SavedName;
        Log::LogLevel = SavedLevel;
    }
    // After this call a further Print in the same test would reach standard output only, until
    // Init runs again.
    std::string FileText() {
        Log::Close();
        return ReadTextFile(Path);
    }

    TempDir Dir;
    std::string Path;
    int SavedLevel;
    const char* SavedName;
};

TEST_F(LogTest, PrintWritesPrefixTextAndNewlineToBothOutputs) {
    testing::internal::CaptureStdout();
    Log::Print(Log::LOG_INFO, "Hello %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "     INFO: Hello 5\n");
    EXPECT_EQ(FileText(), "     INFO: Hello 5\n");
}

// A message is dropped when its level is below the log level: 1 under a limit of 2 prints nothing,
// while -1 under -1 prints. Prefixes are padded to nine characters before the colon.
TEST_F(LogTest, LevelsHaveRightAlignedPrefixesAndFilter) {
    struct Case {
        int logLevel, level;
        const char* expected;
    } cases[] = {
        {0, -1, ""},
        {-1, -1, "  VERBOSE: m\n"},
        {0, 0, "     INFO: m\n"},
        {0, 1, "  WARNING: m\n"},
        {0, 2, "    ERROR: m\n"},
        {0, 3, "IMPORTANT: m\n"},
        {2, 1, ""},
        {0, 7, "m\n"}, // a level without a prefix writes none
    };
    for (const Case& c : cases) {
        Log::SetLogLevel(c.logLevel);
        testing::internal::CaptureStdout();
        Log::Print(c.level, "m");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "level " << c.level;
    }
}

TEST_F(LogTest, EmptyMessageWritesNothing) {
    testing::internal::CaptureStdout();
    // The format is not empty here, only its result, and even at error level that leaves out both
    // prefix and newline.
    Log::Print(Log::LOG_ERROR, "%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(FileText(), "");
}

TEST_F(LogTest, LongMessageGrowsTheBufferAndIsWrittenWhole) {
    // Pointer and size are reset together, so the next print has to allocate from nothing instead
    // of using freed memory.
    free(Log::Buffer);
    Log::Buffer = NULL;
    Log::BufferSize = 0;
    std::string text(5000, 'x');
    testing::internal::CaptureStdout();
    Log::Print(Log::LOG_INFO, "%s", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "     INFO: " + text + "\n");
    // 6024 is the 5000 characters of text plus 1024.
    EXPECT_EQ(Log::BufferSize, 6024);
}

TEST_F(LogTest, PrintSimpleHasNoPrefixNewlineOrLevelFilter) {
    Log::SetLogLevel(3);
    testing::internal::CaptureStdout();
    Log::PrintSimple("raw %s", "text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "raw text");
    EXPECT_EQ(FileText(), "raw text");
}

TEST_F(LogTest, BeforeInitDroppedAfterCloseStdoutOnly) {
    Log::Close();
    Log::Initialized = false;
    testing::internal::CaptureStdout();
    Log::Print(Log::LOG_INFO, "dropped");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Log::Init();
    Log::Close();
    testing::internal::CaptureStdout();
    Log::Print(Log::LOG_INFO, "after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "     INFO: after\n");
    // The file is still empty: the message from before Init was not kept for later, and the one
    // after Close went to standard output alone.
    EXPECT_EQ(ReadTextFile(Path), "");
}

TEST_F(LogTest, EachStartReplacesThePreviousLog) {
    Log::Print(Log::LOG_INFO, "first run");
    Log::Close();
    Log::Initialized = false;
    Log::Init();
    Log::Print(Log::LOG_INFO, "second run");
    EXPECT_EQ(FileText(), "     INFO: second run\n");
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole) {
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; i++)
                Log::Print(Log::LOG_INFO, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
        });
    }
    // All writers must finish before the capture ends and FileText closes the log.
    for (auto& thread : threads)
        thread.join();
    testing::internal::GetCapturedStdout();

    std::istringstream lines(FileText());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // ASSERT stops at the first bad line, so back() and substr() below never see an empty or
        // short one.
        ASSERT_EQ(line.rfind("     INFO: thread ", 0), 0u) << line;
        char letter = line.back();
        // Each thread fills its tail with its own letter, 'a' to 'd', so a line mixed from two
        // threads fails here.
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, letter));
        count++;
    }
    EXPECT_EQ(count, 800);
}

// The two ways the engine ends itself: the message at error level once,
// on both outputs, then exit code -1; a second fatal error met while the
// program ends (here in an exit handler) is neither logged nor a second
// exit.
TEST_F(LogTest, AFatalErrorIsLoggedOnceAndEndsTheProgramWithMinusOne) {
    struct Case {
        const char* name;
        void (*end)();
        const char* line;
    } cases[] = {
        {"out of memory", [] { Memory::OutOfMemory("Out of memory for the test's table!"); },
            "    ERROR: Out of memory for the test's table!\n"},
        {"formatted", [] { Log::Fatal("Entity %d has no %s!", 7, "list"); }, "    ERROR: Entity 7 has no list!\n"},
        {"met again while ending", [] {
             atexit([] { Log::Fatal("second"); });
             Memory::OutOfMemory("first");
         },
            "    ERROR: first\n"},
    };
    std::string lines;
    for (const Case& c : cases) {
        // The statement runs in a child process, so the exit leaves this test running for the next
        // case.
        EXPECT_EXIT(
            {
                dup2(2, 1); // standard output, where the log writes, to where the death test reads
                c.end();
            },
            testing::ExitedWithCode(255), std::string("^") + c.line + "$")
            << c.name;
        lines += c.line;
    }
    // The children wrote through the log file they shared with this process.
    EXPECT_EQ(FileText(), lines);
}

} // namespace
