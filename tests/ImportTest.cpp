/*
 * Writes sound files into a scratch folder, lets one pad import them and compares the 16384
 * samples it then holds with the source or with a separately computed reference. Each test starts
 * with a known live sample on the pad, so an import that was refused shows as that sample still
 * being there. Refused files also post a warning box on the message thread; a test has to fetch it
 * and dismiss it before importing the next file, or the old box would be found again. The MP3
 * cases run the external lame program and fail where it can't be run.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "TestHome.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>


namespace
{
    // An import has this length whatever the file's own: longer sound is cut, shorter sound is
    // followed by zeros. At 44100 Hz it lasts about 0.37 seconds.
    constexpr int IMPORTED_LENGTH = 16384;

    // Takes one vector per channel. There must be at least one, and none may be shorter than the
    // first, whose length is used for copying them all.
    juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels)
    {
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, channels[(size_t) c].data(), buffer.getNumSamples());

        return buffer;
    }

    // Half-scale tone. With the default frequency one period is exactly 100 samples at 44100 Hz.
    // The phase is computed in double and only the result is narrowed, so long tones don't drift.
    std::vector<float> sine (double rate, int length, double frequency = 441.0)
    {
        return PadSamples::make (length, [=] (int i)
        {
            return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
        });
    }

    /** Writes the buffer with one of the framework's writers. */
    bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                     double rate, int bits, int quality = 0)
    {
        // An output stream opened on an existing file appends to it, so an earlier version has to
        // go first. The no-samples case below relies on this when it writes the same file twice.
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        // The writer owns the stream only if it was created. Until that is known the unique_ptr
        // keeps it, so a format that refuses these settings leaks nothing; release() follows once
        // the writer exists.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(),
                                                                                 bits, {}, quality));
        if (writer == nullptr)
            return false;

        stream.release();
        // The writer is destroyed on return, which completes the header and closes the file.
        // Callers can read the file straight away.
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    /** Encodes a WAV file to MP3 with the system's encoder. */
    bool encodeMp3 (const juce::File& wav, const juce::File& mp3)
    {
        juce::ChildProcess lame;

        if (! lame.start (juce::StringArray { "lame", "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName() }))
            return false;

        lame.waitForProcessToFinish (60000);
        // A successful start says nothing about the encoding itself, so both the exit code and the
        // output file are checked.
        return lame.getExitCode() == 0 && mp3.existsAsFile();
    }

    // Decodes a whole file without the pad, as a reference for what the import should have read.
    // Gives the first channel only, or an empty vector if the format can't read the file, which
    // callers catch by checking the size.
    std::vector<float> decodeWith (juce::AudioFormat& format, const juce::File& file)
    {
        // The reader takes over the released stream; the true argument has it deleted even when no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        return PadSamples::channel (buffer);
    }

    /** A 16-bit mono WAV file written byte by byte, at any rate the header can hold:
        the framework's writer works out the byte rate in an int, which such rates
        overflow. */
    void writeWavByHand (const juce::File& file, const std::vector<float>& samples, juce::uint32 rate)
    {
        const auto dataBytes = (juce::uint32) (samples.size() * 2);
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus
        // the data. Nine samples take 18 bytes, giving 54.
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);                                  // PCM
        out.writeShort (1);                                  // mono
        out.writeInt ((int) rate);
        // Doubling is done in 64 bits. A rate of 2147483647 gives 4294967294, which is too large
        // for an int but still fits the unsigned 32-bit field.
        out.writeInt ((int) (juce::uint32) ((juce::uint64) rate * 2)); // byte rate, cut to 32 bits
        out.writeShort (2);                                  // bytes per frame
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);

        // Samples must lie between -1 and 1, or the cast to short would wrap. The test's wave
        // stays between -0.5 and 0.7.
        for (float sample : samples)
            out.writeShort ((short) juce::roundToInt (sample * 32767.0f));

        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    /** The warning box the import posts, once the message thread has shown it. */
    juce::AlertWindow* shownWarning()
    {
        pumpMessages (50);
        auto& desktop = juce::Desktop::getInstance();

        // Alert boxes are top-level windows, so they appear among the desktop's components. The
        // first one found is returned, which identifies the latest import's box only if earlier
        // ones have been dismissed.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                return alert;

        return nullptr;
    }

    void dismiss (juce::AlertWindow* alert)
    {
        alert->exitModalState (0);
        // Closing is finished by messages too. Without this pump the next shownWarning() could
        // still find the old box.
        pumpMessages (50);
    }
}

class Import : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: pad() below reaches through the fixture's processor.
        ProcessorFixture::SetUp();
        folder = TestHome::root().getChildFile ("audio");
        folder.deleteRecursively();
        folder.createDirectory();
        // 12000 samples, a length no import gives, so the original can't be mistaken for an
        // imported sound.
        original = PadSamples::hit (12000);
        PadSamples::makeLive (pad(), original);
    }

    // Index 2 is the third pad, which is why the tests set the PAD3 parameters.
    Pad& pad() { return processor->getPad (2); }

    // At the default 32 bits the framework writes floating-point samples, so they come back
    // unchanged and tests can compare them exactly. With 16 bits they would be rounded.
    juce::File wavFile (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate, int bits = 32)
    {
        juce::WavAudioFormat wav;
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeAudio (wav, file, toBuffer (channels), rate, bits));
        return file;
    }

    std::vector<float> imported() { return PadSamples::channel (pad().imported); }
    std::vector<float> live() { return PadSamples::channel (pad().liveSample()); }

    juce::File folder;
    std::vector<float> original;
};

