/*
 * Tests how an imported sound is turned into variations, from the raw samples through the mel
 * analysis, the denoiser and the vocoder to a pad's live sample. Some cases go through a pad's
 * generate, others call ImportedVariation directly. Small scripted modules stand in for a network
 * where a test needs known output, a record of calls or a failure; they are put into the model's
 * slots for one scope at a time. The input stages are checked by themselves at the end, against
 * hand-written values and a plain Fourier transform.
 */
#include "ProcessorFixture.h"
#include "ScriptedModules.h"
#include "TestHome.h"

#include "engine/ImportedVariation.h"

namespace
{
    constexpr int LENGTH = ImportedVariation::LENGTH;

    /** A decaying 440 Hz tone with a noisy attack: something with a shape to keep. */
    juce::AudioBuffer<float> importedSound (int length = LENGTH)
    {
        juce::AudioBuffer<float> sound (1, length);
        // The fixed seed makes each call return the same sound, which lets a test build it again
        // to check that the source was left alone.
        juce::Random random (17);

        for (int i = 0; i < length; ++i)
        {
            const double t = i / 44100.0;
            // The tone falls to about 37 % after 0.12 s and the noise after 0.01 s. With weights
            // 0.6 and 0.3 the sum can't exceed 0.9.
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t) * std::exp (-t / 0.12);
            const double attack = (random.nextFloat() * 2.0 - 1.0) * std::exp (-t / 0.01);
            sound.setSample (0, i, (float) (0.6 * tone + 0.3 * attack));
        }

        return sound;
    }

    // Reads channel 0 without a check, so the buffer must have at least one channel.
    std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer)
    {
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

    // True for a buffer without samples, so a test that needs sound checks the length as well.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                return false;

        return true;
    }

    // The sound is passed on as a bare pointer without its length, so it must hold LENGTH samples.
    // The result is 32 frames of 128 bands, one frame after another.
    std::vector<float> melOf (const juce::AudioBuffer<float>& sound)
    {
        const auto padded = ImportedVariation::padAndLevel (sound.getReadPointer (0));
        std::vector<float> mel (32 * 128);
        ImportedVariation::analyse (padded, mel.data());
        return mel;
    }

    // The mean absolute difference per mel value, in the normalised units of the analysis;
    // identical sounds give 0.
    double melDistance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        const auto melA = melOf (a), melB = melOf (b);
        double sum = 0.0;

        for (size_t i = 0; i < melA.size(); ++i)
            sum += std::abs ((double) melA[i] - melB[i]);

        return sum / (double) melA.size();
    }

    /** A mel denoiser that predicts no noise and records the timesteps it is asked for;
        inputs of the wrong kind make it fail. */
    torch::jit::Module recordingDenoiser()
    {
        // The input check demands integer timesteps of rank 1 and a rank 4 input ending in 32 x
        // 128. Only the first timestep of a batch is recorded, and the zeros returned have the
        // input's shape, so the steps run through to the end.
        return scripted::module ("x, t",
            "    if t.is_floating_point() or t.dim() != 1 or x.dim() != 4 or x.size(2) != 32 or x.size(3) != 128:\n"
            "        return torch.zeros(1)\n"
            "    self.steps.append(int(t[0]))\n"
            "    return torch.zeros_like(x)\n");
    }

    // A torch Module is a handle to shared state, so the steps recorded while the model uses the
    // denoiser can be read through the test's own handle.
    std::vector<int64_t> stepsOf (const torch::jit::Module& denoiser)
    {
        return denoiser.attr ("steps").toIntVector();
    }

    // Takes the sound by value, so the caller's buffer stays as the source for comparisons. The
    // buffer is returned after a refusal too; pass made to tell the two apart.
    juce::AudioBuffer<float> vary (juce::AudioBuffer<float> sound, int variation, bool* made = nullptr)
    {
        const bool result = ImportedVariation::vary (Model::getInstance(), sound, variation);

        if (made != nullptr)
            *made = result;

        return sound;
    }
}

class Variation : public ModelFixture
{
protected:
    /** Makes pad 1 an imported pad holding the given sound. */
    Pad& importedPad (const juce::AudioBuffer<float>& sound)
    {
        auto& pad = processor->getPad (0);
        // Pads own a copy of the sound, so the argument may be a temporary.
        pad.imported.makeCopyOf (sound);
        pad.instrument = Pad::IMPORTED;
        return pad;
    }

    // Sets the amount of this pad's own variation parameter, starts a generation and waits for it.
    // It doesn't check whether a sample was made, so cases that expect a failure can use it too.
    void generate (Pad& pad, int variation)
    {
        setParameter (Parameters::forPad (Parameters::PAD1_VAR, pad.index), (float) variation);
        pad.generate (false);
        ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));
    }
};

