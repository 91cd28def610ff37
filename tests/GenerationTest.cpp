/*
 * Checks how a drum sound is made, from a generator's spectrum to the pad that receives the
 * result. The GeneratedSample tests call the inverse transform, the renderer and the slot choice
 * directly, without a pad. The Generation tests start the pad's background work and wait until it
 * is idle before they read its sample, latent, history or dirty flag. Many of them put a scripted
 * module into a numbered slot of the shared model for the length of a scope, to force a known,
 * quiet or failing result. The last tests measure brightness and decay of the model's own
 * generators.
 */
#include "ProcessorFixture.h"
#include "ScriptedModules.h"
#include "TestHome.h"

#include "engine/InverseStft.h"
#include "engine/SampleGenerator.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
    constexpr int SOUND_LENGTH = SampleGenerator::SOUND_LENGTH;

    // A transform of 1024 gives 512 + 512 = 1024, one of 2048 gives 1024 + 512 = 1536. The sound
    // is cut from the raw output at this position.
    int onsetOf (int fftSize) { return fftSize / 2 + 512; }

    /** The brightness of a sound: its power-weighted mean frequency in Hz. */
    double spectralCentroid (const juce::AudioBuffer<float>& sound)
    {
        // 32768 points exceed the longest sound of 18176 samples, so nothing is cut off and the
        // rest stays zero. Bins lie 44100 / 32768, about 1.35 Hz, apart.
        constexpr int order = 15;
        constexpr int size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data (2 * size, 0.0f);
        std::copy (sound.getReadPointer (0), sound.getReadPointer (0) + std::min (size, sound.getNumSamples()), data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data());

        double weighted = 0.0, total = 0.0;

        for (int k = 1; k < size / 2; ++k)
        {
            const double power = (double) data[(size_t) k] * data[(size_t) k];
            weighted += power * k * 44100.0 / size;
            total += power;
        }

        return weighted / total;
    }

    /** The share of a sound's energy that comes after the given time. */
    double energyAfter (const juce::AudioBuffer<float>& sound, double seconds)
    {
        // At 0.15 seconds the tail starts at sample 6615. The result is a share between 0 and 1,
        // so the loudness of the sound does not matter.
        const int from = (int) (seconds * 44100.0);
        double after = 0.0, total = 0.0;

        for (int i = 0; i < sound.getNumSamples(); ++i)
        {
            const double power = (double) sound.getSample (0, i) * sound.getSample (0, i);
            total += power;
            after += i >= from ? power : 0.0;
        }

        return after / total;
    }

    /** Counts the change messages that reach a viewer while the pad is idle. */
    struct IdleViewer : juce::ChangeListener
    {
        explicit IdleViewer (Pad& p) : pad (p) { pad.addChangeListener (this); }
        ~IdleViewer() override { pad.removeChangeListener (this); }
        // A message that arrives while the pad still works counts as zero, so idleCount rises only
        // when a listener could see the pad at rest.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { idleCount += pad.isBusy() ? 0 : 1; }

        Pad& pad;
        int idleCount = 0;
    };

    std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer)
    {
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

    std::vector<float> valuesOf (const torch::Tensor& tensor)
    {
        const auto flat = tensor.reshape ({ -1 }).contiguous();
        return { flat.data_ptr<float>(), flat.data_ptr<float>() + flat.numel() };
    }

    /** What the stand-in generator in a slot makes from a given latent. */
    juce::AudioBuffer<float> renderSlot (int slot, const torch::Tensor& latent)
    {
        // The slot must hold a module. Further down, [0] drops the batch dimension, and spectrum
        // stays alive until render() has read through its pointer.
        auto& generator = *Model::getInstance().getModules().modules[slot];
        const auto spectrum = generator.forward ({ latent }).toTensor()[0].contiguous();
        juce::AudioBuffer<float> sound;
        SampleGenerator::render (spectrum.data_ptr<float>(), SampleGenerator::fftSizeOf (slot), sound);
        return sound;
    }

    /** A 1024-point spectrum of finite bins whose frames overlap-add to more than the
        largest float: four overlapping frames each hold an impulse of 2.5e38 at the same
        output sample, where their windows (at an eighth, three, five and seven eighths of
        a frame) sum to 2. */
    torch::Tensor overflowingSpectrum()
    {
        constexpr int fftSize = 1024, lastFrame = 13;
        constexpr double amplitude = 2.5e38;
        static_assert (InverseStft::HOP * 4 == fftSize, "four frames overlap at each sample");

        auto spectrum = torch::zeros ({ 1, 2, fftSize / 2, InverseStft::NUM_FRAMES });
        auto bins = spectrum.accessor<float, 4>();
        // With a hop of 256 this is 13 * 256 + 128 = 3456. Frames 10 to 13 then hold the impulse
        // at 896, 640, 384 and 128, the four window positions named above. Each value fits a
        // float, whose limit is about 3.4e38, but 2 * 2.5e38 = 5e38 does not.
        const int position = lastFrame * InverseStft::HOP + fftSize / 8;

        for (int t = lastFrame - 3; t <= lastFrame; ++t)
        {
            const int within = position - t * InverseStft::HOP;

            for (int f = 0; f < fftSize / 2; ++f)
            {
                // Row f stores frequency f + 1, so the constant term is not part of the spectrum.
                // An impulse has the same magnitude in each bin and a phase that turns with its
                // position in the frame, hence the cosine and the negative sine.
                const double phase = 2.0 * juce::MathConstants<double>::pi * (f + 1) * within / fftSize;
                bins[0][0][f][t] = (float) (amplitude * std::cos (phase));
                bins[0][1][f][t] = (float) (-amplitude * std::sin (phase));
            }
        }

        return spectrum;
    }

    /** A generator that returns a loud hit of the slot's transform size. */
    torch::jit::Module loudGenerator (int slot)
    {
        const int fftSize = SampleGenerator::fftSizeOf (slot);
        return scripted::constantGenerator (scripted::spectrumOf (scripted::hit (fftSize, 0.5f), fftSize));
    }
}