//==============================================================================
TEST_F (Import, EveryFormatAtEveryRateGives16384SamplesAt44100)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // A null format stands for MP3, which the framework can read but not write: the tone is
    // written as a WAV file and then encoded by lame.
    struct Case { juce::AudioFormat* format; const char* extension; int bits; int quality; };

    for (const auto& c : { Case { &wav, ".wav", 16, 0 }, Case { &aiff, ".aiff", 24, 0 }, Case { &flac, ".flac", 24, 5 },
                           Case { &ogg, ".ogg", 16, 8 }, Case { nullptr, ".mp3", 16, 0 } })
    {
        // MP3 goes up to 48 kHz.
        const auto rates = c.format != nullptr ? std::vector<double> { 22050.0, 44100.0, 96000.0 }
                                               : std::vector<double> { 22050.0, 44100.0, 48000.0 };
        for (double rate : rates)
        {
            const auto name = "tone-" + juce::String ((int) rate);
            // As many samples as the rate, so one second of tone. That is more than the import
            // needs at every rate, and the result holds no silence at its end.
            const auto sound = toBuffer ({ sine (rate, (int) rate) });
            auto file = folder.getChildFile (name + c.extension);

            if (c.format != nullptr)
            {
                ASSERT_TRUE (writeAudio (*c.format, file, sound, rate, c.bits, c.quality)) << c.extension << " " << rate;
            }
            else
            {
                const auto source = folder.getChildFile (name + "-for-mp3.wav");
                ASSERT_TRUE (writeAudio (wav, source, sound, rate, 16));
                ASSERT_TRUE (encodeMp3 (source, file)) << "lame is needed to make the MP3 files";
            }

            // The previous round left this at IMPORTED. Without setting it back, the check below
            // would pass even if the import no longer changed it.
            pad().instrument = 2;
            pad().importSampleFile (file, false);

            const auto result = imported();
            ASSERT_EQ (result.size(), (size_t) IMPORTED_LENGTH) << c.extension << " " << rate;
            EXPECT_EQ (pad().imported.getNumChannels(), 1);
            EXPECT_EQ (pad().instrument, Pad::IMPORTED);
            EXPECT_EQ (live(), result);

            // The 441 Hz tone keeps its pitch at 44100 Hz: 2 * 441 * 12288 / 44100 crossings.
            EXPECT_NEAR (PadSamples::zeroCrossings (result, 4096, IMPORTED_LENGTH), 246, 3) << c.extension << " " << rate;
            // A sine of amplitude 0.5 has an RMS of about 0.354. The tolerance leaves room for the
            // lossy formats. The crossing count above guards the rate: a 22050 Hz file taken over
            // without resampling would give about 492 crossings instead of 246.
            EXPECT_NEAR (PadSamples::rms (result, 4096, IMPORTED_LENGTH), 0.5f / std::sqrt (2.0f), 0.05f) << c.extension << " " << rate;
        }
    }
}

