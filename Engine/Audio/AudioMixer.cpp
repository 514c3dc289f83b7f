// The mixer: the device callback that builds each period from the front
// music entry and every playing channel, with volumes, fades, pan, speed
// and the output low-pass filter.
//
// Channels add into a wider accumulator (int32 or int64 for integer
// formats, float for float) and the sum saturates once, when it is written
// in the device's format, so loud mixes clip instead of wrapping. A
// channel's value contributes (value x volume) / 128, truncated, with the
// volume in 0..128, as SDL's mixing does.

#include <Engine/Audio/AudioManager.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <limits>

namespace {

// Low-pass filter: a biquad in direct form I with its corner at 1/64 of
// the sample rate (689 Hz at 44100 Hz).
const double mNormalizedFreq = 0.015625;
const double mQuality = 1.0;
const double mGain = 1.0;
double a0, a1, a2, b1, b2;
// [side][0] is the previous value, [side][1] the one before.
int16 mZx[2][2], mZy[2][2];
float mZxF[2][2], mZyF[2][2];
double FilterAmount; // this period's LowPassFilter, within 0..1

// The volumes and the filter amount are plain floats that the main thread
// and scripts store to; the audio thread reads each once per period.
float LoadRelaxed(const float& value) {
    float out;
    __atomic_load(&value, &out, __ATOMIC_RELAXED);
    return out;
}
float PeriodMasterVolume;

void* Accumulator = NULL;
size_t AccumulatorFrames = 0;

// Integer sample type T, summed in Acc, with Mid the value of silence (the
// midpoint for unsigned formats; values are mixed around it).
template <typename T, typename Acc, int Mid>
struct IntegerFormat {
    typedef Acc Sum;
    static Acc Load(const uint8* p) {
        T value;
        memcpy(&value, p, sizeof value);
        return (Acc)value - Mid;
    }
    static Acc Gain(Acc value, float gain) { return (Acc)((float)value * gain); }
    static Acc Scale(Acc value, int volume) { return value * volume / 128; }
    static void Store(uint8* p, Acc sum) {
        sum += Mid;
        if (sum < (Acc)std::numeric_limits<T>::min())
            sum = std::numeric_limits<T>::min();
        else if (sum > (Acc)std::numeric_limits<T>::max())
            sum = std::numeric_limits<T>::max();
        T value = (T)sum;
        memcpy(p, &value, sizeof value);
    }
    static const size_t Size = sizeof(T);
};

struct FloatFormat {
    typedef float Sum;
    static float Load(const uint8* p) {
        float value;
        memcpy(&value, p, sizeof value);
        return value;
    }
    static float Gain(float value, float gain) { return value * gain; }
    static float Scale(float value, int volume) { return value * ((float)volume / 128.0f); }
    static void Store(uint8* p, float sum) {
        sum = sum < -1.0f ? -1.0f : sum > 1.0f ? 1.0f : sum;
        memcpy(p, &sum, sizeof sum);
    }
    static const size_t Size = sizeof(float);
};

// The mixing steps for one device format, stamped out per format so the
// inner loops carry no format test.
struct MixOps {
    void (*Clear)(size_t values);
    // Adds frames device samples of src at accumulator value first.
    void (*Add)(const uint8* src, size_t first, size_t frames, int channels, int volume);
    void (*AddPanned)(const uint8* src, size_t first, size_t frames, int volume, float left, float right);
    void (*Store)(uint8* out, size_t values);
};

template <class F>
void Clear(size_t values) {
    memset(Accumulator, 0, values * sizeof(typename F::Sum));
}

template <class F>
void Add(const uint8* src, size_t first, size_t frames, int channels, int volume) {
    typename F::Sum* sum = (typename F::Sum*)Accumulator + first;
    size_t values = frames * (size_t)channels;
    for (size_t i = 0; i < values; i++)
        sum[i] += F::Scale(F::Load(src + i * F::Size), volume);
}

// Stereo only: even values are left, odd values right.
template <class F>
void AddPanned(const uint8* src, size_t first, size_t frames, int volume, float left, float right) {
    typename F::Sum* sum = (typename F::Sum*)Accumulator + first;
    for (size_t i = 0; i < frames; i++) {
        sum[i * 2] += F::Scale(F::Gain(F::Load(src + i * 2 * F::Size), left), volume);
        sum[i * 2 + 1] += F::Scale(F::Gain(F::Load(src + (i * 2 + 1) * F::Size), right), volume);
    }
}

template <class F>
void Store(uint8* out, size_t values) {
    const typename F::Sum* sum = (const typename F::Sum*)Accumulator;
    for (size_t i = 0; i < values; i++)
        F::Store(out + i * F::Size, sum[i]);
}

template <class F>
const MixOps OpsFor = {Clear<F>, Add<F>, AddPanned<F>, Store<F>};

const MixOps* Ops = NULL;

const MixOps* OpsForFormat(SDL_AudioFormat format) {
    switch (format) {
    case AUDIO_S8: return &OpsFor<IntegerFormat<int8, int32, 0>>;
    case AUDIO_U8: return &OpsFor<IntegerFormat<uint8, int32, 128>>;
    case AUDIO_S16LSB: return &OpsFor<IntegerFormat<int16, int32, 0>>;
    case AUDIO_U16LSB: return &OpsFor<IntegerFormat<uint16, int32, 32768>>;
    case AUDIO_S32LSB: return &OpsFor<IntegerFormat<int32, int64, 0>>;
    case AUDIO_F32LSB: return &OpsFor<FloatFormat>;
    default: return NULL;
    }
}

// One channel's mixing volume in 0..128: master x the given volume (the
// channel's or entry's times the sound or music volume), times the fade.
int MixVolume(const AudioChannel* channel, float volume) {
    double mix = 128.0f * PeriodMasterVolume * volume;
    if (channel->FadeMode != AudioChannel::FADE_NONE)
        mix *= channel->FadeTimer / channel->FadeTimerMax;
    int result = SaturateCast<int>(mix);
    return result < 0 ? 0 : result > 128 ? 128 : result;
}

} // namespace