//==============================================================================
class Generation : public ModelFixture
{
protected:
    /** Runs one generation on the pad with the given variation amount and waits for it. */
    void generate (Pad& pad, int variation)
    {
        setParameter (Parameters::forPad (Parameters::PAD1_VAR, pad.index), (float) variation);
        pad.generate (false);
        // ASSERT_TRUE in a helper leaves just the helper: after a time-out the test itself goes
        // on, and its later checks run on a pad that is still busy.
        ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));
    }
};

TEST (GeneratedSample, TheInverseTransformRebuildsTheGeneratorsSignal)
{
    for (int fftSize : { 1024, 2048 })
    {
        const auto signal = scripted::hit (fftSize, 0.5f);
        const auto spectrum = scripted::spectrumOf (signal, fftSize);
        juce::AudioBuffer<float> raw;
        InverseStft::synthesise (spectrum.data_ptr<float>(), fftSize, raw);

        // 64 frames at a hop of 256 span 63 * 256 = 16128 samples plus one whole frame.
        ASSERT_EQ (raw.getNumSamples(), fftSize + 16128);

        float worst = 0.0f;

        for (int k = onsetOf (fftSize); k < onsetOf (fftSize) + SOUND_LENGTH; ++k)
            worst = std::max (worst, std::abs (raw.getSample (0, k) - signal[(size_t) k]));

        EXPECT_LT (worst, 1.0e-4f) << "N = " << fftSize;
    }
}

