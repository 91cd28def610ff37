/*
 * Checks that a kit survives being written and read, and that a saved file never takes the place
 * of another. The first group builds XML or binary state from a processor, loads it into the same
 * or a second one, and compares sound, attributes or whole bytes; it also feeds altered documents
 * to the loader to pin down how lenient it is. Stored fixtures hold the format steady by requiring
 * load and save to give back the same text. The last group runs the ways of claiming a file name,
 * with two threads made to pick the same name at once.
 */
#include "StateTestKit.h"

#include "engine/Constants.h"
#include "engine/StateCoding.h"
#include "TestHome.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

using namespace statetest;

namespace
{
    class StateFormat : public ProcessorFixture
    {
    protected:
        // The first flag is false for the plug-in form of the document; true gives the preset
        // form, which leaves out the host's attributes.
        std::unique_ptr<juce::XmlElement> pluginState()
        {
            return processor->parameters.saveState (*processor, processor->apvts, false, false);
        }

        // Keeps the order of the element, so comparing the lists checks the order as well as the
        // names.
        juce::StringArray attributeNames (const juce::XmlElement& element)
        {
            juce::StringArray names;

            for (int i = 0; i < element.getNumAttributes(); ++i)
                names.add (element.getAttributeName (i));

            return names;
        }
    };
}

TEST_F (StateFormat, PluginStateRoundTripRestoresTheWholeKitAndSavesTheSameBytes)
{
    buildDistinctKit (*processor);
    const auto original = snapshotOf (*processor);
    const auto saved = stateOf (*processor);

    // A second processor holds nothing of the first, so whatever matches afterwards has to come
    // from the saved bytes.
    auto restored = std::make_unique<VelmoraAudioProcessor>();
    restore (*restored, saved);

    expectSameSound (original, snapshotOf (*restored));
    expectSamePreset (original.current, restored->parameters.current);
    EXPECT_FALSE (restored->parameters.dirty.load());

    // The kit follows the host, so "bpm" holds the host's tempo, which the host gives again.
    restored->parameters.bpm.store (processor->parameters.bpm.load());
    const auto savedAgain = stateOf (*restored);
    // Comparing the bytes also covers anything stored that the snapshots do not compare.
    EXPECT_TRUE (savedAgain == saved) << "a restored state must save to the same bytes";
}

TEST_F (StateFormat, DocumentHasItsElementsAndAttributesInOrder)
{
    buildDistinctKit (*processor);
    auto root = pluginState();

    EXPECT_EQ (root->getTagName(), "Velmora");
    EXPECT_EQ (attributeNames (*root), (juce::StringArray { "name", "bpm", "file", "date", "factory" }));
    // One Parameters element, eight pads and one Sequencer. The pads are therefore children 1 to 8
    // and the sequencer is child 9.
    ASSERT_EQ (root->getNumChildElements(), 10);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "Parameters");
    EXPECT_EQ (root->getChildElement (0)->getNumChildElements(), Parameters::NUM_PARAMS);

    for (int i = 0; i < 8; ++i)
    {
        auto* pad = root->getChildElement (1 + i);
        EXPECT_EQ (pad->getTagName(), "Pad");
        EXPECT_EQ (pad->getIntAttribute ("index"), i);
        EXPECT_EQ (attributeNames (*pad), (juce::StringArray { "index", "instrument", "genre", "input", "rms", "sample", "bus" }));
        ASSERT_EQ (pad->getNumChildElements(), 4);

        for (int point = 0; point < 4; ++point)
            EXPECT_EQ (pad->getChildElement (point)->getStringAttribute ("name"), Pad::ENVELOPE_NAMES[point]);
    }

    auto* sequencer = root->getChildElement (9);
    EXPECT_EQ (sequencer->getTagName(), "Sequencer");
    EXPECT_EQ (attributeNames (*sequencer), (juce::StringArray { "rate", "length", "sync" }));
    EXPECT_EQ (sequencer->getStringAttribute ("rate"), "1/8");
    // The kit's pattern has 32 steps with one note for each of 8 pads, 256 in all. A note is found
    // at step * 8 + pad, both from 0, so child 9 is step 1, pad index 1.
    EXPECT_EQ (sequencer->getNumChildElements(), 32 * 8);

    auto* note = sequencer->getChildElement (9); // step 1, pad 2: step-major order
    EXPECT_EQ (note->getIntAttribute ("step"), 1);
    EXPECT_EQ (note->getIntAttribute ("index"), 1);
    EXPECT_EQ (attributeNames (*note),
               (juce::StringArray { "step", "index", "on", "velocity", "repeat_times", "repeat_velocity", "repeat_rate" }));
}

