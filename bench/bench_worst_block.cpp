// The audio callback's worst block: eight pads triggered in one 64-sample block right
// after an automated Master Pitch change, with generated-length sounds, pitch, pan and
// both cut filters on every pad. Figures are shares of the block's real-time budget,
// with the heap calls the callback made beside them.
// Usage: bench_worst_block (run by scripts/bench.sh in a temporary home)

#include "AllocationCounter.h"
#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    constexpr int BLOCK = 64;
    constexpr int RUNS = 200;

    /** Seconds one block takes, and the heap calls the callback makes in it. */
    double timeBlock (VelmoraAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                      long long& heapCalls)
    {
        AllocationCounter::reset();
        double seconds = 0.0;

        {
            AllocationCounter::Scope counting;
            seconds = bench::timeBlock (processor, buffer, midi);
        }

        heapCalls += AllocationCounter::count();
        return seconds;
    }

    void benchRate (double rate)
    {
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (rate, BLOCK);
        bench::giveEveryPadASound (processor, bench::GENERATED_LENGTH);
        bench::shapeEveryPad (processor, false);

        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), BLOCK);
        juce::MidiBuffer hits, none;

        for (int p = 0; p < velmora::NUM_PADS; ++p)
            hits.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + p, (juce::uint8) 100), p);

        std::vector<double> triggerBlocks, followingBlocks;
        long long triggerCalls = 0, followingCalls = 0;
        long long selfRendered = 0;

        for (int run = 0; run < RUNS; ++run)
        {
            // A host automating Master Pitch: a new value before every measured block.
            bench::setParameter (processor, Parameters::MASTER_PITCH, (float) (run % 21 - 10) * 0.1f);

            triggerBlocks.push_back (timeBlock (processor, buffer, hits, triggerCalls));

            for (const auto& voice : processor.voices)
                selfRendered += voice.built == nullptr ? 1 : 0;

            followingBlocks.push_back (timeBlock (processor, buffer, none, followingCalls));

            // Let the hits sound out so that every run starts from the same voice count.
            for (int b = 0; b < 32 || ! processor.voices.empty(); ++b)
                processor.processBlock (buffer, none);
        }

        const double budget = BLOCK / rate;
        const auto report = [&] (const char* what, std::vector<double>& times, long long calls)
        {
            const auto label = juce::String (what) + " @ " + juce::String ((int) rate) + " Hz";
            bench::printSpread (label, times, budget);

            if (AllocationCounter::isCounting())
                std::printf ("%-56s %10.2f heap calls per block\n", (label + ", allocations").toRawUTF8(), (double) calls / RUNS);
            else
                std::printf ("%-56s %s\n", (label + ", allocations").toRawUTF8(), AllocationCounter::whyNotCounting());
        };

        report ("8 uncached triggers in one block", triggerBlocks, triggerCalls);
        std::printf ("%-56s %10.2f of 8 voices\n", ("rendering their own samples @ " + juce::String ((int) rate) + " Hz").toRawUTF8(),
                     (double) selfRendered / RUNS);
        report ("the block after it", followingBlocks, followingCalls);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;

    std::printf ("Worst-case audio block, %d-sample blocks; figures are shares of the block's real-time budget\n", BLOCK);

    for (double rate : { 44100.0, 96000.0 })
        benchRate (rate);

    return 0;
}
