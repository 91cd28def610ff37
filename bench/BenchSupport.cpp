/*
 * Times work on the steady clock, prints the results as shares of a time budget, and puts a
 * processor into a repeatable state to be measured. Timings travel as plain seconds and become
 * milliseconds and percentages only when printed. The sounds are computed from the pad number
 * alone, so each run measures the same material.
 */
#include "BenchSupport.h"

#include "engine/Constants.h"
#include "engine/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace bench
{
    // Keeps the minimum because interruptions by other threads only add time. With runs at zero or
    // below, the work is never called and the largest double comes back.
    double bestSeconds (const std::function<void()>& work, int runs)
    {
        double best = std::numeric_limits<double>::max();

        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            best = std::min (best, taken.count());
        }

        return best;
    }

    void printFigure (const juce::String& label, double seconds, double budgetSeconds)
    {
        // For example, 0.002 s against a budget of 0.016 s prints as 2.000 ms and 12.500 % of
        // 16.000 ms.
        std::printf ("%-56s %10.3f ms  %8.3f %% of %.3f ms\n", label.toRawUTF8(), seconds * 1000.0,
                     100.0 * seconds / budgetSeconds, budgetSeconds * 1000.0);
    }

    void printSpread (const juce::String& label, std::vector<double>& times, double budgetSeconds)
    {
        // The indexing and back() below need at least one element.
        if (times.empty())
            return;

        std::sort (times.begin(), times.end());
        printFigure (label + ", median", times[times.size() / 2], budgetSeconds);
        // Integer division keeps the index below the size: 100 times give index 95, a single time
        // gives index 0.
        printFigure (label + ", p95", times[times.size() * 95 / 100], budgetSeconds);
        printFigure (label + ", worst", times.back(), budgetSeconds);
    }

    double timeBlock (VelmoraAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        return taken.count();
    }

    void makePadSound (int p, int length, juce::AudioBuffer<float>& buffer)
    {
        buffer.setSize (1, length);

        for (int i = 0; i < length; ++i)
        {
            const double t = i / velmora::PAD_SAMPLE_RATE;
            // Pad 0 sounds at 60 Hz and pad 7 at 690 Hz; the envelope falls to about 37 % in 0.125
            // s.
            buffer.setSample (0, i, (float) (0.8 * std::exp (-t * 8.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 90.0 * p) * t)));
        }
    }

    void giveEveryPadASound (Core& core, int length)
    {
        for (int p = 0; p < velmora::NUM_PADS; ++p)
        {
            auto& pad = core.getPad (p);
            // The flag stays up from before the back sample is written until after the flip.
            pad.generating.store (true);
            makePadSound (p, length, pad.backSample());
            pad.flip();
            pad.generating.store (false);
        }
    }

    void setParameter (VelmoraAudioProcessor& processor, int id, float plainValue)
    {
        auto* parameter = processor.getParameter ((Parameters::ParamID) id);
        // The host-facing setter takes a value from 0 to 1, hence the conversion.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void shapeEveryPad (VelmoraAudioProcessor& processor, bool ownBuses)
    {
        for (int p = 0; p < velmora::NUM_PADS; ++p)
        {
            setParameter (processor, Parameters::forPad (Parameters::PAD1_PITCH, p), -3.0f + p);
            setParameter (processor, Parameters::forPad (Parameters::PAD1_PAN, p), -80.0f + 20.0f * p);
            setParameter (processor, Parameters::forPad (Parameters::PAD1_LOW, p), 40.0f);
            setParameter (processor, Parameters::forPad (Parameters::PAD1_HIGH, p), 15000.0f);

            // Pad 0 goes to bus 1, leaving bus 0 unused by this loop; without ownBuses the current
            // buses stay.
            if (ownBuses)
                processor.getPad (p).setBus (p + 1);
        }
    }
}