TEST_F (Import, LongFileAt44100IsCutToItsFirstSamples)
{
    const auto tone = sine (44100.0, 20000);
    pad().importSampleFile (wavFile ("long.wav", { tone }, 44100.0), false);

    // Exact equality, with no shift: a file at 44100 Hz that is long enough must not pick up the
    // interpolator's delay of two samples, which the short file below does show.
    EXPECT_EQ (imported(), std::vector<float> (tone.begin(), tone.begin() + IMPORTED_LENGTH));
}

TEST_F (Import, ShortFileAt44100IsFollowedBySilence)
{
    const auto tone = sine (44100.0, 8000);
    pad().importSampleFile (wavFile ("short.wav", { tone }, 44100.0), false);

    const auto result = imported();
    ASSERT_EQ (result.size(), (size_t) IMPORTED_LENGTH);
    // The tone ends at 8000 and the interpolator's delay carries it slightly further. From 8100 on
    // every sample must be exactly zero.
    EXPECT_EQ (std::vector<float> (result.begin() + 8100, result.end()), std::vector<float> (IMPORTED_LENGTH - 8100, 0.0f));

    // At ratio 1 the interpolator passes the samples through, two samples late.
    for (int i = 100; i < 7900; i += 37)
        ASSERT_NEAR (result[(size_t) i + 2], tone[(size_t) i], 1.0e-6f) << i;
}

TEST_F (Import, HigherRateIsResampledByItsRatio)
{
    // 48 kHz: 16384 samples at 44100 Hz take 17834 of the file's samples.
    const auto ramp = PadSamples::make (40000, [] (int i) { return (float) i / 40000.0f; });
    pad().importSampleFile (wavFile ("ramp.wav", { ramp }, 48000.0), false);

    // Output sample k lies at k * 48000 / 44100 input samples, less the interpolator's two.
    const auto result = imported();
    // Lagrange interpolation reproduces a straight line up to rounding, so each output's value
    // tells which input position it came from. For k = 100 that is 108.84 - 2 = 106.84, a value of
    // about 0.00267.
    const auto inputAt = [] (int k) { return (float) ((k * 48000.0 / 44100.0 - 2.0) / 40000.0); };

    // An error in the ratio grows with the position, so the last sample is the strictest of the
    // three.
    for (int k : { 100, 10000, IMPORTED_LENGTH - 1 })
        EXPECT_NEAR (result[(size_t) k], inputAt (k), 1.0e-6f) << k;
}

