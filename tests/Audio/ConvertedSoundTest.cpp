// Sound effects in another format than the device's, converted once at
// their first play: what their channels mix against what a channel that
// converts as it plays mixes (a music entry still does), where loops
// restart, the seam into a loop, and the size limit of a converted copy.

#include "Audio/AudioTestUtils.h"

#include <Engine/Audio/AudioPlayback.h>
#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>

namespace {

// A WAV file of interleaved values in -1..1, stored as 8-bit unsigned,
// 16-bit signed or 32-bit float.
std::string WavOf(int bits, int channels, int rate, const std::vector<double>& values) {
    std::string data;
    for (double v : values) {
        if (bits == 8)
            data += (char)(uint8)lround(128 + 127 * v);
        else if (bits == 16)
            data += Le16((uint16)(int16)lround(32767 * v));
        else {
            float f = (float)v;
            uint32 word;
            memcpy(&word, &f, 4);
            data += Le32(word);
        }
    }
    return RiffWave(Chunk("fmt ", FormatBody(bits == 32 ? 3 : 1, channels, rate, bits)) + Chunk("data", data));
}

// Reproducible noise in -0.5..0.5: every sample differs from its
// neighbours, so a shift by one sample anywhere shows.
std::vector<double> Noise(size_t count, unsigned seed) {
    std::vector<double> values;
    for (size_t i = 0; i < count; i++) {
        seed = seed * 1103515245u + 12345u;
        values.push_back(((double)(seed >> 16 & 0x7FFF) - 16384.0) / 32768.0);
    }
    return values;
}

// A cosine of whole cycles from one loop point to the end, so the loop
// has no seam of its own.
std::vector<double> SeamlessTone(size_t frames, int channels, int rate, double frequency) {
    std::vector<double> values;
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            values.push_back(0.4 * cos(2 * M_PI * frequency * (double)i / rate));
    return values;
}

class ConvertedEffect : public AudioTest {
protected:
    std::vector<int16> Periods(int count) {
        std::vector<int16> all;
        for (int p = 0; p < count; p++) {
            std::vector<int16> period = Period();
            all.insert(all.end(), period.begin(), period.end());
        }
        return all;
    }
    // count periods of the sound as a sound effect on channel 0.
    std::vector<int16> AsEffect(ISound* sound, bool loop, int loopPoint, float pan, float speed, int count) {
        AudioManager::SetSound(0, sound, loop, loopPoint, pan, speed, 1, NULL);
        std::vector<int16> out = Periods(count);
        AudioManager::AudioStopAll();
        return out;
    }
    // The same through a music entry, which converts as it plays.
    std::vector<int16> Streamed(ISound* sound, bool loop, int loopPoint, float pan, float speed, int count) {
        AudioManager::PushMusic(sound, loop, (uint32)loopPoint, pan, speed, 1, 0);
        std::vector<int16> out = Periods(count);
        AudioManager::ClearMusic();
        return out;
    }
    ISound* Load(const std::string& bytes) { return LoadSound("Effect" + std::to_string(Sounds.size()) + ".wav", bytes); }

