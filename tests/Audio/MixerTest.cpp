// Golden periods of the mixer, driven through the device callback: volumes,
// pan, speed, saturation, loops, fades, the music stack and the filter.

#include "Audio/AudioTestUtils.h"
#include "LogCapture.h"

namespace {

// Mixes small made-up sounds and checks the samples that come out against values worked out in the
// test. A test loads a sound, hands it to a channel or to the music stack, and calls Period() once
// for each period it wants, so time is counted in periods of 2048 frames at 44100 Hz. Volumes,
// filter amount, channels and stack are static state of AudioManager, which is why loops over
// cases set them again or stop the channels before each case. Expected values repeat the mixer's
// integer rounding, so a change of rounding there shows up here as well.
class Mixer : public AudioTest {
protected:
    // A 44100 Hz stereo sound whose every frame is (left, right).
    ISound* Constant(const std::string& name, int16 left, int16 right, size_t frames) {
        // With all frames alike the expected output depends on gain alone, not on how far the
        // sound has played.
        return LoadSound(name, Wav16(2, 44100, Stereo(frames, [=](size_t) { return left; }, [=](size_t) { return right; })));
    }
    // A 44100 Hz stereo sound whose frame i is (i, -i).
    ISound* Ramp(const std::string& name, size_t frames) {
        // The value names the source frame it came from, so a skipped, repeated or misplaced frame
        // shows at once. Samples are 16-bit, so a ramp must stay within 32768 frames.
        return LoadSound(name, Wav16(2, 44100, Stereo(frames, [](size_t i) { return (int)i; }, [](size_t i) { return -(int)i; })));
    }
    // Every frame of the period is (left, right).
    static void ExpectFlat(const std::vector<int16>& period, int left, int right, const std::string& what) {
        // The period is interleaved, left then right, so the index moves by two and i / 2 is the
        // frame. ASSERT stops at the first wrong sample but leaves only this helper; the calling
        // test goes on.
        for (size_t i = 0; i < period.size(); i += 2) {
            ASSERT_EQ(period[i], left) << what << " frame " << i / 2;
            ASSERT_EQ(period[i + 1], right) << what << " frame " << i / 2;
        }
    }
};

TEST_F(Mixer, ChannelsPlayAtMasterTimesSoundTimesChannelVolumeWithPanGains) {
    struct Case {
        float master, sound, music, volume, pan;
        int left, right;
    } cases[] = {
        {1, 1, 1, 1, 0, 10000, -8000},       // the samples exactly
        {0.5f, 0.5f, 1, 1, 0, 2500, -2000},  // volume 32 of 128
        {1, 1, 0, 0.5f, 0, 5000, -4000},     // music volume plays no part
        {1, 1, 1, 1, 0.25f, 7500, -8000},    // left at 75 %
        {1, 1, 1, 1, -1, 10000, 0},          // right silent
        {1, 1, 1, 1, 1, 0, -8000},           // left silent
        {1, 0, 1, 1, 0, 0, 0},
    };
    // Seven cases mix seven periods from a sound of three, so SetSound has to start the sound over
    // on channel 0 each time.
    ISound* sound = Constant("Flat.wav", 10000, -8000, 3 * PeriodFrames());
    for (const Case& c : cases) {
        std::string what = "master " + std::to_string(c.master) + " sound " + std::to_string(c.sound) + " volume " +
            std::to_string(c.volume) + " pan " + std::to_string(c.pan);
        AudioManager::MasterVolume = c.master;
        AudioManager::SoundVolume = c.sound;
        AudioManager::MusicVolume = c.music;
        AudioManager::SetSound(0, sound, false, 0, c.pan, 1.0f, c.volume, NULL);
        ExpectFlat(Period(), c.left, c.right, what);
    }
}

TEST_F(Mixer, SumsClipAtTheFormatsLimitsOnceInsteadOfWrapping) {
    struct Case {
        std::vector<int16> channels;
        int expected;
    } cases[] = {
        {{30000, 30000}, 32767},
        {{-30000, -30000}, -32768},
        // Summed wide first: a clip after every channel would give 2767.
        {{30000, 30000, -30000}, 30000},
    };
    for (const Case& c : cases) {
        // Channels of the case before must not be added to this one's sum.
        AudioManager::AudioStopAll();
        for (size_t i = 0; i < c.channels.size(); i++) {
            ISound* sound = Constant("Sum" + std::to_string(Sounds.size()) + ".wav", c.channels[i], c.channels[i], PeriodFrames());
            AudioManager::SetSound((int)i, sound, false, 0, 0, 1, 1, NULL);
        }
        ExpectFlat(Period(), c.expected, c.expected, "sum " + std::to_string(c.expected));
    }
}

TEST_F(Mixer, SpeedTwoUsesEverySecondSampleAndRefillsMidPeriod) {
    // Three periods of source last one and a half at double speed: the first period ends on source
    // frame 4094, the second plays 4096 to 6142 in its first 1024 frames and is silent after that.
    ISound* sound = Ramp("Ramp.wav", 3 * PeriodFrames());
    int channel = AudioManager::PlaySound(sound, false, 0, 0, 2.0f, 1, NULL);
    std::vector<int16> first = Period(), second = Period();
    for (int k = 0; k < PeriodFrames(); k++) {
        ASSERT_EQ(first[k * 2], 2 * k) << k;
        ASSERT_EQ(first[k * 2 + 1], -2 * k) << k;
    }
    // The third refill finds the end half-way through the second period.
    for (int k = 0; k < PeriodFrames(); k++)
        ASSERT_EQ(second[k * 2], k < PeriodFrames() / 2 ? 2 * PeriodFrames() + 2 * k : 0) << k;
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
}

TEST_F(Mixer, HalfSpeedGoesOnFromTheUnmixedSamplesOfAShortRefill) {
    // 3548 frames: the third period's refill holds only 1500, of which the
    // fourth period must play the last 476, where they lie.
    ISound* sound = Ramp("Ramp.wav", 3548);
    // Half speed plays each source frame twice without interpolating, so output frame k holds k /
    // 2. The 3548 frames fill 7096 of the 8192 mixed here: frame 7095 is 3547 and frame 7096 is
    // already silent.
    AudioManager::PlaySound(sound, false, 0, 0, 0.5f, 1, NULL);
    std::vector<int16> all;
    for (int p = 0; p < 4; p++) {
        std::vector<int16> period = Period();
        all.insert(all.end(), period.begin(), period.end());
    }
    for (size_t k = 0; k < all.size() / 2; k++)
        ASSERT_EQ(all[k * 2], k / 2 < 3548 ? (int)(k / 2) : 0) << "frame " << k;
}

TEST_F(Mixer, LoopingSoundRestartsAtItsLoopPointWithoutAGap) {
    ISound* sound = Ramp("Ramp.wav", 3000);
    // Frames 1000 to 2999 repeat, 2000 at a time. Output frame 3000 plays source frame 1000 again,
    // and so does frame 5000; both restarts fall inside a period, where a gap or a doubled frame
    // would show.
    int channel = AudioManager::PlaySound(sound, true, 1000, 0, 1, 1, NULL);
    std::vector<int16> all;
    for (int p = 0; p < 3; p++) {
        std::vector<int16> period = Period();
        all.insert(all.end(), period.begin(), period.end());
    }
    for (size_t k = 0; k < all.size() / 2; k++) {
        int expected = k < 3000 ? (int)k : 1000 + (int)((k - 3000) % 2000);
        ASSERT_EQ(all[k * 2], expected) << "frame " << k;
    }
    EXPECT_TRUE(AudioManager::AudioIsPlaying(channel));
}

TEST_F(Mixer, MusicFadeOutOfOneSecondMixesTwentyOnePeriodsAndEndsInTheNext) {
    // One period of music is enough because the entry loops for as long as the fade lasts.
    ISound* music = Constant("Music.wav", 16000, -16000, PeriodFrames());
    AudioManager::PushMusic(music, true, 0, 0, 1, 1, 0);
    AudioManager::FadeOutMusic(1.0);
    double timer = 1.0, period = 2048.0 / 44100.0;
    for (int k = 1; k <= 21; k++) {
        // The timer runs down before the period is mixed, so even the first one is below full
        // volume: 1 - 0.0464 gives volume 122 and samples of 15250. Period 21 has 0.0248 s left,
        // volume 3 and samples of 375.
        timer -= period;
        int volume = (int)(128.0f * 1.0f * 1.0f * timer);
        ExpectFlat(Period(), 16000 * volume / 128, -16000 * volume / 128, "period " + std::to_string(k));
    }
    // The 22nd step takes the timer below zero, so this period is silent and the entry leaves the
    // stack.
    ExpectFlat(Period(), 0, 0, "period 22");
    EXPECT_TRUE(AudioManager::MusicStack.empty());
}

TEST_F(Mixer, PausedFrontMusicHoldsTheStack) {
    ISound* below = Constant("Below.wav", 1000, 1000, PeriodFrames());
    ISound* front = Constant("Front.wav", 2000, 2000, PeriodFrames());
    AudioManager::PushMusic(below, true, 0, 0, 1, 1, 0);
    AudioManager::PushMusic(front, true, 0, 0, 1, 1, 0);
    // The front of the stack is the entry pushed last. While it is paused the one below must not
    // take its place, so the output is silence and not 1000.
    AudioManager::MusicStack.front()->Paused = true;
    for (int p = 0; p < 3; p++)
        ExpectFlat(Period(), 0, 0, "paused");
    EXPECT_EQ(AudioManager::MusicStack.size(), 2u);
    AudioManager::MusicStack.front()->Paused = false;
    ExpectFlat(Period(), 2000, 2000, "resumed");
}

TEST_F(Mixer, CoveredMusicIsSilentThenFadesInFromWhereItWasCovered) {
    // Four periods are just enough: one is heard before the cover and three during the fade in,
    // and this entry does not loop.
    ISound* below = Constant("Below.wav", 8000, 8000, 4 * PeriodFrames());
    ISound* above = Constant("Above.wav", 4000, 4000, PeriodFrames());
    AudioManager::PushMusic(below, false, 0, 0, 1, 1, 0);
    ExpectFlat(Period(), 8000, 8000, "before");
    // The last argument, 2.0, is the time in seconds over which the entry below fades back in once
    // this one has ended.
    AudioManager::PushMusic(above, false, 0, 0, 1, 1, 2.0);
    ExpectFlat(Period(), 4000, 4000, "covering");
    // The end of the covering music is noticed in a period of its own, which is silent. The music
    // below has not moved meanwhile, so its position is still one period.
    ExpectFlat(Period(), 0, 0, "covering entry ends");
    EXPECT_DOUBLE_EQ(AudioManager::GetMusicPosition(below), 2048.0 / 44100.0);
    double timer = 0.0, period = 2048.0 / 44100.0;
    for (int k = 1; k <= 3; k++) {
        timer += period;
        // The volume is cut to a whole number before it is applied: the three periods get 2, 5 and
        // 8 of 128, giving samples of 125, 312 and 500.
        int volume = (int)(128.0f * timer / 2.0);
        ExpectFlat(Period(), 8000 * volume / 128, 8000 * volume / 128, "fading in " + std::to_string(k));
    }
}

// A full-scale stereo tone at frequency, looping.
static std::vector<int16> Tone(double frequency, size_t frames, double amplitude) {
    return Stereo(frames, [=](size_t i) { return (int)(amplitude * sin(2 * M_PI * frequency * i / 44100)); },
        [=](size_t i) { return (int)(amplitude * sin(2 * M_PI * frequency * i / 44100)); });
}

static double Rms(const std::vector<int16>& values) {
    // Squares are summed as doubles, since two full-scale squares already come close to the limit
    // of a 32-bit int.
    double sum = 0;
    for (int16 v : values)
        sum += (double)v * v;
    return sqrt(sum / values.size());
}

TEST_F(Mixer, LowPassFilterAttenuatesAHighToneAndCountsAmountsAboveOneAsOne) {
    // Four periods of source for three mixed: the loop's seam, where the tone's phase would jump,
    // is not reached.
    ISound* tone = LoadSound("Tone.wav", Wav16(2, 44100, Tone(10000, 4 * PeriodFrames(), 32767)));
    auto filtered = [&](float amount) {
        // Runs are compared value by value further down, so each has to begin from the same filter
        // state and the start of the sound.
        AudioManager::CalculateCoeffs();
        AudioManager::LowPassFilter = amount;
        AudioManager::SetSound(0, tone, true, 0, 0, 1, 1, NULL);
        std::vector<int16> out;
        for (int p = 0; p < 3; p++) {
            std::vector<int16> period = Period();
            out.insert(out.end(), period.begin(), period.end());
        }
        return out;
    };
    std::vector<int16> dry = filtered(0), wet = filtered(1);
    // A full-scale sine has an RMS of about 23170, so the dry run must come through almost
    // untouched, while the filtered one may keep 2 % of it.
    EXPECT_GT(Rms(dry), 20000);
    EXPECT_LT(Rms(wet), Rms(dry) * 0.02);
    EXPECT_EQ(filtered(5), wet);
}

TEST_F(Mixer, LowPassFilterOvershootClipsInsteadOfWrapping) {
    // A 100 Hz square wave near full scale: the filter rings past the
    // limits at every edge.
    ISound* square = LoadSound("Square.wav", Wav16(2, 44100, Stereo(4 * PeriodFrames(),
        [](size_t i) { return (i / 220) % 2 ? -32000 : 32000; }, [](size_t i) { return (i / 220) % 2 ? -32000 : 32000; })));
    AudioManager::LowPassFilter = 1.0f;
    int largest = 0, jump = 0;
    int16 previous = 0;
    AudioManager::SetSound(0, square, true, 0, 0, 1, 1, NULL);
    for (int p = 0; p < 3; p++) {
        std::vector<int16> period = Period();
        // Only the left channel is looked at, as both carry the same wave. The previous sample is
        // kept from one period to the next, so the step between periods is checked too.
        for (size_t i = 0; i < period.size(); i += 2) {
            largest = std::max(largest, (int)period[i]);
            jump = std::max(jump, abs(period[i] - previous));
            previous = period[i];
        }
    }
    // The input peaks at 32000, so reaching exactly 32767 shows that the filter did overshoot and
    // was clipped.
    EXPECT_EQ(largest, 32767);
    EXPECT_LT(jump, 20000) << "a wrapped value jumps by about 65536";
}

TEST_F(Mixer, ChannelWhoseConversionStreamCannotBeMadeStops) {
    // 24-bit packed samples are a format no SDL stream converts.
    ISound sound("Missing.wav");
    // The load has failed, as there is no such file; the fields are then filled in by hand so that
    // the sound looks loaded.
    sound.Format = {};
    sound.Format.freq = 44100;
    sound.Format.format = 0x8018;
    sound.Format.channels = 2;
    // Three bytes for each of the two channels.
    sound.BytesPerSample = 6;
    sound.SoundData = new SoundFormat;
    sound.SoundData->TotalSamples = 0;
    sound.LoadFailed = false;
    int channel;
    {
        LogCapture log;
        channel = AudioManager::PlaySound(&sound, true, 0, 0, 1, 1, NULL);
        EXPECT_TRUE(log.Contains("Conversion stream failed to create"));
    }
    ASSERT_GE(channel, 0);
    // PlaySound still hands out a channel. It is mixing that stops it, within one period and
    // although the sound loops.
    Period();
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
    // The sound is a local variable, so the manager has to let go of it before it is destroyed.
    AudioManager::AudioRemove(&sound);
}

TEST_F(Mixer, ConvertedSoundPlaysToItsLastSample) {
    // 1000 frames at 22050 Hz mono are 2000 at 44100 Hz; without a flush
    // at the end the resampler would keep the last ones.
    std::vector<int16> values(1000, 12000);
    ISound* sound = LoadSound("Short.wav", Wav16(1, 22050, values));
    int channel = AudioManager::PlaySound(sound, false, 0, 0, 1, 1, NULL);
    int heard = 0, last = 0;
    for (int p = 0; p < 4; p++) {
        std::vector<int16> period = Period();
        for (size_t i = 0; i < period.size(); i += 2) {
            // Half the level counts as heard, which leaves out the resampler's soft edges. The
            // limit of 1990 allows ten of the 2000 frames for them.
            if (period[i] > 6000) {
                heard++;
                last = p * PeriodFrames() + (int)i / 2;
            }
        }
    }
    EXPECT_GE(heard, 1990);
    EXPECT_GE(last, 1990);
    EXPECT_FALSE(AudioManager::AudioIsPlaying(channel));
}

} // namespace