TEST (GeneratedSample, IsTrimmedToItsOnsetFadedAndLimitedToFullScale)
{
    struct Case { int fftSize; float peak; int length; };

    // The lengths are those of the raw output, 1024 + 16128 and 2048 + 16128. The third case has a
    // raw peak of 2 so that the limiter has to act.
    for (const auto c : { Case { 1024, 0.5f, 17152 }, Case { 2048, 0.5f, 18176 }, Case { 1024, 2.0f, 17152 } })
    {
        SCOPED_TRACE ("N = " + std::to_string (c.fftSize) + ", raw peak " + std::to_string (c.peak));
        const auto spectrum = scripted::spectrumOf (scripted::hit (c.fftSize, c.peak), c.fftSize);

        juce::AudioBuffer<float> raw, result;
        InverseStft::synthesise (spectrum.data_ptr<float>(), c.fftSize, raw);
        SampleGenerator::render (spectrum.data_ptr<float>(), c.fftSize, result);

        ASSERT_EQ (result.getNumChannels(), 1);
        ASSERT_EQ (result.getNumSamples(), c.length);

        // The expectation is built from the raw output, so that errors of the transform neither
        // hide nor cause a difference here. What is tested is the trim, the fade and the gain.
        std::vector<float> expected ((size_t) c.length, 0.0f);

        for (int i = 0; i < SOUND_LENGTH; ++i)
        {
            // The fade covers the last 256 of 15616 samples. It starts at 15360 with j = 0 and a
            // factor of 1, and ends with j = 255 at 1 / 256, not at zero.
            const int j = i - (SOUND_LENGTH - 256);
            const float fade = j >= 0 ? 1.0f - (float) j / 256.0f : 1.0f;
            expected[(size_t) i] = raw.getSample (0, onsetOf (c.fftSize) + i) * fade;
        }

        float peak = 0.0f;

        for (auto value : expected)
            peak = std::max (peak, std::abs (value));

        // Peaks above full scale are turned down, others stay as they are: a peak of 2.0 gives a
        // gain of 0.5, one of 0.5 a gain of 1.
        const float gain = peak > 1.0f ? 1.0f / peak : 1.0f;

        for (int i = 0; i < c.length; ++i)
        {
            if (i >= SOUND_LENGTH)
                ASSERT_EQ (result.getSample (0, i), 0.0f) << "the tail is silent from 15616, at " << i;
            else if (gain == 1.0f)
                ASSERT_EQ (result.getSample (0, i), expected[(size_t) i]) << "at " << i;
            else
                ASSERT_NEAR (result.getSample (0, i), expected[(size_t) i] * gain, 1.0e-6f) << "at " << i;
        }

        EXPECT_NEAR (result.getMagnitude (0, 0, c.length), std::min (peak, 1.0f), 1.0e-6f);
        EXPECT_NEAR (result.getSample (0, SOUND_LENGTH - 1),
                     raw.getSample (0, onsetOf (c.fftSize) + SOUND_LENGTH - 1) * gain / 256.0f, 1.0e-9f)
            << "the last sound sample keeps 1/256";
    }
}

TEST (GeneratedSample, EachInstrumentAndGenrePicksItsGenerator)
{
    struct Case { int instrument, genre, slot, fftSize; };

    // Genre matters here for instruments 0 and 1, which have slots 14 and 15, and 16 and 17,
    // besides their own. The others use the slot with their own number, so instrument 6 with genre
    // 2 stays at 6. Genre -1 falls back to the basic slot. The kick slots 0, 14 and 15 use the
    // larger transform of 2048.
    const Case cases[] = {
        { 0, 0, 0, 2048 }, { 0, 1, 14, 2048 }, { 0, 2, 15, 2048 }, { 0, -1, 0, 2048 },
        { 1, 0, 1, 1024 }, { 1, 1, 16, 1024 }, { 1, 2, 17, 1024 }, { 1, -1, 1, 1024 },
        { 2, 2, 2, 1024 }, { 4, 0, 4, 1024 }, { 6, 1, 6, 1024 }, { 6, 2, 6, 1024 }, { 12, 0, 12, 1024 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SampleGenerator::generatorSlot (c.instrument, c.genre), c.slot)
            << "instrument " << c.instrument << ", genre " << c.genre;
        EXPECT_EQ (SampleGenerator::fftSizeOf (c.slot), c.fftSize) << "slot " << c.slot;
    }

    EXPECT_EQ (SampleGenerator::generatorSlot (Pad::IMPORTED, 0), -1) << "no generator for imported sounds";
}

TEST_F (Generation, EachInstrumentAndGenreRunsItsGenerator)
{
    struct Case { int instrument, genre, slot, length; };

    const Case cases[] = {
        { 0, 0, 0, 18176 }, { 0, 2, 15, 18176 }, { 0, 1, 14, 18176 }, { 1, 2, 17, 17152 },
        { 4, 0, 4, 17152 }, { 6, 2, 6, 17152 }, { 0, -1, 0, 18176 },
    };

    auto& pad = processor->getPad (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("instrument " + std::to_string (c.instrument) + ", genre " + std::to_string (c.genre));
        // A torch module is a handle to shared state, so the call count read from this variable
        // includes the calls the pad makes through the slot.
        auto generator = loudGenerator (c.slot);
        scripted::ScopedModule replaced (c.slot, generator);

        pad.instrument = c.instrument;
        pad.genre = c.genre;
        generate (pad, 50);

        // The length alone would not do: slots 0, 14 and 15 give 18176 samples alike. The count
        // proves that the module in the expected slot ran.
        EXPECT_EQ (scripted::calls (generator), 1);
        EXPECT_EQ (pad.liveSample().getNumSamples(), c.length);
    }
}