TEST_F (StateFormat, PresetDocumentLeavesOutWhatOnlyTheHostKeeps)
{
    auto preset = processor->parameters.saveState (*processor, processor->apvts, true, false);

    // Of the plug-in form's five root attributes, "file", "date" and "factory" are missing here,
    // as is the sequencer's "sync".
    EXPECT_EQ (attributeNames (*preset), (juce::StringArray { "name", "bpm" }));
    EXPECT_FALSE (preset->getChildByName ("Sequencer")->hasAttribute ("sync"));
    EXPECT_EQ (preset->getStringAttribute ("bpm"), "120.0");
}

TEST_F (StateFormat, PadElementSizesFollowTheSampleLength)
{
    // The overview has one value for every whole 256 samples: 16000 / 256 = 62.5 gives 62, and 255
    // gives none although the sample itself is stored.
    struct Case { int length; int overviewValues; bool hasSample; };

    for (auto c : { Case { 16000, 62, true }, Case { 255, 0, true }, Case { 256, 1, true }, Case { 0, 0, false } })
    {
        auto& pad = processor->getPad (0);
        setLiveSample (pad, gridSample (c.length, 3));
        auto element = Parameters::createPadXml (pad);

        EXPECT_EQ (element->hasAttribute ("sample"), c.hasSample) << c.length;
        EXPECT_EQ (element->hasAttribute ("rms"), c.hasSample) << c.length;
        EXPECT_EQ ((int) sampleBytes (*element).getSize(), 2 * c.length);

        std::vector<float> overview;
        // For length 0 the attribute is absent and reads as "", which has to decode successfully
        // to no values.
        EXPECT_TRUE (StateCoding::decodeFloats (element->getStringAttribute ("rms"), overview));
        EXPECT_EQ ((int) overview.size(), c.overviewValues) << c.length;
    }
}

TEST_F (StateFormat, OverviewIsTheRootOfTheRmsOfEachCentredWindow)
{
    juce::AudioBuffer<float> buffer (1, 1024);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);      // in window 0 only, which starts at 0 rather than at -128
    buffer.setSample (0, 300, 0.5f);    // in window 1 only, samples 128 to 383

    const auto overview = StateCoding::overview (buffer);
    ASSERT_EQ (overview.size(), 4u);
    // The sum is divided by the full 256 even though the first window is cut off at the start. A
    // single 1.0 has a mean square of 1/256, an RMS of 1/16 and, after the second root, a stored
    // value of 0.25.
    EXPECT_FLOAT_EQ (overview[0], std::sqrt (std::sqrt (1.0f / 256.0f)));
    EXPECT_FLOAT_EQ (overview[1], std::sqrt (std::sqrt (0.25f / 256.0f)));
    EXPECT_FLOAT_EQ (overview[2], 0.0f);
}

TEST_F (StateFormat, SamplesAreStoredAsTruncatedSixteenBitAndClippedBeyondFullScale)
{
    juce::AudioBuffer<float> buffer (1, 6);
    // Values are scaled by 32767, so the range is symmetric and -2.0 ends at -32767, not -32768. A
    // NaN is stored as silence.
    const float values[] = { 0.5f, -0.5f, 1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f };
    buffer.copyFrom (0, 0, values, 6);

    auto& pad = processor->getPad (0);
    setLiveSample (pad, buffer);
    const auto bytes = sampleBytes (*Parameters::createPadXml (pad));
    ASSERT_EQ (bytes.getSize(), 12u);

    // littleEndianShort() returns an unsigned value; the cast to int16 brings the sign back before
    // widening to int.
    auto at = [&bytes] (int i) { return (int) (juce::int16) juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 2 * i); };
    EXPECT_EQ (at (0), 16383);   // 16383.5 truncated toward zero
    EXPECT_EQ (at (1), -16383);
    EXPECT_EQ (at (2), 32767);   // clipped, not wrapped round to a negative value
    EXPECT_EQ (at (3), -32767);
    EXPECT_EQ (at (4), 0);
    EXPECT_EQ (at (5), 32767);
}

