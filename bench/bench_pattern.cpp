// The pattern's costs: the WAV loop render and the MIDI export against the length of
// the loop they stand for, and the stepping of one audio block against its real-time
// budget. Usage: bench_pattern (no arguments; run by scripts/bench.sh in a temporary home).

#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdio>

namespace
{
    constexpr double SAMPLE_RATE = 44100.0;
    constexpr int BLOCK_SIZE = 512;

    /** Every cell on, every other one with four hits. */
    void fillPattern (Sequencer& sequencer, int numSteps)
    {
        sequencer.setNumSteps (numSteps);

        for (int s = 0; s < numSteps; ++s)
            for (int p = 0; p < velmora::NUM_PADS; ++p)
            {
                Sequencer::StepNote cell;
                cell.on = true;
                cell.velocity = 100;
                cell.repeatTimes = (s + p) % 2 == 0 ? 4 : 1;
                sequencer.setNote (s, p, cell);
            }
    }

    double loopSeconds (Sequencer& sequencer)
    {
        return sequencer.numSteps.load() * sequencer.stepLength * 60.0 / sequencer.getTempo();
    }
}

int main (int argc, char**)
{
    if (argc > 1)
    {
        std::fprintf (stderr, "usage: bench_pattern\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = std::make_unique<VelmoraAudioProcessor>();
    processor->prepareToPlay (SAMPLE_RATE, BLOCK_SIZE);
    processor->parameters.current.bpm = 120;
    bench::giveEveryPadASound (*processor, 22050);

    auto& sequencer = processor->sequencer;

    for (int numSteps : { 16, 64 })
    {
        fillPattern (sequencer, numSteps);
        const auto label = juce::String (numSteps) + " steps, all cells, 120 bpm";

        bench::printFigure ("WAV loop render, " + label, bench::bestSeconds ([&] { sequencer.generateFiles (0); }, 3),
                            loopSeconds (sequencer));
        bench::printFigure ("MIDI export, " + label, bench::bestSeconds ([&] { sequencer.generateFiles (1); }, 5),
                            loopSeconds (sequencer));
    }

    // Stepping alone: the sequencer's share of an audio block, with every pad
    // triggered at each step (which builds voices).
    fillPattern (sequencer, 16);
    juce::AudioBuffer<float> block (2 * VelmoraAudioProcessor::NUM_OUTPUT_BUSES, BLOCK_SIZE);
    juce::MidiBuffer midi;
    sequencer.turnOn (true);

    const double blockSeconds = BLOCK_SIZE / SAMPLE_RATE;
    const int blocks = (int) std::ceil (loopSeconds (sequencer) / blockSeconds);
    const double wholeLoop = bench::bestSeconds ([&]
    {
        sequencer.turnOn (true);

        for (int b = 0; b < blocks; ++b)
            processor->processBlock (block, midi);
    }, 3);

    bench::printFigure ("audio block with the sequencer playing, per block", wholeLoop / blocks, blockSeconds);
    sequencer.turnOff();

    // Old exports would pile up in the temporary home otherwise.
    velmora::USER_EXPORT_DIRECTORY.deleteRecursively();
    processor.reset();
    return 0;
}