TEST_F (Generation, TheLatentMovesTowardsFreshNoiseByTheVariationAmount)
{
    auto& pad = processor->getPad (2);
    const std::vector<float> before (128, 0.5f);

    struct Case { int variation; bool startEmpty; };

    for (const auto c : { Case { 50, true }, Case { 100, false }, Case { 50, false }, Case { 5, false } })
    {
        SCOPED_TRACE ("v = " + std::to_string (c.variation) + (c.startEmpty ? ", empty latent" : ""));
        pad.latent = c.startEmpty ? Pad::Latent() : Pad::Latent { before };

        // The same seed gives the noise that the generation draws.
        torch::manual_seed (4711);
        const auto noise = valuesOf (torch::randn ({ 1, 128 }));
        // Seeding again rewinds torch's global random generator, so the pad's draw repeats the
        // numbers taken above. This needs a single draw, and 5 is the lowest amount at which a
        // quiet result is not tried again.
        torch::manual_seed (4711);
        generate (pad, c.variation);

        ASSERT_EQ (pad.latent.size(), 1u);
        ASSERT_EQ (pad.latent[0].size(), 128u);
        const float a = (float) c.variation / 100.0f;

        for (size_t i = 0; i < 128; ++i)
        {
            // For v = 5 and a noise value of 1.0 this gives 0.5 * 0.95 + 1.0 * 0.05 = 0.525. An
            // empty latent has nothing to mix with, so the noise is taken whole even at v = 50.
            const float expected = c.startEmpty ? noise[i] : (float) (before[i] * (double) (1.0f - a) + noise[i] * (double) a);
            ASSERT_NEAR (pad.latent[0][i], expected, 1.0e-6f) << "element " << i;
        }
    }
}

