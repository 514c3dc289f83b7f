#ifndef TESTS_AUDIO_AUDIOTESTUTILS_H
#define TESTS_AUDIO_AUDIOTESTUTILS_H

#include "App/AppTestUtils.h"

#include <Engine/Audio/AudioManager.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/ISound.h>
#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

static inline std::string Le16(uint32 v) {
    return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)};
}
static inline std::string Le32(uint32 v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A chunk with its header and the pad byte an odd size needs.
static inline std::string Chunk(const char* id, const std::string& body) {
    return std::string(id, 4) + Le32((uint32)body.size()) + body + (body.size() & 1 ? std::string(1, '\0') : "");
}

// A format chunk body of 16 bytes plus extra zero bytes.
static inline std::string FormatBody(uint16 code, int channels, int rate, int bits, size_t extra = 0) {
    int align = channels * bits / 8;
    return Le16(code) + Le16((uint32)channels) + Le32((uint32)rate) + Le32((uint32)(rate * align)) +
        Le16((uint32)align) + Le16((uint32)bits) + std::string(extra, '\0');
}

// A RIFF/WAVE file of the given chunks.
static inline std::string RiffWave(const std::string& chunks) {
    return "RIFF" + Le32((uint32)(4 + chunks.size())) + "WAVE" + chunks;
}

static inline std::string Pcm16(const std::vector<int16>& values) {
    std::string out;
    for (int16 v : values)
        out += Le16((uint16)v);
    return out;
}

// A canonical 16-bit PCM file.
static inline std::string Wav16(int channels, int rate, const std::vector<int16>& values) {
    return RiffWave(Chunk("fmt ", FormatBody(1, channels, rate, 16)) + Chunk("data", Pcm16(values)));
}

// Interleaved stereo values: left(i), right(i) for i below frames.
template <typename Left, typename Right>
static inline std::vector<int16> Stereo(size_t frames, Left left, Right right) {
    std::vector<int16> values;
    for (size_t i = 0; i < frames; i++) {
        values.push_back((int16)left(i));
        values.push_back((int16)right(i));
    }
    return values;
}

// Power of one frequency in values sampled at rate (Goertzel), divided by
// the squared count so that lengths compare.
static inline double TonePower(const std::vector<double>& values, double frequency, double rate) {
    double coeff = 2.0 * cos(2.0 * M_PI * frequency / rate), s1 = 0, s2 = 0;
    for (double v : values) {
        double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / ((double)values.size() * values.size());
}

// The left and right values of interleaved 16-bit stereo bytes, such as
// SDL's disk driver writes.
static inline void SplitStereo16(const std::string& bytes, std::vector<double>& left, std::vector<double>& right) {
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        int16 l, r;
        memcpy(&l, bytes.data() + i, 2);
        memcpy(&r, bytes.data() + i + 2, 2);
        left.push_back(l);
        right.push_back(r);
    }
}

// Memory tracking on for a scope; when it was off before, what the scope
// recorded is forgotten at its end, so no later test meets stale entries.
class TrackMemory {
public:
    TrackMemory() { Memory::IsTracking = true; }
    ~TrackMemory() {
        Memory::IsTracking = Saved;
        if (!Saved) {
            Memory::TrackedMemory.clear();
            Memory::TrackedSizes.clear();
            Memory::TrackedMemoryNames.clear();
        }
    }
    // Blocks with the label allocated within the scope and not yet freed.
    static size_t Live(const char* label) {
        size_t count = 0;
        for (const char* name : Memory::TrackedMemoryNames)
            count += name && strcmp(name, label) == 0;
        return count;
    }

private:
    bool Saved = Memory::IsTracking;
};

// A game folder with SDL's audio running on the driver the environment
// names (the dummy one under CTest) and the audio manager open on it. The
// device is paused, so nothing but the test calls the mixer.
class AudioTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        AudioManager::Init();
        ASSERT_NE(AudioManager::Device, 0u);
        // The expectations are in the format the manager asks for, which
        // the dummy and disk drivers grant as asked.
        ASSERT_EQ(AudioManager::DeviceFormat.format, AUDIO_S16LSB);
        ASSERT_EQ(AudioManager::DeviceFormat.channels, 2);
        ASSERT_EQ(AudioManager::DeviceFormat.freq, 44100);
        ASSERT_EQ(AudioManager::DeviceFormat.samples, 2048);
        SDL_PauseAudioDevice(AudioManager::Device, 1);
        AudioManager::LowPassFilter = 0.0f;
    }
    void TearDown() override {
        AudioManager::Dispose();
        Sounds.clear();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        AudioManager::LowPassFilter = 0.0f;
        GameFolderTest::TearDown();
    }

    // Writes the bytes as a resource and loads them; the sound lives until
    // the test ends.
    ISound* LoadSound(const std::string& name, const std::string& bytes) {
        WriteResource(name, bytes);
        Sounds.emplace_back(new ISound(name.c_str()));
        EXPECT_FALSE(Sounds.back()->LoadFailed) << name;
        return Sounds.back().get();
    }

    // One device period as the callback writes it.
    static std::vector<int16> Period() {
        std::vector<int16> out((size_t)AudioManager::DeviceFormat.samples * AudioManager::DeviceFormat.channels);
        AudioManager::AudioCallback(NULL, (Uint8*)out.data(), (int)(out.size() * sizeof(int16)));
        return out;
    }
    static int PeriodFrames() { return AudioManager::DeviceFormat.samples; }

    std::vector<std::unique_ptr<ISound>> Sounds;
};

#endif /* TESTS_AUDIO_AUDIOTESTUTILS_H */
