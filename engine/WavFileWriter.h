#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/**
    Writes export files as WAV: every channel of a buffer (one channel as mono, two as
    stereo), no metadata, at the bit depth of the profile's "bit-rate".

    Message thread (pad, kit and loop exports). The file is written in one go after
    the whole WAV image was built, so a write that fails is seen, and leaves no file.
*/
class WavFileWriter
{
public:
    /** The bit depth of exported files: the profile's "bit-rate" when the WAV writer
        offers it, otherwise 16 (also when the key is absent). Any thread. */
    static int bitDepthFromProfile();

    /** The requested depth when the WAV writer offers it (8, 16, 24, or 32, which is
        written as floating point), otherwise 16. */
    static int supportedBitDepth (int requested);

    /** Writes the buffer to file, replacing a file of that name, at a depth that
        supportedBitDepth allows. Returns false, and leaves no file behind, when the file
        cannot be created or written. */
    static bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample);

    /** The buffer size of the file stream. */
    static constexpr int STREAM_BUFFER_SIZE = 16384;
};
