// Playback streams: the direct path, the conversion path and its feed of
// four periods, loop rewinds, and keeping or remaking the conversion
// stream when a channel changes sound.

#include "Audio/AudioTestUtils.h"

#include <Engine/Audio/AudioPlayback.h>

namespace {

class Playback : public AudioTest {
protected:
    std::unique_ptr<AudioPlayback> Music(ISound* sound) { return std::unique_ptr<AudioPlayback>(sound->CreatePlayer(AudioManager::DeviceFormat)); }
};

TEST_F(Playback, DeviceFormatSoundReadsStraightThroughUntilItsShortLastRead) {
    ISound* sound = LoadSound("Direct.wav", Wav16(2, 44100, std::vector<int16>(2 * 5000, 7)));
    auto player = Music(sound);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 8192);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 8192);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), (5000 - 4096) * 4);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 0);
}

TEST_F(Playback, OtherFormatsConvertFromFourPeriodsOfSourceSamples) {
    ISound* sound = LoadSound("Mono.wav", Wav16(1, 22050, std::vector<int16>(20000, 1000)));
    auto player = Music(sound);
    EXPECT_EQ(player->RequestSamples(2048, false, 0), 8192);
    EXPECT_EQ(sound->SoundData->TellSample(), 8192u);
    EXPECT_EQ(player->SamplesInBuffer, 2048);
}

TEST_F(Playback, LoopingMusicRewindsAndRefillsAWholePeriod) {
    ISound* sound = LoadSound("Loop.wav", Wav16(2, 48000, std::vector<int16>(2 * 3000, 1000)));
    auto player = Music(sound);
    int total = 0;
    for (int i = 0; i < 3; i++)
        total += player->RequestSamples(2048, true, 100);
    EXPECT_GT(total, 0);
    // The file is used up by now; every later request is a full period.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(player->RequestSamples(2048, true, 100), 8192) << "request " << i;
}

TEST_F(Playback, ChangingSoundRemakesTheConversionStreamOnlyForAnotherFormat) {
    ISound* low = LoadSound("Low.wav", Wav16(1, 22050, std::vector<int16>(100, 1)));
    ISound* lowToo = LoadSound("LowToo.wav", Wav16(1, 22050, std::vector<int16>(100, 2)));
    ISound* stereo = LoadSound("Stereo.wav", Wav16(2, 48000, Stereo(20000, [](size_t) { return 1000; }, [](size_t) { return -1000; })));
    AudioManager::SetSound(0, low, false, 0, 0, 1, 1, NULL);
    AudioPlayback* player = AudioManager::SoundArray[0].Player;
    SDL_AudioStream* stream = player->ConversionStream;
    ASSERT_NE(stream, nullptr);
    AudioManager::SetSound(0, lowToo, false, 0, 0, 1, 1, NULL);
    EXPECT_EQ(AudioManager::SoundArray[0].Player, player) << "a reused channel keeps its playback";
    EXPECT_EQ(player->ConversionStream, stream);
    AudioManager::SetSound(0, stereo, false, 0, 0, 1, 1, NULL);
    EXPECT_EQ(player->Format.freq, 48000);
    // Read as 22050 Hz mono, the two sides would blur into one.
    std::vector<int16> period = Period();
    EXPECT_NEAR(period[2000], 1000, 2);
    EXPECT_NEAR(period[2001], -1000, 2);
}

} // namespace
