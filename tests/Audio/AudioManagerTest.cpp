// The audio manager's channel table and music stack: which channel a play
// takes, pausing, stopping and removing, origins, the no-device case, and
// the lock around a sound's first decode and conversion.

#include "Audio/AudioTestUtils.h"

#include <Engine/Audio/AudioPlayback.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class Manager : public AudioTest {
protected:
    ISound* Short(const std::string& name) {
        return LoadSound(name, Wav16(2, 44100, std::vector<int16>(2 * 64, 1000)));
    }
    ISound* Ramp(const std::string& name, size_t frames) {
        return LoadSound(name, Wav16(2, 44100, Stereo(frames, [](size_t i) { return (int)(i % 30000); },
            [](size_t i) { return (int)(i % 30000); })));
    }
};

TEST_F(Manager, PlayTakesTheLowestIdleOrStoppedChannelAndFreeMeansStopped) {
    ISound* sound = Short("Jump.wav");
    EXPECT_EQ(AudioManager::GetFreeChannel(), -1) << "a channel that never played is not free";
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), 0);
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), 1);
    AudioManager::AudioStop(0);
    EXPECT_EQ(AudioManager::GetFreeChannel(), 0);
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), 0);
    for (int i = 2; i < AudioManager::SoundArrayLength; i++)
        ASSERT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), i);
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), -1) << "all 512 busy";
    EXPECT_EQ(AudioManager::GetFreeChannel(), -1);
}

TEST_F(Manager, ChannelsThatNeverPlayedStayIdleThroughResumeAll) {
    ISound* sound = Short("Jump.wav");
    int channel = AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL);
    AudioManager::AudioPauseAll();
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
    AudioManager::AudioUnpauseAll();
    EXPECT_TRUE(AudioManager::AudioIsPlaying(channel));
    EXPECT_FALSE(AudioManager::AudioIsPlaying(5));
    AudioManager::AudioUnpause(6);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(6));
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), 1);
}

TEST_F(Manager, WithoutADevicePlayingFailsAChannelSetDirectlyEndsAtOnceAndTheLockStillHolds) {
    ISound* sound = Short("Jump.wav");
    AudioManager::Dispose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioManager::Init();
    ASSERT_EQ(AudioManager::Device, 0u);
    EXPECT_EQ(AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL), -1);
    AudioManager::SetSound(3, sound, true, 0, 0, 1, 1, NULL);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(3));
    EXPECT_FALSE(AudioManager::AudioIsPlaying(sound));
    EXPECT_EQ(AudioManager::GetFreeChannel(), 3);

    // Script threads still share the channels: the lock holds them off.
    std::atomic<bool> entered(false);
    AudioManager::Lock();
    AudioManager::Lock(); // recursive, as the device's lock is
    std::thread other([&] {
        AudioManager::Lock();
        entered = true;
        AudioManager::Unlock();
    });
    SDL_Delay(50);
    EXPECT_FALSE(entered);
    AudioManager::Unlock();
    AudioManager::Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(Manager, ParametersAreClampedToTheirRanges) {
    struct Case {
        float pan, speed, volume, wantPan, wantSpeed, wantVolume;
    } cases[] = {
        {1.5f, 1, 2, 1, 1, 1},
        {-3, -1, -0.5f, -1, 0, 0},
        {0.25f, 0, 0.5f, 0.25f, 0, 0.5f},
        {NAN, NAN, NAN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float pan = c.pan, speed = c.speed, volume = c.volume;
        AudioManager::ClampParams(pan, speed, volume);
        EXPECT_EQ(pan, c.wantPan);
        EXPECT_EQ(speed, c.wantSpeed);
        EXPECT_EQ(volume, c.wantVolume);
    }
    ISound* sound = Short("Jump.wav");
    AudioManager::SetSound(0, sound, false, 0, 0, 1e12f, 1, NULL);
    EXPECT_EQ(AudioManager::SoundArray[0].Speed, 0xFFFFFFFFu) << "a huge speed saturates";
}

TEST_F(Manager, AlterChannelLeavesAPausedChannelAsItWas) {
    ISound* sound = Short("Jump.wav");
    AudioManager::SetSound(0, sound, true, 0, 0.5f, 1.5f, 0.75f, NULL);
    AudioManager::AudioPause(0);
    AudioManager::AlterChannel(0, -1, 3, 0.1f);
    AudioManager::AudioUnpause(0);
    const AudioChannel& channel = AudioManager::SoundArray[0];
    EXPECT_EQ(channel.Pan, 0.5f);
    EXPECT_EQ(channel.Speed, 0x18000u);
    EXPECT_EQ(channel.Volume, 0.75f);
    AudioManager::AlterChannel(0, 2, 2, 2);
    EXPECT_EQ(channel.Pan, 1.0f);
    EXPECT_EQ(channel.Speed, 0x20000u);
    EXPECT_EQ(channel.Volume, 1.0f);
}

TEST_F(Manager, RemoveStopsEveryChannelOfTheSoundAndDropsTheirPlayers) {
    ISound* removed = Short("Removed.wav");
    ISound* kept = Short("Kept.wav");
    for (int i = 0; i < 3; i++)
        AudioManager::PlaySound(removed, true, 0, 0, 1, 1, NULL);
    int other = AudioManager::PlaySound(kept, true, 0, 0, 1, 1, NULL);
    AudioManager::AudioRemove(removed);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(AudioManager::SoundArray[i].Stopped);
        EXPECT_EQ(AudioManager::SoundArray[i].Player, nullptr);
    }
    EXPECT_FALSE(AudioManager::AudioIsPlaying(removed));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(other));
    Period();
    // A removed channel is reused and gets a new player.
    EXPECT_EQ(AudioManager::PlaySound(kept, false, 0, 0, 1, 1, NULL), 0);
    EXPECT_NE(AudioManager::SoundArray[0].Player, nullptr);
}