TEST_F (StateFormat, LoadingClearsTheModifiedFlagAndPushesAnUndoSnapshotPerPad)
{
    buildDistinctKit (*processor);
    const auto saved = stateOf (*processor);
    setParameter (Parameters::PAD1_GAIN, 5.0f);
    // Without this, the check after loading would pass even if loading did not touch the flag.
    ASSERT_TRUE (processor->parameters.dirty.load());

    const auto historyBefore = processor->getPad (0).history.size();
    restore (*processor, saved);

    EXPECT_FALSE (processor->parameters.dirty.load());
    // One load adds exactly one entry, so a single undo step can bring back the pad as it was.
    EXPECT_EQ (processor->getPad (0).history.size(), historyBefore + 1);
}

TEST_F (StateFormat, AnEmptyPadElementKeepsThePresentSample)
{
    auto& pad = processor->getPad (4);
    // Has to be made before the pad gets its sample, otherwise the element would carry those 500
    // samples itself.
    auto emptyElement = Parameters::createPadXml (pad); // a fresh pad has no sample
    setLiveSample (pad, gridSample (500, 9));

    Parameters::loadPadXml (emptyElement.get(), pad);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 500);
}

TEST_F (StateFormat, ShortPatternLoadedOverALongOneLeavesTheHiddenStepsAlone)
{
    // Saved while the pattern has 16 steps: 16 * 8 = 128 notes. Steps beyond that are not written
    // at all, so the document says nothing about them.
    auto sixteen = processor->parameters.saveState (*processor, processor->apvts, true, false);
    EXPECT_EQ (sixteen->getChildByName ("Sequencer")->getNumChildElements(), 128);

    auto& sequencer = processor->sequencer;
    sequencer.setNumSteps (64);
    Sequencer::StepNote marked;
    marked.on = true;
    marked.velocity = 33;
    // Step 40 is part of the pattern at 64 steps and becomes hidden when the load sets the length
    // back to 16.
    sequencer.setNote (40, 3, marked);

    processor->parameters.loadState (*sixteen, *processor, processor->apvts);
    EXPECT_EQ (sequencer.numSteps.load(), 16);
    EXPECT_TRUE (sequencer.steps[40][3].on);
    EXPECT_EQ (sequencer.steps[40][3].velocity, 33);
}

TEST_F (StateFormat, HostTempoIsStoredWhileFollowingTheHostAndLoadsAsItsWholePart)
{
    processor->sequencer.setHostSync (true);
    processor->parameters.bpm.store (127.5);
    auto root = pluginState();
    EXPECT_EQ (root->getStringAttribute ("bpm"), "127.5");

    processor->parameters.loadState (*root, *processor, processor->apvts);
    // Cut, not rounded: 127.5 would round to 128.
    EXPECT_EQ (processor->parameters.current.bpm, 127);
}

TEST_F (StateFormat, AHostTempoThatCannotBePlayedLeavesTheTempoAsItWas)
{
    processor->sequencer.setHostSync (true);
    processor->parameters.bpm.store (127.5);

    // A NaN gets past a simple "tempo <= 0" test, because comparisons with it are false, so it
    // needs its own case beside the infinities, zero and a negative tempo. Since each is refused,
    // 127.5 still stands when the next one is tried.
    for (double tempo : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 0.0, -120.0 })
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (tempo);
        processor->sequencer.followHost (info);

        EXPECT_EQ (processor->parameters.bpm.load(), 127.5) << tempo;
        EXPECT_EQ (pluginState()->getStringAttribute ("bpm"), "127.5") << tempo;
    }
}

