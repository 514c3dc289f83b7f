/*
 * Gives interpreter tests a VM thread, a module and a log of the errors their scripts raise. A
 * test assembles a function into the module, runs it, then checks the returned value and the log.
 * Errors reach the log through a callback that is installed before each test and replaced by the
 * default after it.
 */
#ifndef TESTS_BYTECODE_VMTESTUTILS_H
#define TESTS_BYTECODE_VMTESTUTILS_H

#include "Assembler.h"
#include "ScriptTestUtils.h"

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/VMThread.h>

#include <string>
#include <vector>

// Every interpreter test starts from a fresh script manager, answers every
// "Script Error" box itself (recording the report) and never shows one.
class VMTest : public ScriptObjectTest {
protected:
    // Static because the callback has no fixture object to write to, so entries would carry over
    // into the next test if SetUp did not clear them.
    static std::vector<std::string> Reports;
    // Fatal[i] belongs to Reports[i] as long as both are cleared together.
    static std::vector<bool> Fatal;
    static int Answer;

    static int RecordBox(const char* title, const char* message, bool fatal) {
        Reports.push_back(message);
        Fatal.push_back(fatal);
        return Answer;
    }

    VMThread* Thread;
    ObjModule* Module;

    void SetUp() override {
        ScriptObjectTest::SetUp();
        ScriptManager::Init();
        VMThread::ShowErrorBox = RecordBox;
        Reports.clear();
        Fatal.clear();
        Answer = ERROR_RES_CONTINUE;
        Thread = &ScriptManager::Threads[0];
        Module = MakeTestModule("test.zsl");
    }
    void TearDown() override {
        ScriptManager::Dispose();
        VMThread::ShowErrorBox = VMThread::DefaultErrorBox;
        ScriptObjectTest::TearDown();
    }

    // Runs a function with no receiver and no arguments; its result.
    VMValue Run(ObjFunction* function) {
        // Without this, a run that ends before returning a value would show the previous run's
        // result.
        Thread->ReturnValue = NULL_VAL;
        Thread->RunFunction(function, 0);
        return Thread->ReturnValue;
    }

    bool Reported(const std::string& text) const {
        for (const std::string& report : Reports) {
            if (report.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string AllReports() const {
        std::string all;
        for (const std::string& report : Reports)
            all += report + "\n---\n";
        return all;
    }

    // Writes the table directly, so it can create a name that OP_SET_GLOBAL would reject as
    // nonexistent.
    static void DefineGlobal(const char* name, VMValue value) { ScriptManager::Globals->Put(NameHash(name), value); }
};

#endif /* TESTS_BYTECODE_VMTESTUTILS_H */
