// The SocketClient and HTTP natives as game scripts use them. Each file
// of tests/scripts/network/ runs in a game folder against a WebSocket
// server of its own (WebSocketServerProcess) and prints what the natives
// answer, which must equal its .expected file. `Fake.Url(path)` gives the
// server's URL with the path.
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/NetworkScripts.*/NAME'

#include "Bytecode/ScriptGameTestUtils.h"
#include "Network/WebSocketTestUtils.h"

#include <Engine/Bytecode/StandardLibrary/Natives.h>

namespace {

class NetworkScriptTest : public ScriptGameTest {
protected:
    void SetUp() override {
        ScriptGameTest::SetUp();
        Current = this;
    }
    void TearDown() override {
        Current = NULL;
        delete Server;
        ScriptGameTest::TearDown();
    }

    std::string RunScript(const std::string& source) {
        Write("Scripts/init.zsl", "");
        Write("Scripts/case.zsl", source);
        mkdir("Resources", 0777);
        Start();
        ObjClass* klass = StandardLibrary::InitClass("Fake");
        ScriptManager::Constants->Put(klass->Hash, OBJECT_VAL(klass));
        ScriptManager::DefineNative(klass, "Url", Url);
        std::string out = Load("case.zsl");
        Stop();
        return out;
    }

    static VMValue Url(int argCount, VMValue* args, uint32 threadID) {
        const char* path = argCount > 0 ? LOCAL::GetString(args, 0, threadID) : "";
        return LOCAL::ReturnString(Current->Server->Url(path ? path : ""));
    }

    static NetworkScriptTest* Current;
    WebSocketServerProcess* Server = NULL;
};

NetworkScriptTest* NetworkScriptTest::Current = NULL;

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/network/";
}

class NetworkScripts : public NetworkScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NetworkScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    Server = new WebSocketServerProcess;
    SKIP_WITHOUT_WEBSOCKET_SERVER(*Server);
    file.Check(RunScript(file.Source()));
}

INSTANTIATE_TEST_SUITE_P(Files, NetworkScripts, ::testing::ValuesIn(FileNamesEndingIn(CaseFolder(), ".zsl")),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Scripts cannot make HTTP requests: every URL gives null, and a download
// writes no file, whether the script waits for it or not.
TEST_F(NetworkScriptTest, HTTPYieldsNothingAndWritesNoFile) {
    std::string out = RunScript(R"(
        print HTTP.GetString("http://127.0.0.1/", null);
        print HTTP.GetString("https://example.org/", 1);
        print HTTP.GetToFile("http://127.0.0.1/", "download.txt", 1);
        print HTTP.GetToFile("http://127.0.0.1/", "save://saved.txt", true);
        print HTTP.GetToFile("http://127.0.0.1/", "later.txt", 0);
        print HTTP.GetString(7, null);
        print HTTP.GetToFile("http://127.0.0.1/", "x.txt");
    )");
    EXPECT_EQ(out, "null\nnull\nnull\nnull\nnull\n"
                   "!error: Expected argument 1 to be of type String instead of Integer.\nnull\n"
                   "!error: Expected 3 arguments but got 2.\nnull\n");
    for (const char* name : {"download.txt", "saved.txt", "later.txt", "x.txt"})
        EXPECT_FALSE(Exists(name)) << name;
}

// Without a connection the socket natives give 0 or null and report
// nothing; closing twice is harmless.
TEST_F(NetworkScriptTest, SocketNativesWithoutAConnection) {
    std::string out = RunScript(R"(
        print [SocketClient.IsOpen(), SocketClient.BytesToRead(), SocketClient.Poll(5)];
        print [SocketClient.ReadInteger(), SocketClient.ReadDecimal(), SocketClient.ReadString()];
        print [SocketClient.WriteInteger(1), SocketClient.WriteDecimal(1.5), SocketClient.WriteString("x")];
        print [SocketClient.Close(), SocketClient.Close(), SocketClient.IsOpen()];
    )");
    EXPECT_EQ(out, "[0,0,0]\n[null,null,null]\n[null,null,null]\n[null,null,0]\n");
}

} // namespace
