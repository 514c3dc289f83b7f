// The WAV and Ogg Vorbis readers on files made by sox, oggenc and CPython's
// test suite, on broken files, and on small made-up files for the chunk
// walk; and the sound resource's choice of reader.

#include "Audio/AudioTestUtils.h"
#include "LogCapture.h"

#include <Engine/IO/FileStream.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SoundFormats/OGG.h>
#include <Engine/ResourceTypes/SoundFormats/WAV.h>

#include <fstream>
#include <iterator>

namespace {

// Feeds WAV and Ogg Vorbis data to the decoders and checks the format, length, samples and
// positions they report, or the message they log when they refuse it. LoadFile takes the data from
// disk and LoadBytes from a string built in the test; what they return goes through Release when
// the test is done with it. Samples can be compared only after LoadAllSamples has filled the
// decoder's Samples table, which Channel reads. Tests on the separate test data are skipped where
// it is not present, while those on made-up data need no such files. The last groups go through
// ISound, which picks the reader itself, and through the demo's own sounds.
std::string AudioData(const std::string& name) {
    return TestDataDir() + "/audio/" + name;
}

std::unique_ptr<SoundFormat> LoadFile(const std::string& path) {
    // EXPECT does not leave the function, so a file that cannot be opened is reported here and
    // then returned as null, before a decoder sees the null stream.
    Stream* stream = FileStream::New(path.c_str(), FileStream::READ_ACCESS);
    EXPECT_NE(stream, nullptr) << path;
    if (!stream)
        return nullptr;
    // The reader is chosen by the path alone: ".ogg" anywhere in it means Ogg Vorbis and
    // everything else goes to the WAV reader. A test that gives a WAV file to the Ogg reader has
    // to call OGG::Load itself.
    if (path.find(".ogg") != std::string::npos)
        return std::unique_ptr<SoundFormat>(OGG::Load(stream, path.c_str()));
    return std::unique_ptr<SoundFormat>(WAV::Load(stream, path.c_str()));
}

std::unique_ptr<SoundFormat> LoadBytes(const std::string& bytes, bool ogg = false) {
    // The decoder goes on reading after this function returns, when a temporary passed as bytes is
    // gone, so it gets a copy. The extra byte keeps the request above zero for empty input; the
    // stream is still told the true size.
    void* copy = Memory::Malloc(bytes.size() + 1);
    memcpy(copy, bytes.data(), bytes.size());
    MemoryStream* stream = MemoryStream::New(copy, bytes.size());
    stream->Owned = true;
    return std::unique_ptr<SoundFormat>(ogg ? OGG::Load(stream, "made.ogg") : WAV::Load(stream, "made.wav"));
}

void Release(std::unique_ptr<SoundFormat>& decoder) {
    // Dispose has to run while the object still exists, so it comes before the reset. A null
    // pointer is accepted, and afterwards the variable is empty and can take another decoder.
    if (decoder)
        decoder->Dispose();
    decoder.reset();
}

// One channel of every sample in the (whole) table, as signed values.
std::vector<double> Channel(SoundFormat* decoder, int channel) {
    std::vector<double> values;
    // The low byte of an SDL audio format is its size in bits: AUDIO_S16LSB is 0x8010, so 0x10 / 8
    // gives 2 bytes.
    int width = (decoder->InputFormat.format & 0xFF) / 8;
    for (uint8* sample : decoder->Samples) {
        // An entry of the table points at one frame with its channels side by side: in 16-bit
        // stereo the right channel starts 2 bytes in.
        const uint8* p = sample + channel * width;
        // Values keep the scale of their format, so floats stay around -1 to 1 while 16-bit values
        // reach 32767. A format not listed here adds nothing and leaves the result empty.
        switch (decoder->InputFormat.format) {
        // Unsigned 8-bit sound rests at 128, which is taken off to centre it on zero like the
        // others.
        case AUDIO_U8: values.push_back(p[0] - 128.0); break;
        // The bytes are copied out because a pointer into the table need not be aligned for the
        // wider type.
        case AUDIO_S16LSB: { int16 v; memcpy(&v, p, 2); values.push_back(v); break; }
        case AUDIO_S32LSB: { int32 v; memcpy(&v, p, 4); values.push_back(v); break; }
        case AUDIO_F32LSB: { float v; memcpy(&v, p, 4); values.push_back(v); break; }
        }
    }
    return values;
}

// The tone stands far above a frequency that is not in the sound.
void ExpectTone(SoundFormat* decoder, int channel, double frequency, const std::string& what) {
    std::vector<double> values = Channel(decoder, channel);
    double rate = decoder->InputFormat.freq;
    // The comparison is a ratio of powers, so it holds for every sample scale. The factor 1.37
    // takes 440 Hz to about 603 and 660 Hz to about 904, away from both tones the files carry.
    EXPECT_GT(TonePower(values, frequency, rate), 100 * TonePower(values, frequency * 1.37, rate))
        << what << " channel " << channel << " lacks " << frequency << " Hz";
}

struct FileCase {
    const char* file;
    SDL_AudioFormat format;
    // The total counts frames, not single values: half a second of stereo at 96000 Hz is 48000,
    // whatever the number of channels.
    int channels, freq, total;
    double leftTone, rightTone; // 0: not checked
};

// The file loads with the format and length of the case, decodes whole to
// that length, and carries its tones.
void ExpectFile(const FileCase& c) {
    std::unique_ptr<SoundFormat> decoder = LoadFile(AudioData(c.file));
    ASSERT_NE(decoder, nullptr) << c.file;
    EXPECT_EQ(decoder->InputFormat.format, c.format) << c.file;
    EXPECT_EQ(decoder->InputFormat.channels, c.channels) << c.file;
    EXPECT_EQ(decoder->InputFormat.freq, c.freq) << c.file;
    // The length is checked twice: here as announced on loading, and below as the number of frames
    // really decoded.
    EXPECT_EQ(decoder->TotalSamples, c.total) << c.file;
    // The size is that of a decoded frame with all its channels: 4 bytes for 16-bit stereo, and 8
    // for a 24-bit stereo file, since its samples are widened to 32 bits.
    EXPECT_EQ(decoder->SampleSize, SoundFormat::BytesPerSample(c.format, c.channels)) << c.file;
    decoder->LoadAllSamples();
    EXPECT_EQ(decoder->Samples.size(), (size_t)c.total) << c.file;
    if (c.leftTone)
        ExpectTone(decoder.get(), 0, c.leftTone, c.file);
    // The right tone is looked for on the last channel, which is channel 1 in stereo and channel 5
    // in a six-channel file.
    if (c.rightTone)
        ExpectTone(decoder.get(), c.channels - 1, c.rightTone, c.file);
    Release(decoder);
}

TEST(SoundFiles, WavFilesOfEveryPlayableFormatLoadWithTheirToneIntact) {
    SKIP_WITHOUT_TESTDATA("audio/wav");
    // Totals follow from rate and duration: 22050 frames at 44100 Hz are half a second. The silent
    // file has no tone to name, since ExpectTone could not hold for it: no power is not more than
    // 100 times no power.
    const FileCase cases[] = {
        {"wav/u8_mono_8000.wav", AUDIO_U8, 1, 8000, 8000, 440, 0},
        {"wav/u8_mono_11025.wav", AUDIO_U8, 1, 11025, 11025, 440, 0},
        {"wav/u8_stereo_22050.wav", AUDIO_U8, 2, 22050, 22050, 440, 660},
        {"wav/s16_mono_22050.wav", AUDIO_S16LSB, 1, 22050, 22050, 440, 0},
        {"wav/s16_mono_44100.wav", AUDIO_S16LSB, 1, 44100, 44100, 440, 0},
        {"wav/s16_stereo_32000.wav", AUDIO_S16LSB, 2, 32000, 32000, 440, 660},
        {"wav/s16_stereo_44100.wav", AUDIO_S16LSB, 2, 44100, 44100, 440, 660},
        {"wav/s16_stereo_48000.wav", AUDIO_S16LSB, 2, 48000, 48000, 440, 660},
        {"wav/s16_stereo_96000.wav", AUDIO_S16LSB, 2, 96000, 48000, 440, 660},
        {"wav/s24_stereo_44100.wav", AUDIO_S32LSB, 2, 44100, 22050, 440, 660}, // extensible, widened
        {"wav/f32_stereo_44100.wav", AUDIO_F32LSB, 2, 44100, 22050, 440, 660},
        {"wav/s16_6ch_44100_extensible.wav", AUDIO_S16LSB, 6, 44100, 13230, 440, 440},
        {"wav/s16_mono_22050_silence.wav", AUDIO_S16LSB, 1, 22050, 5512, 0, 0},
        {"wav/s16_mono_44100_empty.wav", AUDIO_S16LSB, 1, 44100, 0, 0, 0},
        // The format chunk is followed by LIST (or fact) before the data.
        {"wav-cpython/pluck-pcm8.wav", AUDIO_U8, 2, 11025, 3307, 0, 0},
        {"wav-cpython/pluck-pcm16.wav", AUDIO_S16LSB, 2, 11025, 3307, 0, 0},
        {"wav-cpython/pluck-pcm24.wav", AUDIO_S32LSB, 2, 11025, 3307, 0, 0},
        {"wav-cpython/pluck-pcm24-ext.wav", AUDIO_S32LSB, 2, 11025, 3307, 0, 0},
        {"wav-cpython/pluck-pcm32.wav", AUDIO_S32LSB, 2, 11025, 3307, 0, 0},
        // The data chunk claims 88200 bytes; the file ends after 19956.
        {"derived-corrupt/wav_truncated_data.wav", AUDIO_S16LSB, 1, 44100, 9978, 0, 0},
    };
    for (const FileCase& c : cases)
        ExpectFile(c);
}

TEST(SoundFiles, OneSoundAtEveryWavDepthDecodesToTheSameSamples) {
    SKIP_WITHOUT_TESTDATA("audio/wav-cpython");
    std::unique_ptr<SoundFormat> reference = LoadFile(AudioData("wav-cpython/pluck-pcm16.wav"));
    ASSERT_NE(reference, nullptr);
    reference->LoadAllSamples();
    // Each file was rounded (and dithered) on its own: the samples agree
    // to a small share of the sound's level, not to the bit.
    struct Depth {
        const char* file;
        // An 8-bit step is worth 256 steps of 16 bits, hence its looser tolerance. The 24-bit
        // files share the factor of the 32-bit one because the reader has already widened them.
        double scale, tolerance; // value x scale is the 16-bit value
    } depths[] = {
        {"wav-cpython/pluck-pcm8.wav", 256, 0.05},
        {"wav-cpython/pluck-pcm24.wav", 1.0 / 65536, 0.01},
        {"wav-cpython/pluck-pcm24-ext.wav", 1.0 / 65536, 0.01},
        {"wav-cpython/pluck-pcm32.wav", 1.0 / 65536, 0.01},
    };
    for (const Depth& d : depths) {
        std::unique_ptr<SoundFormat> other = LoadFile(AudioData(d.file));
        ASSERT_NE(other, nullptr) << d.file;
        other->LoadAllSamples();
        for (int channel = 0; channel < 2; channel++) {
            std::vector<double> want = Channel(reference.get(), channel), got = Channel(other.get(), channel);
            // The loop below indexes both by the size of the reference, so unequal lengths must
            // stop the test here.
            ASSERT_EQ(got.size(), want.size()) << d.file;
            double error = 0, level = 0;
            for (size_t i = 0; i < want.size(); i++) {
                error += (got[i] * d.scale - want[i]) * (got[i] * d.scale - want[i]);
                level += want[i] * want[i];
            }
            // This is the RMS of the difference over the RMS of the reference: a tolerance of 0.01
            // lets the two differ by 1 % of the sound's level.
            EXPECT_LT(sqrt(error / level), d.tolerance) << d.file << " channel " << channel;
        }
        Release(other);
    }
    Release(reference);
}

TEST(SoundFiles, WavEncodingsThatCannotPlayAndBrokenFilesAreRefused) {
    SKIP_WITHOUT_TESTDATA("audio/wav");
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"wav/ima_adpcm_mono_22050.wav", "WAV format 0x0011 with 4 bits per sample"},
        {"wav/ms_adpcm_mono_22050.wav", "WAV format 0x0002 with 4 bits per sample"},
        {"wav/ulaw_mono_8000.wav", "WAV format 0x0007 with 8 bits per sample"},
        {"wav/alaw_mono_8000.wav", "WAV format 0x0006 with 8 bits per sample"},
        {"derived-corrupt/wav_truncated_header.wav", "WAV format chunk is cut short"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps an earlier message from satisfying a later check.
        LogCapture log;
        // LoadFile returns null for a file it cannot open too, but reports that as a failure of
        // its own, so a pass here means the decoder refused the data.
        EXPECT_EQ(LoadFile(AudioData(c.file)), nullptr) << c.file;
        EXPECT_TRUE(log.Contains(c.message)) << c.file << ": " << log.Text();
    }
}

