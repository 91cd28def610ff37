/*
 * Builds the complete WAV image in memory, then puts it in place of the target file with a single
 * write. The depth is narrowed to a supported one first, and an existing file is removed only
 * after encoding has succeeded, so a failed encoding leaves it untouched.
 */
#include "WavFileWriter.h"

#include "Core.h"
#include "Profile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr int DEFAULT_BIT_DEPTH = 16;

    /** The whole file in memory; the writer finishes the header when it is released. */
    bool encode (juce::MemoryBlock& encoded, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
        const auto layout = juce::AudioChannelSet::canonicalChannelSet (buffer.getNumChannels());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, layout, bits, {}, 0));

        // createWriterFor takes the stream only on success, so on null the unique_ptr still frees
        // it here.
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && writer->flush();
    }
}

int WavFileWriter::bitDepthFromProfile()
{
    return supportedBitDepth (Core::getProfile().getIntValue (Profile::BIT_RATE, DEFAULT_BIT_DEPTH));
}

int WavFileWriter::supportedBitDepth (int requested)
{
    return juce::WavAudioFormat().getPossibleBitDepths().contains (requested) ? requested : DEFAULT_BIT_DEPTH;
}

bool WavFileWriter::write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock encoded;

    if (! encode (encoded, buffer, sampleRate, supportedBitDepth (bitsPerSample)))
        return false;

    // A FileOutputStream opens an existing file at its end, so the old bytes would stay ahead of
    // the new image.
    if (file.existsAsFile() && ! file.deleteFile())
        return false;

    file.getParentDirectory().createDirectory();

    bool written = false;

    {
        juce::FileOutputStream out (file, STREAM_BUFFER_SIZE);

        if (! out.openedOk())
            return false;

        // write may only fill the stream's buffer; the flush makes a late disk error show in
        // getStatus.
        written = out.write (encoded.getData(), encoded.getSize()) && (out.flush(), out.getStatus().wasOk());
    }

    // The stream is closed by now, its scope having ended, so the partial file can be deleted.
    if (! written)
        file.deleteFile();

    return written;
}
