// The audio callback's cost as a share of the real-time budget of its block, the cost
// of building one processed sample whole, and of one trigger.
// Usage: bench_audio (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>

namespace
{
    constexpr int BLOCK = 512;
    constexpr int RUNS = 5;


    /** Seconds of audio at the rate, with all eight pads hit on every sixteenth at
        120 beats per minute; returns the number of blocks it takes. */
    int playKit (VelmoraAudioProcessor& processor, double rate, double seconds)
    {
        const int sixteenth = (int) (rate * 60.0 / 120.0 / 4.0);
        const int numBlocks = (int) (rate * seconds) / BLOCK;
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), BLOCK);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;

            for (int i = 0; i < BLOCK; ++i)
                if ((b * BLOCK + i) % sixteenth == 0)
                    for (int p = 0; p < velmora::NUM_PADS; ++p)
                        midi.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + p, (juce::uint8) (60 + 8 * p)), i);

            processor.processBlock (buffer, midi);
        }

        return numBlocks;
    }

    void benchRate (double rate)
    {
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (rate, BLOCK);
        bench::giveEveryPadASound (processor, 16384);
        bench::shapeEveryPad (processor, true);

        const double budget = BLOCK / rate;
        const auto label = [rate] (const char* what) { return juce::String (what) + " @ " + juce::String ((int) rate) + " Hz"; };

        // The full kit, nine buses: one block's cost, averaged over ten seconds.
        int blocks = 0;
        const double kit = bench::bestSeconds ([&] { blocks = playKit (processor, rate, 10.0); }, RUNS);
        bench::printFigure (label ("kit, 8 pads every 1/16, per block"), kit / blocks, budget);

        // The same while the sequencer runs: mixing then goes sample by sample.
        processor.sequencer.turnOn (true);
        const double sequenced = bench::bestSeconds ([&] { blocks = playKit (processor, rate, 10.0); }, RUNS);
        processor.sequencer.turnOff();
        bench::printFigure (label ("kit, sequencer running, per block"), sequenced / blocks, budget);

        // 64 voices at once: the block that triggers them, and the blocks that mix all
        // 64 while they sound. Each run plays them out, as a session would.
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), BLOCK);
        juce::MidiBuffer hits, none;

        for (int k = 0; k < 64; ++k)
            hits.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + k % 8, (juce::uint8) 100), 0);

        const auto seconds = [] (const std::function<void()>& work)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        };

        constexpr int mixBlocks = 20;
        double triggerBlock = 1.0e9, mixing = 1.0e9;

        for (int run = 0; run < RUNS; ++run)
        {
            triggerBlock = std::min (triggerBlock, seconds ([&] { processor.processBlock (buffer, hits); }));
            mixing = std::min (mixing, seconds ([&] { for (int b = 0; b < mixBlocks; ++b) processor.processBlock (buffer, none); }) / mixBlocks);

            while (! processor.voices.empty())
                processor.processBlock (buffer, none);
        }

        bench::printFigure (label ("64 voices, block with their 64 note-ons"), triggerBlock, budget);
        bench::printFigure (label ("64 voices, mixing block"), mixing, budget);

        // A whole processed sample built at once, as an export does.
        const double build = bench::bestSeconds ([&] { processor.getPad (3).getProcessedSample (false); }, 50);
        bench::printFigure (label ("building one processed sample (16384 in)"), build, budget);

        // One trigger from the message thread: the voice is set up (its sample is rendered
        // as it plays) and reaches the voices by the next callback, here an empty one.
        juce::AudioBuffer<float> empty (processor.getTotalNumOutputChannels(), 0);
        const double trigger = bench::bestSeconds ([&]
        {
            processor.noteOn (processor.getPad (3), 100, false);
            processor.processBlock (empty, none);
            processor.voices.clear();
        }, 50);
        bench::printFigure (label ("one trigger"), trigger, budget);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;

    std::printf ("Audio callback, %d-sample blocks; figures are shares of the block's real-time budget\n", BLOCK);

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        benchRate (rate);

    return 0;
}
