/*
 * Checks the plug-in's parameters against a table written out by hand, then checks what changing
 * them does to the shared state and to the pads. Two orders are kept apart: the ids in
 * Parameters::PARAM_IDS run kind by kind, while the host's list runs pad by pad. The processor
 * tests set parameters in plain units, such as 40 for the swing, and then read the dirty flag, the
 * pads' muted flags or counters of change messages.
 */
#include "ProcessorFixture.h"

#include "engine/Constants.h"

namespace
{
    enum class Kind { Float, Int, Bool, Choice };

    // One row of the table, with range and default in plain units rather than the host's 0 to 1.
    struct Expected
    {
        juce::String id;
        juce::String name;
        Kind kind;
        float start, end, interval, skew, defaultValue;
        int version;
    };

    // With start 20 and end 20000, the middle of the control gives 20 + 19980 x 0.5^(1 / skew),
    // about 632.46.
    constexpr float CUTOFF_SKEW = 0.19889384508132935f;

    /** The table of the host-visible parameters, in the order the host lists them. */
    std::vector<Expected> expectedTree()
    {
        std::vector<Expected> rows {
            { "MASTER_VOLUME", "Master Volume", Kind::Float, 0.0f, 2.0f, 0.01f, 1.0f, 1.0f, 2 },
            { "MASTER_PITCH", "Master Pitch", Kind::Float, -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, 2 },
        };

        // Eleven rows for each of eight pads, with the two master rows and the swing, make 91. Row
        // order matters, since the host test compares by index; PAN and PITCH come before VELSENS
        // here, but after it in PARAM_IDS.
        for (int pad = 1; pad <= 8; ++pad)
        {
            const juce::String id = "PAD" + juce::String (pad) + "_";
            const juce::String name = "Drum Pad " + juce::String (pad);

            rows.push_back ({ id + "SOLO", name + " Solo", Kind::Bool, 0, 1, 1, 1, 0, 1 });
            rows.push_back ({ id + "MUTE", name + " Mute", Kind::Bool, 0, 1, 1, 1, 0, 1 });
            rows.push_back ({ id + "GAIN", name + " Gain", Kind::Float, -12, 12, 0.1f, 1, 0, 1 });
            rows.push_back ({ id + "PAN", name + " Pan", Kind::Int, -100, 100, 1, 1, 0, 1 });
            rows.push_back ({ id + "PITCH", name + " Pitch", Kind::Float, -24, 24, 0.1f, 1, 0, 1 });
            rows.push_back ({ id + "VELSENS", name + " Velocity Sensitivity", Kind::Int, 0, 100, 1, 1, 100, 1 });
            rows.push_back ({ id + "LOW", name + " Low Cut", Kind::Float, 20, 20000, 0.1f, CUTOFF_SKEW, 20, 1 });
            rows.push_back ({ id + "HIGH", name + " High Cut", Kind::Float, 20, 20000, 1, CUTOFF_SKEW, 20000, 1 });
            rows.push_back ({ id + "VAR", name + " Variation", Kind::Int, 1, 100, 1, 1, 100, 1 });
            rows.push_back ({ id + "CHOKE", name + " Choke", Kind::Choice, 0, 4, 1, 1, 0, 1 });
            rows.push_back ({ id + "GEN_LOCK", name + " Gen Lock", Kind::Bool, 0, 1, 1, 1, 0, 1 });
        }

        rows.push_back ({ "SEQ_SWING", "Sequencer Swing", Kind::Int, 0, 100, 1, 1, 0, 1 });
        return rows;
    }

    void expectKind (juce::AudioProcessorParameter* parameter, Kind kind)
    {
        // dynamic_cast gives null for a parameter of another class, so a wrong kind fails even
        // where its range matches the row.
        switch (kind)
        {
            case Kind::Float:  EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr); break;
            case Kind::Int:    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameter), nullptr); break;
            case Kind::Bool:   EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr); break;
            case Kind::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameter), nullptr); break;
        }
    }
}

TEST (ParameterIds, AreOrderedByKindInBlocksOfEight)
{
    ASSERT_EQ (Parameters::NUM_PARAMS, 91);
    EXPECT_EQ (Parameters::PARAM_IDS[0], "MASTER_VOLUME");
    EXPECT_EQ (Parameters::PARAM_IDS[1], "MASTER_PITCH");

    const char* kinds[] = { "SOLO", "MUTE", "GAIN", "VELSENS", "PAN", "PITCH", "LOW", "HIGH", "VAR", "CHOKE", "GEN_LOCK" };

    // An id's index is 2 + 8 x block + pad. GAIN is block 2, so PAD1_GAIN is 18, and VAR is block
    // 8, so PAD1_VAR is 66.
    for (int block = 0; block < 11; ++block)
        for (int pad = 0; pad < 8; ++pad)
            EXPECT_EQ (Parameters::PARAM_IDS[2 + 8 * block + pad], "PAD" + juce::String (pad + 1) + "_" + kinds[block]);

    EXPECT_EQ (Parameters::PARAM_IDS[90], "SEQ_SWING");
    EXPECT_EQ (Parameters::PARAM_IDS[3], "PAD2_SOLO");
    // forPad takes a zero-based pad, so 7 leads from pad 1's id to pad 8's.
    EXPECT_EQ (Parameters::forPad (Parameters::PAD1_VAR, 7), Parameters::PAD8_VAR);
    EXPECT_EQ ((int) Parameters::PAD1_GAIN, 18);
    EXPECT_EQ ((int) Parameters::PAD1_VAR, 66);
}