TEST_F(Manager, ByOriginStopsTouchOnlyThatOriginsChannels) {
    ISound* a = Short("A.wav");
    ISound* b = Short("B.wav");
    int first = 1, second = 2;
    int aFirst = AudioManager::PlaySound(a, true, 0, 0, 1, 1, &first);
    int bFirst = AudioManager::PlaySound(b, true, 0, 0, 1, 1, &first);
    int aSecond = AudioManager::PlaySound(a, true, 0, 0, 1, 1, &second);
    AudioManager::StopOriginSound(&first, a);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(aFirst));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(bFirst));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(aSecond));
    AudioManager::StopAllOriginSounds(&first);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(bFirst));
    EXPECT_TRUE(AudioManager::AudioIsPlaying(aSecond));
}

TEST_F(Manager, ChannelIndicesOutsideTheTableAreIgnored) {
    ISound* sound = Short("Jump.wav");
    for (int channel : {-1, AudioManager::SoundArrayLength, 100000}) {
        AudioManager::SetSound(channel, sound, false, 0, 0, 1, 1, NULL);
        AudioManager::AlterChannel(channel, 0, 1, 1);
        AudioManager::AudioPause(channel);
        AudioManager::AudioUnpause(channel);
        AudioManager::AudioStop(channel);
        EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
    }
    EXPECT_FALSE(AudioManager::AudioIsPlaying(sound));
}

TEST_F(Manager, MusicStackPushesRemovesAndReportsPositions) {
    ISound* a = Ramp("A.wav", 8 * PeriodFrames());
    ISound* b = Ramp("B.wav", 8 * PeriodFrames());
    AudioManager::PushMusic(a, false, 0, 0, 1, 1, 0);
    AudioManager::PushMusic(b, false, 0, 0, 1, 1, 0);
    AudioManager::PushMusic(b, false, 0, 0, 1, 1, 0);
    EXPECT_TRUE(AudioManager::IsPlayingMusic(a));
    Period();
    Period();
    // The two entries of B share B's one read position.
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(b), 2.0 * 2048 / 44100);
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(a), 0.0);
    AudioManager::RemoveMusic(b);
    EXPECT_EQ(AudioManager::MusicStack.size(), 1u) << "adjacent entries of one sound all go";
    EXPECT_FALSE(AudioManager::IsPlayingMusic(b));
    EXPECT_EQ(AudioManager::GetMusicPosition(b), 0.0);

    AudioManager::AlterMusic(3, -1, 2);
    EXPECT_EQ(AudioManager::MusicStack.front()->Pan, 1.0f);
    EXPECT_EQ(AudioManager::MusicStack.front()->Speed, 0u);
    EXPECT_EQ(AudioManager::MusicStack.front()->Volume, 1.0f);

    AudioManager::FadeOutMusic(0);
    Period();
    EXPECT_TRUE(AudioManager::MusicStack.empty()) << "a fade of no time ends at the next period";
    AudioManager::PushMusic(a, true, 0, 0, 1, 1, 0);
    AudioManager::ClearMusic();
    EXPECT_FALSE(AudioManager::IsPlayingMusic(a));
}

