/*
 * Exercises the compiler as a whole run: settings become option flags, source becomes an output
 * file, and failures become log text, a false result or the end of the process. Most tests compile
 * through the fixture's ExpectCompiles or ExpectError and then inspect the static Compiler flags,
 * the bytes at Output or a LogCapture. The flags, the settings and the host hooks are shared
 * static state, so a test changes a setting before the Init or compile that reads it, and puts
 * back any hook it replaces. The last two tests run without the fixture, in a child process that
 * is expected to exit.
 */
#include "CompilerTestUtils.h"

#include <Engine/Application.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/TextFormats/INI/INI.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// TEST_F uses this name as the suite name, so the alias gives these tests their own suite while
// sharing the CompilerTest fixture.
typedef CompilerTest CompilerDriver;

std::string FileBytes(const std::string& path) {
    return ReadTextFile(path);
}

TEST_F(CompilerDriver, OptionsComeFromTheSettingsWithTheirDefaults) {
    // An empty settings table is what makes Init fall back on its defaults; a key left by the
    // fixture would hide them.
    Settings().clear();
    Compiler::Init();
    EXPECT_FALSE(Compiler::DoLogging);
    EXPECT_FALSE(Compiler::ShowWarnings);
    EXPECT_TRUE(Compiler::WriteDebugInfo);
    EXPECT_TRUE(Compiler::WriteSourceFilename);
    EXPECT_TRUE(Compiler::DoOptimizations);

    // Warnings need compiler logging.
    Settings()["compiler/showWarnings"] = true;
    // The flags change only when Init reads the settings again. Here showWarnings is set but
    // compiler/log is absent, so ShowWarnings stays false.
    Compiler::Init();
    EXPECT_FALSE(Compiler::ShowWarnings);
    Settings()["compiler/log"] = true;
    Compiler::Init();
    EXPECT_TRUE(Compiler::DoLogging);
    EXPECT_TRUE(Compiler::ShowWarnings);

    Settings()["compiler/writeDebugInfo"] = false;
    Settings()["compiler/writeSourceFilename"] = false;
    Settings()["compiler/optimizations"] = false;
    Compiler::Init();
    EXPECT_FALSE(Compiler::WriteDebugInfo);
    EXPECT_FALSE(Compiler::WriteSourceFilename);
    EXPECT_FALSE(Compiler::DoOptimizations);
}

TEST_F(CompilerDriver, WrittenFileCarriesDebugInformationAndSourceNameAsAsked) {
    ExpectCompiles("print speed; x.speed; x.speed();");
    std::string file = FileBytes(Output);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), "ZLVM");
    EXPECT_EQ((uint8)file[4], 2);
    // Byte 5 combines two flags: 1 for debug information and 2 for the source name, so both give
    // 3. Below, dropping the name leaves 1 and dropping both leaves 0.
    EXPECT_EQ((uint8)file[5], 3);
    // The explicit length 9 keeps the terminating zero in the comparison: 8 characters of name
    // plus the zero, as the last bytes of the file.
    EXPECT_EQ(file.substr(file.size() - 9), std::string("test.zsl\0", 9));
    // One name for one identifier, however it was used.
    size_t first = file.find(std::string("speed\0", 6));
    ASSERT_NE(first, std::string::npos);
    // Searching again from just past the first hit must fail, although the source uses the name as
    // a variable, a property and a method.
    EXPECT_EQ(file.find(std::string("speed\0", 6), first + 1), std::string::npos);
    size_t withDebug = file.size();

    SetOption("compiler/writeSourceFilename", false);
    ExpectCompiles("print speed; x.speed; x.speed();");
    file = FileBytes(Output);
    EXPECT_EQ((uint8)file[5], 1);
    EXPECT_EQ(file.find("test.zsl"), std::string::npos);

    // The source name option is still off from the step above, so this compile has neither part.
    SetOption("compiler/writeDebugInfo", false);
    ExpectCompiles("print speed; x.speed; x.speed();");
    file = FileBytes(Output);
    EXPECT_EQ((uint8)file[5], 0);
    EXPECT_EQ(file.find("speed"), std::string::npos);
    EXPECT_LT(file.size(), withDebug);
}