TEST(SoundFiles, OggVorbisFilesDecodeAtTheirRateAndChannelCount) {
    SKIP_WITHOUT_TESTDATA("audio/ogg");
    // Vorbis has no sample depth of its own; the decoder gives 16-bit samples for every quality
    // setting. The totals are frames again: 10 ms at 44100 Hz are 441.
    const FileCase cases[] = {
        {"ogg/vorbis_stereo_44100_q5.ogg", AUDIO_S16LSB, 2, 44100, 88200, 440, 660},
        {"ogg/vorbis_stereo_44100_managed64k.ogg", AUDIO_S16LSB, 2, 44100, 88200, 440, 660},
        {"ogg/vorbis_stereo_44100_tags.ogg", AUDIO_S16LSB, 2, 44100, 88200, 440, 660},
        {"ogg/vorbis_stereo_48000_q10.ogg", AUDIO_S16LSB, 2, 48000, 96000, 0, 0},
        {"ogg/vorbis_mono_22050_q0.ogg", AUDIO_S16LSB, 1, 22050, 44100, 0, 0},
        {"ogg/vorbis_mono_8000_qm1.ogg", AUDIO_S16LSB, 1, 8000, 8000, 220, 0},
        {"ogg/vorbis_mono_11025_resampled.ogg", AUDIO_S16LSB, 1, 11025, 22050, 0, 0},
        {"ogg/vorbis_mono_44100_10ms.ogg", AUDIO_S16LSB, 1, 44100, 441, 0, 0},
        {"ogg/vorbis_6ch_44100_q3.ogg", AUDIO_S16LSB, 6, 44100, 22050, 0, 0},
        // Two logical streams: the first plays.
        {"ogg/vorbis_chained_mono22k_then_stereo44k.ogg", AUDIO_S16LSB, 1, 22050, 44100, 0, 0},
        // The last page fails its checksum and is dropped: the sound ends
        // where the page before it ends.
        {"derived-corrupt/ogg_bad_crc_page3.ogg", AUDIO_S16LSB, 2, 44100, 40960, 0, 0},
    };
    for (const FileCase& c : cases)
        ExpectFile(c);
}

