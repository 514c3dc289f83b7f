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

// A WAV of `channels` channels, channel i holding a tone of Tone(i) Hz, as
// sox writes it (in SDL's channel order), and the same sound encoded by
// oggenc (which puts the channels in Vorbis's order). Empty strings when
// the tools are missing.
double Tone(int channel) {
    return 300.0 + 100.0 * channel;
}

void MakeSurround(int channels, std::string* wav, std::string* ogg) {
    std::string name = "Surround" + std::to_string(channels), command = "sox -n -r 44100 -b 16 -c " +
        std::to_string(channels) + " " + name + ".wav synth 0.5";
    for (int c = 0; c < channels; c++)
        command += " sine " + std::to_string((int)Tone(c));
    command += " vol 0.4 2>/dev/null && oggenc -Q -q 3 -o " + name + ".ogg " + name + ".wav 2>/dev/null";
    if (system(command.c_str()) != 0)
        return;
    *wav = ReadTextFile(name + ".wav");
    *ogg = ReadTextFile(name + ".ogg");
}

// The sides of the whole sound as a playback hands them to the mixer.
void PlayToStereo(AudioPlayback* player, std::vector<double>& left, std::vector<double>& right) {
    for (int got; (got = player->RequestSamples(2048, false, 0)) != 0;) {
        ASSERT_GT(got, 0);
        SplitStereo16(std::string((const char*)player->Unmixed(), (size_t)got), left, right);
        player->SamplesInBuffer = 0;
    }
}

// Each channel of a surround Ogg file reaches the sides of a stereo device
// as the same channel of the WAV it was made from does: the decoder keeps
// the file's channel order, and the playback puts it in SDL's before the
// downmix.
TEST_F(Playback, SurroundOggChannelsReachTheSidesTheirWavChannelsReach) {
    for (int channels : {3, 4, 5, 6, 7, 8}) {
        std::string wav, ogg;
        MakeSurround(channels, &wav, &ogg);
        if (wav.empty() || ogg.empty())
            GTEST_SKIP() << "sox and oggenc (scripts/setup.sh installs them) make the files";
        std::string name = "Surround" + std::to_string(channels);
        ISound* fromWav = LoadSound(name + ".wav", wav);
        ISound* fromOgg = LoadSound(name + ".ogg", ogg);
        ASSERT_EQ(fromOgg->Format.channels, channels);
        std::vector<double> wavLeft, wavRight, oggLeft, oggRight;
        PlayToStereo(Music(fromWav).get(), wavLeft, wavRight);
        PlayToStereo(Music(fromOgg).get(), oggLeft, oggRight);
        for (int c = 0; c < channels; c++) {
            // oggenc filters the LFE channel of 5.1 and above down to the
            // low notes: its tone is gone from the file.
            if (channels >= 6 && c == 3)
                continue;
            double wl = TonePower(wavLeft, Tone(c), 44100), wr = TonePower(wavRight, Tone(c), 44100);
            double ol = TonePower(oggLeft, Tone(c), 44100), orr = TonePower(oggRight, Tone(c), 44100);
            std::string what = std::to_string(channels) + " channels, channel " + std::to_string(c);
            EXPECT_NEAR(ol / (ol + orr), wl / (wl + wr), 0.05) << what << ": the share on the left";
            EXPECT_NEAR(ol + orr, wl + wr, 0.2 * (wl + wr)) << what << ": the level";
        }
    }
}

} // namespace
