/*
 * Writes pads and a stereo loop to WAV files, reads them back with JUCE's own reader and compares
 * format, length, name and samples with what was meant to be written. SetUp() gives every pad a
 * hit of a different length, so that a file made from the wrong pad is noticed. Mode 0 exports the
 * raw live buffer at 44100 Hz and mode 1 the processed sound at the host rate, for
 * createSampleFile() as for generateFiles(). An empty path stands for a pad without a sample or
 * for a write that failed.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/Constants.h"
#include "engine/Profile.h"
#include "engine/WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    /** A WAV file as read back by the framework's reader. */
    struct ReadBack
    {
        double sampleRate = 0.0;
        int channels = 0;
        int bits = 0;
        bool floatingPoint = false;
        juce::AudioBuffer<float> samples;
    };

    ReadBack readWav (const juce::String& path)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the final true has the stream deleted
        // also when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
        ReadBack result;

        // An unreadable file gives a result with rate, channels and bits at 0, so the caller's
        // checks fail instead of the program crashing.
        if (reader == nullptr)
            return result;

        result.sampleRate = reader->sampleRate;
        result.channels = (int) reader->numChannels;
        result.bits = (int) reader->bitsPerSample;
        result.floatingPoint = reader->usesFloatingPointData;
        result.samples.setSize (result.channels, (int) reader->lengthInSamples);
        reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return result;
    }

    /** The largest difference between a file's samples and the expected ones. */
    float largestError (const juce::AudioBuffer<float>& samples, const std::vector<float>& expected)
    {
        // A wrong length counts as an error of 1.0e9, which exceeds any limit used here. The loop
        // then compares the part both have in common, on the first channel.
        float error = samples.getNumSamples() == (int) expected.size() ? 0.0f : 1.0e9f;

        for (int i = 0; i < juce::jmin (samples.getNumSamples(), (int) expected.size()); ++i)
            error = juce::jmax (error, std::abs (samples.getSample (0, i) - expected[(size_t) i]));

        return error;
    }

    juce::Array<juce::File> exportedFiles()
    {
        return velmora::USER_EXPORT_DIRECTORY.findChildFiles (juce::File::findFiles, false, "*.wav");
    }
}

class Export : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();

        // Pad 0 gets 6000 samples, pad 1 gets 6500, and so on up to 9500 for pad 7.
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            PadSamples::makeLive (processor->getPad (i), PadSamples::hit (6000 + 500 * i));
    }

    Pad& pad (int i) { return processor->getPad (i); }

    std::vector<float> live (int i) { return PadSamples::channel (pad (i).liveSample()); }
};

//==============================================================================
TEST_F (Export, RawSampleIsTheLiveBufferAt44100WhateverTheHostRate)
{
    processor->prepareToPlay (48000.0, 512);
    // The pitch and the host rate of 48000 are both set to show that they do not reach the raw
    // file. Either would change its length.
    setParameter (Parameters::PAD1_PITCH, 7.0f);

    const auto path = pad (0).createSampleFile (0);
    const auto file = readWav (path);

    EXPECT_EQ (file.sampleRate, 44100.0);
    EXPECT_EQ (file.channels, 1);
    EXPECT_EQ (file.bits, 16);
    // One step of 16-bit audio is 1/32768, the most that rounding to whole steps may cost.
    EXPECT_LE (largestError (file.samples, live (0)), 1.0f / 32768.0f);
}

TEST_F (Export, ProcessedSampleIsAtTheHostRateWithoutThePlayingFades)
{
    processor->prepareToPlay (48000.0, 512);
    const auto file = readWav (pad (1).createSampleFile (1));
    const auto exported = PadSamples::channel (pad (1).getProcessedSample (true));

    EXPECT_EQ (file.sampleRate, 48000.0);
    EXPECT_EQ (file.channels, 1);
    // 0.91875 is 44100 / 48000, so the 6500 samples of pad 1 become 7074.8 at the host rate, cut
    // to 7074.
    EXPECT_EQ (file.samples.getNumSamples(), (int) ((float) 6500 / 0.91875f));
    EXPECT_LE (largestError (file.samples, exported), 1.0f / 32768.0f);
    // The version with the playing fades must differ clearly, or the match above would not tell
    // which of the two was written.
    EXPECT_GT (largestError (file.samples, PadSamples::channel (pad (1).getProcessedSample (false))), 0.001f);
}

TEST_F (Export, FileNamesCarryPadInstrumentAndTime)
{
    struct Case { int pad; int instrument; const char* start; };

    // The instrument Clave/Rim appears without its slash, which would be read as a folder
    // separator. Index 99 has no name, which leaves two dashes side by side.
    for (const auto& c : { Case { 2, 2, "Velmora-Pad3-Closed Hat-" }, Case { 5, 5, "Velmora-Pad6-ClaveRim-" },
                           Case { 7, Pad::IMPORTED, "Velmora-Pad8-Imported-" }, Case { 0, 99, "Velmora-Pad1--" } })
    {
        pad (c.pad).instrument = c.instrument;
        const juce::File file (pad (c.pad).createSampleFile (0));

        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), velmora::USER_EXPORT_DIRECTORY);
        EXPECT_TRUE (file.getFileName().startsWith (c.start)) << file.getFileName();

        // The stamp is what follows the last dash: eight digits, a T and six digits, 15 characters
        // in all.
        const auto stamp = file.getFileNameWithoutExtension().fromLastOccurrenceOf ("-", false, false);
        EXPECT_EQ (stamp.length(), 15);
        EXPECT_TRUE (stamp.substring (0, 8).containsOnly ("0123456789") && stamp[8] == 'T'
                     && stamp.substring (9).containsOnly ("0123456789")) << stamp;
        EXPECT_EQ (file.getFileExtension(), ".wav");
    }
}