TEST_F (Generation, QuietResultsAreMadeAgainOnlyBelowFiveAndAtMostEightTimes)
{
    auto& pad = processor->getPad (4); // Clap, generator 4
    generate (pad, 50);
    const auto quiet = scripted::spectrumOf (scripted::hit (1024, 0.02f), 1024);
    const auto loud = scripted::spectrumOf (scripted::hit (1024, 0.5f), 1024);

    // The count is already raised when the body runs, so it reads 1 in the first call: that call
    // returns the quiet spectrum, later ones the loud. Stacking puts the two choices in a new
    // first dimension, which the index removes again.
    const auto quietThenLoud = scripted::module ("z",
        "    if self.calls == 1:\n"
        "        return self.value[0]\n"
        "    return self.value[1]\n",
        torch::stack ({ quiet, loud }));

    struct Case { const char* what; torch::jit::Module generator; int variation, attempts; float peak; };

    // The last two cases mark the limit: at v = 4 a sound that stays quiet uses up the attempts,
    // at v = 5 the first one is accepted.
    const Case cases[] = {
        { "quiet once, v = 3", quietThenLoud, 3, 2, 0.5f },
        { "always quiet, v = 3", scripted::constantGenerator (quiet), 3, SampleGenerator::MAX_ATTEMPTS, 0.02f },
        { "always quiet, v = 4", scripted::constantGenerator (quiet), 4, SampleGenerator::MAX_ATTEMPTS, 0.02f },
        { "always quiet, v = 5", scripted::constantGenerator (quiet), 5, 1, 0.02f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scripted::ScopedModule replaced (4, c.generator);
        const auto historyBefore = pad.history.size();

        generate (pad, c.variation);

        EXPECT_EQ (scripted::calls (c.generator), c.attempts);
        EXPECT_NEAR (pad.liveSample().getMagnitude (0, 0, pad.liveSample().getNumSamples()), c.peak, 0.005f)
            << "the last attempt is kept";
        EXPECT_EQ (pad.history.size(), std::min<size_t> (historyBefore + 1, 50)) << "it counts as one generation";
    }
}

TEST_F (Generation, AFailedGenerationLeavesThePadAsItWas)
{
    auto& pad = processor->getPad (1); // Snare, generator 1
    generate (pad, 50);
    generate (pad, 50);
    // Two generations and one step back leave the pad with a live sample, a latent and one redo
    // entry, so that a failure could damage each of them.
    pad.previousSample();
    pad.sampleFile = "/library/snare.sample";

    const auto liveBefore = samplesOf (pad.liveSample());
    const auto latentBefore = pad.latent;
    const auto redoBefore = samplesOf (pad.redo.at (0).sample);
    const auto historyBefore = pad.history.size();

    struct Case { const char* what; std::optional<torch::jit::Module> generator; };

    // The expected result for slot 1 is a float tensor of 1 x 2 x 512 x 64, and the bad tensors
    // each break one property of it. view(3, 5) fails on four elements, the log of -1 is NaN and
    // the log of 0 is minus infinity. The last case has finite bins and would pass a check of the
    // spectrum, so the rendered sound has to be checked too.
    const Case cases[] = {
        { "no generator in the container", std::nullopt },
        { "a result of rank 3", scripted::module ("z", "    return torch.zeros(2, 512, 64)\n") },
        { "a result of doubles", scripted::module ("z", "    return torch.zeros(1, 2, 512, 64).double()\n") },
        { "too few bins", scripted::module ("z", "    return torch.zeros(1, 2, 511, 64)\n") },
        { "too few frames", scripted::module ("z", "    return torch.zeros(1, 2, 512, 63)\n") },
        { "not a tensor", scripted::module ("z", "    return 3\n") },
        { "an error while it runs", scripted::module ("z", "    return torch.zeros(4).view(3, 5)\n") },
        { "a NaN in the result", scripted::module ("z",
            "    s = torch.zeros(1, 2, 512, 64)\n"
            "    s[0, 0, 10, 10] = torch.log(torch.zeros(1) - 1.0)[0]\n"
            "    return s\n") },
        { "an infinity in the result", scripted::module ("z",
            "    s = torch.zeros(1, 2, 512, 64)\n"
            "    s[0, 1, 300, 40] = torch.log(torch.zeros(1))[0]\n"
            "    return s\n") },
        { "finite bins that sum to an infinite peak", scripted::constantGenerator (overflowingSpectrum()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        scripted::ScopedModule replaced (1, c.generator);
        IdleViewer viewer (pad);

        pad.generate (false);
        ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));

        EXPECT_EQ (samplesOf (pad.liveSample()), liveBefore) << "the live sample stays";
        EXPECT_EQ (pad.history.size(), historyBefore);
        ASSERT_EQ (pad.redo.size(), 1u);
        EXPECT_EQ (samplesOf (pad.redo[0].sample), redoBefore) << "the redo list stays";
        EXPECT_EQ (pad.sampleFile, "/library/snare.sample");
        EXPECT_EQ (pad.latent, latentBefore);
        EXPECT_EQ (pad.instrument, 1);
        pad.dispatchPendingMessages();
        EXPECT_GE (viewer.idleCount, 1) << "the viewers hear that the pad is idle again";
    }
}

TEST_F (Generation, AFailureWithAFullHistoryKeepsTheOldestSnapshot)
{
    auto& pad = processor->getPad (1);
    generate (pad, 50);

    for (int i = 0; i < Pad::MAX_HISTORY; ++i)
        pad.push();

    ASSERT_EQ (pad.history.size(), (size_t) Pad::MAX_HISTORY);
    // The mark makes the oldest snapshot recognisable. A generation that first pushed a snapshot
    // and removed it again on failure would already have dropped this one from the full list.
    pad.history.front().sampleFile = "/library/oldest.sample";

    scripted::ScopedModule missing (1, std::nullopt);
    pad.generate (false);
    ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));

    ASSERT_EQ (pad.history.size(), (size_t) Pad::MAX_HISTORY);
    EXPECT_EQ (pad.history.front().sampleFile, "/library/oldest.sample");
}

TEST_F (Generation, AnUnknownInstrumentMakesNothing)
{
    auto& pad = processor->getPad (0);
    generate (pad, 50);
    const auto liveBefore = samplesOf (pad.liveSample());

    pad.instrument = 42;
    generate (pad, 50);

    EXPECT_EQ (samplesOf (pad.liveSample()), liveBefore);
}

TEST_F (Generation, ALatentOfTheWrongSizeStartsAgainFromNoise)
{
    auto& pad = processor->getPad (0);
    // Seven values cannot be mixed with 128 noise values, so this latent counts as absent,
    // although a variation of 10 would otherwise keep most of it.
    pad.latent = { std::vector<float> (7, 1.0f) };

    generate (pad, 10);

    ASSERT_EQ (pad.latent.size(), 1u);
    EXPECT_EQ (pad.latent[0].size(), 128u);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 18176);
}

