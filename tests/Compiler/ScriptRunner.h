#ifndef TESTS_COMPILER_SCRIPTRUNNER_H
#define TESTS_COMPILER_SCRIPTRUNNER_H

#include "CompilerTestUtils.h"
#include "Bytecode/ScriptErrorAnswer.h"

#include <Engine/Application.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Bytecode/TypeImpl/MaterialImpl.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/TextFormats/INI/INI.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <unistd.h>

// Compiles a script and runs its top-level code on a fresh script manager
// with the script API linked, in a fresh working folder (removed
// afterwards) and with no settings document, so that what one run writes
// never meets another run.
// What it prints comes back one value per line; each runtime error adds a
// line "!error: " with its message, and the script goes on as after
// "Continue" in the error box.
class ScriptRunTest : public CompilerTest {
protected:
    // Called once the script API is linked, before the top-level code runs.
    std::function<void()> BeforeRun;
    // Called when the top-level code has returned, before the runtime goes.
    std::function<void()> AfterRun;
    // Everything the last run logged, every level.
    std::string Logged;

    // A script whose stack went out of balance can loop for ever (its loop
    // counter is read from the wrong slot); such a run fails at once.
    static void RanTooLong(int) {
        const char message[] = "\nscript ran past its time limit\n";
        ssize_t ignored = write(2, message, sizeof message - 1);
        (void)ignored;
        _exit(1);
    }

    // Output lines of the run, or "!compile error" and the report.
    std::string Run(const std::string& source, bool fold) {
        SetOption("compiler/optimizations", fold);
        if (!Compile(source))
            return "!compile error: " + Error();
        char* data = NULL;
        size_t size = File::ReadAllBytes(Output.c_str(), &data);
        Finish();
        if (!data)
            return "!no compiled file";

        FreeAllObjectsForTest();
        GarbageCollector::Init();
        ObjectsBefore = NULL;
        ScriptManager::Init(); // with the built-in classes
        StandardLibrary::Link();
        VMThread::ShowErrorBox = AnswerScriptErrorBox;

        std::string printed;
        TempDir folder;
        char saved[4096];
        bool moved = getcwd(saved, sizeof saved) && chdir(folder.Path.c_str()) == 0;
        {
            LogCapture log;
            if (BeforeRun)
                BeforeRun();
            signal(SIGALRM, RanTooLong);
            alarm(30);
            bool ran = ScriptManager::RunBytecode(BytecodeContainer{(uint8*)data, size}, 0x5C819700);
            alarm(0);
            if (AfterRun)
                AfterRun();
            printed = Logged = log.Text();
            if (!ran)
                printed += "!unreadable module\n";
        }
        ScriptManager::Dispose();
        if (Application::Settings) {
            Application::Settings->Dispose();
            Application::Settings = NULL;
        }
        if (moved && chdir(saved) != 0)
            printed += "!could not return to the working folder\n";
        VMThread::ShowErrorBox = VMThread::DefaultErrorBox;
        FreeAllObjectsForTest();
        Memory::Free(data);

        std::istringstream lines(printed);
        std::string line, out;
        while (std::getline(lines, line)) {
            if (line.rfind("     INFO: ", 0) == 0)
                out += line.substr(11) + "\n";
            else if (line.rfind("!", 0) == 0)
                out += line + "\n";
        }
        return out;
    }
};

#endif /* TESTS_COMPILER_SCRIPTRUNNER_H */