TEST_F (StateFormat, RepeatTextsOutsideTheTablesLoadAsMinusOne)
{
    auto root = pluginState();
    auto* note = root->getChildByName ("Sequencer")->getChildElement (0);
    // An empty text is present but matches no table entry, so it gives -1. That is different from
    // a missing attribute, which leaves the cell's rate unchanged.
    note->setAttribute ("repeat_velocity", "");
    note->setAttribute ("repeat_rate", "sometimes");

    processor->parameters.loadState (*root, *processor, processor->apvts);
    EXPECT_EQ (processor->sequencer.steps[0][0].repeatVelocity, -1);
    EXPECT_EQ (processor->sequencer.steps[0][0].repeatRate, -1);
}

TEST_F (StateFormat, AbsentRepeatRateKeepsTheCellsOwn)
{
    Sequencer::StepNote cell;
    cell.repeatRate = 2;
    processor->sequencer.setNote (0, 0, cell);

    auto root = pluginState();
    // With the attribute gone, the document names no rate, so the 2 found after loading can only
    // be the one the cell already held.
    root->getChildByName ("Sequencer")->getChildElement (0)->removeAttribute ("repeat_rate");
    processor->sequencer.setNote (0, 0, cell);

    processor->parameters.loadState (*root, *processor, processor->apvts);
    EXPECT_EQ (processor->sequencer.steps[0][0].repeatRate, 2);
}

TEST_F (StateFormat, PadThatIsGeneratingTakesOnlyInstrumentGenreAndEnvelope)
{
    auto& source = processor->getPad (1);
    setLiveSample (source, gridSample (800, 2));
    source.instrument = 1;
    source.genre = 2;
    source.setEnvelope (Pad::SAMPLE_END, 0.5f);
    // Instrument, genre, envelope, sample and latent are all given here, so that each value the
    // target takes or refuses can be told apart.
    source.latent = { std::vector<float> (128, 0.25f) };
    auto element = Parameters::createPadXml (source);

    auto& target = processor->getPad (6);
    setLiveSample (target, gridSample (300, 7));
    const auto historyBefore = target.history.size();

    // Set by hand, so the loader sees a busy pad without a real generation running. It is released
    // before the checks.
    target.generating.store (true); // as a running generation holds it
    Parameters::loadPadXml (element.get(), target);
    target.generating.store (false);

    EXPECT_EQ (target.instrument, 1);
    EXPECT_EQ (target.genre, 2);
    EXPECT_EQ (target.getEnvelope()[Pad::SAMPLE_END], 0.5f);
    // The target's own 300 samples, not the 800 of the element: a running generation owns the
    // sound of the pad until it ends.
    EXPECT_EQ (target.liveSample().getNumSamples(), 300);
    EXPECT_TRUE (target.latent.empty());
    EXPECT_EQ (target.history.size(), historyBefore) << "the history belongs to the generation";
}

TEST_F (StateFormat, ImportedPadGetsAnImportedBufferOfTheVariationLength)
{
    // Shorter than, equal to and longer than the 16384 samples of the imported buffer. The live
    // sample keeps its full length in all three cases; only the imported copy is padded or cut.
    for (int length : { 1000, 16384, 20000 })
    {
        auto& source = processor->getPad (0);
        setLiveSample (source, gridSample (length, 5));
        source.instrument = Pad::IMPORTED;
        auto element = Parameters::createPadXml (source);

        auto& target = processor->getPad (1);
        Parameters::loadPadXml (element.get(), target);

        ASSERT_EQ (target.imported.getNumSamples(), 16384) << length;
        EXPECT_EQ (target.liveSample().getNumSamples(), length);
        // The last sample that both buffers hold: index 999 for a length of 1000, and 16383 for
        // 20000.
        const int shared = juce::jmin (length, 16384);
        EXPECT_EQ (target.imported.getSample (0, shared - 1), target.liveSample().getSample (0, shared - 1));

        if (length < 16384)
        {
            // What a short sample does not fill has to be silence, not leftover memory.
            EXPECT_EQ (target.imported.getSample (0, 16383), 0.0f);
        }
    }
}