TEST_F (Generation, ALatentThatIsNotFiniteStartsAgainFromNoise)
{
    // NaN times 0 is NaN: mixed in, such a latent would stay NaN at every variation amount.
    auto& pad = processor->getPad (1); // Snare, generator 1
    auto generator = loudGenerator (1);
    scripted::ScopedModule replaced (1, generator);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // Infinity times 0 is NaN as well, so both bad values are also tried at 100, where the old
        // latent has no weight.
        for (const int variation : { 30, 100 })
        {
            SCOPED_TRACE ("value " + std::to_string (bad) + ", v = " + std::to_string (variation));
            std::vector<float> vector (128, 0.5f);
            vector[17] = bad;
            pad.latent = { vector };

            torch::manual_seed (99);
            const auto noise = valuesOf (torch::randn ({ 1, 128 }));
            torch::manual_seed (99);
            generate (pad, variation);

            ASSERT_EQ (pad.latent.size(), 1u);
            EXPECT_EQ (pad.latent[0], noise) << "fresh noise, as for a latent of the wrong size";
        }

        // Stored states, presets and sample files are read through the pad element.
        auto& source = processor->getPad (5);
        source.latent = { std::vector<float> (128, bad) };
        const auto element = Parameters::createPadXml (source);
        // The pad gets a valid latent first, so that an empty one after loading can come only from
        // the load itself.
        pad.latent = { std::vector<float> (128, 0.25f) };
        Parameters::loadPadXml (element.get(), pad);
        EXPECT_TRUE (pad.latent.empty()) << "a stored latent that is not finite is dropped";
    }
}

TEST_F (Generation, OnlyAGenerationThatMadeASampleMarksTheKitModified)
{
    auto& pad = processor->getPad (1);
    auto& dirty = processor->parameters.dirty;

    dirty.store (false);
    generate (pad, 50);
    EXPECT_TRUE (dirty.load()) << "a new sample changes the kit";

    {
        scripted::ScopedModule missing (1, std::nullopt);
        dirty.store (false);
        // The variation is already 50 from the first call, so setting it again is no edit that
        // could mark the kit.
        generate (pad, 50);
        EXPECT_FALSE (dirty.load()) << "a failure leaves the pad, and so the kit, as it was";
    }

    // An edit made while a failing generation runs is still an edit.
    const auto slowFailure = scripted::slowModule ("a");
    scripted::ScopedModule failing (1, slowFailure);
    dirty.store (false);
    pad.generate (false);
    // The edit must fall into the running generation, so the test waits until the module has been
    // entered before it changes the gain. A failure that put back the flag from before its start
    // would lose that edit.
    ASSERT_TRUE (waitUntil ([&] { return scripted::calls (slowFailure) == 1; }));
    setParameter (Parameters::PAD2_GAIN, -6.0f);
    ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));
    EXPECT_TRUE (dirty.load());
}

//==============================================================================
TEST_F (ProcessorFixture, AGenerationAskedForDuringLoadingWaitsForTheLoad)
{
    auto& model = Model::getInstance();

    if (model.loaded.load())
        GTEST_SKIP() << "the model was loaded earlier in this process";

    ASSERT_TRUE (TestHome::installModel());
    auto& pad = processor->getPad (3);

    model.startLoading();
    // The request comes right after the load has begun. Were it refused and not held back, the pad
    // would become idle without a sound and the length below would not match.
    pad.generate (false);
    ASSERT_TRUE (waitUntil ([&] { return ! pad.isBusy(); }));

    EXPECT_TRUE (model.loaded.load());
    EXPECT_EQ (pad.liveSample().getNumSamples(), 17152);
}

