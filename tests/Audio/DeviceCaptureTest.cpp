// End to end: the manager opens SDL's disk audio driver, which writes what
// the device plays to a file, and the tone a channel played is found in it.

#include "Audio/AudioTestUtils.h"

#include <Engine/Diagnostics/Clock.h>

namespace {

class DeviceCapture : public GameFolderTest {};

TEST_F(DeviceCapture, TheDeviceOutputHoldsThePlayedTone) {
    std::string capture = Dir.File("capture.raw");
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    AudioManager::Init();
    ASSERT_NE(AudioManager::Device, 0u);

    // 0.4 seconds of 440 Hz at 22050 Hz mono: the device converts it.
    std::vector<int16> tone;
    for (int i = 0; i < 8820; i++)
        tone.push_back((int16)(16000 * sin(2 * M_PI * 440 * i / 22050)));
    WriteResource("Tone.wav", Wav16(1, 22050, tone));
    ISound sound("Tone.wav");
    ASSERT_FALSE(sound.LoadFailed);
    int channel = AudioManager::PlaySound(&sound, false, 0, 0, 1, 1, NULL);
    ASSERT_GE(channel, 0);
    // The driver plays in real time; the channel ends by itself.
    for (int wait = 0; wait < 200 && AudioManager::AudioIsPlaying(channel); wait++)
        SDL_Delay(50);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
    SDL_Delay(150);
    AudioManager::Dispose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    std::string bytes = ReadTextFile(capture);
    ASSERT_GT(bytes.size(), 44100u * 4 * 4 / 10) << "the driver wrote less than the tone";
    std::vector<double> left, right;
    SplitStereo16(bytes, left, right);
    size_t loud = 0;
    for (double l : left)
        loud += fabs(l) > 8000;
    EXPECT_GT(TonePower(left, 440, 44100), 100 * TonePower(left, 700, 44100));
    EXPECT_GT(TonePower(right, 440, 44100), 100 * TonePower(right, 700, 44100));
    // Two thirds of a sine's samples lie above half its peak; the tone
    // lasted 0.4 s.
    double seconds = loud / 44100.0 / (2.0 / 3.0);
    EXPECT_NEAR(seconds, 0.4, 0.05);
}

} // namespace
