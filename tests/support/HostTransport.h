#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    A host's play head that a test moves by hand, also from a thread of its own that
    plays blocks while the test thread changes the tempo or the transport. Any thread.
*/
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setIsPlaying (playing.load());
        info.setPpqPosition (ppq.load());
        return info;
    }

    std::atomic<double> bpm { 120.0 };
    std::atomic<bool> playing { false };
    std::atomic<double> ppq { 0.0 };
};