TEST_F (Variation, AnImportedPadVariesIntoSixteenThousandFiniteSamples)
{
    auto& pad = importedPad (importedSound());

    for (int variation : { 1, 10, 100 })
    {
        SCOPED_TRACE ("v = " + std::to_string (variation));
        generate (pad, variation);

        const auto& result = pad.liveSample();
        ASSERT_EQ (result.getNumChannels(), 1);
        ASSERT_EQ (result.getNumSamples(), LENGTH);
        EXPECT_TRUE (allFinite (result));
        EXPECT_GT (result.getMagnitude (0, 0, LENGTH), 0.1f);
        EXPECT_EQ (samplesOf (pad.imported), samplesOf (importedSound())) << "the source stays";
    }
}

TEST_F (Variation, TheLast256SamplesOfTheVocodersAudioAreFaded)
{
    // 16500 ones are more than LENGTH, so the cut to length is tested as well, and with a constant
    // signal each output sample equals the gain applied to it.
    const auto ones = scripted::module ("mel", "    return torch.ones(1, 1, 16500)\n");
    scripted::ScopedModule vocoder (Model::VOCODER, ones);

    bool made = false;
    const auto result = vary (importedSound(), 50, &made);

    ASSERT_TRUE (made);
    ASSERT_EQ (result.getNumSamples(), LENGTH);

    for (int i = 0; i < LENGTH - 256; ++i)
        ASSERT_EQ (result.getSample (0, i), 1.0f) << "at " << i;

    // The fade starts at full level and ends just above zero: j = 0 gives 1 and j = 255 gives
    // 1/256. Steps of 1/256 are exact in a float, so plain equality works.
    for (int j = 0; j < 256; ++j)
        ASSERT_EQ (result.getSample (0, LENGTH - 256 + j), 1.0f - (float) j / 256.0f) << "at " << j;

    EXPECT_EQ (scripted::calls (ones), 1);
}