// sox put the same 440 Hz tone, at 0.4 of full scale, on all six channels;
// oggenc kept it on the five full-range ones and filtered the LFE channel
// (the sixth, in the file's order) down to the low notes. A decoder that
// reads the five-channel residue of this file wrongly gives full-scale
// noise instead.
TEST(SoundFiles, TheSixChannelOggKeepsItsToneOnEveryFullRangeChannel) {
    SKIP_WITHOUT_TESTDATA("audio/ogg");
    std::unique_ptr<SoundFormat> ogg = LoadFile(AudioData("ogg/vorbis_6ch_44100_q3.ogg"));
    ASSERT_NE(ogg, nullptr);
    ogg->LoadAllSamples();
    // The first channel carries the tone at full strength and serves as the measure for the
    // filtered one.
    std::vector<double> front = Channel(ogg.get(), 0);
    for (int channel = 0; channel < 6; channel++) {
        std::vector<double> values = Channel(ogg.get(), channel);
        double peak = 0;
        for (size_t i = 0; i < values.size(); i++)
            peak = std::max(peak, std::abs(values[i]));
        if (channel == 5) {
            // A thousandth of the power is about a thirtieth of the amplitude. The peak check
            // below is skipped for this channel, as its level is not that of the tone.
            EXPECT_LT(TonePower(values, 440, 44100), TonePower(front, 440, 44100) / 1000) << "the LFE channel";
            continue;
        }
        ExpectTone(ogg.get(), channel, 440, "vorbis_6ch_44100_q3.ogg");
        // The peak has to lie between about 11469 and 14746. This is what catches full-scale
        // noise, which might still hold enough of the tone to pass the check above.
        EXPECT_NEAR(peak, 0.4 * 32768, 0.05 * 32768) << "channel " << channel;
    }
    Release(ogg);
}