TEST_F (ProcessorFixture, HostListsTheParametersPadByPadWithTheirRangesAndDefaults)
{
    const auto expected = expectedTree();
    const auto& parameters = processor->getParameters();
    // Stops here on a different count, because the loop indexes expected by the host's positions.
    ASSERT_EQ (parameters.size(), (int) expected.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = expected[(size_t) i];
        SCOPED_TRACE (row.id.toStdString());

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), row.version);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getLabel(), juce::String());
        expectKind (parameter, row.kind);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.skew, row.skew);

        // The interval column is compared for Float rows only; for the other kinds it has no
        // effect on the result.
        if (row.kind == Kind::Float)
        {
            EXPECT_FLOAT_EQ (range.interval, row.interval);
        }

        // The host's default is normalised, so it is turned back into plain units first:
        // MASTER_PITCH's 0 in -24 to 24 is reported as 0.5.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue);
    }

    // The skew puts the geometric mean of the cut-off range in the middle of the control.
    auto* lowCut = processor->getParameter (Parameters::PAD1_LOW);
    EXPECT_NEAR (lowCut->convertFrom0to1 (0.5f), 632.46f, 0.05f);
}

TEST_F (ProcessorFixture, EveryParameterChangeMarksTheStateModified)
{
    for (auto id : { Parameters::MASTER_VOLUME, Parameters::PAD3_GAIN, Parameters::PAD8_CHOKE, Parameters::SEQ_SWING })
    {
        // Cleared for each id, or the flag left by the one before would let a parameter that marks
        // nothing pass.
        processor->parameters.dirty = false;
        setParameter (id, processor->getParameter (id)->convertFrom0to1 (0.7f));
        EXPECT_TRUE (processor->parameters.dirty.load()) << Parameters::PARAM_IDS[id];
    }
}

namespace
{
    struct MuteCase
    {
        const char* description;
        std::vector<int> solos, mutes;      // pad indexes switched on
        // In ascending order, as mutedPads returns them; the comparison depends on the order.
        std::vector<int> expectedMuted;
    };

    std::vector<int> mutedPads (VelmoraAudioProcessor& processor)
    {
        std::vector<int> muted;

        for (int i = 0; i < 8; ++i)
            if (processor.getPad (i).muted.load())
                muted.push_back (i);

        return muted;
    }
}

TEST_F (ProcessorFixture, SoloAndMuteDecideWhichPadsAreMuted)
{
    // A pad is muted by its own switch, or when some pad is soloed and it is not. In the last case
    // pad 1 stays audible, while pad 6 is soloed but still silenced by its mute.
    const MuteCase cases[] = {
        { "nothing switched", {}, {}, {} },
        { "one mute", {}, { 4 }, { 4 } },
        { "only pad 3 soloed", { 2 }, {}, { 0, 1, 3, 4, 5, 6, 7 } },
        { "pad 3 soloed and muted", { 2 }, { 2 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "two solos, one muted", { 0, 5 }, { 5 }, { 1, 2, 3, 4, 5, 6, 7 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        // The cases share one processor, so switches left on by the case before must go off first.
        for (int i = 0; i < 8; ++i)
        {
            setParameter (Parameters::forPad (Parameters::PAD1_SOLO, i), 0.0f);
            setParameter (Parameters::forPad (Parameters::PAD1_MUTE, i), 0.0f);
        }

        for (int pad : c.solos) setParameter (Parameters::forPad (Parameters::PAD1_SOLO, pad), 1.0f);
        for (int pad : c.mutes) setParameter (Parameters::forPad (Parameters::PAD1_MUTE, pad), 1.0f);

        EXPECT_EQ (mutedPads (*processor), c.expectedMuted);
    }
}

TEST_F (ProcessorFixture, OnlyPadsWhoseMutedFlagChangedSendAChangeMessage)
{
    std::vector<std::unique_ptr<ChangeCounter>> counters;

    for (int i = 0; i < 8; ++i)
        counters.push_back (std::make_unique<ChangeCounter> (processor->getPad (i)));

    // Reads and resets each counter, so a call reports just the messages since the call before.
    const auto counts = [&counters]
    {
        std::vector<int> values;
        for (auto& counter : counters)
        {
            values.push_back (counter->delivered());
            counter->count = 0;
        }
        return values;
    };

    // Throws away messages from before the first change under test.
    counts();

    setParameter (Parameters::PAD3_SOLO, 1.0f);   // every other pad becomes muted
    EXPECT_EQ (counts(), (std::vector<int> { 1, 1, 0, 1, 1, 1, 1, 1 }));

    setParameter (Parameters::PAD2_MUTE, 1.0f);   // pad 2 was muted already by the solo
    EXPECT_EQ (counts(), (std::vector<int> (8, 0)));

    setParameter (Parameters::PAD3_SOLO, 0.0f);   // back to the own mute switches
    // Index 1 is still muted by its own switch and index 2 was never muted, so neither changed;
    // the other six became audible again.
    EXPECT_EQ (counts(), (std::vector<int> { 1, 0, 0, 1, 1, 1, 1, 1 }));
    EXPECT_EQ (mutedPads (*processor), (std::vector<int> { 1 }));

    // A gain or swing change leaves the muted flags as they are, so no pad sends a message.
    setParameter (Parameters::PAD5_GAIN, 3.0f);
    setParameter (Parameters::SEQ_SWING, 40.0f);
    EXPECT_EQ (counts(), (std::vector<int> (8, 0)));
}