bool AudioManager::InitMixer() {
    DisposeMixer();
    Ops = OpsForFormat(DeviceFormat.format);
    if (!Ops) {
        Log::Print(Log::LOG_ERROR, "Audio device format %04X cannot be mixed; the game runs without sound.",
            DeviceFormat.format);
        return false;
    }
    AccumulatorFrames = DeviceFormat.samples;
    // 8 bytes hold the widest sum.
    Accumulator = Memory::Calloc(AccumulatorFrames * DeviceFormat.channels, 8);
    if (!Accumulator) {
        Ops = NULL;
        return false;
    }
    return true;
}

void AudioManager::DisposeMixer() {
    Memory::Free(Accumulator);
    Accumulator = NULL;
    AccumulatorFrames = 0;
    Ops = NULL;
}

bool AudioManager::HandleFading(AudioChannel* channel) {
    double period = DeviceFormat.freq > 0 ? (double)DeviceFormat.samples / DeviceFormat.freq : 0.0;
    if (channel->FadeMode == AudioChannel::FADE_OUT) {
        channel->FadeTimer -= period;
        if (channel->FadeTimer < 0.0) {
            channel->FadeTimer = channel->FadeTimerMax = 1.0;
            channel->FadeMode = AudioChannel::FADE_NONE;
            return true;
        }
    }
    else if (channel->FadeMode == AudioChannel::FADE_IN) {
        channel->FadeTimer += period;
        if (channel->FadeTimer > channel->FadeTimerMax) {
            channel->FadeTimer = channel->FadeTimerMax = 1.0;
            channel->FadeMode = AudioChannel::FADE_NONE;
        }
    }
    return false;
}

bool AudioManager::AudioPlayMix(AudioChannel* channel, int len, float volume) {
    if (HandleFading(channel))
        return true;
    AudioPlayback* player = channel->Player;
    if (!player || !player->SoundData || !Ops || !BytesPerSample)
        return false;

    size_t frames = (size_t)(len > 0 ? len : 0) / BytesPerSample;
    if (frames > AccumulatorFrames)
        frames = AccumulatorFrames;
    int mixVolume = MixVolume(channel, volume);
    int channels = DeviceFormat.channels;
    bool panned = channel->Pan != 0.0f && channels == 2;
    float left = channel->Pan > 0.0f ? 1.0f - channel->Pan : 1.0f;
    float right = channel->Pan < 0.0f ? 1.0f + channel->Pan : 1.0f;
    auto add = [&](const uint8* src, size_t at, size_t count) {
        if (panned)
            Ops->AddPanned(src, at * 2, count, mixVolume, left, right);
        else
            Ops->Add(src, at * (size_t)channels, count, channels, mixVolume);
    };

    // The period is filled to its end, refilling as often as the buffer
    // runs dry, so a loop's restart or a short refill leaves no gap.
    size_t out = 0;
    uint64 fraction = 0; // 16.16; starts afresh every period
    uint64 skip = 0;     // samples a fast speed stepped past the buffer's end
    while (out < frames) {
        if (player->SamplesInBuffer <= 0) {
            int got = player->RequestSamples(DeviceFormat.samples, channel->Loop, channel->LoopPoint);
            // The end of the sound, or a stream that fails and would stay
            // silent for ever: the channel is done.
            if (got == 0 || got == -1)
                return true;
            if (got < 0)
                return false;
            if (skip) {
                player->SamplesInBuffer -= (int32)(skip < (uint64)player->SamplesInBuffer ? skip : player->SamplesInBuffer);
                skip = 0;
                continue;
            }
        }
        const uint8* src = player->Unmixed();
        if (channel->Speed == 0x10000) {
            size_t count = (size_t)player->SamplesInBuffer;
            if (count > frames - out)
                count = frames - out;
            add(src, out, count);
            out += count;
            player->SamplesInBuffer -= (int32)count;
            continue;
        }
        while (out < frames && player->SamplesInBuffer > 0) {
            fraction += channel->Speed;
            uint64 step = fraction >> 16;
            fraction &= 0xFFFF;
            add(src, out, 1);
            out++;
            if ((uint64)player->SamplesInBuffer > step) {
                player->SamplesInBuffer -= (int32)step;
                src += step * BytesPerSample;
            }
            else {
                skip = step - (uint64)player->SamplesInBuffer;
                player->SamplesInBuffer = 0;
            }
        }
    }
    return false;
}