TEST_F (Import, TheInterpolatorIsAskedOnlyForOutputsThatCanHearTheFile)
{
    // Rows whose cut falls inside the 16384 samples, and a 1 Hz file whose cut lies far
    // beyond them; the extreme rate is the highest the framework's reader accepts.
    struct Case { const char* name; int length; juce::uint32 rate; int expectedOutputs; };

    // The expected count is (length + 4) / ratio rounded up, plus 1, and at most 16384. For 9
    // samples at 2147483647 Hz the quotient is far below 1, which gives 1 + 1 = 2; at 1 Hz it is
    // 573300 and the cap applies.
    const Case cases[] = {
        { "2000-at-192k.wav", 2000, 192000, 462 },         // ceil (2004 / 4.354) + 1
        { "even-span-at-88200.wav", 10000, 88200, 5003 },  // exactly (10000 + 4) / 2 + 1
        { "9-at-2147483647.wav", 9, 2147483647u, 2 },
        { "9-at-1.wav", 9, 1, IMPORTED_LENGTH },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto samples = PadSamples::make (c.length, [] (int i) { return 0.6f * std::sin (0.05f * (float) i) + 0.1f; });
        const auto file = folder.getChildFile (c.name);
        writeWavByHand (file, samples, c.rate);

        juce::WavAudioFormat wav;
        // The reference starts from the decoded file and not from the generated samples, because
        // the 16-bit file has rounded them and the import sees the rounded values.
        const auto decoded = decodeWith (wav, file);
        ASSERT_EQ (decoded.size(), (size_t) c.length);

        // Input samples consumed per output sample: about 4.354 at 192 kHz.
        const double ratio = c.rate / 44100.0;
        EXPECT_EQ (Pad::importedSamplesToInterpolate (c.length, ratio), c.expectedOutputs);

        // What the interpolator gives when asked for every output, as the import did.
        std::vector<float> expected (IMPORTED_LENGTH, 0.0f);
        juce::LagrangeInterpolator interpolator;
        // c.length tells the interpolator how much input exists. With a wrap-around of 0 it takes
        // silence after that instead of reading beyond the vector.
        interpolator.process (ratio, decoded.data(), expected.data(), IMPORTED_LENGTH, c.length, 0);

        pad().importSampleFile (file, false);
        const auto result = imported();
        ASSERT_EQ (result.size(), (size_t) IMPORTED_LENGTH);
        // Compares the bits, which is stricter than comparing floats: 0.0 and -0.0 would count as
        // different. Asking for fewer outputs must not alter a single sample.
        EXPECT_EQ (std::memcmp (result.data(), expected.data(), sizeof (float) * IMPORTED_LENGTH), 0);
    }
}

TEST_F (Import, StereoFileGivesItsLeftChannel)
{
    const auto left = sine (44100.0, 17000);
    // A constant 0.9 makes any mixing visible: averaging the channels would lift the whole result
    // by 0.45.
    const std::vector<float> right (17000, 0.9f);
    pad().importSampleFile (wavFile ("stereo.wav", { left, right }, 44100.0), false);

    EXPECT_EQ (imported(), std::vector<float> (left.begin(), left.begin() + IMPORTED_LENGTH));
}

TEST_F (Import, Mp3SkipsTheDecodersLeadInWhateverTheCase)
{
    const auto source = wavFile ("tone.wav", { sine (44100.0, 44100) }, 44100.0, 16);
    const auto mp3 = folder.getChildFile ("tone.mp3");
    ASSERT_TRUE (encodeMp3 (source, mp3)) << "lame is needed to make the MP3 file";

    juce::MP3AudioFormat decoder;
    const auto decoded = decodeWith (decoder, mp3);
    // The slice below needs 576 + 16384 = 16960 decoded samples; the one-second source leaves
    // plenty.
    ASSERT_GT (decoded.size(), 576u + IMPORTED_LENGTH);
    const std::vector<float> afterLeadIn (decoded.begin() + 576, decoded.begin() + 576 + IMPORTED_LENGTH);

    const auto upperCase = folder.getChildFile ("TONE.MP3");
    ASSERT_TRUE (mp3.copyFileTo (upperCase));

    // The same data under both spellings must start at decoded sample 576, so the extension has to
    // be recognised whatever its case.
    for (const auto& file : { mp3, upperCase })
    {
        pad().importSampleFile (file, false);
        EXPECT_EQ (imported(), afterLeadIn) << file.getFileName();
    }
}