TEST_F (StateFormat, PadSendsAChangeMessageWhenLoaded)
{
    auto& pad = processor->getPad (2);
    // Has to listen before the load, or the message would be missed.
    ChangeCounter changes (pad);
    Parameters::loadPadXml (Parameters::createPadXml (pad).get(), pad);
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (StateFormat, LeniencyOfNumbersAndNames)
{
    struct Case { const char* text; int value; };

    // Reads blanks, a sign and then digits up to the first other character; without digits the
    // result is 0. Numbers too large for an int stop at its limits instead of wrapping round.
    for (auto c : { Case { "123.7", 123 }, Case { "  -42abc", -42 }, Case { "+7", 7 }, Case { "", 0 },
                    Case { "x12", 0 }, Case { "99999999999999999999", std::numeric_limits<int>::max() },
                    Case { "-99999999999999999999", std::numeric_limits<int>::min() } })
        EXPECT_EQ (StateCoding::leadingInt (c.text), c.value) << c.text;

    // Element names are recognised ignoring case.
    auto root = pluginState();
    // Child 0 is Parameters, so child 3 is the pad with index 2, which is the one checked below.
    auto* pad = root->getChildElement (3);
    pad->setTagName ("PAD");
    pad->setAttribute ("bus", 6);
    processor->parameters.loadState (*root, *processor, processor->apvts);
    EXPECT_EQ (processor->getPad (2).bus, 6);
}


// The fixtures were written by the program itself: a preset file, a sample file and a
// plug-in state block of one small kit. Reading them and writing them again must give
// the stored text back, so that any change of the format shows here.
TEST_F (StateFormat, StoredPresetFileLoadsAndSavesToTheSameText)
{
    const auto fixture = TestHome::fixture ("state/kit.velmora");
    auto root = juce::parseXML (fixture);
    ASSERT_NE (root, nullptr);
    ASSERT_TRUE (processor->parameters.loadState (*root, *processor, processor->apvts));

    EXPECT_EQ (processor->parameters.current.name, "Fixture kit");
    EXPECT_EQ (processor->parameters.current.bpm, 104);
    EXPECT_FLOAT_EQ (param (Parameters::PAD2_GAIN), -3.5f);
    EXPECT_EQ (processor->getPad (1).instrument, 1);
    EXPECT_EQ (processor->getPad (1).genre, 2);
    EXPECT_EQ (processor->getPad (1).bus, 1);
    EXPECT_EQ (processor->getPad (7).instrument, Pad::IMPORTED);
    EXPECT_EQ (processor->getPad (7).imported.getNumSamples(), 16384);
    EXPECT_EQ (processor->getPad (3).liveSample().getNumSamples(), 530);
    EXPECT_EQ (processor->getPad (0).getEnvelope()[Pad::SAMPLE_END], 0.875f);
    EXPECT_TRUE (processor->sequencer.steps[2][2].on);
    EXPECT_EQ (processor->sequencer.steps[2][2].velocity, 62);
    EXPECT_EQ (processor->sequencer.steps[2][2].repeatTimes, 3);

    auto saved = pluginState();
    // The fixture is in preset form while pluginState() writes the plug-in form. Removing what
    // only the latter has makes the two texts comparable.
    for (auto attribute : { "file", "date", "factory" })
        saved->removeAttribute (attribute);
    saved->getChildByName ("Sequencer")->removeAttribute ("sync");

    EXPECT_EQ (saved->toString(), fixture.loadFileAsString());
}

TEST_F (StateFormat, StoredSampleFileLoadsAndSavesToTheSameText)
{
    const auto fixture = TestHome::fixture ("state/Snare_20240305T210703.sample");
    auto& pad = processor->getPad (1);
    Parameters::loadSample (pad, fixture);

    EXPECT_EQ (pad.instrument, 1);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 350);
    EXPECT_EQ (pad.bus, 0) << "a sample file does not move the pad to another output";

    // The stored text carries bus 1, which loading ignored. The pad is moved there by hand so that
    // the whole text can match.
    pad.setBus (1);
    EXPECT_EQ (Parameters::createPadXml (pad)->toString(), fixture.loadFileAsString());
}

