// The cost of one audio import and of the kit exports, as a share of one 16 ms editor
// tick: the message thread does these while the window waits.
// Usage: bench_files (run by scripts/bench.sh in a temporary home)

#include "BenchSupport.h"

#include "engine/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

    /** A few samples of tone under a header that declares the given rate, beyond what
        the framework's writer can write: the rate is patched in afterwards, 12 bytes
        into the format chunk. */
    juce::File writeCorruptRate (const juce::File& file, juce::uint32 rate)
    {
        juce::WavAudioFormat wav;
        writeTone (file, wav, 44100.0, 9.0 / 44100.0, 16);

        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto begin = static_cast<char*> (data.getData());
        const auto end = begin + data.getSize();
        const char tag[] = "fmt ";
        const auto format = std::search (begin, end, tag, tag + 4);

        if (end - format >= 16)
        {
            for (int i = 0; i < 4; ++i)
                format[12 + i] = (char) ((rate >> (8 * i)) & 0xff);

            file.replaceWithData (data.getData(), data.getSize());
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
                                Source { "import, 96 kHz stereo FLAC of 10 s", writeTone (folder.getChildFile ("tone.flac"), flac, 96000.0, 10.0, 24) },
                                Source { "import, 9 samples declared at 2147483647 Hz", writeCorruptRate (folder.getChildFile ("corrupt-rate.wav"), 2147483647u) } })
    {
        auto& pad = processor.getPad (0);
        const double seconds = bench::bestSeconds ([&] { pad.importSampleFile (source.file, false); }, RUNS);
        bench::printFigure (source.label, seconds, EDITOR_TICK);
    }

    // Before the import bounded its outputs by the file's samples, it asked the
    // interpolator for all 16384 of them, whatever the declared rate.
    {
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (folder.getChildFile ("corrupt-rate.wav").createInputStream().release(), true));

        if (reader != nullptr)
        {
            juce::AudioBuffer<float> input (1, (int) reader->lengthInSamples);
            reader->read (&input, 0, input.getNumSamples(), 0, true, false);
            std::vector<float> output (16384);
            const double seconds = bench::bestSeconds ([&]
            {
                juce::LagrangeInterpolator interpolator;
                interpolator.process (reader->sampleRate / 44100.0, input.getReadPointer (0), output.data(),
                                      (int) output.size(), input.getNumSamples(), 0);
            }, RUNS);
            bench::printFigure ("  the same, every output interpolated (as before)", seconds, EDITOR_TICK);
        }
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