    // The largest difference of the two over frames [from, to), skipping
    // frames for which skip is true.
    template <typename Skip>
    static int MaxDifference(const std::vector<int16>& a, const std::vector<int16>& b, size_t from, size_t to, Skip skip) {
        int largest = 0;
        for (size_t f = from; f < to && f * 2 + 1 < a.size(); f++) {
            if (skip(f))
                continue;
            for (int side = 0; side < 2; side++)
                largest = std::max(largest, abs(a[f * 2 + side] - b[f * 2 + side]));
        }
        return largest;
    }
};

TEST_F(ConvertedEffect, PlaysWhatAChannelConvertingAsItPlaysHears) {
    struct Case {
        int bits, channels, rate;
        float pan, speed;
    } cases[] = {
        {16, 1, 22050, 0, 1},
        {16, 1, 11025, 0, 1},
        {16, 2, 48000, 0, 1},
        {16, 1, 32000, 0, 1},
        {16, 1, 44100, 0, 1}, // only the channel count differs
        {8, 2, 22050, 0, 1},
        {32, 2, 44100, 0, 1}, // only the sample format differs
        {16, 1, 22050, 0.5f, 1.5f},
        {16, 2, 48000, -0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.bits) + "-bit " + std::to_string(c.channels) + " channels at " +
            std::to_string(c.rate) + " Hz, speed " + std::to_string(c.speed);
        size_t frames = 3000;
        ISound* sound = Load(WavOf(c.bits, c.channels, c.rate, Noise(frames * c.channels, 3)));
        std::vector<int16> effect = AsEffect(sound, false, 0, c.pan, c.speed, 4);
        ASSERT_NE(sound->ConvertedData, nullptr) << what;
        EXPECT_EQ(sound->ConvertedData->Samples.size(), (frames * 44100 + c.rate - 1) / c.rate) << what;
        std::vector<int16> streamed = Streamed(sound, false, 0, c.pan, c.speed, 4);
        EXPECT_LE(MaxDifference(effect, streamed, 0, effect.size() / 2, [](size_t) { return false; }), 1) << what;
    }
}

TEST_F(ConvertedEffect, SoundsInTheDeviceFormatAndMusicGetNoCopy) {
    ISound* direct = Load(WavOf(16, 2, 44100, Noise(2 * 3000, 5)));
    AsEffect(direct, false, 0, 0, 1, 1);
    EXPECT_EQ(direct->ConvertedData, nullptr);
    ISound* music = Load(WavOf(16, 1, 22050, Noise(3000, 5)));
    Streamed(music, true, 0, 0, 1, 2);
    EXPECT_EQ(music->ConvertedData, nullptr);
}

TEST_F(ConvertedEffect, LoopsRestartAtTheConvertedSampleOfTheLoopPoint) {
    struct Case {
        int rate;
        size_t frames;
        int loopPoint;
        size_t length, restart; // in samples of the copy
    } cases[] = {
        {22050, 3000, 1000, 6000, 2000},
        {11025, 1500, 333, 6000, 1332},
        {48000, 3000, 1000, 2757, 919}, // 918.75 rounds up
        {32000, 3000, 7, 4135, 10},     // 9.65 rounds up
        {32000, 3000, 1000, 4135, 1378}, // 1378.13 rounds down
        {22050, 3000, -5, 6000, 0},      // a negative loop point is the start
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.rate) + " Hz looping at " + std::to_string(c.loopPoint);
        ISound* sound = Load(WavOf(16, 1, c.rate, Noise(c.frames, 9)));
        std::vector<int16> out = AsEffect(sound, true, c.loopPoint, 0, 1, 4);
        ASSERT_NE(sound->ConvertedData, nullptr) << what;
        ASSERT_EQ(sound->ConvertedData->Samples.size(), c.length) << what;
        // After the end the channel plays the copy again from the restart,
        // the very samples it played there the first time.
        size_t round = c.length - c.restart;
        for (size_t k = 0; k < round && c.length + k < out.size() / 2; k++)
            ASSERT_EQ(out[(c.length + k) * 2], out[(c.restart + k) * 2]) << what << ", sample " << k << " of round 2";
    }
}

TEST_F(ConvertedEffect, AChannelLoopsIntoItsLoopPointAsAChannelConvertingAsItPlays) {
    // The last samples before a loop's end are resampled leading into the
    // loop point, not into the silence after the sound. At rates that
    // divide the device's, later rounds match too, except for a few
    // samples after each restart where the resampler looks back at the
    // samples before the loop point, not at the sound's end; a seamless
    // loop has the same samples there.
    struct Case {
        int rate;
        bool seamless;
        size_t lookBack; // device samples after a restart that may differ
    } cases[] = {
        {22050, true, 0},
        {11025, true, 0},
        {22050, false, 16},
        {11025, false, 32},
        {48000, true, SIZE_MAX}, // only the first round matches
        {32000, false, SIZE_MAX},
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.rate) + (c.seamless ? " Hz, seamless" : " Hz, noise");
        size_t frames = (size_t)c.rate / 10, loopPoint = frames / 4;
        double frequency = 20.0 * c.rate / (double)(frames - loopPoint); // 20 cycles a round
        ISound* sound = Load(WavOf(16, 1, c.rate, c.seamless ? SeamlessTone(frames, 1, c.rate, frequency) : Noise(frames, 11)));
        std::vector<int16> effect = AsEffect(sound, true, (int)loopPoint, 0, 1, 8);
        std::vector<int16> streamed = Streamed(sound, true, (int)loopPoint, 0, 1, 8);
        ASSERT_NE(sound->ConvertedData, nullptr) << what;
        size_t length = sound->ConvertedData->Samples.size(), round = length - loopPoint * 44100 / c.rate;
        EXPECT_LE(MaxDifference(effect, streamed, 0, length, [](size_t) { return false; }), 1) << what << ", first round";
        if (c.lookBack == SIZE_MAX)
            continue;
        auto afterRestart = [&](size_t f) { return f >= length && (f - length) % round < c.lookBack; };
        EXPECT_LE(MaxDifference(effect, streamed, length, effect.size() / 2, afterRestart), 1) << what << ", later rounds";
    }
}

TEST_F(ConvertedEffect, ASoundWhoseCopyWouldPassTheLimitConvertsOnItsChannels) {
    size_t saved = AudioManager::ConvertedSoundLimit;
    // 3000 samples at 22050 Hz are 6000 device samples of 4 bytes.
    AudioManager::ConvertedSoundLimit = 6000 * 4 - 1;
    ISound* longer = Load(WavOf(16, 1, 22050, Noise(3000, 13)));
    std::vector<int16> effect = AsEffect(longer, false, 0, 0, 1, 4);
    EXPECT_EQ(longer->ConvertedData, nullptr);
    AudioManager::ConvertedSoundLimit = 6000 * 4;
    ISound* fits = Load(WavOf(16, 1, 22050, Noise(3000, 13)));
    EXPECT_EQ(AsEffect(fits, false, 0, 0, 1, 4), effect) << "the copy and the channel's own conversion agree";
    EXPECT_NE(fits->ConvertedData, nullptr);
    AudioManager::ConvertedSoundLimit = saved;
}