TEST_F (StateFormat, StoredPluginStateRestoresAndSavesToTheSameBytes)
{
    juce::MemoryBlock fixture;
    ASSERT_TRUE (TestHome::fixture ("state/kit.state").loadFileAsData (fixture));

    restore (*processor, fixture);
    EXPECT_EQ (processor->parameters.current.name, "Fixture kit");
    EXPECT_TRUE (processor->sequencer.hostSync.load());
    // Covers the binary wrapping around the XML as well as the document inside it.
    EXPECT_TRUE (stateOf (*processor) == fixture);
}

//==============================================================================
namespace
{
    using Method = FileClaim::Method;

    struct MethodCase { const char* what; Method method; };

    // The tests run with every method in turn, so each one is exercised whatever the platform
    // would choose by itself.
    const MethodCase methods[] = {
        { "rename that refuses a target", Method::renameNoReplace },
        { "hard link", Method::hardLink },
        { "exclusive create, then rename", Method::exclusiveCreate },
    };

    /** Holds each of two writers until both have arrived, or for a bounded time, so that
        a writer that never comes fails the case instead of hanging it. */
    class BothArrive
    {
    public:
        // The first caller sleeps until the second raises the count; the second finds the count at
        // 2 and passes at once. The predicate is tested again on every wake-up, so a spurious one
        // does not let a writer through.
        bool arrive()
        {
            std::unique_lock<std::mutex> lock (mutex);
            ++arrived;
            condition.notify_all();
            return condition.wait_for (lock, std::chrono::seconds (20), [this] { return arrived == 2; });
        }

    private:
        std::mutex mutex;
        std::condition_variable condition;
        // Guarded by the mutex and not reset, so an object serves for one meeting; the test makes
        // a new one for each method.
        int arrived = 0;
    };

    // The search does not ask to skip hidden files, so a hidden temporary file left behind would
    // be listed as well.
    juce::Array<juce::File> everyFileIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }
}

// Two hosts, or the standalone beside a host, saving in the same second pick the same
// name; whichever takes it second must move on, not replace the first one's file.
TEST (FileClaiming, TwoWritersThatPickOneNameBeforeEitherWritesBothKeepTheirFiles)
{
    const juce::String base = "Kick_20240101T120000";

    for (const auto& c : methods)
    {
        SCOPED_TRACE (c.what);
        // A folder for each method, so that files of one case cannot occupy names in the next.
        const auto folder = velmora::USER_SAMPLE_DIRECTORY.getChildFile (juce::String ((int) c.method));
        ASSERT_TRUE (folder.createDirectory());
        BothArrive picked;
        // Each thread writes only to its own slot, and the slots are read after the join, so no
        // lock is needed.
        bool bothPicked[2] = {};
        juce::File written[2];
        juce::XmlElement documents[2] = { juce::XmlElement ("First"), juce::XmlElement ("Second") };
        std::thread writers[2];

        for (int w = 0; w < 2; ++w)
        {
            // The index is captured by value because the loop changes it while the thread is
            // running.
            writers[w] = std::thread ([&, w]
            {
                bool waited = false;
                written[w] = StateCoding::writeNewDocument (documents[w], folder, [&] (int attempt)
                {
                    // Only the first choice of a name waits. A retry that waited would raise the
                    // count to 3, sleep the full 20 s and overwrite the true result with false.
                    if (! std::exchange (waited, true))
                        bothPicked[w] = picked.arrive();

                    return StateCoding::numberedName (base, ".sample", attempt);
                }, c.method);
            });
        }

        // Joined before any assertion, because a failed one returns from the test, and destroying
        // a thread that is still joinable ends the program.
        for (auto& writer : writers)
            writer.join();

        // Proves that both had chosen the same name before either wrote. Without that, the writers
        // might have run one after the other and the test would show nothing.
        ASSERT_TRUE (bothPicked[0] && bothPicked[1]);
        EXPECT_NE (written[0], written[1]) << written[0].getFullPathName();

        for (int w = 0; w < 2; ++w)
        {
            EXPECT_EQ (written[w].getParentDirectory(), folder);
            // Which writer gets the plain name is open, so each is checked against the file it was
            // told it had written.
            EXPECT_EQ (written[w].loadFileAsString(), documents[w].toString()) << "writer " << w;
        }

        // No temporary file is left, and nothing else was made.
        std::set<juce::String> names;
        for (auto& file : everyFileIn (folder))
            names.insert (file.getFileName());
        EXPECT_EQ (names, (std::set<juce::String> { base + ".sample", base + "_2.sample" }));
    }
}