void AudioManager::AudioCallback(void* userdata, Uint8* stream, int len) {
    if (len <= 0)
        return;
    memset(stream, DeviceFormat.silence, (size_t)len);
    if (!Ops || !SoundArray || !BytesPerSample)
        return;
    size_t frames = (size_t)len / BytesPerSample;
    if (frames > AccumulatorFrames)
        frames = AccumulatorFrames;
    size_t values = frames * DeviceFormat.channels;
    int mixLength = (int)(frames * BytesPerSample);
    Ops->Clear(values);

    PeriodMasterVolume = LoadRelaxed(MasterVolume);
    float musicVolume = LoadRelaxed(MusicVolume);
    float soundVolume = LoadRelaxed(SoundVolume);

    // Only the front entry plays; one that ends is removed, and the one
    // below starts with the next period.
    if (!MusicStack.empty() && !MusicStack.front()->Paused) {
        AudioChannel* front = MusicStack.front();
        if (AudioPlayMix(front, mixLength, front->Volume * musicVolume)) {
            delete front;
            MusicStack.pop_front();
        }
    }
    for (int i = 0; i < SoundArrayLength; i++) {
        AudioChannel* channel = &SoundArray[i];
        if (!channel->Sound || channel->Stopped || channel->Paused)
            continue;
        if (AudioPlayMix(channel, mixLength, channel->Volume * soundVolume))
            channel->Stopped = true;
    }
    Ops->Store(stream, values);

    float amount = LoadRelaxed(LowPassFilter);
    if (!(amount > 0.0f) || DeviceFormat.channels != 2)
        return;
    FilterAmount = amount > 1.0f ? 1.0 : (double)amount;
    if (DeviceFormat.format == AUDIO_S16LSB) {
        int16* samples = (int16*)stream;
        for (size_t i = 0; i < frames; i++) {
            samples[i * 2] = ProcessSample(samples[i * 2], 1);
            samples[i * 2 + 1] = ProcessSample(samples[i * 2 + 1], 0);
        }
    }
    else if (DeviceFormat.format == AUDIO_F32LSB) {
        float* samples = (float*)stream;
        for (size_t i = 0; i < frames; i++) {
            samples[i * 2] = ProcessSampleFloat(samples[i * 2], 1);
            samples[i * 2 + 1] = ProcessSampleFloat(samples[i * 2 + 1], 0);
        }
    }
}

void AudioManager::CalculateCoeffs() {
    double w = 2.0 * M_PI * mNormalizedFreq;
    double d = (1.0 / mQuality) * 0.5 * sin(w);
    double beta = 0.5 * (1.0 - d) / (1.0 + d);
    double gamma = (0.5 + beta) * cos(w);
    a0 = 0.5 * (0.5 + beta - gamma);
    a1 = 0.5 + beta - gamma;
    a2 = a0;
    b1 = -2.0 * gamma;
    b2 = 2.0 * beta;
    memset(mZx, 0, sizeof mZx);
    memset(mZy, 0, sizeof mZy);
    memset(mZxF, 0, sizeof mZxF);
    memset(mZyF, 0, sizeof mZyF);
}

int16 AudioManager::ProcessSample(int16 x, int side) {
    double y = a0 * x + a1 * mZx[side][0] + a2 * mZx[side][1] - b1 * mZy[side][0] - b2 * mZy[side][1];
    // The filter overshoots near full scale: clip, never wrap.
    int16 filtered = SaturateCast<int16>(y);
    mZx[side][1] = mZx[side][0];
    mZx[side][0] = x;
    mZy[side][1] = mZy[side][0];
    mZy[side][0] = filtered;
    return SaturateCast<int16>(x * (1.0 - FilterAmount) + filtered * mGain * FilterAmount);
}

float AudioManager::ProcessSampleFloat(float x, int side) {
    double y = a0 * x + a1 * mZxF[side][0] + a2 * mZxF[side][1] - b1 * mZyF[side][0] - b2 * mZyF[side][1];
    mZxF[side][1] = mZxF[side][0];
    mZxF[side][0] = x;
    mZyF[side][1] = mZyF[side][0];
    mZyF[side][0] = (float)y;
    return (float)(x * (1.0 - FilterAmount) + (float)y * mGain * FilterAmount);
}