TEST_F (Import, ResetGivesDefaultsVariation21AndAFullEnvelope)
{
    // Moves every parameter and envelope point checked below off its default, so that a reset can
    // be seen. It runs before each import, giving both the same starting point.
    const auto set = [this]
    {
        setParameter (Parameters::PAD3_GAIN, -5.0f);
        setParameter (Parameters::PAD3_VELSENS, 40.0f);
        setParameter (Parameters::PAD3_PAN, 30.0f);
        setParameter (Parameters::PAD3_PITCH, 2.0f);
        setParameter (Parameters::PAD3_LOW, 300.0f);
        setParameter (Parameters::PAD3_HIGH, 8000.0f);
        setParameter (Parameters::PAD3_VAR, 77.0f);
        pad().setEnvelope (Pad::SAMPLE_START, 0.1f);
        pad().setEnvelope (Pad::FADE_IN, 0.2f);
        pad().setEnvelope (Pad::FADE_OUT, 0.3f);
        pad().setEnvelope (Pad::SAMPLE_END, 0.9f);
    };

    const auto file = wavFile ("hit.wav", { sine (44100.0, 20000) }, 44100.0);

    set();
    // The second argument asks for the reset. With false the sound and the instrument change, but
    // parameters and envelope stay as set.
    pad().importSampleFile (file, false);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_GAIN), -5.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_VAR), 77.0f);
    EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::SAMPLE_END], 0.9f);
    EXPECT_EQ (pad().instrument, Pad::IMPORTED);

    set();
    pad().importSampleFile (file, true);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_GAIN), 0.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_VELSENS), 100.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_PAN), 0.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_PITCH), 0.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_LOW), 20.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_HIGH), 20000.0f);
    EXPECT_FLOAT_EQ (param (Parameters::PAD3_VAR), 21.0f);

    // Start and both fades go to 0 and the end to 1, so the whole sample plays without fades.
    for (int point = 0; point < 4; ++point)
        EXPECT_EQ (pad().getEnvelope()[(size_t) point], point == Pad::SAMPLE_END ? 1.0f : 0.0f);

    EXPECT_TRUE (processor->parameters.dirty.load());
}

TEST_F (Import, ImportIsUndoableAndTellsItsViewers)
{
    // Must exist before the import, or it would miss the notification.
    ChangeCounter changes (pad());
    const auto historyBefore = pad().history.size();

    pad().importSampleFile (wavFile ("hit.wav", { sine (44100.0, 20000) }, 44100.0), false);

    EXPECT_EQ (pad().history.size(), historyBefore + 1);
    EXPECT_GE (changes.delivered(), 1);
    EXPECT_FALSE (pad().isBusy());

    // One step back is enough to bring the old sound back, which fits the single history entry the
    // import added.
    pad().previousSample();
    EXPECT_EQ (live(), original);
}

