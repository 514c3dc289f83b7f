#include "Bytecode/ScriptGameTestUtils.h"

// The entity scripts under tests/scripts/entities: NAME.zsl runs as a
// game's init script, then the scene runs the update steps its first line
// asks for ("// frames: N"); everything printed, shutdown included, must
// be NAME.expected.

namespace {

std::string EntityScriptFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/entities";
}

class EntityScriptTest : public ScriptGameTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EntityScriptTest, PrintsWhatItsEventsDid) {
    std::string source = ReadTextFile(EntityScriptFolder() + "/" + GetParam() + ".zsl");
    std::string expected = ReadTextFile(EntityScriptFolder() + "/" + GetParam() + ".expected");
    int frames = 0;
    ASSERT_EQ(sscanf(source.c_str(), "// frames: %d", &frames), 1) << "the first line names the frame count";
    Write("Scripts/init.zsl", source);
    Start();
    std::string out = Printed;
    {
        LogCapture log;
        for (int i = 0; i < frames; i++)
            Scene::Update();
        out += Lines(log.Text());
    }
    Stop();
    out += Lines(StopLog);
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EntityScriptTest, ::testing::ValuesIn(ScriptNamesIn("tests/scripts/entities")),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