TEST(SoundFiles, OggFileCutShortDecodesItsWholePages) {
    SKIP_WITHOUT_TESTDATA("audio/ogg");
    std::ifstream in(AudioData("ogg/vorbis_stereo_44100_q5.ogg"), std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cuts below are byte offsets into this very file, so a replaced file must fail here
    // instead of giving puzzling lengths later.
    ASSERT_EQ(whole.size(), 12575u);
    // Its pages end at bytes 58, 4396, 8619 (sample 46656) and 12575.
    struct Case {
        size_t bytes;
        // The length is a range because the decoder may keep back some sound at the cut; it must
        // not give more than the whole pages hold.
        size_t least, most;
    } cases[] = {
        {6000, 0, 0},          // inside the first page of sound
        {8619 + 200, 30000, 46656}, // the last page is cut short
    };
    for (const Case& c : cases) {
        std::unique_ptr<SoundFormat> ogg = LoadBytes(whole.substr(0, c.bytes), true);
        // Both cuts leave the header pages whole, so the file still has to load, even when no
        // sound can be decoded from it.
        ASSERT_NE(ogg, nullptr) << c.bytes;
        ogg->LoadAllSamples();
        EXPECT_GE(ogg->Samples.size(), c.least) << c.bytes;
        EXPECT_LE(ogg->Samples.size(), c.most) << c.bytes;
        // After decoding, the total must match what was found, not what the uncut file would have
        // held.
        EXPECT_EQ((size_t)ogg->TotalSamples, ogg->Samples.size()) << c.bytes;
        Release(ogg);
    }
}

TEST(SoundFiles, BrokenOggFilesAreRefusedWithTheDecodersReason) {
    SKIP_WITHOUT_TESTDATA("audio/derived-corrupt");
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"derived-corrupt/ogg_only_first_page_partial.ogg", "VORBIS_missing_capture_pattern"},
        {"wav/s16_mono_44100.wav", "VORBIS_missing_capture_pattern"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // The stream is opened here and not through LoadFile, which would send the .wav file to
        // the WAV reader.
        Stream* stream = FileStream::New(AudioData(c.file).c_str(), FileStream::READ_ACCESS);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(OGG::Load(stream, c.file), nullptr) << c.file;
        // The message carries the name passed to Load, which is the short one from the table and
        // not the path on disk.
        EXPECT_TRUE(log.Contains(std::string("Could not open Vorbis stream for ") + c.file + "!")) << log.Text();
        EXPECT_TRUE(log.Contains(c.reason)) << c.file;
    }
    LogCapture log;
    // Input without a single byte has to be refused like the others; only the null result is
    // checked.
    EXPECT_EQ(LoadBytes("", true), nullptr);
}

