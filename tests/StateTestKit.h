/*
 * Fills a processor with recognisable values, captures what it holds and compares two captures. A
 * typical round trip calls buildDistinctKit, takes a snapshotOf the processor, passes stateOf
 * through restore into the same or another processor, and hands both snapshots to expectSameSound.
 * blockOf and sampleBytes serve cases that edit or inspect the stored XML between saving and
 * loading. Comparisons are exact, which works for samples because gridSample produces only values
 * that 16-bit storage can hold.
 */
#pragma once

// Helpers of the state, preset, sample-library and hostile-input tests: a kit in
// which every stored value differs from its default, and a snapshot of everything
// the state format stores, to compare two kits or a kit before and after a load.

#include "ProcessorFixture.h"

#include "engine/Constants.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace statetest
{
    /** A one-channel sample whose values lie on the 16-bit grid of the stored format,
        as every sample that has been stored once does. */
    inline juce::AudioBuffer<float> gridSample (int length, int seed)
    {
        juce::AudioBuffer<float> buffer (1, length);

        for (int i = 0; i < length; ++i)
        {
            // The remainder is 0 to 65534, so q spans -32767 to 32767 and the sample -1 to 1. For
            // i = 0 and seed = 1, 104729 % 65535 = 39194, which gives q = 6427 and a sample of
            // about 0.196. The 64-bit products keep a long buffer from overflowing int.
            const int q = (int) (((juce::int64) i * 7919 + (juce::int64) seed * 104729) % 65535) - 32767;
            buffer.setSample (0, i, (float) q / 32767.0f);
        }

        return buffer;
    }

    /** Makes a buffer the pad's live sample the way every writer does: through the back buffer. */
    inline void setLiveSample (Pad& pad, const juce::AudioBuffer<float>& buffer)
    {
        // The flag stays up for the whole write, and the copy is complete before flip() exchanges
        // the buffers, so a half-written sample never becomes the live one.
        pad.generating.store (true);
        pad.backSample().makeCopyOf (buffer);
        pad.flip();
        pad.generating.store (false);
    }

    inline std::vector<float> samplesOf (const juce::AudioBuffer<float>& buffer)
    {
        // A buffer without channels has no read pointer to take, so it becomes an empty vector.
        // Otherwise only the first channel is captured.
        if (buffer.getNumChannels() == 0)
            return {};

        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

    inline void setNormalised (VelmoraAudioProcessor& processor, Parameters::ParamID id, float normalised)
    {
        processor.getParameter (id)->setValueNotifyingHost (normalised);
    }

    /** Every parameter, pad field and pattern cell away from its default. */
    inline void buildDistinctKit (VelmoraAudioProcessor& processor)
    {
        // The result runs from 1/98 to 97/98, so no parameter sits at either end of its range. Id
        // 3 gives 111 % 97 + 1 = 15, hence 15/98. Because 97 is prime, any 97 consecutive ids get
        // different values.
        for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
            setNormalised (processor, (Parameters::ParamID) id, (float) ((id * 37) % 97 + 1) / 98.0f);

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            auto& pad = processor.getPad (i);
            // Length and seed both depend on the pad (3000 samples for the first, 4111 for the
            // second), so samples that end up in the wrong pad show in the comparison.
            setLiveSample (pad, gridSample (3000 + 1111 * i, i + 1));
            pad.instrument = (i * 5 + 3) % Pad::NUM_INSTRUMENTS;
            pad.genre = (i + 1) % 3;
            pad.setBus ((i + 1) % 9);

            // Values run from -64 / (i + 3) to 63 / (i + 3). The first pad divides by 3, which
            // gives many fractions a float can only round, so a store that loses precision is
            // noticed.
            std::vector<float> latent (128);
            for (int k = 0; k < 128; ++k)
                latent[(size_t) k] = (float) (k - 64) / (float) (i + 3);
            pad.latent = { latent };

            pad.setEnvelope (Pad::SAMPLE_START, 0.01f * (float) i);
            pad.setEnvelope (Pad::FADE_IN, 0.125f / (float) (i + 1));
            pad.setEnvelope (Pad::FADE_OUT, 0.1f + 0.01f * (float) i);
            pad.setEnvelope (Pad::SAMPLE_END, 1.0f - 0.03f * (float) i);

            if (pad.instrument == Pad::IMPORTED)
            {
                pad.imported.setSize (1, 16384);
                // setSize leaves new memory undefined, and a short sample fills only the front.
                // Clearing makes the tail zero, so snapshots of it can be compared: the fourth
                // pad's 6333 samples leave 10051 zeros. The jmin below matters from i = 13, where
                // the sample is longer than 16384.
                pad.imported.clear();
                pad.imported.copyFrom (0, 0, pad.liveSample(), 0, 0, juce::jmin (16384, pad.liveSample().getNumSamples()));
            }
        }

        auto& sequencer = processor.sequencer;
        sequencer.setNumSteps (32);
        sequencer.setRate (0);
        sequencer.setHostSync (true);

        for (int s = 0; s < 32; ++s)
        {
            for (int p = 0; p < velmora::NUM_PADS; ++p)
            {
                // Cells that are off get values too, so their stored fields are tested as well.
                // Step 4 of pad index 2 is on (6 % 3 = 0), with velocity 31, one repeat,
                // repeatVelocity 1 and repeatRate 2. Velocity stays within 1 to 127 and
                // repeatTimes within 1 to 6.
                Sequencer::StepNote cell;
                cell.on = (s + p) % 3 == 0;
                cell.velocity = 1 + (s * 7 + p) % 127;
                cell.repeatTimes = 1 + (s + p) % 6;
                cell.repeatVelocity = s % 3;
                cell.repeatRate = p % 3;
                sequencer.setNote (s, p, cell);
            }
        }

        processor.parameters.current.name = "Distinct kit";
        processor.parameters.current.bpm = 97;
        processor.parameters.bpm.store (97.0); // the host's tempo, which a synced state stores
    }

    struct PadSnapshot
    {
        std::vector<float> sample;
        std::vector<float> imported;
        Pad::Latent latent;
        int instrument = 0;
        int genre = 0;
        int bus = 0;
        std::array<float, 4> envelope {};
    };

    // Holds copies, so it remains valid after the processor is changed or destroyed. The outer
    // index of cells is the step and the inner one the pad.
    struct KitSnapshot
    {
        std::array<float, Parameters::NUM_PARAMS> parameters {};
        std::array<PadSnapshot, velmora::NUM_PADS> pads;
        int numSteps = 0;
        int rate = 0;
        bool hostSync = false;
        std::vector<std::vector<Sequencer::StepNote>> cells;
        Parameters::Preset current;
    };

    inline KitSnapshot snapshotOf (VelmoraAudioProcessor& processor)
    {
        // Values are read one after another without a lock, so nothing else may be changing the
        // kit meanwhile.
        KitSnapshot kit;

        for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
            kit.parameters[(size_t) id] = processor.getParam ((Parameters::ParamID) id)->load();

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            auto& pad = processor.getPad (i);
            auto& shot = kit.pads[(size_t) i];
            shot.sample = samplesOf (pad.liveSample());
            shot.imported = samplesOf (pad.imported);
            shot.latent = pad.latent;
            shot.instrument = pad.instrument;
            shot.genre = pad.genre;
            shot.bus = pad.bus;
            shot.envelope = pad.getEnvelope();
        }

        kit.numSteps = processor.sequencer.numSteps.load();
        kit.rate = processor.sequencer.rate.load();
        kit.hostSync = processor.sequencer.hostSync.load();
        kit.cells = processor.sequencer.steps;
        kit.current = processor.parameters.current;
        return kit;
    }

    inline bool sameCell (const Sequencer::StepNote& a, const Sequencer::StepNote& b)
    {
        return a.on == b.on && a.velocity == b.velocity && a.repeatTimes == b.repeatTimes
            && a.repeatVelocity == b.repeatVelocity && a.repeatRate == b.repeatRate;
    }

    /** Compares the sound of two kits: parameters, pads and pattern. */
    inline void expectSameSound (const KitSnapshot& expected, const KitSnapshot& actual)
    {
        for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
            EXPECT_EQ (expected.parameters[(size_t) id], actual.parameters[(size_t) id]) << Parameters::PARAM_IDS[id];

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            const auto& a = expected.pads[(size_t) i];
            const auto& b = actual.pads[(size_t) i];
            EXPECT_EQ (a.sample, b.sample) << "pad " << i + 1 << " sample";
            EXPECT_EQ (a.imported, b.imported) << "pad " << i + 1 << " imported sample";
            EXPECT_EQ (a.latent, b.latent) << "pad " << i + 1 << " latent vector";
            EXPECT_EQ (a.instrument, b.instrument) << "pad " << i + 1 << " instrument";
            EXPECT_EQ (a.genre, b.genre) << "pad " << i + 1 << " genre";
            EXPECT_EQ (a.bus, b.bus) << "pad " << i + 1 << " bus";
            EXPECT_EQ (a.envelope, b.envelope) << "pad " << i + 1 << " envelope";
        }

        EXPECT_EQ (expected.numSteps, actual.numSteps);
        EXPECT_EQ (expected.rate, actual.rate);
        EXPECT_EQ (expected.hostSync, actual.hostSync);

        // Counting gives one failure for the whole pattern instead of one for each differing cell.
        // The loops follow the expected sizes, so the actual pattern needs at least as many steps
        // and pads.
        int differentCells = 0;

        for (size_t s = 0; s < expected.cells.size(); ++s)
            for (size_t p = 0; p < expected.cells[s].size(); ++p)
                if (! sameCell (expected.cells[s][p], actual.cells[s][p]))
                    ++differentCells;

        EXPECT_EQ (differentCells, 0) << "pattern cells differ";
    }

    // Kept apart from expectSameSound, which ignores the current preset, so a case can check the
    // sound alone.
    inline void expectSamePreset (const Parameters::Preset& a, const Parameters::Preset& b)
    {
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.file, b.file);
        EXPECT_EQ (a.date, b.date);
        EXPECT_EQ (a.bpm, b.bpm);
        EXPECT_EQ (a.isFactory, b.isFactory);
        EXPECT_EQ (a.isFavorite, b.isFavorite);
    }

    inline juce::MemoryBlock stateOf (VelmoraAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline void restore (VelmoraAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    inline juce::MemoryBlock blockOf (const juce::XmlElement& xml)
    {
        // Uses JUCE's binary wrapping of XML, so a case can alter an element and pass the result
        // to restore.
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    /** The pad element's decoded "sample" bytes. */
    inline juce::MemoryBlock sampleBytes (const juce::XmlElement& padElement)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, padElement.getStringAttribute ("sample"));
        return out.getMemoryBlock();
    }

    /** Each case starts from empty user and machine-wide folders (the test programs'
        main empties the home before every case) and ends with its processor gone. */
    class FreshFolders : public testing::Test
    {
    protected:
        // Runs before the members of a derived fixture are destroyed, so whatever the processor
        // still refers to there outlives it.
        void TearDown() override { processor.reset(); }

        std::unique_ptr<VelmoraAudioProcessor> processor;
    };
}
