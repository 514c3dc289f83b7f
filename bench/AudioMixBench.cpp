// The mixer's cost per period against plain SDL_MixAudioFormat of the same
// channels: looping sounds in the device format, sounds in another format
// (converted once, at their first play), and both at another speed; and, for
// the cost that copy saves, sounds in another format too long for a copy,
// which convert on each channel as they play.
// "cpu_s_per_audio_s" is the part of one core that the mixing takes while
// the device plays in real time (2048 frames at 44100 Hz stereo per
// period).

#include <Engine/Audio/AudioManager.h>
#include <Engine/ResourceTypes/ISound.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Le16(uint32 v) {
    return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)};
}
std::string Le32(uint32 v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A second of a tone as a 16-bit WAV file.
std::string ToneWav(int channels, int rate) {
    std::string data;
    for (int i = 0; i < rate; i++) {
        int16 v = (int16)(8000 * sin(2 * M_PI * 440 * i / rate));
        for (int c = 0; c < channels; c++)
            data += Le16((uint16)v);
    }
    std::string fmt = Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * channels * 2) + Le16(channels * 2) + Le16(16);
    std::string chunks = "fmt " + Le32(16) + fmt + "data" + Le32((uint32)data.size()) + data;
    return "RIFF" + Le32((uint32)(4 + chunks.size())) + "WAVE" + chunks;
}

// The audio manager on SDL's dummy driver, paused, in a scratch game
// folder holding the bench's sounds.
struct MixerSetup {
    ISound* Direct = NULL;
    ISound* Converted = NULL;
    ISound* Streamed = NULL; // Converted's file, given no copy

    MixerSetup() {
        char folder[] = "/tmp/zavel-mixbench-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0)
            abort();
        mkdir("Resources", 0777);
        std::ofstream("Resources/Direct.wav", std::ios::binary) << ToneWav(2, 44100);
        std::ofstream("Resources/Converted.wav", std::ios::binary) << ToneWav(1, 22050);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        AudioManager::Init();
        SDL_PauseAudioDevice(AudioManager::Device, 1);
        Direct = new ISound("Direct.wav");
        Converted = new ISound("Converted.wav");
        Streamed = new ISound("Converted.wav");
        // Its first play finds a copy not worth making, and later plays
        // keep that finding.
        size_t limit = AudioManager::ConvertedSoundLimit;
        AudioManager::ConvertedSoundLimit = 0;
        AudioManager::AudioStop(AudioManager::PlaySound(Streamed, false, 0, 0, 1, 1, NULL));
        AudioManager::ConvertedSoundLimit = limit;
        std::system((std::string("rm -rf '") + folder + "'").c_str());
    }
};

MixerSetup& Setup() {
    static MixerSetup setup;
    return setup;
}

double PeriodSeconds() {
    return (double)AudioManager::DeviceFormat.samples / AudioManager::DeviceFormat.freq;
}

void ReportShare(benchmark::State& state) {
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter((double)state.iterations() * PeriodSeconds(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixChannels(benchmark::State& state, ISound* sound, float speed) {
    MixerSetup& setup = Setup();
    AudioManager::AudioStopAll();
    int channels = (int)state.range(0);
    for (int i = 0; i < channels; i++)
        AudioManager::PlaySound(sound, true, 0, 0, speed, 0.5f, NULL);
    // Else the figures would be those of a resampler on every channel.
    if (sound == setup.Converted && !sound->ConvertedData) {
        state.SkipWithError("the sound in another format got no converted copy");
        return;
    }
    std::vector<Uint8> out((size_t)AudioManager::DeviceFormat.samples * AudioManager::BytesPerSample);
    for (auto _ : state) {
        AudioManager::AudioCallback(NULL, out.data(), (int)out.size());
        benchmark::DoNotOptimize(out.data());
    }
    AudioManager::AudioStopAll();
    ReportShare(state);
}

void BM_MixDeviceFormatChannels(benchmark::State& state) {
    MixChannels(state, Setup().Direct, 1.0f);
}
void BM_MixConvertedChannels(benchmark::State& state) {
    MixChannels(state, Setup().Converted, 1.0f);
}
void BM_MixChannelsAtSpeed1_5(benchmark::State& state) {
    MixChannels(state, Setup().Direct, 1.5f);
}
void BM_MixConvertedChannelsAtSpeed1_5(benchmark::State& state) {
    MixChannels(state, Setup().Converted, 1.5f);
}
void BM_MixChannelsConvertingAsTheyPlay(benchmark::State& state) {
    MixChannels(state, Setup().Streamed, 1.0f);
}

// The peer: one SDL_MixAudioFormat call per channel over a period of
// samples already in the device format, with nothing refilled.
void BM_SDLMixAudioFormat(benchmark::State& state) {
    Setup();
    size_t bytes = (size_t)AudioManager::DeviceFormat.samples * AudioManager::BytesPerSample;
    std::vector<Uint8> source(bytes), out(bytes);
    for (size_t i = 0; i < bytes / 2; i++)
        ((int16*)source.data())[i] = (int16)(8000 * sin(i * 0.06));
    int channels = (int)state.range(0);
    for (auto _ : state) {
        memset(out.data(), 0, bytes);
        for (int c = 0; c < channels; c++)
            SDL_MixAudioFormat(out.data(), source.data(), AudioManager::DeviceFormat.format, (Uint32)bytes, 64);
        benchmark::DoNotOptimize(out.data());
    }
    ReportShare(state);
}

} // namespace

BENCHMARK(BM_MixDeviceFormatChannels)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SDLMixAudioFormat)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixConvertedChannels)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixChannelsAtSpeed1_5)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixConvertedChannelsAtSpeed1_5)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixChannelsConvertingAsTheyPlay)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
