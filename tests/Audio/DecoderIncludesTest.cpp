// The decoders build on their own: no file a sound decoder includes,
// directly or through another, reaches the audio manager (and through it
// the application, the scene and the script runtime), and none an image,
// palette or sprite file parser includes reaches the graphics.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Every file pair (Foo.h with Foo.cpp) reached from the pair through
// #include <Engine/...> lines, the pair itself included. Including a
// header counts as reaching its .cpp too: the pair is one unit.
std::set<std::string> PairsReachedFrom(const std::string& pair) {
    static const std::regex include("^\\s*#\\s*include\\s*<(Engine/[^>]+)\\.(h|cpp)>");
    std::set<std::string> reached{pair};
    std::vector<std::string> pending{pair};
    while (!pending.empty()) {
        std::string next = pending.back();
        pending.pop_back();
        for (const char* suffix : {".h", ".cpp"}) {
            std::ifstream file(std::string(ZAVEL_SOURCE_DIR) + "/" + next + suffix);
            std::string line;
            std::smatch match;
            while (std::getline(file, line)) {
                if (std::regex_search(line, match, include) && reached.insert(match[1]).second)
                    pending.push_back(match[1]);
            }
        }
    }
    return reached;
}

TEST(DecoderIncludes, NoSoundDecoderReachesTheAudioManager) {
    for (const char* decoder : {"SoundFormat", "WAV", "OGG", "ConvertedSound"}) {
        std::string pair = std::string("Engine/ResourceTypes/SoundFormats/") + decoder;
        ASSERT_TRUE(std::ifstream(std::string(ZAVEL_SOURCE_DIR) + "/" + pair + ".h").good()) << pair;
        std::set<std::string> reached = PairsReachedFrom(pair);
        for (const char* banned : {"Engine/Audio/AudioManager", "Engine/Application"})
            EXPECT_EQ(reached.count(banned), 0u) << pair << " reaches " << banned;
    }
}

// The same for the image decoders and the palette and sprite file parsers:
// what they need to know of the graphics they are told.
TEST(DecoderIncludes, NoImagePaletteOrSpriteParserReachesTheGraphics) {
    for (const char* parser : {"ImageFormats/ImageFormat", "ImageFormats/PNG", "ImageFormats/GIF", "ImageFormats/JPEG",
             "PaletteFile", "SpriteFile"}) {
        std::string pair = std::string("Engine/ResourceTypes/") + parser;
        ASSERT_TRUE(std::ifstream(std::string(ZAVEL_SOURCE_DIR) + "/" + pair + ".h").good()) << pair;
        std::set<std::string> reached = PairsReachedFrom(pair);
        for (const char* banned : {"Engine/Graphics", "Engine/Application", "Engine/Scene"})
            EXPECT_EQ(reached.count(banned), 0u) << pair << " reaches " << banned;
    }
}

} // namespace
