// The getting-started game, examples/platformer, played by build/zavel from
// the pack tools/pack.py makes of it: the player falls onto the Tiled map's
// ground, runs up and down its slopes, collects the coins placed as Tiled
// objects, is stopped by the wall and jumps; the score counts the coins.
// A script the test adds steers the player in place of the keyboard, by
// extending its class.
#include "ProgramRunner.h"
#include "Tools/ToolTestUtils.h"

#include <sstream>
#include <string>

namespace {

const char* const Autopilot = R"(// The test's steering: stand, run right, jump at the wall.
var landings = 0;
var wasOnGround = 0;
class Player+ {
    Steering() {
        wasOnGround = this.OnGround;
        return Scene_Frame >= 60 ? 1 : 0;
    }
    WantsJump() { return Scene_Frame == 300; }
    UpdateLate() {
        if (this.OnGround && !wasOnGround)
            landings++;
        if (Scene_Frame % 10 == 0)
            print String.Format("frame %d x %.0f y %.0f ground %d score %d landings %d music %d", Scene_Frame,
                this.X, this.Y, this.OnGround, global.score, landings, Music.IsPlaying(music));
        if (Scene_Frame == 400)
            Application.Quit();
    }
}
)";

struct State {
    int X, Y, OnGround, Score, Landings, Music;
};

// The state the autopilot printed at a frame (a multiple of 10).
bool StateAt(const std::string& output, int frame, State* state) {
    std::string marker = "\"frame " + std::to_string(frame) + " ";
    size_t at = output.find(marker);
    if (at == std::string::npos)
        return false;
    return sscanf(output.c_str() + at + marker.size(), "x %d y %d ground %d score %d landings %d music %d",
               &state->X, &state->Y, &state->OnGround, &state->Score, &state->Landings, &state->Music) == 6;
}

TEST(PlatformerExample, ThePackedGameLandsRunsCollectsAndJumps) {
    TempDir dir;
    std::string game = dir.File("platformer");
    ASSERT_EQ(std::system(("cp -r '" + std::string(ZAVEL_SOURCE_DIR) + "/examples/platformer' '" + game + "'").c_str()),
        0);
    WriteTextFile(game + "/Scripts/Autopilot.zsl", Autopilot);

    // The shipped game is the pack alone, beside the player's settings.
    std::string shipped = dir.File("shipped");
    mkdir(shipped.c_str(), 0777);
    ToolRun pack =
        RunTool(dir.Path, "pack.py", {"make", game, "-o", shipped + "/Data.zavel", "--engine", ZAVEL_COMPILE_BINARY});
    ASSERT_EQ(pack.Status, 0) << pack.Output;
    WriteTextFile(shipped + "/config.ini", "[dev]\nrenderer = sdl2\n");

    ProgramRunner run(shipped, {ZAVEL_BINARY}, LeakCheckedHeadlessEnvironment());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
    std::string output = run.Output();

    // Everything it needs is in the pack, and every tile has its shape.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find("ERROR") == std::string::npos && line.find("WARNING") == std::string::npos ||
                    line.find("Cannot find \"Data.zavel\"") != std::string::npos)
            << line;

    struct Check {
        int Frame;
        const char* What;
        bool (*Holds)(const State&);
    } checks[] = {
        {50, "standing where it landed", [](const State& s) { return s.OnGround && s.X == 56 && s.Y == 224 && s.Landings == 1; }},
        {50, "the music playing", [](const State& s) { return s.Music == 1; }},
        {140, "on the hilltop, up the slope on foot", [](const State& s) { return s.OnGround && s.Y == 208; }},
        {200, "down again, the three coins of the hill collected",
            [](const State& s) { return s.OnGround && s.Y == 224 && s.Score == 3 && s.X > 320; }},
        {290, "stopped by the wall", [](const State& s) { return s.OnGround && s.X == 458 && s.Landings == 1; }},
        {320, "in the air", [](const State& s) { return !s.OnGround && s.Y < 200; }},
        {400, "landed again", [](const State& s) { return s.OnGround && s.Y == 224 && s.Landings == 2 && s.Score == 3; }},
    };
    for (const Check& check : checks) {
        State state;
        ASSERT_TRUE(StateAt(output, check.Frame, &state)) << "frame " << check.Frame << "\n" << output;
        EXPECT_TRUE(check.Holds(state)) << "frame " << check.Frame << ": " << check.What << "\n" << output;
    }
}

} // namespace