TEST_F(Manager, MusicStartsAtItsStartTimeEvenBeyondWhatAStreamingFileHasLoaded) {
    ISound* music = Ramp("Music.wav", 44100);
    AudioManager::PushMusicAt(music, 0.5, false, 0, 0, 1, 1, 0);
    std::vector<int16> period = Period();
    for (int k = 0; k < PeriodFrames(); k++)
        ASSERT_EQ(period[k * 2], (22050 + k) % 30000) << k;
}

TEST_F(Manager, FirstPlayOfAStreamingMusicSoundKeepsTheMusicsPosition) {
    ISound* music = Ramp("Music.wav", 4 * PeriodFrames());
    AudioManager::PushMusic(music, false, 0, 0, 1, 1, 0);
    Period();
    AudioManager::SoundVolume = 0;
    int channel = AudioManager::PlaySound(music, false, 0, 0, 1, 1, NULL);
    EXPECT_GE(channel, 0);
    std::vector<int16> period = Period();
    for (int k = 0; k < PeriodFrames(); k++)
        ASSERT_EQ(period[k * 2], PeriodFrames() + k) << k;
}

// Another thread takes the device lock and the caller waits for it: it
// gets it at once only when the caller holds no lock. The thread is joined
// once the caller has let any lock go.
class LockAttempt {
public:
    LockAttempt() {
        std::shared_ptr<State> state = Shared;
        Other = std::thread([state] {
            AudioManager::Lock();
            AudioManager::Unlock();
            std::lock_guard<std::mutex> hold(state->Mutex);
            state->Locked = true;
            state->Done.notify_one();
        });
        std::unique_lock<std::mutex> wait(Shared->Mutex);
        WasFree = Shared->Done.wait_for(wait, std::chrono::seconds(10), [&] { return Shared->Locked; });
    }
    void Join() { Other.join(); }
    bool WasFree = false;

private:
    struct State {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Locked = false;
    };
    std::shared_ptr<State> Shared = std::make_shared<State>();
    std::thread Other;
};

// A decoder that, while it decodes whole, sees whether the lock is free.
class LockProbe : public SoundFormat {
public:
    std::unique_ptr<LockAttempt> Attempt;

    uint8* DecodeAllSamples(size_t* count) override {
        Attempt.reset(new LockAttempt);
        *count = 0;
        return NULL;
    }
};

TEST_F(Manager, FirstPlayDecodesTheWholeSoundWithoutTheDeviceLock) {
    ISound sound("Missing.wav");
    sound.Format = AudioManager::DeviceFormat;
    sound.BytesPerSample = 4;
    LockProbe* probe = new LockProbe;
    probe->TotalSamples = 10;
    probe->InputFormat = sound.Format;
    probe->SampleSize = 4;
    sound.SoundData = probe;
    sound.LoadFailed = false;
    AudioManager::PlaySound(&sound, false, 0, 0, 1, 1, NULL);
    ASSERT_TRUE(probe->Attempt);
    probe->Attempt->Join();
    EXPECT_TRUE(probe->Attempt->WasFree);
    AudioManager::AudioRemove(&sound);
}

// A decoder that, while its sound is converted to the device's format,
// sees whether the lock is free.
class ConvertProbe : public SoundFormat {
public:
    std::unique_ptr<LockAttempt> Attempt;

    ConvertedSound* ConvertToDevice(const SDL_AudioSpec& device, size_t maxBytes) override {
        Attempt.reset(new LockAttempt);
        return SoundFormat::ConvertToDevice(device, maxBytes);
    }
};