TEST_F (Variation, TheAmountSetsHowManyDenoisingStepsRun)
{
    struct Case { int variation; std::vector<int64_t> steps; };

    // The amount is divided by ten and rounded up to get the number of steps, and these count down
    // to 0 in twenties: 10 gives one step, 11 gives two starting at 20, 100 gives ten starting at
    // 180.
    const Case cases[] = {
        { 1, { 0 } },
        { 10, { 0 } },
        { 11, { 20, 0 } },
        { 100, { 180, 160, 140, 120, 100, 80, 60, 40, 20, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("v = " + std::to_string (c.variation));
        // A new denoiser for each case, so that its list of steps starts empty.
        auto denoiser = recordingDenoiser();
        scripted::ScopedModule replaced (Model::MEL_DENOISER, denoiser);

        bool made = false;
        vary (importedSound(), c.variation, &made);

        EXPECT_TRUE (made);
        EXPECT_EQ (stepsOf (denoiser), c.steps);
        EXPECT_EQ (ImportedVariation::numSteps (c.variation), (int) c.steps.size());
    }
}

TEST_F (Variation, SmallAmountsKeepTheSoundAndLargeOnesMoveIt)
{
    const auto source = importedSound();
    double near = 0.0, far = 0.0;

    // The results vary from run to run, so three runs are added up. Both sums have the same number
    // of terms, which allows the last check to compare them without dividing.
    for (int run = 0; run < 3; ++run)
    {
        near += melDistance (source, vary (source, 1));
        far += melDistance (source, vary (source, 100));
    }

    EXPECT_LT (near / 3.0, 0.25) << "a small variation keeps the sound's outline";
    EXPECT_GT (far, 1.5 * near) << "a large one moves further";
}

// Breaks one stage at a time and checks that the pad keeps its live sample, its history and its
// instrument.
TEST_F (Variation, AFailedVariationLeavesThePadAsItWas)
{
    auto& pad = importedPad (importedSound());
    // A successful variation comes first, so there is a real sample and a history entry that a
    // failure could damage.
    generate (pad, 30);
    const auto liveBefore = samplesOf (pad.liveSample());
    const auto historyBefore = pad.history.size();

    // An empty module means that the slot holds no network at all.
    struct Case { const char* what; int slot; std::optional<torch::jit::Module> module; };

    // The cases cover missing networks, denoiser output of the wrong size, type or rank, vocoder
    // output of the wrong length, rank or value, and a script that throws: view(7, 3) needs 21
    // elements and the mel has more.
    const Case cases[] = {
        { "no denoiser", Model::MEL_DENOISER, std::nullopt },
        { "no vocoder", Model::VOCODER, std::nullopt },
        { "a noise estimate of too few bands", Model::MEL_DENOISER, scripted::module ("x, t", "    return torch.zeros(1, 1, 32, 64)\n") },
        { "a noise estimate of doubles", Model::MEL_DENOISER, scripted::module ("x, t", "    return torch.zeros(1, 1, 32, 128).double()\n") },
        { "a noise estimate of rank 3", Model::MEL_DENOISER, scripted::module ("x, t", "    return torch.zeros(1, 32, 128)\n") },
        { "audio too short", Model::VOCODER, scripted::module ("mel", "    return torch.zeros(1, 1, 16000)\n") },
        { "audio of rank 2", Model::VOCODER, scripted::module ("mel", "    return torch.zeros(1, 16384)\n") },
        { "audio that is not finite", Model::VOCODER, scripted::module ("mel", "    return torch.ones(1, 1, 16384) / 0.0\n") },
        { "an error while it runs", Model::VOCODER, scripted::module ("mel", "    return mel.view(7, 3)\n") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Lives for one pass of the loop, so each case meets its own fault and not the one before.
        scripted::ScopedModule replaced (c.slot, c.module);

        generate (pad, 30);

        EXPECT_EQ (samplesOf (pad.liveSample()), liveBefore);
        EXPECT_EQ (pad.history.size(), historyBefore);
        EXPECT_EQ (pad.instrument, Pad::IMPORTED);
    }
}

TEST_F (Variation, ImportedSoundsOfAnotherLengthAreFittedAndEmptyOnesRefused)
{
    // One length below LENGTH and one above, so both filling up and cutting off are covered.
    for (int length : { 1000, 20000 })
    {
        SCOPED_TRACE ("length " + std::to_string (length));
        bool made = false;
        const auto result = vary (importedSound (length), 40, &made);

        EXPECT_TRUE (made);
        EXPECT_EQ (result.getNumSamples(), LENGTH);
        EXPECT_TRUE (allFinite (result));
    }

    // No sample has been made for this pad before, so its live buffer must still be empty after
    // the refused generation.
    auto& pad = importedPad (juce::AudioBuffer<float>());
    generate (pad, 40);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 0) << "nothing to vary, nothing made";
}

TEST_F (Variation, SoundsWithoutAPositiveSampleStayFinite)
{
    auto negative = importedSound();

    // No value is above zero, so a gain based on the signed maximum would fail here; the magnitude
    // has to be used instead.
    for (int i = 0; i < LENGTH; ++i)
        negative.setSample (0, i, -std::abs (negative.getSample (0, i)) * 0.1f);

    const auto levelled = ImportedVariation::padAndLevel (negative.getReadPointer (0));
    float largestMagnitude = 0.0f;

    for (auto value : levelled)
    {
        ASSERT_TRUE (std::isfinite (value));
        largestMagnitude = std::max (largestMagnitude, std::abs (value));
    }

    EXPECT_NEAR (largestMagnitude, 0.95f, 1.0e-5f) << "levelled by the largest magnitude";

    // Silence has no peak to divide by, so levelling needs a way round a division by zero for the
    // values to stay finite.
    juce::AudioBuffer<float> silence (1, LENGTH);
    silence.clear();

    for (const auto* sound : { &negative, &silence })
    {
        bool made = false;
        const auto result = vary (*sound, 100, &made);
        EXPECT_TRUE (made);
        EXPECT_TRUE (allFinite (result));
    }
}

TEST (VariationInput, TheStartIsMirroredIntoTheLeftPadding)
{
    std::vector<float> input ((size_t) LENGTH, 0.0f);

    // The phase goes from 0.3 to about 1.07 over the first 768 samples, where the sine only rises.
    // Neighbours there differ, so a mirror that is off by one sample is noticed.
    for (int i = 0; i < LENGTH; ++i)
        input[(size_t) i] = 0.5f * (float) std::sin (0.001 * i + 0.3);

    const auto padded = ImportedVariation::padAndLevel (input.data());
    // 768 samples are added on each side, so the input's first sample lands at index 768.
    ASSERT_EQ (padded.size(), (size_t) LENGTH + 1536);

    const float largest = *std::max_element (padded.begin(), padded.end());
    // The gain is worked out from a sample that isn't mirrored; input[0] is about 0.148, so the
    // division is sound.
    const float gain = padded[768] / input[0];

    EXPECT_NEAR (largest, 0.95f, 1.0e-6f);
    // The mirror follows padded[k] = input[768 - k] for the places checked from 1 to 767, but
    // index 0 breaks the pattern: it holds input[0] and not input[768].
    EXPECT_FLOAT_EQ (padded[0], input[0] * gain);
    EXPECT_FLOAT_EQ (padded[1], input[767] * gain);
    EXPECT_FLOAT_EQ (padded[767], input[1] * gain);
    EXPECT_FLOAT_EQ (padded[769], input[1] * gain);

    for (size_t i = (size_t) LENGTH + 768; i < padded.size(); ++i)
        ASSERT_EQ (padded[i], 0.0f) << "no mirror on the right, at " << i;
}

namespace
{
    /** The normalised log-mel values of one frame, computed directly: a periodic Hann
        window, a plain discrete Fourier transform in double precision, bins 1 to 1024
        weighted by the mel bank, then (ln (max (sum, 1e-5)) + 6.025) / 3.667. */
    std::vector<double> directLogMel (const std::vector<float>& padded, int frame)
    {
        constexpr int N = 2048, HOP = 512, BANDS = 128, BINS = 1024;
        const double pi = juce::MathConstants<double>::pi;

        std::vector<double> x (N), cosTable (N), sinTable (N);

        for (int k = 0; k < N; ++k)
        {
            // Dividing by N and not by N - 1 is what makes the window periodic. Frame number frame
            // starts at HOP * frame, so padded must reach HOP * frame + N samples.
            x[(size_t) k] = padded[(size_t) (HOP * frame + k)] * 0.5 * (1.0 - std::cos (2.0 * pi * k / N));
            cosTable[(size_t) k] = std::cos (2.0 * pi * k / N);
            sinTable[(size_t) k] = std::sin (2.0 * pi * k / N);
        }

        std::vector<double> magnitude (BINS + 1, 0.0);

        for (int bin = 1; bin <= BINS; ++bin)
        {
            double re = 0.0, im = 0.0;

            for (int k = 0; k < N; ++k)
            {
                // The angle repeats after N, so the remainder finds it in the tables: bin 3 at k =
                // 1000 gives 3000 % 2048 = 952. This avoids about two million sine and cosine
                // calls per frame.
                const auto turn = (size_t) ((bin * k) % N);
                re += x[(size_t) k] * cosTable[turn];
                im -= x[(size_t) k] * sinTable[turn];
            }

            magnitude[(size_t) bin] = std::sqrt (re * re + im * im);
        }

        std::vector<double> mel (BANDS);

        for (int m = 0; m < BANDS; ++m)
        {
            double sum = 0.0;

            // Column b of the mel bank belongs to bin b + 1, since bin 0, the constant part, is
            // left out.
            for (int b = 0; b < BINS; ++b)
                sum += (double) Model::MEL_BASIS[m][b] * magnitude[(size_t) b + 1];

            mel[(size_t) m] = (std::log (std::max (sum, 1.0e-5)) + 6.025) / 3.667;
        }

        return mel;
    }
}

TEST (VariationInput, TheLogMelAnalysisMatchesADirectComputation)
{
    // A rising chirp, a low tone and some noise: every frame differs from its
    // neighbours, and every band, the narrow low ones too, holds energy.
    std::vector<float> padded ((size_t) LENGTH + 1536);
    // Seeded, so the noise and with it the margin to the tolerance are the same in each run.
    juce::Random random (5);

    for (size_t i = 0; i < padded.size(); ++i)
    {
        const double t = (double) i / 44100.0;
        // The phase grows with the square of t, so the chirp's momentary frequency is 200 + 40000
        // t Hz, a rise of 40 Hz each millisecond.
        padded[i] = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 + 20000.0 * t) * t)
                             + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 64.6 * t)
                             + 0.05 * (random.nextDouble() * 2.0 - 1.0));
    }

    std::vector<float> mel (32 * 128);
    ImportedVariation::analyse (padded, mel.data());

    // The first two frames, one from the middle and the last. Frame 31 starts at 31 * 512 = 15872
    // and ends at 17920, so it also checks the end of the padded signal. The direct transform is
    // slow, which is why only four frames are compared.
    for (int frame : { 0, 1, 16, 31 })
    {
        const auto expected = directLogMel (padded, frame);

        for (int band = 0; band < 128; ++band)
            ASSERT_NEAR (mel[(size_t) (frame * 128 + band)], expected[(size_t) band], 2.0e-4)
                << "frame " << frame << ", band " << band;
    }

    // Silence falls to the floor in every band.
    std::vector<float> silence (padded.size(), 0.0f);
    ImportedVariation::analyse (silence, mel.data());
    // The clamp to 1e-5 keeps the logarithm finite: (-11.513 + 6.025) / 3.667 is about -1.497, the
    // lowest value the analysis can give.
    const auto floor = (float) ((std::log (1.0e-5) + 6.025) / 3.667);

    for (auto value : mel)
        ASSERT_FLOAT_EQ (value, floor);
}
