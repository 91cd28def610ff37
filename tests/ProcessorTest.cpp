/*
 * Checks the plugin processor from the host's side: the bus layouts it accepts, its answers to the
 * host's queries, the state it starts with and the user files found beside it. Every test runs on
 * a processor supplied by the fixture. The layout test sends a table of cases through small
 * builders that turn lists of channel sets into a juce layout, and the favourites test destroys
 * and rebuilds the processor because construction is the step it examines.
 */
#include "ProcessorFixture.h"

#include "TestHome.h"
#include "engine/Constants.h"

using Set = juce::AudioChannelSet;

namespace
{
    struct LayoutCase
    {
        const char* description;
        std::vector<Set> inputs;
        std::vector<Set> outputs;
        bool accepted;
    };

    // Position in the list becomes the bus index. An empty list gives a side with no buses at all,
    // which is not the same as a list holding one disabled set.
    juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (auto& set : c.inputs) layout.inputBuses.add (set);
        for (auto& set : c.outputs) layout.outputBuses.add (set);
        return layout;
    }

    std::vector<Set> buses (int count, Set set)
    {
        // Parentheses pick the count-and-value constructor, so buses (9, stereo) holds nine
        // copies. The count must not be negative: the cast would turn -1 into a huge size.
        return std::vector<Set> ((size_t) count, set);
    }

    std::vector<Set> nineWithSomeDisabled()
    {
        // A disabled bus keeps its place, so the count stays nine.
        auto sets = buses (9, Set::stereo());
        sets[2] = Set::disabled();
        sets[7] = Set::disabled();
        return sets;
    }

    std::vector<Set> nineWithOneMono()
    {
        // The count is right and only bus 4 is wrong, so a check of the count or of the first bus
        // alone would let this through.
        auto sets = buses (9, Set::stereo());
        sets[4] = Set::mono();
        return sets;
    }
}

TEST_F (ProcessorFixture, AcceptsOneOrNineStereoOrDisabledOutputsAndNoInput)
{
    // The refused counts 2, 8 and 10 lie next to the accepted 1 and 9. The disabled input shows
    // that the presence of an input bus is enough for a refusal, whatever its channels.
    const LayoutCase cases[] = {
        { "one stereo output", {}, buses (1, Set::stereo()), true },
        { "nine stereo outputs", {}, buses (9, Set::stereo()), true },
        { "nine with some disabled", {}, nineWithSomeDisabled(), true },
        { "master disabled", {}, buses (1, Set::disabled()), true },
        { "a stereo input", { Set::stereo() }, buses (1, Set::stereo()), false },
        { "a disabled input", { Set::disabled() }, buses (1, Set::stereo()), false },
        { "no outputs", {}, {}, false },
        { "two outputs", {}, buses (2, Set::stereo()), false },
        { "eight outputs", {}, buses (8, Set::stereo()), false },
        { "ten outputs", {}, buses (10, Set::stereo()), false },
        { "one mono output", {}, buses (1, Set::mono()), false },
        { "one surround output", {}, buses (1, Set::create5point1()), false },
        { "nine with one mono", {}, nineWithOneMono(), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (processor->isBusesLayoutSupported (makeLayout (c)), c.accepted) << c.description;
}

TEST_F (ProcessorFixture, DeclaresNineStereoOutputBuses)
{
    // The argument means "is input". This has to stop the test on failure, since getBus returns
    // null for an index past the end and the lines below dereference it.
    ASSERT_EQ (processor->getBusCount (false), 9);
    EXPECT_EQ (processor->getBusCount (true), 0);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Master");

    for (int i = 1; i < 9; ++i)
        EXPECT_EQ (processor->getBus (false, i)->getName(), "Bus " + juce::String (i));

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (processor->getBus (false, i)->getCurrentLayout(), Set::stereo());
        EXPECT_TRUE (processor->getBus (false, i)->isEnabled());
    }

    // Nine enabled buses of two channels make 18; a disabled one would add none.
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 18);
}