TEST_F(CompilerDriver, OptimizationsFoldByDefault) {
    // The sum stays unfolded here because the fixture starts with optimizations off, unlike the
    // compiler's own default.
    EXPECT_CODE(TopLevel("print 1 + 2;"), Code().Constant(0).Constant(1).Op(OP_ADD).Op(OP_PRINT).Return());
    SetOption("compiler/optimizations", true);
    EXPECT_CODE(TopLevel("print 1 + 2;"), Code().Constant(0).Op(OP_PRINT).Return());
    // Folding leaves just the result 3 in the table; the operands 1 and 2 must not remain as
    // unused constants.
    ASSERT_EQ(Constants().size(), 1u);
    EXPECT_EQ(AS_INTEGER(Constants()[0]), 3);
}

TEST_F(CompilerDriver, AnUnopenableOutputIsReportedAndNothingIsWritten) {
    LogCapture log;
    Source = "print 1;";
    // The directory "missing" is not created, so opening the file for writing fails before any
    // byte is produced.
    Output = Dir.File("missing/out.ibc");
    Compiler::PrepareCompiling();
    Top = new Compiler();
    EXPECT_FALSE(Top->Compile("test.zsl", Source.c_str(), Output.c_str()));
    EXPECT_NE(log.Text().find("Couldn't open file '" + Output + "' for writing compiled script!"), std::string::npos);
}

TEST_F(CompilerDriver, AFailedWriteRemovesTheOutputAndFails) {
    // On Linux this device can be opened for writing, but writes to it fail for lack of space.
    // That reaches the write error, not the open error of the previous test.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    // A link, so that removing the output removes the link and never the device.
    std::string link = Dir.File("full.ibc");
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);

    LogCapture log;
    Source = "print 1;";
    Output = link;
    Compiler::PrepareCompiling();
    Top = new Compiler();
    EXPECT_FALSE(Top->Compile("test.zsl", Source.c_str(), Output.c_str()));
    EXPECT_NE(log.Text().find("Couldn't write compiled script to file '" + link + "'!"), std::string::npos);
    struct stat info;
    // lstat looks at the link itself, so a failure means the link is gone. stat would follow it to
    // the device.
    EXPECT_NE(lstat(link.c_str(), &info), 0) << "the partial output stays";
    EXPECT_EQ(access("/dev/full", W_OK), 0);
}

TEST_F(CompilerDriver, ASyntaxErrorWritesNoFile) {
    ExpectError("print ;", "Expected expression.");
    EXPECT_FALSE(File::Exists(Output.c_str()));
    // The state is reset for the next file.
    ExpectCompiles("print 1;");
}

TEST_F(CompilerDriver, ObjectsMadeWhileCompilingAreFreedWhenTheFileIsDone) {
    SetOption("compiler/optimizations", true);
    // Finishing first releases what an earlier compile may still hold, so the baseline counts
    // nothing that the later Finish calls would free.
    Finish();
    bool wasTracking = Memory::IsTracking;
    Memory::IsTracking = true;
    size_t before = Memory::TrackedMemory.size();

    // The source mixes methods, an event, array and map literals and foldable string sums, so
    // objects from parsing and from folding are both covered.
    ExpectCompiles("class A < B { A(x) { this.x = \"a\" + 1; } F() { return [1, {\"k\": \"v\"}]; } }\n"
                   "event G() { print \"s\" + \"t\"; }\nvar s = \"text\";");
    // Without this check the equality below could pass simply because nothing was tracked.
    EXPECT_GT(Memory::TrackedMemory.size(), before);
    Finish();
    EXPECT_EQ(Memory::TrackedMemory.size(), before);

    // Also after a syntax error.
    ExpectError("event G() { print \"s\" + ; }", "Expected expression.");
    Finish();
    EXPECT_EQ(Memory::TrackedMemory.size(), before);
    Memory::IsTracking = wasTracking;
}