TEST_F (Export, KitGivesEightEntriesWithEmptyPadsEmpty)
{
    PadSamples::makeLive (pad (1), {});
    PadSamples::makeLive (pad (6), {});

    const auto paths = processor->generateFiles (0);

    ASSERT_EQ (paths.size(), 8);
    // The position in the list is the pad's index, so an empty pad keeps its place with an empty
    // path and does not shift the ones after it.
    EXPECT_TRUE (paths[1].isEmpty());
    EXPECT_TRUE (paths[6].isEmpty());

    for (int i : { 0, 2, 3, 4, 5, 7 })
    {
        EXPECT_TRUE (paths[i].contains ("-Pad" + juce::String (i + 1) + "-")) << paths[i];
        EXPECT_LE (largestError (readWav (paths[i]).samples, live (i)), 1.0f / 32768.0f);
    }

    EXPECT_EQ (exportedFiles().size(), 6);
    EXPECT_EQ (pad (1).generateFiles (1), juce::StringArray { juce::String() });
}

TEST_F (Export, BitDepthComesFromTheProfile)
{
    struct Case { juce::var stored; int bits; bool floatingPoint; };

    // 24 and 32 are honoured, with 32 written as floating point. A missing value, an unsupported
    // 12 and a text all fall back to 16-bit integers.
    for (const auto& c : { Case { juce::var(), 16, false }, Case { 16, 16, false }, Case { 24, 24, false },
                           Case { 32, 32, true }, Case { 12, 16, false }, Case { "lots", 16, false } })
    {
        if (c.stored.isVoid())
            Core::getProfile().removeValue (Profile::BIT_RATE);
        else
            Core::getProfile().setValue (Profile::BIT_RATE, c.stored);

        for (int mode : { 0, 1 })
        {
            const auto file = readWav (pad (3).createSampleFile (mode));
            EXPECT_EQ (file.bits, c.bits) << c.stored.toString() << ", mode " << mode;
            EXPECT_EQ (file.floatingPoint, c.floatingPoint) << c.stored.toString();
        }
    }

    // The profile is shared beyond this test, so the last stored value must not be left behind for
    // others.
    Core::getProfile().removeValue (Profile::BIT_RATE);
}

TEST_F (Export, TwoExportsWithinASecondLeaveOneFile)
{
    // Retried when the clock happens to tick between the two exports.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto first = pad (0).createSampleFile (0);
        const auto second = pad (0).createSampleFile (0);

        // Equal paths mean that both exports got the same time stamp and the second replaced the
        // first. Otherwise both files are deleted, so that the next attempt again counts from an
        // empty folder.
        if (first == second)
        {
            EXPECT_EQ (exportedFiles().size(), 1);
            return;
        }

        juce::File (first).deleteFile();
        juce::File (second).deleteFile();
    }

    FAIL() << "the clock ticked between every pair of exports";
}

TEST_F (Export, FailedWriteReturnsNoPath)
{
    // The export folder is in the way as a plain file: nothing can be written.
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.deleteRecursively());
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.replaceWithText ("not a folder"));

    EXPECT_TRUE (pad (0).createSampleFile (0).isEmpty());
    EXPECT_TRUE (pad (0).createSampleFile (1).isEmpty());
    // The kit list keeps its eight places even when no file could be written.
    EXPECT_EQ (processor->generateFiles (1), juce::StringArray ("", "", "", "", "", "", "", ""));
}

TEST (WavFileWriter, WritesStereoAndReplacesAnEarlierFile)
{
    juce::AudioBuffer<float> loop (2, 1000);

    for (int i = 0; i < 1000; ++i)
    {
        loop.setSample (0, i, 0.5f);
        loop.setSample (1, i, -0.25f);
    }

    // Also removes a plain file of that name, such as the one the test above puts in the folder's
    // place.
    velmora::USER_EXPORT_DIRECTORY.deleteRecursively();
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.createDirectory());
    const auto file = velmora::USER_EXPORT_DIRECTORY.getChildFile ("loop.wav");
    // The 130000 old bytes far exceed the new audio of 1000 * 2 * 3 = 6000. If the writer appended
    // to them, the file would begin with text and could not be read as WAV.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old contents ", 10000)));
    ASSERT_TRUE (WavFileWriter::write (file, loop, 96000.0, 24));

    const auto back = readWav (file.getFullPathName());
    EXPECT_EQ (back.sampleRate, 96000.0);
    EXPECT_EQ (back.channels, 2);
    EXPECT_EQ (back.bits, 24);
    ASSERT_EQ (back.samples.getNumSamples(), 1000);
    // The channels hold different values, so swapped or mixed channels would show.
    EXPECT_NEAR (back.samples.getSample (0, 500), 0.5f, 1.0e-6f);
    EXPECT_NEAR (back.samples.getSample (1, 999), -0.25f, 1.0e-6f);
}
