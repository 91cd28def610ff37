#pragma once

#include "Pad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

class Core;
class Pad;

/**
    Makes a pad's next sample on the pad's own thread: a new sound from the
    instrument's generator, or a variation of an imported sound.

    A new sound: the pad's latent is moved towards fresh noise by the variation
    amount, the generator for the instrument (and genre, for Kick and Snare) turns it
    into a short-time spectrum, and that becomes audio, trimmed to its onset, faded
    out and limited to full scale. A very quiet result at a small variation amount is
    made again, a bounded number of times.

    Pad thread only; writes the pad's back buffer and latent, nothing else. Waits for
    a running model load before it touches any network.
*/
class SampleGenerator
{
public:
    static constexpr int LATENT_SIZE = Pad::LATENT_SIZE;

    /** Attempts at most, when results stay quiet at a small variation amount; the
        last one is kept. */
    static constexpr int MAX_ATTEMPTS = 8;

    /** Length of the sound part of a generated sample; everything after it is zero. */
    static constexpr int SOUND_LENGTH = 15616;
    static constexpr int FADE_LENGTH = 256;

    /** Fills the pad's back buffer and marks the kit modified; false when nothing
        was made (a module the container lacks, a result of the wrong shape or type,
        a result or sound that is not finite, any runtime error), which leaves the
        modified flag alone. Never throws. */
    static bool generate (Core& core, Pad& pad);

    /** The generator's slot in the container for an instrument and genre, or -1 for
        an instrument that has no generator. Genres other than the two named ones
        (including an unknown genre, -1) use the default generator. */
    static int generatorSlot (int instrument, int genre) noexcept;

    /** Transform size of a generator: 2048 for the three Kick generators, else 1024. */
    static int fftSizeOf (int slot) noexcept;

    /** Inverse transform, trim, fade and peak limit of a generator's spectrum
        (2 x N/2 x 64 contiguous floats) into the buffer. Returns the peak magnitude
        of the result, or nothing when the trimmed sound is not finite before the
        limit (the buffer then holds no usable sound). Any thread. */
    static std::optional<float> render (const float* spectrum, int fftSize, juce::AudioBuffer<float>& output);

private:
    /** False, before fading, when the kept sound is not finite. */
    static bool trimFadeAndLimit (juce::AudioBuffer<float>& buffer, int fftSize);
};