TEST(SoundFiles, OggSeeksForMusicAndReadsNothingPastTheEnd) {
    SKIP_WITHOUT_TESTDATA("audio/ogg");
    std::unique_ptr<SoundFormat> ogg = LoadFile(AudioData("ogg/vorbis_stereo_44100_q5.ogg"));
    ASSERT_NE(ogg, nullptr);
    // Room for 4096 frames of 16-bit stereo at 4 bytes each, the largest read made below.
    std::vector<uint8> buffer(4096 * 4);
    // Reading starts at frame 88100 of 88200, so 100 frames are left of the 4096 asked for and the
    // next read finds none.
    ogg->SeekSample(88200 - 100);
    EXPECT_EQ(ogg->GetSamples(buffer.data(), 4096, -1), 100);
    EXPECT_EQ(ogg->GetSamples(buffer.data(), 4096, -1), 0);
    ogg->SeekSample(500000);
    EXPECT_EQ(ogg->GetSamples(buffer.data(), 4096, -1), 0) << "a loop point past the end ends the sound";
    // Having run past the end must not stick: a seek back into the sound makes it readable again.
    ogg->SeekSample(44100);
    EXPECT_EQ(ogg->GetSamples(buffer.data(), 4096, -1), 4096);
    // The position counts from the frame sought plus the frames read since: 44100 + 4096 = 48196
    // frames, about 1.093 s.
    EXPECT_DOUBLE_EQ(ogg->GetPosition(), (44100.0 + 4096) / 44100);
    Release(ogg);

    // A file whose pages disagree about where the stream starts still
    // plays from the start and loops back to it.
    ogg = LoadFile(AudioData("derived-corrupt/ogg_bad_crc_page3.ogg"));
    ASSERT_NE(ogg, nullptr);
    // The first pass plays from where loading left the stream, the second from a seek to 0, and
    // both must give the same number of frames.
    for (int pass = 0; pass < 2; pass++) {
        int total = 0, got;
        while ((got = ogg->GetSamples(buffer.data(), 4096, -1)) > 0)
            total += got;
        EXPECT_EQ(total, 40960) << "pass " << pass;
        ogg->SeekSample(0);
    }
    Release(ogg);
}

