#pragma once

#include "Pad.h"

#include <vector>

/**
    The last processed sample built for playing one pad, kept until the pad's sample or
    any setting that shapes it changes. A trigger then costs a comparison and a copy
    instead of trim, resampling and filtering of the whole sample; the data are the
    same samples that Pad::processSample gives for that input.

    Not thread-safe: the engine core uses one per pad under Core::voiceLock (audio,
    pad and message threads).
*/
class ProcessedSampleCache
{
public:
    /** The processed form of source with these settings, built only when either
        differs from the last call. */
    const std::vector<float>& get (const juce::AudioBuffer<float>& source, const Pad::ProcessingSettings& settings);

private:
    bool holds (const juce::AudioBuffer<float>& source, const Pad::ProcessingSettings& settings) const noexcept;

    bool valid = false;
    Pad::ProcessingSettings builtWith;
    std::vector<float> builtFrom;     ///< channel 0 of the source, empty for a source marked clear
    int builtFromLength = 0;
    bool builtFromClear = false;
    std::vector<float> processed;
};
