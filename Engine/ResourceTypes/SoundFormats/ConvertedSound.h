#ifndef ENGINE_RESOURCETYPES_SOUNDFORMATS_CONVERTEDSOUND_H
#define ENGINE_RESOURCETYPES_SOUNDFORMATS_CONVERTEDSOUND_H

#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

#include <vector>

// A sound's samples converted once to the audio device's format: every
// channel that plays the sound as an effect mixes this copy as it mixes a
// sound already in that format, instead of running a resampler of its own.
//
// The copy holds what a channel converting as it plays would hear, sample
// for sample: the same conversion, from the first sample to the flush at
// the end, where the resampler sees silence after the sound. A channel that
// loops hears instead, in the copy's last SeamFrames samples, the
// resampler leading into the loop point, as a channel converting as it
// plays does: that seam is taken once per loop point from the same looping
// conversion (which runs over the whole sound again, once), and the
// looping channel's table points its last entries at it. Later rounds
// repeat the copy where a channel converting as it plays carries on: at
// rates that divide the device's (22050, 11025 Hz) those are the same
// samples; at others that channel's resampler drifts by a fraction of a
// sample per round.
//
// Memory: the copy is the sound's length at the device rate x the device's
// sample size, with a table of one pointer per sample; each seam is up to
// SeamFrames device samples. Nothing of it changes once made, so channels
// read it without further locking; it lives until the sound is disposed.
class ConvertedSound : public SoundFormat {
public:
    // Device samples at the end of the copy that the resampler's look-ahead
    // past the end reaches (a few source samples), with a wide margin.
    static const size_t SeamFrames = 256;
    // Seams kept per sound; a loop point beyond them plays without one.
    static const size_t MaxSeams = 16;

    // The copy of source's whole table; null when the table is not whole
    // or empty, SDL cannot convert the format, or the copy would take more
    // than maxBytes. device is the audio device's format.
    static ConvertedSound* Convert(SoundFormat* source, const SDL_AudioSpec& device, size_t maxBytes);
    // Loop points count samples of the sound; a negative one is 0.
    //
    // The seam table is shared by every thread that plays the sound:
    // NeedsSeam, AddSeam and PlaceLoop run under the device lock, MakeSeam
    // (a whole conversion) without it.
    //
    // True when no seam into loopPoint was tried yet and there is room for
    // one.
    bool NeedsSeam(int loopPoint) const;
    // The seam into loopPoint (tracked "SoundData::ConvertedSeam"), or null
    // when there is none to make. source is the sound's whole table that the
    // copy was made from; only what the audio thread leaves alone is read.
    uint8* MakeSeam(SoundFormat* source, int loopPoint) const;
    // Keeps seam (null: none could be made) as the one into loopPoint and
    // owns it; false, keeping nothing, when NeedsSeam has become false (another
    // thread added one first).
    bool AddSeam(int loopPoint, uint8* seam);
    // Points the last entries of channel, a copy of this table, at the seam
    // into loopPoint, when one was made.
    void PlaceLoop(SoundFormat* channel, int loopPoint) const;
    void Dispose() override;

private:
    struct Seam {
        int32 LoopPoint;
        uint8* Samples; // the last SeamLength() samples; null when none
    };
    std::vector<Seam> Seams;
    SDL_AudioSpec SourceFormat;
    size_t SeamLength() const { return Samples.size() < SeamFrames ? Samples.size() : SeamFrames; }
    const Seam* FindSeam(int loopPoint) const;
};

#endif /* ENGINE_RESOURCETYPES_SOUNDFORMATS_CONVERTEDSOUND_H */
