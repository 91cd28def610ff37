#pragma once

#include "Pad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class Model;

/**
    A variation of an imported sound: its normalised log-mel spectrogram is noised
    up to a timestep set by the variation amount, denoised again in DDIM steps with
    the mel denoiser (fresh noise from the system's random device in every step), and
    turned back into audio by the vocoder, whose last 256 samples are faded out.

    Pad thread (or any thread that owns the buffer); the model must be loaded, or its
    load ended, before the call. Allocates per call; shares nothing between calls, so
    several pads may vary at once.
*/
class ImportedVariation
{
public:
    static constexpr int LENGTH = Pad::IMPORTED_LENGTH;
    static constexpr int PADDING = 768;
    static constexpr int FFT_SIZE = 2048;
    static constexpr int HOP = 512;
    static constexpr int NUM_FRAMES = 32;
    static constexpr int NUM_BANDS = 128;
    static constexpr int FADE_LENGTH = 256;

    /** Replaces the buffer (which holds the imported sound) by a variation of it, one
        channel of 16384 samples. An input of another length is fitted first: cut to
        16384 samples, or filled up with silence. Returns false, leaving the buffer
        as it was, for an empty input, a missing denoiser or vocoder, a result of the
        wrong shape or type, a result that is not finite, or any runtime error.
        Never throws. */
    static bool vary (Model& model, juce::AudioBuffer<float>& buffer, int variationAmount);

    /** How many denoising steps a variation amount of 1 to 100 takes: 1 to 10. */
    static int numSteps (int variationAmount) noexcept;

    /** The input mirrored into its left padding, silence on the right, then levelled
        so that its largest positive sample is 0.95 (its largest magnitude when it has
        no positive sample). The input holds LENGTH samples; the result LENGTH + 1536. */
    static std::vector<float> padAndLevel (const float* input);

    /** The normalised log-mel spectrogram of a padded input, 32 frames by 128 bands,
        frame-major, into melOut (4096 floats). */
    static void analyse (const std::vector<float>& padded, float* melOut);

private:
    static bool varyOrThrow (Model& model, juce::AudioBuffer<float>& buffer, int variationAmount);
};