TEST_F (Import, UnreadableFilesWarnAndChangeNothing)
{
    juce::WavAudioFormat wav;

    // A WAV file whose header gives a sample rate of 0.
    auto zeroRate = wavFile ("zero-rate.wav", { sine (44100.0, 5000) }, 44100.0, 16);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (zeroRate.loadFileAsData (bytes));
        auto* begin = (char*) bytes.getData();
        const char tag[] = "fmt ";
        // The chunk is searched for because other chunks may precede it. The end pointer tag + 4
        // leaves out the literal's terminating zero.
        auto* format = std::search (begin, begin + bytes.getSize(), tag, tag + 4);
        // Also catches a missing tag: std::search then returns the end, and 16 bytes further lies
        // outside the block.
        ASSERT_LT (format + 16, begin + bytes.getSize());
        // The sample rate sits 12 bytes after the start of the tag: 4 for the tag, 4 for the chunk
        // size, 2 for the format and 2 for the channel count.
        std::memset (format + 12, 0, 4);
        ASSERT_TRUE (zeroRate.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto text = folder.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("This is not a sound at all, just some words in a file."));
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (empty.create());
    const auto unknown = folder.getChildFile ("tone.xyz");
    // The contents are a perfectly readable WAV file; only the extension is unknown, and that
    // alone must be enough for a refusal.
    ASSERT_TRUE (wavFile ("tone.wav", { sine (44100.0, 20000) }, 44100.0).copyFileTo (unknown));
    const auto noSamples = wavFile ("no-samples.wav", { std::vector<float> (1, 0.0f) }, 44100.0);
    // Replaces the one-sample file with one that has a valid header and no audio.
    ASSERT_TRUE (writeAudio (wav, noSamples, juce::AudioBuffer<float> (1, 0), 44100.0, 16));
    const auto missing = folder.getChildFile ("missing.wav");

    setParameter (Parameters::PAD3_VAR, 77.0f);
    pad().setEnvelope (Pad::FADE_IN, 0.2f);

    for (const auto& file : { text, empty, unknown, noSamples, zeroRate, missing })
    {
        const auto historyBefore = pad().history.size();
        // Imports with the reset requested. Since the two values set above must survive, the reset
        // may only happen once the file has proved readable.
        pad().importSampleFile (file, true);

        EXPECT_EQ (live(), original) << file.getFileName();
        EXPECT_EQ (pad().imported.getNumSamples(), 0);
        EXPECT_EQ (pad().instrument, 2);
        EXPECT_EQ (pad().history.size(), historyBefore);
        EXPECT_FLOAT_EQ (param (Parameters::PAD3_VAR), 77.0f);
        EXPECT_FLOAT_EQ (pad().getEnvelope()[Pad::FADE_IN], 0.2f);

        auto* warning = shownWarning();
        ASSERT_NE (warning, nullptr) << file.getFileName();
        EXPECT_TRUE (warning->getName().isEmpty());
        EXPECT_TRUE (warning->getDescription().endsWith ("Sample load failed.")) << warning->getDescription();
        // Needed before the next round: a box left open would be found again, and a file that gave
        // no warning would pass.
        dismiss (warning);
    }
}

TEST_F (Import, FloatFilesWithSamplesThatAreNotFiniteAreRefused)
{
    // One bad value in an otherwise normal tone. The positions used lie within the part of the
    // file that the import takes, so the value can't simply be cut off.
    const auto withValue = [] (int at, float value)
    {
        auto samples = sine (44100.0, 20000);
        samples[(size_t) at] = value;
        return samples;
    };

    // Finite samples at the edge of the float range that interpolation carries beyond it.
    const auto edgeOfRange = PadSamples::make (20000, [] (int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max(); });

    struct Case { const char* name; std::vector<float> samples; double rate; };

    const Case cases[] = {
        { "nan.wav", withValue (100, std::numeric_limits<float>::quiet_NaN()), 44100.0 },
        { "infinity.wav", withValue (16000, std::numeric_limits<float>::infinity()), 44100.0 },
        { "minus-infinity-48k.wav", withValue (3, -std::numeric_limits<float>::infinity()), 48000.0 },
        { "edge-of-range-48k.wav", edgeOfRange, 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto historyBefore = pad().history.size();
        // 32 bits is essential here, because integer samples can't hold NaN or infinity.
        pad().importSampleFile (wavFile (c.name, { c.samples }, c.rate, 32), false);

        EXPECT_EQ (live(), original);
        EXPECT_EQ (pad().imported.getNumSamples(), 0);
        EXPECT_EQ (pad().instrument, 2);
        EXPECT_EQ (pad().history.size(), historyBefore);

        auto* warning = shownWarning();
        ASSERT_NE (warning, nullptr);
        EXPECT_TRUE (warning->getDescription().endsWith ("Sample load failed.")) << warning->getDescription();
        dismiss (warning);
    }
}

TEST_F (Import, BusyPadIsLeftToItsGeneration)
{
    // Stands in for a generation in progress. The flag is cleared again before the checks, which
    // then look at an idle pad.
    pad().generating.store (true);
    pad().importSampleFile (wavFile ("hit.wav", { sine (44100.0, 20000) }, 44100.0), true);
    pad().generating.store (false);

    EXPECT_EQ (pad().imported.getNumSamples(), 0);
    EXPECT_EQ (live(), original);
    EXPECT_EQ (pad().instrument, 2);
    // Unlike an unreadable file, a busy pad turns the import away silently.
    EXPECT_EQ (shownWarning(), nullptr);
}