//==============================================================================
TEST_F (Generation, TheStandInInstrumentsSoundLikeThemselves)
{
    struct Case { const char* name; int instrument, genre; bool low, high; };

    const Case cases[] = {
        { "Kick", 0, 0, true, false },         { "Kick House / Techno", 0, 1, true, false },
        { "Kick Hip Hop / Trap", 0, 2, true, false }, { "Snare", 1, 0, false, false },
        { "Snare House / Techno", 1, 1, false, false }, { "Snare Hip Hop / Trap", 1, 2, false, false },
        { "Closed Hat", 2, 0, false, true },   { "Open Hat", 3, 0, false, true },
        { "Clap", 4, 0, false, false },        { "Clave/Rim", 5, 0, false, false },
        { "Tom", 6, 0, true, false },          { "Shaker", 7, 0, false, true },
        { "Ride", 8, 0, false, true },         { "Crash", 9, 0, false, true },
        { "Hand Drum", 10, 0, false, false },  { "Snap", 11, 0, false, false },
        { "Others", 12, 0, false, false },
    };

    auto& pad = processor->getPad (5);
    // Indexed by instrument, 0 to 12. Only cases of genre 0 write to it, so the kick and snare
    // variants do not overwrite the basic sounds.
    double tailOf[13] = {};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pad.instrument = c.instrument;
        pad.genre = c.genre;
        pad.latent.clear();
        generate (pad, 100);

        const auto& sound = pad.liveSample();
        const float peak = sound.getMagnitude (0, 0, sound.getNumSamples());
        EXPECT_GT (peak, 0.3f) << "a full hit";
        EXPECT_LE (peak, 1.0f);

        const double centroid = spectralCentroid (sound);

        if (c.low)
        {
            EXPECT_LT (centroid, 500.0) << "energy low";
        }
        else if (c.high)
        {
            EXPECT_GT (centroid, 4000.0) << "energy high";
        }
        else
        {
            EXPECT_GT (centroid, 150.0);
        }

        if (c.genre == 0)
            tailOf[c.instrument] = energyAfter (sound, 0.15);
    }

    EXPECT_LT (tailOf[2], 0.02) << "a closed hat is short";
    EXPECT_GT (tailOf[3], 0.1) << "an open hat rings on";
    EXPECT_GT (tailOf[9], 0.1) << "a crash rings on";
    EXPECT_LT (tailOf[7], 0.05) << "a shaker is short";
    EXPECT_LT (tailOf[11], 0.05) << "a snap is short";
}

TEST_F (Generation, DifferentLatentsGiveClearlyDifferentHits)
{
    // A fixed seed gives the same latents on each run, so the bound below cannot fail by chance
    // from one run to the next.
    torch::manual_seed (99);

    for (int slot : { 0, 1, 2, 6, 8 })
    {
        SCOPED_TRACE ("slot " + std::to_string (slot));
        const auto first = renderSlot (slot, torch::randn ({ 1, 128 }));
        const auto second = renderSlot (slot, torch::randn ({ 1, 128 }));
        const auto again = renderSlot (slot, torch::zeros ({ 1, 128 }));
        const auto same = renderSlot (slot, torch::zeros ({ 1, 128 }));

        double difference = 0.0, energy = 0.0;

        for (int i = 0; i < first.getNumSamples(); ++i)
        {
            const double d = first.getSample (0, i) - second.getSample (0, i);
            difference += d * d;
            energy += (double) first.getSample (0, i) * first.getSample (0, i);
        }

        EXPECT_GT (difference, 0.2 * energy);
        EXPECT_EQ (samplesOf (again), samplesOf (same)) << "one latent, one hit";
    }
}

TEST_F (Generation, TheGenresOfKickAndSnareDifferInCharacter)
{
    // One latent serves all six generators: what differs between the sounds then comes from the
    // generators and not from the noise.
    const auto centreLatent = torch::zeros ({ 1, 128 });
    const auto kick = renderSlot (0, centreLatent);
    const auto houseKick = renderSlot (14, centreLatent);
    const auto trapKick = renderSlot (15, centreLatent);
    const auto snare = renderSlot (1, centreLatent);
    const auto houseSnare = renderSlot (16, centreLatent);
    const auto trapSnare = renderSlot (17, centreLatent);

    EXPECT_GT (energyAfter (trapKick, 0.15), 2.0 * energyAfter (kick, 0.15)) << "the trap kick booms on";
    EXPECT_LT (energyAfter (houseKick, 0.15), energyAfter (kick, 0.15)) << "the house kick is tight";
    EXPECT_GT (spectralCentroid (houseKick), spectralCentroid (kick)) << "and harder";

    EXPECT_GT (spectralCentroid (houseSnare), 1.3 * spectralCentroid (snare)) << "the house snare is brighter";
    EXPECT_GT (energyAfter (trapSnare, 0.1), 1.5 * energyAfter (houseSnare, 0.1)) << "the trap snare has a longer tail";
}
