#ifndef TESTS_BYTECODE_SCRIPTGAMETESTUTILS_H
#define TESTS_BYTECODE_SCRIPTGAMETESTUTILS_H

// A game folder in a temporary folder that the test works in, started and
// stopped the way the program starts and stops its script runtime: the
// resource manager over the folder, Scene::Init (collector, compiler,
// source file map, script manager, standard library, "init.zsl"), then
// Scene::Dispose. What the scripts print comes back one value per line;
// each runtime error adds "!error: " and its message, and the script goes
// on as after "Continue".

#include "Bytecode/ScriptTestUtils.h"
#include "Bytecode/ScriptErrorAnswer.h"
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Application.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/VMThread.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/TextFormats/INI/INI.h>

#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

class ScriptGameTest : public ::testing::Test {
protected:
    // A syntax error would end the program; here it is reported and the
    // file's compile fails.
    static void ReportSyntaxError(const char* report) {
        std::string text = report;
        fputs(("!syntax error: " + text.substr(0, text.find('\n')) + "\n").c_str(), stdout);
        fflush(stdout);
    }
    static std::map<std::string, bool>& CompilerSettings() {
        static std::map<std::string, bool> settings;
        return settings;
    }
    static bool FakeCompilerSetting(const char* section, const char* key, bool* value) {
        auto found = CompilerSettings().find(std::string(section) + "/" + key);
        if (found == CompilerSettings().end())
            return false;
        *value = found->second;
        return true;
    }

    void SetUp() override {
        ASSERT_FALSE(Dir.Path.empty());
        ASSERT_TRUE(getcwd(SavedCwd, sizeof SavedCwd));
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        SavedReader = Compiler::ReadSetting;
        CompilerSettings().clear();
        // Every compile is logged, so a test can tell which files compiled.
        CompilerSettings()["compiler/log"] = true;
        Compiler::ReadSetting = FakeCompilerSetting;
        SavedHandler = Compiler::OnSyntaxError;
        Compiler::OnSyntaxError = ReportSyntaxError;
        FreeAllObjectsForTest();
    }
    void TearDown() override {
        if (Running)
            Stop();
        Compiler::ReadSetting = SavedReader;
        Compiler::OnSyntaxError = SavedHandler;
        if (Application::Settings) {
            Application::Settings->Dispose();
            Application::Settings = NULL;
        }
        ScriptManager::LoadAllClasses = false;
        EXPECT_EQ(chdir(SavedCwd), 0);
        FreeAllObjectsForTest();
    }

    void Write(const std::string& name, const std::string& text) {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            mkdir(name.substr(0, slash).c_str(), 0777);
        WriteTextFile(name, text);
    }
    bool Exists(const std::string& name) const { return access(name.c_str(), F_OK) == 0; }
    // Sets a file's modification time far back, so that a rewrite shows.
    void Age(const std::string& name) {
        struct utimbuf times = {1000000000, 1000000000};
        utime(name.c_str(), &times);
    }
    bool Aged(const std::string& name) const {
        struct stat info;
        return stat(name.c_str(), &info) == 0 && info.st_mtime == 1000000000;
    }
    // The [dev] setting of the application settings.
    void SetDevSetting(const char* key, bool value) {
        if (!Application::Settings)
            Application::Settings = INI::New("config.ini");
        Application::Settings->SetBool("dev", key, value);
    }

    // Starts the runtime; what start-up logged and printed is in Log and
    // Printed.
    void Start() {
        ResourceManager::Init(NULL, NULL);
        VMThread::ShowErrorBox = AnswerScriptErrorBox;
        {
            LogCapture log;
            Scene::Init();
            Log = log.Text();
        }
        Printed = Lines(Log);
        Running = true;
    }
    void Stop() {
        {
            LogCapture log;
            Scene::Dispose();
            StopLog = log.Text();
        }
        ResourceManager::Dispose();
        VMThread::ShowErrorBox = VMThread::DefaultErrorBox;
        Running = false;
        EXPECT_EQ(Remaining(), "") << "every script object released at shutdown";
        EXPECT_EQ(GarbageCollector::GarbageSize, 0u);
        EXPECT_TRUE(GarbageCollector::Orphans.empty());
    }
    // Starts and stops a game whose init script is `init`; the output.
    std::string RunInit(const std::string& init) {
        Write("Scripts/init.zsl", init);
        Start();
        Stop();
        return Printed;
    }
    // Loads a script of the running game as the interpreter's import does;
    // its output.
    std::string Load(const char* name) {
        LogCapture log;
        bool loaded = ScriptManager::LoadScript(name);
        std::string out = Lines(log.Text());
        return loaded ? out : out + "!not loaded\n";
    }

    // The kinds of the objects still listed, for a failure message.
    static std::string Remaining() {
        std::string kinds;
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next) {
            kinds += GetObjectTypeString(object->Type);
            if (object->Type == OBJ_STRING)
                kinds += std::string(" \"") + ((ObjString*)object)->Chars + "\"";
            kinds += "\n";
        }
        return kinds;
    }

    // The printed values and the error lines of a log.
    static std::string Lines(const std::string& log) {
        std::istringstream lines(log);
        std::string line, out;
        while (std::getline(lines, line)) {
            if (line.rfind("     INFO: ", 0) == 0)
                out += line.substr(11) + "\n";
            else if (line.rfind("!", 0) == 0 || line.find("ERROR: Syntax") != std::string::npos)
                out += line + "\n";
        }
        return out;
    }
    // The source names that compiled, in order, from the compiler's log.
    std::string Compiled() const {
        std::istringstream lines(Log);
        std::string line, out;
        while (std::getline(lines, line)) {
            for (const char* word : {"Recompiling ", "Compiling "}) {
                size_t at = line.find(word);
                if (at != std::string::npos && line.size() > 3 && line.compare(line.size() - 3, 3, "...") == 0) {
                    out += (out.empty() ? "" : " ") + line.substr(at + strlen(word), line.size() - 3 - at - strlen(word));
                    break;
                }
            }
        }
        return out;
    }

    TempDir Dir;
    std::string Log, StopLog, Printed;
    bool Running = false;

private:
    char SavedCwd[4096];
    Compiler::SettingReader SavedReader;
    Compiler::SyntaxErrorHandler SavedHandler;
};

// A class of natives for test scripts, under that name among the
// constants: a script calls them as Name.Native(...).
static inline void LinkTestClass(const char* name, std::initializer_list<std::pair<const char*, NativeFn>> natives) {
    ObjClass* klass = StandardLibrary::InitClass(name);
    ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
    for (const auto& native : natives)
        ScriptManager::DefineNative(klass, native.first, native.second);
}

#endif /* TESTS_BYTECODE_SCRIPTGAMETESTUTILS_H */
