// Golden traces of path-grip movement over the fixture level: one entity
// run to the right (ramp, plateau, ledge, loop, wall) and one run to the
// left through the loop, frame by frame. After a deliberate change of the
// movement, rewrite them with
//     ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='PathGripTrace.*'
// and read the diff of tests/Scene/golden before committing it.
#include "PathGripLevel.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct Frame {
    float X, Y;
    int Angle, Mode, OnGround;
    float GroundVel;
};

class PathGripTrace : public CollisionScene {
protected:
    std::vector<Frame> Frames;
    std::string Trace;

    void Run(PathGripRunner& runner, int frames) {
        for (int frame = 0; frame < frames; frame++) {
            runner.Step();
            const Entity& body = runner.Body;
            Frames.push_back({body.X, body.Y, body.Angle, body.CollisionMode, body.OnGround, body.GroundVel});
            Trace += runner.TraceLine(frame) + "\n";
        }
    }

    // The grounded modes in the order the run went through them.
    std::vector<int> GroundModes() const {
        std::vector<int> modes;
        for (const Frame& frame : Frames) {
            if (frame.OnGround && (modes.empty() || modes.back() != frame.Mode))
                modes.push_back(frame.Mode);
        }
        return modes;
    }

    void ExpectTraceMatchesGolden(const std::string& name) {
        std::string path = std::string(ZAVEL_SOURCE_DIR) + "/tests/Scene/golden/" + name + ".txt";
        if (getenv("ZAVEL_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << Trace;
            return;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path << " is missing; make it with ZAVEL_UPDATE_GOLDEN=1";
        std::stringstream golden;
        golden << file.rdbuf();
        if (golden.str() == Trace)
            return;
        std::istringstream want(golden.str()), got(Trace);
        std::string wantLine, gotLine;
        int line = 1;
        while (std::getline(want, wantLine) && std::getline(got, gotLine) && wantLine == gotLine)
            line++;
        std::ofstream(name + ".actual.txt", std::ios::binary) << Trace;
        ADD_FAILURE() << "the trace leaves " << path << " at line " << line << ":\n  golden: " << wantLine
                      << "\n  actual: " << gotLine << "\n(the whole trace is in " << name << ".actual.txt)";
    }
};

TEST_F(PathGripTrace, RunToTheRightOverRampLedgeAndLoopIntoAWall) {
    Install(MakePathGripLevel());
    PathGripRunner runner;
    runner.RoofPlane = 1;
    runner.Start(40, 300, 8);
    Run(runner, 260);
    ExpectTraceMatchesGolden("path_grip_right");

    EXPECT_EQ(GroundModes(), (std::vector<int>{CMODE_FLOOR, CMODE_LWALL, CMODE_ROOF, CMODE_RWALL, CMODE_FLOOR}));
    // Up the ramp, along the plateau, off its ledge at x 320 and down onto
    // the ground 32 pixels below.
    int airborne = 0, firstAir = -1, onRamp = 0;
    for (size_t i = 0; i < Frames.size(); i++) {
        const Frame& frame = Frames[i];
        if (frame.X >= 176 && frame.X <= 208) {
            // Its feet on the ramp (rising 1 in 2 from x 160), somewhere under its floor sensors.
            onRamp++;
            float feet = frame.Y + 20;
            EXPECT_EQ(frame.Angle, 237) << "frame " << i;
            EXPECT_LE(feet, 320 - (frame.X - 9 - 160) / 2) << "frame " << i;
            EXPECT_GE(feet, 320 - (frame.X + 9 - 160) / 2) << "frame " << i;
        }
        if (!frame.OnGround) {
            airborne++;
            if (firstAir < 0)
                firstAir = (int)i;
        }
    }
    EXPECT_GE(onRamp, 3);
    ASSERT_GE(firstAir, 0);
    EXPECT_GT(Frames[firstAir].X, 320);
    EXPECT_LT(Frames[firstAir].X, 340);
    EXPECT_GT(airborne, 10);
    EXPECT_LT(airborne, 25);
    EXPECT_EQ(Frames[firstAir + airborne].Y, 300);
    // Stopped with its front against the wall at x 1040.
    EXPECT_EQ(Frames.back().X, 1040 - 10);
    EXPECT_EQ(Frames.back().GroundVel, 0);
    EXPECT_EQ(Frames.back().OnGround, 1);
}

TEST_F(PathGripTrace, RunToTheLeftThroughTheLoop) {
    Install(MakePathGripLevel());
    PathGripRunner runner;
    runner.RoofPlane = 0;
    runner.Start(950, 300, -8, 1);
    Run(runner, 150);
    ExpectTraceMatchesGolden("path_grip_left");

    EXPECT_EQ(GroundModes(), (std::vector<int>{CMODE_FLOOR, CMODE_RWALL, CMODE_ROOF, CMODE_LWALL, CMODE_FLOOR}));
    for (const Frame& frame : Frames)
        EXPECT_EQ(frame.OnGround, 1);
    EXPECT_LT(Frames.back().X, 35 * 16);
    EXPECT_EQ(Frames.back().Y, 300);
}

} // namespace