TEST (FileClaiming, AMoveClaimsOnlyANameThatNoFileHolds)
{
    for (const auto& c : methods)
    {
        SCOPED_TRACE (c.what);
        const auto folder = velmora::USER_SAMPLE_DIRECTORY.getChildFile (juce::String ((int) c.method));
        ASSERT_TRUE (folder.createDirectory());
        const auto mine = folder.getChildFile ("Mine.sample");
        const auto theirs = folder.getChildFile ("Theirs.sample");
        const auto free = folder.getChildFile ("Free.sample");
        ASSERT_TRUE (mine.replaceWithText ("mine"));
        ASSERT_TRUE (theirs.replaceWithText ("theirs"));

        // A refused move has to leave both files as they were, the source included.
        EXPECT_EQ (FileClaim::moveWithoutReplacing (mine, theirs, c.method), FileClaim::Outcome::taken);
        EXPECT_EQ (mine.loadFileAsString(), "mine");
        EXPECT_EQ (theirs.loadFileAsString(), "theirs");

        const auto missing = folder.getChildFile ("Missing.sample");
        EXPECT_EQ (FileClaim::moveWithoutReplacing (missing, free, c.method), FileClaim::Outcome::gone);
        // This matters most for the exclusive create, which makes the target before the rename and
        // has to remove it again when the source is missing.
        EXPECT_FALSE (free.exists()) << "no empty file is left under the name";

        EXPECT_EQ (FileClaim::moveWithoutReplacing (mine, free, c.method), FileClaim::Outcome::claimed);
        EXPECT_FALSE (mine.exists());
        EXPECT_EQ (free.loadFileAsString(), "mine");

        // Taken names are passed over: "Theirs" and "Theirs_2" are, "Theirs_3" is free.
        ASSERT_TRUE (folder.getChildFile ("Theirs_2.sample").replaceWithText ("theirs too"));
        // "free" now holds the text of "Mine", so it serves as the source of the next move.
        const auto moved = FileClaim::moveToFreeName (free, [&] (int attempt)
        {
            return folder.getChildFile (StateCoding::numberedName ("Theirs", ".sample", attempt));
        }, c.method);
        EXPECT_EQ (moved, folder.getChildFile ("Theirs_3.sample"));
        EXPECT_EQ (moved.loadFileAsString(), "mine");
        EXPECT_EQ (theirs.loadFileAsString(), "theirs");
        // "Theirs", "Theirs_2" and "Theirs_3" remain; "Mine" and "Free" were moved away, not
        // copied.
        EXPECT_EQ (everyFileIn (folder).size(), 3);
    }
}

TEST (FileClaiming, AFileMovedAsideLeavesItsNameFreeAndStaysInItsFolderHidden)
{
    const auto folder = velmora::USER_SAMPLE_DIRECTORY;
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Clap.sample");
    ASSERT_TRUE (file.replaceWithText ("clap"));

    juce::File aside;
    ASSERT_EQ (FileClaim::moveAside (file, aside), FileClaim::Outcome::claimed);
    EXPECT_FALSE (file.exists());
    // Staying in the same folder keeps the move within one file system, where it can be a plain
    // rename.
    EXPECT_EQ (aside.getParentDirectory(), folder);
    EXPECT_TRUE (aside.isHidden());
    EXPECT_EQ (aside.loadFileAsString(), "clap");

    juce::File none;
    EXPECT_EQ (FileClaim::moveAside (file, none), FileClaim::Outcome::gone);
    // When there was nothing to move, the output stays an empty File, so a caller cannot mistake
    // it for a real place.
    EXPECT_EQ (none, juce::File());
}