// Sample i is 7 * i, so a reader that starts a byte or a sample off gives values that do not fit.
// 16 bits hold this for up to 4681 * 7.
std::string Samples16(int count) {
    std::vector<int16> values;
    for (int i = 0; i < count; i++)
        values.push_back((int16)(i * 7));
    return Pcm16(values);
}

TEST(WavChunks, TheReaderWalksTheChunksToTheFormatAndTheData) {
    std::string data = Samples16(10);
    struct Case {
        const char* what;
        std::string file;
        // The start is the offset of the first sound byte: 12 for the RIFF header, 8 + 16 for the
        // format chunk and 8 for the data chunk's own header make 44. A chunk in between adds 8
        // plus its size, rounded up to even: 3 bytes of junk add 12.
        int dataStart, total;
    } cases[] = {
        {"canonical", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", data)), 44, 10},
        {"18-byte format", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16, 2)) + Chunk("data", data)), 46, 10},
        {"LIST before the data",
            RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("LIST", std::string("INFOISFT\x04\0\0\0zav\0", 16)) + Chunk("data", data)),
            44 + 8 + 16, 10},
        {"odd chunk padded",
            RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("junk", "abc") + Chunk("data", data)), 44 + 12, 10},
        {"chunk before the format",
            RiffWave(Chunk("fact", Le32(10)) + Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", data)), 56, 10},
        {"data size past the end",
            RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16))) + "data" + Le32(1000000) + data, 44, 10},
        {"half a sample at the end",
            RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", data + "x")), 44, 10},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SoundFormat> decoder = LoadBytes(c.file);
        ASSERT_NE(decoder, nullptr) << c.what;
        // The cast holds because LoadBytes uses the WAV reader unless told otherwise.
        EXPECT_EQ(((WAV*)decoder.get())->DataStart, c.dataStart) << c.what;
        EXPECT_EQ(decoder->TotalSamples, c.total) << c.what;
        // In the last two cases only whole samples present in the file may count: a claimed size
        // of 1000000 bytes still gives 10, and so do 21 bytes of data.
        decoder->LoadAllSamples();
        ASSERT_EQ(decoder->Samples.size(), (size_t)c.total) << c.what;
        for (int i = 0; i < c.total; i++) {
            int16 value;
            memcpy(&value, decoder->Samples[i], 2);
            ASSERT_EQ(value, i * 7) << c.what << " sample " << i;
        }
        Release(decoder);
    }
}

TEST(WavChunks, FormatCodesGiveTheirSampleFormats) {
    struct Case {
        std::string body;
        SDL_AudioFormat format;
    } cases[] = {
        {FormatBody(1, 1, 8000, 8), AUDIO_U8},
        {FormatBody(1, 1, 8000, 16), AUDIO_S16LSB},
        {FormatBody(1, 1, 8000, 24), AUDIO_S32LSB},
        {FormatBody(1, 1, 8000, 32), AUDIO_S32LSB},
        {FormatBody(3, 1, 8000, 32), AUDIO_F32LSB},
        // Extensible: size 22 follows, then valid bits, channel mask and
        // the sub-format whose first two bytes are the code.
        {FormatBody(0xFFFE, 1, 8000, 32) + Le16(22) + Le16(32) + Le32(4) + Le16(3) + std::string(14, '\x01'), AUDIO_F32LSB},
        {FormatBody(0xFFFE, 1, 8000, 16) + Le16(22) + Le16(16) + Le32(4) + Le16(1) + std::string(14, '\x01'), AUDIO_S16LSB},
    };
    for (const Case& c : cases) {
        // Sixteen bytes hold at least one sample in each of these formats. Their values do not
        // matter, as only the chosen format is checked.
        std::unique_ptr<SoundFormat> decoder = LoadBytes(RiffWave(Chunk("fmt ", c.body) + Chunk("data", std::string(16, '\0'))));
        ASSERT_NE(decoder, nullptr) << std::hex << c.format;
        EXPECT_EQ(decoder->InputFormat.format, c.format);
        Release(decoder);
    }
}

