// What a voice that renders its own processed sample costs: nanoseconds per voice and
// output sample of ProcessedSampleStream::render, at the ratio 1, at 44.1 -> 96 kHz and
// pitched up and down at 96 kHz, with each combination of the cut filters. Voices render
// 64-sample blocks in turn, as the mixer asks them to, with denormals flushed as in the
// audio callback: one render per voice, and (where the stream has it) all voices of a
// block through one renderTogether. Each figure is the median of several runs.
// Usage: bench_stream [--list | CASE ...]: every case, the names of the cases, or the
// named cases only (scripts/bench-compare.sh runs before and after case by case).

#include "BenchSupport.h"

#include "engine/ProcessedSampleStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr int BLOCK = 64;
    constexpr int VOICES = 32;
    constexpr int SOURCES = 8;

    /** The pads' sounds, each as long as the longest a generation makes. */
    std::vector<Pad::SharedSample> makeSources()
    {
        std::vector<Pad::SharedSample> sources;

        for (int p = 0; p < SOURCES; ++p)
        {
            auto buffer = std::make_shared<juce::AudioBuffer<float>>();
            bench::makePadSound (p, bench::GENERATED_LENGTH, *buffer);
            sources.push_back (std::move (buffer));
        }

        return sources;
    }

    /** All streams' next n samples in one call, where the stream has that call... */
    template <typename Stream>
    auto renderTogether (Stream* const* streams, float* const* destinations, int count, int n, int)
        -> decltype (Stream::renderTogether (streams, destinations, count, n), void())
    {
        Stream::renderTogether (streams, destinations, count, n);
    }

    /** ...and one render each where it has not. */
    template <typename Stream>
    void renderTogether (Stream* const* streams, float* const* destinations, int count, int n, long)
    {
        for (int i = 0; i < count; ++i)
            streams[i]->render (destinations[i], n);
    }

    /** Seconds to play VOICES voices (all of one length) to their ends, block by block,
        and the samples rendered. */
    double playAll (const std::vector<Pad::SharedSample>& sources, const Pad::ProcessingSettings& settings,
                    bool together, long long& samplesRendered, float& checksum)
    {
        std::vector<ProcessedSampleStream> streams ((size_t) VOICES);
        std::vector<ProcessedSampleStream*> pointers;
        std::vector<float> blocks ((size_t) (VOICES * BLOCK));
        std::vector<float*> destinations;

        for (int v = 0; v < VOICES; ++v)
        {
            streams[(size_t) v].start (sources[(size_t) (v % SOURCES)], settings);
            pointers.push_back (&streams[(size_t) v]);
            destinations.push_back (blocks.data() + v * BLOCK);
        }

        const int length = streams.front().getLength();
        samplesRendered = 0;
        const auto start = std::chrono::steady_clock::now();

        for (int played = 0; played < length; played += BLOCK)
        {
            const int n = std::min (BLOCK, length - played);

            if (together)
            {
                renderTogether (pointers.data(), destinations.data(), VOICES, n, 0);
            }
            else
            {
                for (int v = 0; v < VOICES; ++v)
                    streams[(size_t) v].render (destinations[(size_t) v], n);
            }

            for (int v = 0; v < VOICES; ++v)
                checksum += destinations[(size_t) v][n - 1];

            samplesRendered += (long long) n * VOICES;
        }

        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    /** Median and best nanoseconds per voice and sample over the runs. */
    std::pair<double, double> measure (const std::vector<Pad::SharedSample>& sources, const Pad::ProcessingSettings& settings,
                                       bool together, int runs, float& checksum)
    {
        std::vector<double> perSample;

        for (int run = 0; run < runs; ++run)
        {
            long long samples = 0;
            const double seconds = playAll (sources, settings, together, samples, checksum);
            perSample.push_back (seconds * 1.0e9 / (double) std::max (1LL, samples));
        }

        std::sort (perSample.begin(), perSample.end());
        return { perSample[perSample.size() / 2], perSample.front() };
    }

    struct Scenario
    {
        const char* name;
        const char* label;
        double rate;
        float pitch;
    };

    struct Filters
    {
        const char* name;
        const char* label;
        float lowCut, highCut;
    };

    constexpr int RUNS = 7;

    const Scenario scenarios[] = {
        { "ratio1", "ratio 1 (44.1 kHz)", 44100.0, 0.0f },
        { "96k", "44.1 -> 96 kHz", 96000.0, 0.0f },
        { "96k-up7", "96 kHz, +7 semitones", 96000.0, 7.0f },
        { "96k-down7", "96 kHz, -7 semitones", 96000.0, -7.0f },
        { "96k-up24", "96 kHz, +24 semitones", 96000.0, 24.0f },
    };

    const Filters filters[] = {
        { "none", "no filter", 20.0f, 20000.0f },
        { "low", "low cut", 40.0f, 20000.0f },
        { "high", "high cut", 20.0f, 15000.0f },
        { "both", "both cuts", 40.0f, 15000.0f },
    };

    void benchCase (const std::vector<Pad::SharedSample>& sources, const Scenario& scenario, const Filters& filter, float& checksum)
    {
        Pad::ProcessingSettings settings;
        settings.sampleRate = scenario.rate;
        settings.pitch = scenario.pitch;
        settings.lowCut = filter.lowCut;
        settings.highCut = filter.highCut;
        settings.gainDecibels = -3.0f;

        const auto label = juce::String (scenario.label) + ", " + filter.label;
        const auto each = measure (sources, settings, false, RUNS, checksum);
        const auto all = measure (sources, settings, true, RUNS, checksum);
        std::printf ("%-56s %10.3f ns\n", (label + ", one render per voice").toRawUTF8(), each.first);
        std::printf ("%-56s %10.3f ns\n", (label + ", rendered together").toRawUTF8(), all.first);
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedNoDenormals noDenormals;

    if (argc > 1 && juce::String (argv[1]) == "--list")
    {
        for (const auto& scenario : scenarios)
            for (const auto& filter : filters)
                std::printf ("%s-%s\n", scenario.name, filter.name);

        return 0;
    }

    const auto sources = makeSources();
    float checksum = 0.0f;
    std::printf ("Self-rendering stream, %d voices in %d-sample blocks; median ns per voice and output sample\n", VOICES, BLOCK);

    for (const auto& scenario : scenarios)
    {
        for (const auto& filter : filters)
        {
            bool wanted = argc <= 1;

            for (int i = 1; i < argc; ++i)
                wanted = wanted || juce::String (scenario.name) + "-" + filter.name == argv[i];

            if (wanted)
                benchCase (sources, scenario, filter, checksum);
        }
    }

    std::printf ("(checksum %g)\n", (double) checksum);
    return 0;
}