TEST_F(CompilerDriver, DebugCompilerListsEveryFunctionBeforeWriting) {
    Settings()["dev/debugCompiler"] = true;
    LogCapture log;
    ExpectCompiles("event f(a, [b]) { print a; }");
    std::string text = log.Text();
    // Position 0 means the announcement comes before all other logged text, including the
    // listings.
    EXPECT_EQ(text.find("Compiling script into file " + Output + "\n"), 0u) << text;
    EXPECT_NE(text.find("== main (argCount: 0) ==\nbyte   ln\n"), std::string::npos) << text;
    // argCount includes the optional parameter: a and b make 2, of which b is the 1 optional. The
    // header for main has no optArgCount part.
    EXPECT_NE(text.find("== f (argCount: 2, optArgCount: 1) ==\n"), std::string::npos) << text;
    // Names are still known while listing.
    EXPECT_NE(text.find("OP_DEFINE_GLOBAL #"), std::string::npos);
    EXPECT_NE(text.find(" (f)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nConstants: (0 count)\n\n"), std::string::npos) << text;
}

TEST_F(CompilerDriver, TheDefaultReaderTakesTheOptionsFromTheApplicationSettings) {
    INI* savedSettings = Application::Settings;
    Compiler::ReadSetting = Compiler::ReadHostSetting;
    // InstallScriptHost replaces this hook, so the old value has to be saved before the call.
    ScriptHost::SettingFn savedHost = ScriptHost::Setting;
    Application::InstallScriptHost();

    // No settings document: every option keeps its default.
    Application::Settings = NULL;
    Compiler::Init();
    EXPECT_TRUE(Compiler::DoOptimizations);
    EXPECT_FALSE(Compiler::DoLogging);

    INI* settings = INI::New("config.ini");
    ASSERT_TRUE(settings);
    settings->SetBool("compiler", "log", true);
    settings->SetBool("compiler", "showWarnings", true);
    settings->SetBool("compiler", "optimizations", false);
    settings->SetString("compiler", "writeDebugInfo", "1");
    settings->SetString("compiler", "writeSourceFilename", "yes");
    Application::Settings = settings;
    Compiler::Init();
    EXPECT_TRUE(Compiler::DoLogging);
    EXPECT_TRUE(Compiler::ShowWarnings);
    EXPECT_FALSE(Compiler::DoOptimizations);
    EXPECT_TRUE(Compiler::WriteDebugInfo);
    // Only "true" and "1" are true.
    EXPECT_FALSE(Compiler::WriteSourceFilename);

    // The saved pointer goes back before Dispose, so Application::Settings does not point at a
    // disposed document.
    Application::Settings = savedSettings;
    settings->Dispose();
    ScriptHost::Setting = savedHost;
    Compiler::ReadSetting = FakeSetting;
}

} // namespace

namespace {

// Headless, the box cannot show; the program still ends with -1.
TEST(CompilerSyntaxErrorExit, TheDefaultHandlerEndsTheProgram) {
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exit status keeps only the low 8 bits, so -1 is seen as 255.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            Compiler::ShowSyntaxErrorAndExit("In file 'a.zsl' on line 1, position 1:\n    Expected expression.\n\n");
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(CompilerSyntaxErrorExit, ASyntaxErrorEndsTheProgramAfterItsReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the handler returned, the child would reach exit(0) and fail the status check. Position 5
    // is the semicolon in "x = ;", counted from 1.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            dup2(2, 1); // the log's standard output, where the death test reads
            Log::Initialized = true;
            Log::LogLevel = 0;
            Compiler::OnSyntaxError = Compiler::ShowSyntaxErrorAndExit;
            Compiler::Init();
            Compiler::PrepareCompiling();
            Compiler compiler;
            compiler.Compile("bad.zsl", "x = ;", "bad.ibc");
            fprintf(stderr, "still running\n");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "ERROR: In file 'bad.zsl' on line 1, position 5:\n     at ';': Expected expression.");
}

} // namespace
