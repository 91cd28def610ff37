// What making a pad's sample costs with the stand-in model container: one new sample
// per instrument, split into the generator's call and the rest of the pipeline
// (window, 64 inverse FFTs, overlap-add, trim, fade, limit); eight pads generating at
// once against one alone; and imported-sample variations, split into the network
// calls and the rest (padding, 32 FFTs, mel sums, noise, DDIM updates, fade).
// Figures are shares of the duration of the sound that is made.
// Usage: bench_generation (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/ImportedVariation.h"
#include "engine/ModelModules.h"
#include "engine/PluginProcessor.h"
#include "engine/SampleGenerator.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
    constexpr int RUNS = 10;

    // One row of the table below; the instrument and genre pair is what selects the network to
    // run.
    struct Generator
    {
        const char* name;
        int instrument, genre;
    };

    // Only instruments 0 and 1 appear with genres 1 and 2; the others are measured once, with
    // genre 0.
    const Generator GENERATORS[] = {
        { "Kick", 0, 0 }, { "Kick House / Techno", 0, 1 }, { "Kick Hip Hop / Trap", 0, 2 },
        { "Snare", 1, 0 }, { "Snare House / Techno", 1, 1 }, { "Snare Hip Hop / Trap", 1, 2 },
        { "Closed Hat", 2, 0 }, { "Open Hat", 3, 0 }, { "Clap", 4, 0 }, { "Clave/Rim", 5, 0 }, { "Tom", 6, 0 },
        { "Shaker", 7, 0 }, { "Ride", 8, 0 }, { "Crash", 9, 0 }, { "Hand Drum", 10, 0 }, { "Snap", 11, 0 },
        { "Others", 12, 0 },
    };

    // Turns a length into the budget for making it: 17152 samples at 44100 Hz are about 0.389 s.
    double durationOf (int samples) { return samples / 44100.0; }

    // Times the two halves of the pipeline one after the other. The first timed block leaves its
    // result in spectrum, which the second one reads, so their order is fixed.
    void benchGenerators (Model& model)
    {
        std::printf ("-- one new sample: generator call, then the rest of the pipeline\n");
        // Drawn once, outside the timed work, so that every generator gets the same input and the
        // random numbers cost nothing in the figures.
        const auto latent = torch::randn ({ 1, SampleGenerator::LATENT_SIZE });

        for (const auto& g : GENERATORS)
        {
            // The slot selects both the transform size and the network, so the spectrum and the
            // size given to render belong together.
            const int slot = SampleGenerator::generatorSlot (g.instrument, g.genre);
            const int fftSize = SampleGenerator::fftSizeOf (slot);
            auto& generator = *model.getModules().modules[slot];
            torch::Tensor spectrum;

            const double call = bench::bestSeconds ([&]
            {
                // Index 0 strips the batch dimension. The tensor must be contiguous because render
                // reads it through a bare float pointer.
                spectrum = generator.forward ({ latent }).toTensor()[0].contiguous();
            }, RUNS);

            // Lives outside the timed block because its final length is needed afterwards for the
            // budget.
            juce::AudioBuffer<float> sound;
            const double rest = bench::bestSeconds ([&]
            {
                SampleGenerator::render (spectrum.data_ptr<float>(), fftSize, sound);
            }, RUNS);

            const double budget = durationOf (sound.getNumSamples());
            bench::printFigure (juce::String (g.name) + ": generator call", call, budget);
            bench::printFigure (juce::String (g.name) + ": inverse STFT, trim, fade, limit", rest, budget);
        }
    }

    /** Wall time of one generation on each of the given pads, all started together. */
    double generateTogether (VelmoraAudioProcessor& processor, int numPads)
    {
        const auto start = std::chrono::steady_clock::now();

        // All pads are started before any is waited for. Waiting inside this loop would run them
        // one after another and hide the cost of sharing the processor cores.
        for (int p = 0; p < numPads; ++p)
            processor.getPad (p).generate (false);

        // The order of waiting does not matter: the loop ends when the slowest pad is done,
        // whichever that is.
        for (int p = 0; p < numPads; ++p)
            processor.getPad (p).waitForGeneration();

        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        return taken.count();
    }

    void benchParallelPads (VelmoraAudioProcessor& processor)
    {
        std::printf ("-- whole generations on the pads' threads (Snare, 17152 samples)\n");

        // Every pad gets the same instrument and genre, so the runs with one pad and with eight
        // differ only in how many work at once.
        for (int p = 0; p < velmora::NUM_PADS; ++p)
        {
            processor.getPad (p).instrument = 1;
            processor.getPad (p).genre = 0;
        }

        // Both figures use the length of a single sound, although the second run makes eight of
        // them.
        const double budget = durationOf (17152);
        double alone = 1.0e9, together = 1.0e9;

        // The two cases alternate within each run, so that a slow spell of the machine is likely
        // to touch both and not just one.
        for (int run = 0; run < RUNS; ++run)
        {
            alone = std::min (alone, generateTogether (processor, 1));
            together = std::min (together, generateTogether (processor, velmora::NUM_PADS));
        }

        bench::printFigure ("one pad alone", alone, budget);
        bench::printFigure ("eight pads at once, until the last is done", together, budget);
        // 1.00 would mean that eight pads take no longer than one; 8.00 would mean that nothing is
        // gained by running them together.
        std::printf ("%-56s %10.2f x\n", "eight at once against one alone", together / alone);
    }

    // A mono 180 Hz tone starting at a scale of 0.7 and falling to 1/e every 0.1 s, exactly as
    // long as the variation's fixed length.
    juce::AudioBuffer<float> importedSound()
    {
        juce::AudioBuffer<float> sound (1, ImportedVariation::LENGTH);

        for (int i = 0; i < sound.getNumSamples(); ++i)
        {
            const double t = i / 44100.0;
            sound.setSample (0, i, (float) (0.7 * std::exp (-t / 0.1) * std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t)));
        }

        return sound;
    }

    // Measures one call of each network on random input, then the whole variation, and gets the
    // remaining cost by subtraction.
    void benchVariations (Model& model)
    {
        std::printf ("-- imported-sample variation: network calls apart from the rest\n");
        auto& denoiser = *model.getModules().modules[Model::MEL_DENOISER];
        auto& vocoder = *model.getModules().modules[Model::VOCODER];
        const auto source = importedSound();
        const double budget = durationOf (ImportedVariation::LENGTH);

        // The two networks take their last two axes in opposite order: frames then bands for the
        // denoiser, bands then frames for the vocoder.
        const auto state = torch::randn ({ 1, 1, ImportedVariation::NUM_FRAMES, ImportedVariation::NUM_BANDS });
        const auto mel = torch::randn ({ 1, ImportedVariation::NUM_BANDS, ImportedVariation::NUM_FRAMES }) - 3.0;
        const double denoiserCall = bench::bestSeconds ([&]
        {
            // The second input is a one-element tensor of 64-bit integers. The output is dropped,
            // as only the time counts.
            denoiser.forward ({ state, torch::full ({ 1 }, (int64_t) 100, torch::dtype (torch::kLong)) });
        }, RUNS);
        const double vocoderCall = bench::bestSeconds ([&] { vocoder.forward ({ mel }); }, RUNS);

        bench::printFigure ("mel denoiser call (one step)", denoiserCall, budget);
        bench::printFigure ("vocoder call", vocoderCall, budget);

        for (int variation : { 10, 100 })
        {
            const int steps = ImportedVariation::numSteps (variation);
            const double whole = bench::bestSeconds ([&]
            {
                // Each run needs a fresh copy because vary works on the buffer it is given;
                // otherwise a run would start from the previous result. The copy is timed too and
                // ends up in "the rest".
                auto buffer = source;
                ImportedVariation::vary (model, buffer, variation);
            }, RUNS);
            // The denoiser runs once per step and the vocoder once at the end: 5 steps of 20 ms
            // and a vocoder call of 30 ms would make 130 ms.
            const double calls = steps * denoiserCall + vocoderCall;
            const auto label = "v = " + juce::String (variation) + " (" + juce::String (steps) + " steps)";

            bench::printFigure (label + ": whole variation", whole, budget);
            bench::printFigure (label + ": network calls", calls, budget);
            // The two sides come from separate measurements, so noise can push the difference
            // slightly below zero; it is then shown as 0.
            bench::printFigure (label + ": the rest", std::max (0.0, whole - calls), budget);
        }
    }
}

int main()
{
    // Declared first so that JUCE is set up before the processor exists and shut down only after
    // it is gone.
    juce::ScopedJuceInitialiser_GUI framework;
    auto& model = Model::getInstance();

    // Nothing can be measured without the networks, so the program stops with exit code 1 before
    // any figure is printed.
    if (! model.load())
    {
        std::fprintf (stderr, "bench_generation: no model container at %s\n",
                      model.containerFile.getFullPathName().toRawUTF8());
        return 1;
    }

    {
        // The inner braces destroy the processor before main returns, while the framework is still
        // alive.
        VelmoraAudioProcessor processor;
        benchGenerators (model);
        benchParallelPads (processor);
        benchVariations (model);
    }

    return 0;
}
