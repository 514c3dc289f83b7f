#ifndef TESTS_BYTECODE_EXAMPLEGAME_H
#define TESTS_BYTECODE_EXAMPLEGAME_H

// The small game in which the examples of the reference and of the manual
// run: a script as its "init.zsl", printing what the text says it prints.
//
// The game holds the demo's resources (Sprites/Player.bin, Sounds/Jump.wav,
// Music/Theme.ogg, Models/Cube.zmdl ...), so examples load real files, and
// starts in a 20 x 15 Tiled map of the demo's 16-pixel tiles with ground in
// its bottom rows and a wall at its right (with their tile collision): the
// map places one entity of the class `Example`, when the example declares
// it, at (160, 120), and the harness that ends the run after five frames.

#include "App/ProgramRunner.h"

#include <Engine/Includes/Standard.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace ExampleGame {

inline const char* const Marker = "end of the example 5C81";

// The map's one tile layer, as Tiled saves it: base64 of zlib of the GIDs.
inline std::string LayerData() {
    std::vector<uint32> gids;
    for (int y = 0; y < 15; y++) {
        for (int x = 0; x < 20; x++)
            gids.push_back(y >= 12 || x == 19 ? (y == 12 ? 2 : 3) : 0); // grass on earth; a wall
    }
    uLongf size = compressBound(gids.size() * 4);
    std::string packed(size, '\0');
    compress((Bytef*)&packed[0], &size, (const Bytef*)gids.data(), gids.size() * 4);
    packed.resize(size);
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < packed.size(); i += 3) {
        size_t left = packed.size() - i;
        uint32 chunk = (uint32)(uint8)packed[i] << 16;
        if (left > 1)
            chunk |= (uint32)(uint8)packed[i + 1] << 8;
        if (left > 2)
            chunk |= (uint8)packed[i + 2];
        for (size_t k = 0; k < 4; k++)
            text += k <= left ? digits[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

inline void MakeGame(const std::string& folder, const std::string& init, bool placesExample) {
    std::string demo = std::string(ZAVEL_SOURCE_DIR) + "/Demo/Resources";
    ASSERT_EQ(std::system(("cp -r '" + demo + "' '" + folder + "/Resources'").c_str()), 0);
    mkdir((folder + "/Scripts").c_str(), 0777);
    mkdir((folder + "/Resources/Scenes/Example").c_str(), 0777);
    WriteTextFile(folder + "/config.ini", "[dev]\nrenderer = sdl2\n");
    WriteTextFile(folder + "/Resources/GameConfig.xml",
        "<gameconfig><gameTitle>Example</gameTitle><display><width>320</width><height>240</height></display>"
        "<activeCategory>Examples</activeCategory><startscene>Example</startscene>"
        "<controls><action>jump</action><player id=\"1\"><default action=\"jump\"><key>SPACE</key></default>"
        "</player></controls></gameconfig>\n");
    WriteTextFile(folder + "/Resources/SceneConfig.xml",
        "<scenes><category name=\"Examples\"><scene name=\"Example\" folder=\"Example\" id=\"Example\" "
        "fileExtension=\"tmx\" music=\"Theme\"/></category></scenes>\n");
    std::string objects = placesExample ? "  <object id=\"2\" name=\"Example\" x=\"160\" y=\"120\"><point/></object>\n" : "";
    WriteTextFile(folder + "/Resources/Scenes/Example/Example.tmx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.10\" tiledversion=\"1.10.2\" orientation=\"orthogonal\" renderorder=\"right-down\" "
        "width=\"20\" height=\"15\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"3\" "
        "nextobjectid=\"3\">\n"
        " <tileset firstgid=\"1\" name=\"Meadow\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"8\" columns=\"4\">\n"
        "  <image source=\"../Tileset.png\" width=\"64\" height=\"32\"/>\n"
        " </tileset>\n"
        " <layer id=\"1\" name=\"Ground\" width=\"20\" height=\"15\">\n"
        "  <data encoding=\"base64\" compression=\"zlib\">\n   " + LayerData() + "\n  </data>\n </layer>\n"
        " <objectgroup id=\"2\" name=\"Objects\">\n"
        "  <object id=\"1\" name=\"ExampleHarness\" x=\"0\" y=\"0\"><point/></object>\n" + objects +
        " </objectgroup>\n</map>\n");
    ASSERT_EQ(std::system(("cp '" + folder + "/Resources/Scenes/TileConfig.bin' '" + folder +
                              "/Resources/Scenes/Example/TileConfig.bin'").c_str()),
        0);
    WriteTextFile(folder + "/Scripts/init.zsl", init);
    WriteTextFile(folder + "/Scripts/ExampleHarness.zsl",
        std::string("class ExampleHarness {\n"
                    "    Create() { this.Activity = ACTIVE_ALWAYS; this.Pauseable = 0; this.frames = 0; }\n"
                    "    UpdateLate() {\n"
                    "        this.frames++;\n"
                    "        if (this.frames == 5) { print \"") + Marker + "\"; Application.Quit(); }\n"
                    "    }\n"
                    "}\n");
}

// The printed values of the run (the log prefix taken off), and the
// runtime errors it reported, each also among the printed lines as "ERROR: "
// and its message. What the engine logs of its own (a file an example shows
// failing to load) is no fault of the example.
inline void ReadOutput(const std::string& output, std::vector<std::string>* printed, std::string* problems) {
    std::istringstream lines(output);
    bool inError = false;
    for (std::string line; std::getline(lines, line);) {
        const char* info = "     INFO: ";
        if (inError && line.find_first_not_of(' ') != std::string::npos) {
            printed->push_back("ERROR: " + line.substr(line.find_first_not_of(' ')));
            inError = false;
        }
        if (line.rfind(info, 0) == 0)
            printed->push_back(line.substr(strlen(info)));
        if (line.rfind("    ERROR: In ", 0) == 0) {
            *problems += line + "\n";
            inError = true;
        }
    }
}

// Runs the code as the game's init script and checks that it prints the
// lines, in order (others may come between), runs to its end, and reports
// no runtime error unless the lines show one ("ERROR: " and its message).
inline void RunAndCheck(const std::string& code, const std::vector<std::string>& prints) {
    TempDir dir;
    bool placesExample = code.find("class Example") != std::string::npos;
    MakeGame(dir.Path, code, placesExample);
    ProgramRunner run(dir.Path, {ZAVEL_BINARY},
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
    std::vector<std::string> printed;
    std::string problems;
    ReadOutput(run.Output(), &printed, &problems);
    bool showsError = std::any_of(
        prints.begin(), prints.end(), [](const std::string& line) { return line.rfind("ERROR: ", 0) == 0; });
    if (!showsError)
        EXPECT_EQ(problems, "") << run.Output();
    size_t at = 0;
    for (const std::string& line : printed) {
        if (at < prints.size() && line == prints[at])
            at++;
    }
    EXPECT_EQ(at, prints.size()) << "missing " << (at < prints.size() ? prints[at] : "") << "\n" << run.Output();
    EXPECT_NE(std::find(printed.begin(), printed.end(), "\"" + std::string(Marker) + "\""), printed.end())
        << "the example did not run to its end\n" << run.Output();
}

} // namespace ExampleGame

#endif /* TESTS_BYTECODE_EXAMPLEGAME_H */