TEST_F(ConvertedEffect, ASoundRemovedWhilePlayingFreesItsCopyAndSeamsAndNoChannelReadsThem) {
    TrackMemory tracking;
    ISound* sound = Load(WavOf(16, 1, 22050, Noise(3000, 19)));
    AudioManager::PlaySound(sound, true, 0, 0, 1, 1, NULL);
    AudioManager::PlaySound(sound, true, 1000, 0, 1, 1, NULL);
    AudioManager::PlaySound(sound, true, 1000, 0.5f, 1.5f, 1, NULL);
    AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL);
    Period();
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedBuffer"), 1u) << "one copy for every channel";
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedSeam"), 2u) << "one seam per loop point";
    AudioManager::AudioRemove(sound);
    sound->Dispose();
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedBuffer"), 0u);
    EXPECT_EQ(TrackMemory::Live("SoundData::ConvertedSeam"), 0u);
    // Its channels are taken again by another sound; the periods after read
    // nothing of the freed copy (the sanitizer build would see it).
    ISound* next = Load(WavOf(16, 1, 22050, Noise(3000, 23)));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(AudioManager::PlaySound(next, true, 500, 0, 1, 1, NULL), i);
    for (int p = 0; p < 4; p++)
        Period();
    AudioManager::AudioRemove(next);
}

TEST_F(ConvertedEffect, EveryTestFileThatPlaysConvertsToWhatItsChannelWouldHear) {
    SKIP_WITHOUT_TESTDATA("audio/wav");
    SKIP_WITHOUT_TESTDATA("audio/ogg");
    // Rates from 8000 to 96000 Hz, 1 to 6 channels, 8-bit to float; the
    // files the readers refuse are left out.
    const char* files[] = {
        "wav/u8_mono_8000.wav", "wav/u8_mono_11025.wav", "wav/u8_stereo_22050.wav", "wav/s16_mono_22050.wav",
        "wav/s16_mono_44100.wav", "wav/s16_stereo_32000.wav", "wav/s16_stereo_48000.wav",
        "wav/s16_stereo_96000.wav", "wav/s24_stereo_44100.wav", "wav/f32_stereo_44100.wav",
        "wav/s16_6ch_44100_extensible.wav", "wav/s16_mono_22050_silence.wav", "wav-cpython/pluck-pcm8.wav",
        "wav-cpython/pluck-pcm24-ext.wav", "ogg/vorbis_6ch_44100_q3.ogg", "ogg/vorbis_mono_11025_resampled.ogg",
        "ogg/vorbis_mono_22050_q0.ogg", "ogg/vorbis_mono_44100_10ms.ogg", "ogg/vorbis_mono_8000_qm1.ogg",
        "ogg/vorbis_stereo_48000_q10.ogg", "derived-corrupt/wav_truncated_data.wav",
    };
    for (const char* file : files) {
        std::string bytes = ReadTextFile(TestDataDir() + "/audio/" + file);
        std::string name = std::string("File") + std::to_string(Sounds.size()) + strrchr(file, '.');
        ISound* sound = LoadSound(name, bytes);
        if (sound->LoadFailed)
            continue;
        int periods = (int)(sound->SoundData->TotalSamples * 44100LL / sound->Format.freq / PeriodFrames()) + 2;
        std::vector<int16> effect = AsEffect(sound, false, 0, 0, 1, periods);
        ASSERT_NE(sound->ConvertedData, nullptr) << file;
        std::vector<int16> streamed = Streamed(sound, false, 0, 0, 1, periods);
        EXPECT_LE(MaxDifference(effect, streamed, 0, effect.size() / 2, [](size_t) { return false; }), 1) << file;
    }
}

TEST_F(ConvertedEffect, ADeviceOpenedInAnotherFormatGetsACopyOfItsOwn) {
    ISound* sound = Load(WavOf(16, 1, 22050, Noise(3000, 17)));
    AsEffect(sound, false, 0, 0, 1, 1);
    ConvertedSound* first = sound->ConvertedData;
    ASSERT_NE(first, nullptr);
    AudioManager::Dispose();
    AudioManager::Init();
    SDL_PauseAudioDevice(AudioManager::Device, 1);
    AsEffect(sound, false, 0, 0, 1, 1);
    EXPECT_EQ(sound->ConvertedData, first) << "the same format keeps the copy";
    // As if the device had granted another rate.
    AudioManager::DeviceFormat.freq = 11025;
    AsEffect(sound, false, 0, 0, 1, 1);
    ASSERT_NE(sound->ConvertedData, nullptr);
    EXPECT_EQ(sound->ConvertedData->Samples.size(), 1500u);
    AudioManager::DeviceFormat.freq = 22050;
    AudioManager::DeviceFormat.channels = 1;
    AudioManager::BytesPerSample = 2;
    AsEffect(sound, false, 0, 0, 1, 1);
    EXPECT_EQ(sound->ConvertedData, nullptr) << "a sound in the device's format plays its own samples";
}

} // namespace