TEST(WavChunks, TwentyFourBitSamplesWidenToTheTopOfThirtyTwoBits) {
    // The bytes are little-endian: 56 34 12 is 0x123456 and moves up 8 bits to 0x12345600, while
    // 01 00 80 is 0x800001 and becomes the negative 0x80000100. The lengths are given because a
    // zero byte would otherwise end the string.
    std::string data = std::string("\x56\x34\x12", 3) + std::string("\x01\x00\x80", 3);
    std::unique_ptr<SoundFormat> decoder = LoadBytes(RiffWave(Chunk("fmt ", FormatBody(1, 2, 8000, 24)) + Chunk("data", data)));
    ASSERT_NE(decoder, nullptr);
    // Six bytes are one frame, as both channels together make one sample in the decoder's count.
    EXPECT_EQ(decoder->TotalSamples, 1);
    decoder->LoadAllSamples();
    ASSERT_EQ(decoder->Samples.size(), 1u);
    int32 values[2];
    memcpy(values, decoder->Samples[0], 8);
    EXPECT_EQ(values[0], 0x12345600);
    EXPECT_EQ(values[1], (int32)0x80000100);
    Release(decoder);
}

TEST(WavChunks, MalformedHeadersAreRefusedWithAReason) {
    // This format chunk is valid and so is the data chunk below, so each case is refused for the
    // one thing it changes.
    std::string format = Chunk("fmt ", FormatBody(1, 1, 8000, 16));
    std::string data = Chunk("data", std::string(8, '\0'));
    // In the huge chunk case, adding the size 0xFFFFFFF0 in 32 bits would step 16 bytes back
    // instead of far ahead, so the walk has to end there and not find the data chunk behind it.
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    } cases[] = {
        {"empty", "", "is not a RIFF/WAVE file"},
        {"other form", "RIFF" + Le32(4) + "AVI " + format + data, "is not a RIFF/WAVE file"},
        {"no data", RiffWave(format), "has no data chunk"},
        {"data before format", RiffWave(data + format), "has no format chunk before its data"},
        {"huge chunk before data", RiffWave(format) + "junk" + Le32(0xFFFFFFF0) + data, "has no data chunk"},
        {"short format", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 16).substr(0, 14)) + data), "is too short"},
        {"short extensible", RiffWave(Chunk("fmt ", FormatBody(0xFFFE, 1, 8000, 16, 4)) + data), "is too short"},
        {"no channels", RiffWave(Chunk("fmt ", FormatBody(1, 0, 8000, 16)) + data), "which cannot play"},
        {"nine channels", RiffWave(Chunk("fmt ", FormatBody(1, 9, 8000, 16)) + data), "which cannot play"},
        {"no rate", RiffWave(Chunk("fmt ", FormatBody(1, 1, 0, 16)) + data), "which cannot play"},
        {"12-bit", RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 12)) + data), "is not supported"},
        {"64-bit float", RiffWave(Chunk("fmt ", FormatBody(3, 1, 8000, 64)) + data), "is not supported"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(LoadBytes(c.file), nullptr) << c.what;
        // Only a fragment of the message is compared, enough to tell which check refused the file.
        EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.Text();
    }
}

