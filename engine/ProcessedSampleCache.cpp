/*
 * Keeps one result beside a copy of the input and settings that made it, and processes again only
 * when a comparison with them fails.
 */
#include "ProcessedSampleCache.h"

#include <cstring>

namespace
{
    int sourceLength (const juce::AudioBuffer<float>& source) noexcept
    {
        // A buffer without channels counts as empty, so channel 0 is never read from it.
        return source.getNumChannels() > 0 ? source.getNumSamples() : 0;
    }
}

bool ProcessedSampleCache::holds (const juce::AudioBuffer<float>& source, const Pad::ProcessingSettings& settings) const noexcept
{
    if (! valid || settings != builtWith)
        return false;

    const int length = sourceLength (source);

    // Cheap checks come first; equal lengths also keep the byte comparison inside both arrays.
    if (length != builtFromLength || source.hasBeenCleared() != builtFromClear)
        return false;

    // Compared by bits, so that any change of the sample, however small, rebuilds.
    return length == 0 || builtFromClear
        || std::memcmp (builtFrom.data(), source.getReadPointer (0), sizeof (float) * (size_t) length) == 0;
}

// The reference is to the member itself, so the next rebuild overwrites what it shows.
const std::vector<float>& ProcessedSampleCache::get (const juce::AudioBuffer<float>& source, const Pad::ProcessingSettings& settings)
{
    if (holds (source, settings))
        return processed;

    const auto result = Pad::processSample (source, settings);
    processed.assign (result.getReadPointer (0), result.getReadPointer (0) + result.getNumSamples());

    builtWith = settings;
    builtFromLength = sourceLength (source);
    builtFromClear = source.hasBeenCleared();

    // A clear source needs no copy: its length and flag alone identify it.
    if (builtFromLength > 0 && ! builtFromClear)
        builtFrom.assign (source.getReadPointer (0), source.getReadPointer (0) + builtFromLength);
    else
        builtFrom.clear();

    valid = true;
    return processed;
}
