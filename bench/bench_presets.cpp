// How long a new instance takes to make with no saved kits and with 100 of them:
// the first (which parses every preset file and fills the process's cache) beside
// the next (which parses only what changed). Figures are shares of the bound for an
// instance with 100 kits: 1.5 times the next instance with none, plus 5 ms.
// Usage: bench_presets (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/Constants.h"
#include "engine/PluginProcessor.h"
#include "engine/PresetCache.h"
#include "engine/StateCoding.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace
{
    constexpr int RUNS = 5;
    constexpr int SAVED_KITS = 100;

    /** Seconds to make one instance, the best of RUNS; with coldCache each finds the
        cache empty, as the first instance of a process does. */
    double creationSeconds (bool coldCache)
    {
        double best = std::numeric_limits<double>::max();

        for (int run = 0; run < RUNS; ++run)
        {
            if (coldCache)
                PresetCache::shared().clear();

            const auto start = std::chrono::steady_clock::now();
            auto instance = std::make_unique<VelmoraAudioProcessor>();
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            best = std::min (best, taken.count());
        }

        return best;
    }

    /** Saves kits as a user does: eight generated sounds each, about 400 KB a file. */
    juce::Array<juce::File> saveKits (int count)
    {
        VelmoraAudioProcessor maker;
        bench::giveEveryPadASound (maker, bench::GENERATED_LENGTH);
        auto kit = maker.parameters.createStateXml (maker, maker.apvts, true);
        juce::Array<juce::File> files;

        for (int i = 0; i < count; ++i)
        {
            const auto name = "Bench kit " + juce::String (i + 1);
            kit->setAttribute ("name", name);
            files.add (velmora::USER_PRESET_DIRECTORY.getChildFile (name + ".velmora"));

            if (! StateCoding::writeDocument (*kit, files.getLast()))
                std::fprintf (stderr, "bench_presets: could not write %s\n", files.getLast().getFullPathName().toRawUTF8());
        }

        return files;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;

    // What a process loads once for all its instances is not an instance's cost.
    std::make_unique<VelmoraAudioProcessor>().reset();

    std::printf ("Making a new instance; figures are shares of the bound for 100 saved kits\n");

    const double firstWithNone = creationSeconds (true);
    const double nextWithNone = creationSeconds (false);
    const double bound = 1.5 * nextWithNone + 0.005;

    const auto kits = saveKits (SAVED_KITS);
    const double firstWithKits = creationSeconds (true);
    const double nextWithKits = creationSeconds (false);

    bench::printFigure ("no saved kits, first instance (fills the cache)", firstWithNone, bound);
    bench::printFigure ("no saved kits, next instance", nextWithNone, bound);
    bench::printFigure ("100 saved kits, first instance (parses them all)", firstWithKits, bound);
    bench::printFigure ("100 saved kits, next instance (from the cache)", nextWithKits, bound);
    std::printf ("100 saved kits, next instance: %s the bound (1.5 x %.3f ms + 5 ms = %.3f ms)\n",
                 nextWithKits <= bound ? "within" : "BEYOND", nextWithNone * 1000.0, bound * 1000.0);

    for (auto& file : kits)
        file.deleteFile();

    return 0;
}
