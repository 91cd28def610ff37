// The audio callback under dense playback, 64-sample blocks at 44.1 and 96 kHz:
// - 64, 128 and 256 live voices that render their own processed samples (every hit
//   missed the build ahead), with no hits, with 8 and with 64 uncached hits in the
//   measured block;
// - the sequencer playing 1/32 note repeats on all eight pads while the host automates
//   a pad's Pitch every block;
// - what one voice costs per output sample while it renders its own sample.
// Figures are shares of the block's real-time budget. Only the processor's public calls
// are used (MIDI, parameters, the sequencer's operations, and stopping the engine's
// threads so that no build ahead is made), so that one source measures any version of
// the engine: scripts/bench-compare.sh builds it at two revisions.
// Usage: bench_dense_playback [--list | CASE ...] (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr int BLOCK = 64;
    constexpr int TRIALS = 100;

    // A trial triggers its voices in one block, lets them play SETTLE_BLOCKS - 1 more,
    // measures, and plays everything out, so that each trial starts from no voices.
    constexpr int SETTLE_BLOCKS = 4;
    constexpr int MEASURED_WITHOUT_HITS = 20;

    // The sounds last about this many output samples at any rate: longer than a
    // trial's measured blocks, short enough to play out quickly.
    constexpr int SOUND_SAMPLES_AT_RATE = 2560;

    juce::String at (const juce::String& what, double rate)
    {
        return what + " @ " + juce::String ((int) rate) + " Hz";
    }

    /** count note-ons spread evenly over one block, cycling through the pads. */
    juce::MidiBuffer notes (int count)
    {
        juce::MidiBuffer midi;

        for (int k = 0; k < count; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + k % velmora::NUM_PADS, (juce::uint8) 100),
                           k * BLOCK / count);

        return midi;
    }

    /** The shortest and the longest processed sample of the kit, in output samples. */
    juce::Range<int> soundLengths (VelmoraAudioProcessor& processor)
    {
        int shortest = std::numeric_limits<int>::max(), longest = 0;

        for (int p = 0; p < velmora::NUM_PADS; ++p)
        {
            const int length = processor.getPad (p).getProcessedSample (false).getNumSamples();
            shortest = std::min (shortest, length);
            longest = std::max (longest, length);
        }

        return { shortest, longest };
    }

    class SelfRenderingVoices
    {
    public:
        explicit SelfRenderingVoices (double sampleRate)
            : rate (sampleRate),
              buffer (processor.getTotalNumOutputChannels(), BLOCK)
        {
            processor.prepareToPlay (rate, BLOCK);
            bench::giveEveryPadASound (processor, (int) (SOUND_SAMPLES_AT_RATE * velmora::PAD_SAMPLE_RATE / rate));
            bench::shapeEveryPad (processor, false);

            // With the engine's threads stopped no build ahead is ever made: every hit
            // renders its own processed sample, as when the host automates the sound.
            processor.stopEngineThreads();
            lengths = soundLengths (processor);

            if (lengths.getStart() < (SETTLE_BLOCKS + MEASURED_WITHOUT_HITS) * BLOCK)
                std::printf ("warning: the sounds end before the measured blocks do\n");
        }

        /** Seconds of blocks with numVoices sounding and numHits new hits in each. */
        std::vector<double> measure (int numVoices, int numHits)
        {
            auto voices = notes (numVoices);
            auto hits = notes (numHits);
            juce::MidiBuffer none;
            std::vector<double> times;

            for (int trial = 0; trial < TRIALS; ++trial)
            {
                processor.processBlock (buffer, voices);

                for (int b = 1; b < SETTLE_BLOCKS; ++b)
                    processor.processBlock (buffer, none);

                if (numHits == 0)
                    for (int b = 0; b < MEASURED_WITHOUT_HITS; ++b)
                        times.push_back (bench::timeBlock (processor, buffer, none));
                else
                    times.push_back (bench::timeBlock (processor, buffer, hits));

                for (int played = 0; played <= lengths.getEnd() + BLOCK; played += BLOCK)
                    processor.processBlock (buffer, none);
            }

            return times;
        }

        std::vector<double> measureEmpty()
        {
            juce::MidiBuffer none;
            std::vector<double> times;

            for (int b = 0; b < TRIALS * MEASURED_WITHOUT_HITS; ++b)
                times.push_back (bench::timeBlock (processor, buffer, none));

            return times;
        }

    private:
        VelmoraAudioProcessor processor;
        const double rate;
        juce::AudioBuffer<float> buffer;
        juce::Range<int> lengths;
    };

    double median (std::vector<double> times)
    {
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    /** One voice-count case: its blocks, and with no hits also what a voice costs per
        sample over a block with no voices. */
    void benchVoices (double rate, int numVoices, int numHits)
    {
        const double budget = BLOCK / rate;
        SelfRenderingVoices voices (rate);
        auto times = voices.measure (numVoices, numHits);
        const auto what = juce::String (numVoices) + " voices"
                        + (numHits == 0 ? juce::String (", no hits") : " + " + juce::String (numHits) + " uncached hits");
        bench::printSpread (at (what, rate), times, budget);

        if (numHits == 0)
        {
            const double perVoiceSample = (median (times) - median (voices.measureEmpty())) / (numVoices * BLOCK);
            const auto label = at ("self-rendering per voice-sample, " + juce::String (numVoices) + " voices", rate);
            std::printf ("%-56s %10.2f ns\n", label.toRawUTF8(), perVoiceSample * 1.0e9);
        }
    }

    void benchEmpty (double rate)
    {
        SelfRenderingVoices voices (rate);
        auto times = voices.measureEmpty();
        bench::printSpread (at ("no voices, no hits", rate), times, BLOCK / rate);
    }

    /** Every step of every pad on, with one repeat halfway: 1/32 notes at rate 1/16. */
    void patternOfThirtySeconds (Sequencer& sequencer)
    {
        for (int s = 0; s < 16; ++s)
            for (int p = 0; p < velmora::NUM_PADS; ++p)
                sequencer.setNote (s, p, { true, 100, 2, 0, 0 });
    }

    void benchSequencer (double rate)
    {
        VelmoraAudioProcessor processor;
        processor.prepareToPlay (rate, BLOCK);
        bench::giveEveryPadASound (processor, bench::GENERATED_LENGTH);
        bench::shapeEveryPad (processor, false);
        patternOfThirtySeconds (processor.sequencer);
        processor.sequencer.turnOn (true);

        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), BLOCK);
        juce::MidiBuffer none;
        const int blocksPerSecond = (int) (rate / BLOCK);
        int block = 0;

        // A host that automates Pitch hands over a new value in every callback; it is
        // measured with the block it belongs to. Its pad never finds a fitting build.
        const auto playBlock = [&]
        {
            bench::setParameter (processor, Parameters::PAD1_PITCH, (float) (block++ % 41 - 20) * 0.1f);
            processor.processBlock (buffer, none);
        };

        // One second to reach the steady number of voices, then two measured.
        for (int b = 0; b < blocksPerSecond; ++b)
            playBlock();

        std::vector<double> times;

        for (int b = 0; b < 2 * blocksPerSecond; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            playBlock();
            times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }

        processor.sequencer.turnOff();
        bench::printSpread (at ("sequencer 1/32 x 8 pads, Pitch automated", rate), times, BLOCK / rate);
    }

    /** The cases by name, in the order a whole run measures them. */
    std::vector<std::pair<juce::String, std::function<void()>>> cases()
    {
        std::vector<std::pair<juce::String, std::function<void()>>> all;

        for (double rate : { 44100.0, 96000.0 })
        {
            const auto suffix = "-" + juce::String ((int) rate);
            all.push_back ({ "empty" + suffix, [rate] { benchEmpty (rate); } });

            for (int numVoices : { 64, 128, 256 })
                for (int numHits : { 0, 8, 64 })
                    all.push_back ({ "voices-" + juce::String (numVoices) + "-hits-" + juce::String (numHits) + suffix,
                                     [=] { benchVoices (rate, numVoices, numHits); } });

            all.push_back ({ "sequencer" + suffix, [rate] { benchSequencer (rate); } });
        }

        return all;
    }
}

// Usage: bench_dense_playback [--list | CASE ...]: every case, the names of the cases,
// or the named cases only (scripts/bench-compare.sh runs before and after case by case).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto all = cases();

    if (argc > 1 && juce::String (argv[1]) == "--list")
    {
        for (const auto& [name, run] : all)
            std::printf ("%s\n", name.toRawUTF8());

        return 0;
    }

    std::printf ("Dense playback, %d-sample blocks; figures are shares of the block's real-time budget\n", BLOCK);

    for (const auto& [name, run] : all)
    {
        bool wanted = argc <= 1;

        for (int i = 1; i < argc; ++i)
            wanted = wanted || name == argv[i];

        if (wanted)
            run();
    }

    return 0;
}