// Makes sound one of frames silent 22050 Hz mono 16-bit samples, decoded
// whole, that decoder (now the sound's) holds.
static void DecodedMono22050(ISound& sound, SoundFormat* decoder, size_t frames) {
    sound.Format = {};
    sound.Format.freq = 22050;
    sound.Format.format = AUDIO_S16LSB;
    sound.Format.channels = 1;
    sound.BytesPerSample = 2;
    decoder->InputFormat = sound.Format;
    decoder->SampleSize = 2;
    decoder->AdoptSamples((uint8*)Memory::Calloc(frames, 2), frames);
    sound.SoundData = decoder;
    sound.LoadFailed = false;
}

TEST_F(Manager, FirstPlayConvertsTheSoundWithoutTheDeviceLockAndLaterPlaysReuseTheCopy) {
    ISound sound("Missing.wav");
    ConvertProbe* probe = new ConvertProbe;
    DecodedMono22050(sound, probe, 100);
    int channel = AudioManager::PlaySound(&sound, true, 0, 0, 1, 1, NULL);
    ASSERT_TRUE(probe->Attempt);
    probe->Attempt->Join();
    EXPECT_TRUE(probe->Attempt->WasFree);
    ASSERT_NE(sound.ConvertedData, nullptr);
    EXPECT_EQ(sound.ConvertedData->Samples.size(), 200u);
    AudioPlayback* player = AudioManager::SoundArray[channel].Player;
    EXPECT_TRUE(SoundFormat::SameFormat(player->SoundData->InputFormat, AudioManager::DeviceFormat))
        << "the channel reads the copy, not the sound's own samples";

    probe->Attempt.reset();
    ConvertedSound* copy = sound.ConvertedData;
    AudioManager::PlaySound(&sound, false, 0, 0, 1, 1, NULL);
    EXPECT_FALSE(probe->Attempt) << "converted once";
    EXPECT_EQ(sound.ConvertedData, copy);
    AudioManager::AudioRemove(&sound);
}

// A decoder that, during its sound's first conversion, has another thread
// play the sound looping and waits for that play to return.
class RacingPlay : public SoundFormat {
public:
    ISound* Sound = NULL;
    int Channel = -1;
    bool OtherReturned = false;
    int Conversions = 0;

    ConvertedSound* ConvertToDevice(const SDL_AudioSpec& device, size_t maxBytes) override {
        if (Conversions++ == 0) {
            std::mutex mutex;
            std::condition_variable done;
            bool returned = false;
            std::thread other([&] {
                int channel = AudioManager::PlaySound(Sound, true, 400, 0, 1, 1, NULL);
                std::lock_guard<std::mutex> hold(mutex);
                Channel = channel;
                returned = true;
                done.notify_one();
            });
            {
                std::unique_lock<std::mutex> wait(mutex);
                OtherReturned = done.wait_for(wait, std::chrono::seconds(10), [&] { return returned; });
            }
            other.join();
        }
        return SoundFormat::ConvertToDevice(device, maxBytes);
    }
};

TEST_F(Manager, APlayFromAnotherThreadDuringTheFirstConversionMixesTheOneCopyKept) {
    // Script events run on threads of their own: two may play a sound for
    // the first time at once. Neither waits for the other's conversion,
    // both channels read the same copy, and the copy made second is freed.
    TrackMemory tracking;
    ISound sound("Missing.wav");
    RacingPlay* probe = new RacingPlay;
    probe->Sound = &sound;
    DecodedMono22050(sound, probe, 1000);
    int first = AudioManager::PlaySound(&sound, true, 0, 0, 1, 1, NULL);
    EXPECT_TRUE(probe->OtherReturned) << "the other play waited for the first conversion";
    EXPECT_EQ(probe->Conversions, 2);
    ASSERT_NE(sound.ConvertedData, nullptr);
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedBuffer"), 1u);
    ASSERT_GE(first, 0);
    ASSERT_GE(probe->Channel, 0);
    ASSERT_NE(first, probe->Channel);
    for (int channel : {first, probe->Channel}) {
        const SoundFormat* table = AudioManager::SoundArray[channel].Player->SoundData;
        ASSERT_EQ(table->Samples.size(), 2000u) << channel;
        EXPECT_EQ(table->Samples[0], sound.ConvertedData->Samples[0]) << "channel " << channel << " reads the copy";
    }
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedSeam"), 2u) << "each loop point's seam, once";
    AudioManager::AudioRemove(&sound);
}

} // namespace