TEST(WavChunks, PositionIsTheReadIndexOverTheRate) {
    std::unique_ptr<SoundFormat> decoder = LoadBytes(Wav16(1, 44100, std::vector<int16>(30000, 1)));
    ASSERT_NE(decoder, nullptr);
    std::vector<uint8> buffer(22050 * 2);
    // Reading 22050 of the 30000 samples puts the index at half a second, while the duration still
    // covers the whole sound.
    EXPECT_EQ(decoder->GetSamples(buffer.data(), 22050, -1), 22050);
    EXPECT_DOUBLE_EQ(decoder->GetPosition(), 0.5);
    EXPECT_DOUBLE_EQ(decoder->GetDuration(), 30000.0 / 44100);
    // A negative target is held at the start of the sound.
    decoder->SeekSample(-5);
    EXPECT_EQ(decoder->TellSample(), 0u);
    Release(decoder);
}

class SoundResources : public GameFolderTest {};

TEST_F(SoundResources, TheReaderIsChosenByTheNameAndFailuresAreLogged) {
    // The same valid WAV bytes go under all three names, so differences between the results come
    // from the name alone.
    std::string wav = Wav16(1, 22050, std::vector<int16>(100, 5));
    WriteResource("Sounds/Jump.WAV", wav);
    // The ".ogg" inside this name wins over the ".wav" at its end, so the Ogg reader gets WAV data
    // and has to fail.
    WriteResource("Music/theme.ogg.wav", wav);
    WriteResource("Music/theme.mp3", wav);
    struct Case {
        const char* path;
        bool loads;
        const char* message;
    } cases[] = {
        {"Sounds/Jump.WAV", true, "WAV load took"},
        {"Sounds/../Sounds/Jump.WAV", true, "WAV load took"},
        {"Music/theme.ogg.wav", false, "Could not open Vorbis stream for Music/theme.ogg.wav!"},
        {"Music/theme.mp3", false, "Unsupported audio format from file \"Music/theme.mp3\"!"},
        {"Sounds/Missing.wav", false, "Could not open file 'Sounds/Missing.wav'!"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ISound sound(c.path);
        EXPECT_EQ(sound.LoadFailed, !c.loads) << c.path;
        EXPECT_EQ(sound.SoundData != NULL, c.loads) << c.path;
        EXPECT_TRUE(log.Contains(c.message)) << c.path << ": " << log.Text();
        if (c.loads) {
            // Both paths that load must end up with the same name, so the ".." in the second one
            // has been resolved.
            EXPECT_STREQ(sound.Filename, "Sounds/Jump.WAV");
            EXPECT_EQ(sound.Format.format, AUDIO_S16LSB);
            EXPECT_EQ(sound.BytesPerSample, 2);
        }
    }
}

TEST_F(SoundResources, ALoadThatIsNotStreamedDecodesEverythingAndClosesTheFile) {
    // 600 values in two channels are 300 frames, the number expected in the table.
    WriteResource("Jump.wav", Wav16(2, 22050, std::vector<int16>(2 * 300, 5)));
    ISound sound("Jump.wav", false);
    ASSERT_FALSE(sound.LoadFailed);
    EXPECT_EQ(sound.SoundData->Samples.size(), 300u);
    // The table has to stand on its own from here on, as there is no stream left to read from.
    EXPECT_EQ(sound.SoundData->SourceStream, nullptr);
}

} // namespace

namespace {

TEST(SoundFiles, TheDemosMusicAndEffectLoad) {
    struct Case {
        const char* file;
        int channels, freq;
    } cases[] = {
        {"Demo/Resources/Music/Theme.ogg", 1, 22050},
        {"Demo/Resources/Sounds/Jump.wav", 1, 22050},
    };
    for (const Case& c : cases) {
        // These files belong to the source tree and not to the separate test data, so this test
        // has no skip and fails if one of them is gone.
        std::unique_ptr<SoundFormat> decoder = LoadFile(std::string(ZAVEL_SOURCE_DIR) + "/" + c.file);
        ASSERT_NE(decoder, nullptr) << c.file;
        EXPECT_EQ(decoder->InputFormat.channels, c.channels) << c.file;
        EXPECT_EQ(decoder->InputFormat.freq, c.freq) << c.file;
        decoder->LoadAllSamples();
        // The exact length is left open; 1000 frames, about 45 ms at 22050 Hz, only show that real
        // sound was decoded.
        EXPECT_GT(decoder->Samples.size(), 1000u) << c.file;
        Release(decoder);
    }
}

} // namespace
