// The cost of one audio import and of the kit exports, as a share of one 16 ms editor
// tick: the message thread does these while the window waits.
// Usage: bench_files (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
    constexpr double EDITOR_TICK = 0.016;
    constexpr int RUNS = 5;

    juce::File writeTone (const juce::File& file, juce::AudioFormat& format, double rate, double seconds, int bits)
    {
        juce::AudioBuffer<float> tone (2, (int) (rate * seconds));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)));

        file.deleteFile();
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, bits, {}, 0));

        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }

        return file;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    VelmoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const auto folder = juce::File::createTempFile ("bench-audio");
    folder.createDirectory();

    std::printf ("File work on the message thread; figures are shares of one 16 ms editor tick\n");

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;

    struct Source { const char* label; juce::File file; };

    for (const auto& source : { Source { "import, 48 kHz stereo WAV of 3 minutes", writeTone (folder.getChildFile ("long.wav"), wav, 48000.0, 180.0, 24) },
                                Source { "import, 96 kHz stereo FLAC of 10 s", writeTone (folder.getChildFile ("tone.flac"), flac, 96000.0, 10.0, 24) } })
    {
        auto& pad = processor.getPad (0);
        const double seconds = bench::bestSeconds ([&] { pad.importSampleFile (source.file, false); }, RUNS);
        bench::printFigure (source.label, seconds, EDITOR_TICK);
    }

    // Eight imported pads, exported raw and processed at the host rate.
    for (int p = 0; p < velmora::NUM_PADS; ++p)
        processor.getPad (p).importSampleFile (folder.getChildFile ("tone.flac"), false);

    juce::StringArray written;

    for (int mode : { 0, 1 })
    {
        const double seconds = bench::bestSeconds ([&] { written.addArray (processor.generateFiles (mode)); }, RUNS);
        bench::printFigure (mode == 0 ? "kit export, raw, 8 files" : "kit export, processed at 48 kHz, 8 files", seconds, EDITOR_TICK);
    }

    // Only what this program wrote goes again.
    for (auto& path : written)
        if (path.isNotEmpty())
            juce::File (path).deleteFile();

    folder.deleteRecursively();
    return 0;
}