TEST_F (ProcessorFixture, StandaloneLayoutKeepsOnlyTheMasterPair)
{
    processor->disableNonMainBuses();
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorFixture, AnswersTheHost)
{
    EXPECT_EQ (processor->getName(), "Velmora");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    // With one program only index 0 is valid. The name is read again after the rename to show that
    // the new name is dropped.
    for (int index : { -1, 0, 1, 7 })
    {
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), 0);
        EXPECT_EQ (processor->getProgramName (index), juce::String());
        processor->changeProgramName (index, "Renamed");
        EXPECT_EQ (processor->getProgramName (index), juce::String());
    }

    // A new processor starts at 44100, so reading 48000 shows that prepareToPlay stored the rate.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->parameters.sampleRate.load(), 48000.0);
    processor->releaseResources();
}

TEST_F (ProcessorFixture, StartsWithTheDefaultPresetRecordAndPadsInTheirPlaces)
{
    const auto& current = processor->parameters.current;
    EXPECT_EQ (current.name, "Default");
    EXPECT_EQ (current.file, "Default.velmora");
    EXPECT_EQ (current.bpm, 120);
    EXPECT_TRUE (current.isFactory);
    EXPECT_FALSE (current.isFavorite);
    EXPECT_EQ (processor->parameters.sampleRate.load(), 44100.0);

    for (int i = 0; i < 8; ++i)
    {
        auto& pad = processor->getPad (i);
        EXPECT_EQ (pad.index, i);
        EXPECT_EQ (pad.instrument, i);
        EXPECT_EQ (pad.bus, 0);
        EXPECT_FALSE (pad.muted.load());
    }
}

TEST_F (ProcessorFixture, CreatesTheUserFoldersAndAnEmptyFavouritesFile)
{
    EXPECT_TRUE (velmora::USER_PRESET_DIRECTORY.isDirectory());
    EXPECT_TRUE (velmora::USER_SAMPLE_DIRECTORY.isDirectory());
    EXPECT_TRUE (velmora::USER_EXPORT_DIRECTORY.isDirectory());
    // Existence is asserted first because getSize also returns 0 for a missing file.
    ASSERT_TRUE (velmora::FAVORITE_FILE.existsAsFile());
    EXPECT_EQ (velmora::FAVORITE_FILE.getSize(), 0);

    EXPECT_TRUE (velmora::USER_DIRECTORY.isAChildOf (TestHome::root()));
    EXPECT_FALSE (velmora::COMMON_DIRECTORY.exists()) << "nothing creates the machine-wide folder";
}

TEST_F (ProcessorFixture, KeepsAnExistingFavouritesFile)
{
    // The first processor is gone before the text is written, so only the second construction
    // could alter it.
    processor.reset();
    velmora::FAVORITE_FILE.replaceWithText ("Drums/Punchy.velmora");

    processor = std::make_unique<VelmoraAudioProcessor>();
    EXPECT_EQ (velmora::FAVORITE_FILE.loadFileAsString(), "Drums/Punchy.velmora");
}

TEST_F (ProcessorFixture, IgnoresAStateBlockThatIsNotXml)
{
    setParameter (Parameters::PAD2_GAIN, 5.0f);
    // Cleared after the parameter is set, so a raised flag at the end would come from the state
    // calls.
    processor->parameters.dirty = false;

    const juce::String garbage ("this is not a state");
    processor->setStateInformation (garbage.toRawUTF8(), (int) garbage.getNumBytesAsUTF8());
    processor->setStateInformation (nullptr, 0);

    EXPECT_FLOAT_EQ (param (Parameters::PAD2_GAIN), 5.0f);
    EXPECT_FALSE (processor->parameters.dirty.load());
    EXPECT_EQ (processor->parameters.current.name, "Default");
}

TEST_F (ProcessorFixture, RegistersTheAudioFormatsInOrder)
{
    auto& formats = processor->formatManager;
    // The order matters beyond this list: the format manager tries its formats in the order of
    // registration when it looks for a reader.
    ASSERT_EQ (formats.getNumKnownFormats(), 5);
    EXPECT_EQ (formats.getKnownFormat (0)->getFormatName(), "WAV file");
    EXPECT_EQ (formats.getKnownFormat (1)->getFormatName(), "AIFF file");
    EXPECT_EQ (formats.getKnownFormat (2)->getFormatName(), "FLAC file");
    EXPECT_EQ (formats.getKnownFormat (3)->getFormatName(), "Ogg-Vorbis file");
    EXPECT_EQ (formats.getKnownFormat (4)->getFormatName(), "MP3 file");
    EXPECT_EQ (formats.getDefaultFormat(), formats.getKnownFormat (0));
}
