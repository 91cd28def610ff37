/*
 * Feeds damaged, random and contradictory documents to the code that loads host states, preset
 * files and sample files, then inspects the kit that is left. The fixture fills the processor with
 * one kit and holds the saved state and a snapshot of a second one, so a value found after a load
 * can be traced to the document or to the kit that was there before. Tests edit a copy of that
 * saved state or write raw bytes and files, load them, and compare with before, with otherKit or
 * with the general limits in expectUsableKit. Because before only describes the kit at the time of
 * its snapshot, a test that rebuilds the kit must take it again before comparing with it. Some
 * tests skip the processor and ask StateCoding::parseDocument directly whether a text is accepted.
 */
#include "StateTestKit.h"

#include "engine/StateCoding.h"
#include "TestHome.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace statetest;

// Host states, preset files and sample files come from outside. Whatever they hold,
// loading never crashes, never leaves the kit in a state the engine cannot use, and
// keeps the kit as it was wherever the input cannot be used.

namespace
{
    /** A second kit that differs from the distinct kit in every stored value, so that a
        load which should keep the present kit shows whether it did. */
    void buildOtherKit (VelmoraAudioProcessor& processor)
    {
        // Starts from the distinct kit, so anything not overwritten below is equal in both kits
        // and cannot show which of them a value came from. A newly stored value needs a differing
        // line here.
        buildDistinctKit (processor);

        // The remainder runs from 0 to 88, so the quotient stays below 1: id 1 gives 53/89, id 2
        // gives 17/89. As 53 and 89 share no factor, the values do not repeat within 89
        // consecutive ids.
        for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
            setNormalised (processor, (Parameters::ParamID) id, (float) ((id * 53) % 89) / 89.0f);

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            auto& pad = processor.getPad (i);
            setLiveSample (pad, gridSample (2000 + 333 * i, 50 + i));
            pad.instrument = (i + 1) % 13;
            pad.genre = (i + 2) % 3;
            // Covers both ends of the bus range: pad 0 gets bus 4, pad 4 gets bus 8 and pad 5
            // wraps round to 0.
            pad.setBus ((i + 4) % 9);
            // The four points agree with each other: the fades add up to 0.1 and the span from 0.2
            // to 0.6 is 0.4 long, so a loader has no reason to adjust them.
            pad.setEnvelope (Pad::SAMPLE_START, 0.2f);
            pad.setEnvelope (Pad::FADE_IN, 0.05f);
            pad.setEnvelope (Pad::FADE_OUT, 0.05f);
            pad.setEnvelope (Pad::SAMPLE_END, 0.6f);
            pad.latent = { std::vector<float> (128, 0.5f + (float) i) };
        }

        processor.sequencer.setNumSteps (64);
        processor.sequencer.setRate (1);
        processor.parameters.current.name = "Other kit";
        // The tempo is held twice, as a whole number in the current preset and as an atomic
        // double, and both are set so that they agree.
        processor.parameters.current.bpm = 140;
        processor.parameters.bpm.store (140.0);
    }

    // Relies on the order of the root's children in a saved state: the parameter list first, then
    // the pads by index, then the sequencer. Pad 0 is therefore child 1. A test that removes or
    // adds an earlier child shifts these positions.
    juce::XmlElement* padElement (juce::XmlElement& root, int index)
    {
        return root.getChildElement (1 + index);
    }

    juce::XmlElement* sequencerElement (juce::XmlElement& root)
    {
        return root.getChildByName ("Sequencer");
    }

    // The envelope points are the pad element's children in the order of the Pad::Envelope enum,
    // so the enum value doubles as the child index. Reordering either one makes the tests edit the
    // wrong point.
    juce::XmlElement* envelopeElement (juce::XmlElement& root, int pad, Pad::Envelope point)
    {
        return padElement (root, pad)->getChildElement ((int) point);
    }

    /** What the engine relies on, whatever was loaded. */
    void expectUsableKit (VelmoraAudioProcessor& processor, const juce::String& context)
    {
        SCOPED_TRACE (context.toStdString());

        for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
        {
            auto* parameter = processor.getParameter ((Parameters::ParamID) id);
            const float value = processor.getParam ((Parameters::ParamID) id)->load();
            const float normalised = parameter->convertTo0to1 (value);
            EXPECT_TRUE (std::isfinite (value) && normalised >= 0.0f && normalised <= 1.0f) << Parameters::PARAM_IDS[id];
        }

        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            auto& pad = processor.getPad (i);
            EXPECT_TRUE (pad.instrument >= 0 && pad.instrument < Pad::NUM_INSTRUMENTS) << "pad " << i;
            EXPECT_TRUE (pad.genre >= 0 && pad.genre < Pad::GENRE_NAMES.size()) << "pad " << i;
            EXPECT_TRUE (pad.bus >= 0 && pad.bus <= 8) << "pad " << i;

            const auto e = pad.getEnvelope();
            // A NaN fails both comparisons, so this also rejects points that are not numbers.
            EXPECT_TRUE (std::all_of (e.begin(), e.end(), [] (float v) { return v >= 0.0f && v <= 1.0f; })) << "pad " << i;
            EXPECT_LE (e[Pad::SAMPLE_START], e[Pad::SAMPLE_END]) << "pad " << i;
            // The fades must fit between start and end. The small allowance absorbs float rounding
            // when they fill the span exactly, as they do after overlapping fades have been
            // reduced.
            EXPECT_LE (e[Pad::FADE_IN] + e[Pad::FADE_OUT], e[Pad::SAMPLE_END] - e[Pad::SAMPLE_START] + 1.0e-6f) << "pad " << i;

            if (pad.instrument == Pad::IMPORTED)
            {
                // An imported pad must hold exactly this many samples, whatever length the stored
                // sample had, even when the state held no sample.
                EXPECT_EQ (pad.imported.getNumSamples(), 16384) << "pad " << i;
            }

            // A pad may have no latent vector at all, but one that exists has to be of full
            // length.
            for (auto& vector : pad.latent)
                EXPECT_EQ (vector.size(), 128u) << "pad " << i;
        }

        auto& sequencer = processor.sequencer;
        const int length = sequencer.numSteps.load();
        EXPECT_TRUE (length == 16 || length == 32 || length == 64) << length;
        EXPECT_TRUE (sequencer.rate.load() >= -1 && sequencer.rate.load() <= 1);

        int unusableCells = 0;

        // Looks at all the steps, not just those within the current length, because a longer
        // length chosen later would bring the rest into play. Bad cells are counted and reported
        // once, so a broken load does not print a failure for each cell.
        for (auto& step : sequencer.steps)
            for (auto& cell : step)
                if (cell.velocity < 1 || cell.velocity > 127 || cell.repeatTimes < 1 || cell.repeatTimes > 6
                    || cell.repeatVelocity < -1 || cell.repeatVelocity > 2 || cell.repeatRate < -1 || cell.repeatRate > 2)
                    ++unusableCells;

        EXPECT_EQ (unusableCells, 0);
        EXPECT_EQ (sequencer.steps.size(), 64u);

        const auto& current = processor.parameters.current;
        EXPECT_TRUE (current.bpm >= 10 && current.bpm <= 999) << current.bpm;
        // The file name may be empty, but otherwise it must be a relative path that stays inside
        // its directory, since it can come from the loaded document.
        EXPECT_TRUE (current.file.isEmpty() || StateCoding::isContainedRelativePath (current.file)) << current.file;

        // A kit that loads must also save. The assertion guards the dereference below, and it
        // leaves only this helper, so the calling test carries on.
        auto saved = processor.parameters.saveState (processor, processor.apvts, false, false);
        ASSERT_NE (saved, nullptr);
        // One parameter list, eight pads and one sequencer make ten children.
        EXPECT_EQ (saved->getNumChildElements(), 10);
    }

    class HostileInput : public ProcessorFixture
    {
    protected:
        // The second processor exists only inside this method. Its state and snapshot are kept in
        // members that outlive it, so the tests need just the one processor.
        void SetUp() override
        {
            ProcessorFixture::SetUp();

            VelmoraAudioProcessor other;
            buildOtherKit (other);
            otherKit = snapshotOf (other);
            otherState = other.parameters.saveState (other, other.apvts, false, false);

            buildDistinctKit (*processor);
            before = snapshotOf (*processor);
        }

        // The copy constructor of XmlElement copies the whole tree, so edits made for one case
        // never reach otherState or the next case.
        std::unique_ptr<juce::XmlElement> mutatedState (const std::function<void (juce::XmlElement&)>& mutate)
        {
            auto copy = std::make_unique<juce::XmlElement> (*otherState);
            mutate (*copy);
            return copy;
        }

        // Passes the bytes on as they are and adds no header, so the caller decides whether there
        // is one and whether its length is true.
        void loadBlock (const void* data, size_t size)
        {
            processor->setStateInformation (data, (int) size);
        }

        // Compares the sound and the current preset's details separately, so a load that left the
        // pads alone but changed the name or tempo is noticed too.
        void expectKitUnchanged()
        {
            expectSameSound (before, snapshotOf (*processor));
            expectSamePreset (before.current, processor->parameters.current);
        }

        std::unique_ptr<juce::XmlElement> otherState;
        KitSnapshot otherKit;
        KitSnapshot before;
    };

    // Builds text, not an element tree, because XmlElement writes its children recursively and
    // would itself run out of stack at such depths. The tags are balanced, so depth is the only
    // thing wrong with the document.
    juce::String deeplyNested (int levels)
    {
        juce::MemoryOutputStream text;
        text << "<Velmora name=\"deep\"><Parameters/>";

        for (int i = 0; i < levels; ++i)
            text << "<Pad index=\"0\">";

        for (int i = 0; i < levels; ++i)
            text << "</Pad>";

        text << "</Velmora>";
        return text.toString();
    }
}

// The counterpart to the tests that expect no change: it shows that the other kit's state really
// does load and replace the present one. Without it, a loader that ignored all input would pass
// those tests.
TEST_F (HostileInput, AValidStateOfAnotherKitReplacesTheKit)
{
    restore (*processor, blockOf (*otherState));
    expectSameSound (otherKit, snapshotOf (*processor));
    expectUsableKit (*processor, "valid");
}

TEST_F (HostileInput, InputThatHoldsNoKitKeepsTheKit)
{
    // Each case makes raw bytes, not an element, because several of them are wrong in the header
    // or length and no XML tree could express that. The valid state is passed in for cases that
    // borrow from it.
    struct Case { const char* name; std::function<juce::MemoryBlock (const juce::XmlElement&)> make; };

    // The last cases damage the header itself. One claims 2147483647 bytes where only five follow,
    // so trusting the length would read far past the end; another has the top bit of the length
    // set, which makes it negative as a signed int.
    const Case cases[] = {
        { "root without children", [] (const juce::XmlElement& valid)
          {
              // Uses the tag of a real state, so the root's name alone does not give it away. The
              // name and tempo would show up in the preset comparison if the loader took them
              // before noticing that there are no children.
              juce::XmlElement root (valid.getTagName());
              root.setAttribute ("name", "empty");
              root.setAttribute ("bpm", 77);
              return blockOf (root);
          } },
        { "root with text only", [] (const juce::XmlElement&)
          {
              auto root = juce::parseXML ("<Velmora name=\"text\">just text</Velmora>");
              return blockOf (*root);
          } },
        { "a sample file's pad element", [] (const juce::XmlElement& valid) { return blockOf (*valid.getChildElement (1)); } },
        { "another document", [] (const juce::XmlElement&) { return blockOf (*juce::parseXML ("<Settings><Value/></Settings>")); } },
        { "nested far too deep", [] (const juce::XmlElement&)
          {
              const auto text = deeplyNested (200000);
              juce::MemoryOutputStream block;
              // writeInt writes the low byte first, so the number lands as the four characters
              // VC2! that the header cases below spell out. The length counts the terminating zero
              // byte, which has to be written separately because streaming a string leaves it out.
              block.writeInt (0x21324356);
              block.writeInt ((int) text.getNumBytesAsUTF8() + 1);
              block << text;
              block.writeByte (0);
              return block.getMemoryBlock();
          } },
        { "no block", [] (const juce::XmlElement&) { return juce::MemoryBlock(); } },
        { "header only", [] (const juce::XmlElement&) { return juce::MemoryBlock ("VC2!\0\0\0\0", 8); } },
        { "header claiming more than there is", [] (const juce::XmlElement&) { return juce::MemoryBlock ("VC2!\xff\xff\xff\x7f<Vel", 13); } },
        { "negative length", [] (const juce::XmlElement&) { return juce::MemoryBlock ("VC2!\x00\x00\x00\x80<Velmora/>", 18); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = c.make (*otherState);
        // For the empty block this passes a null pointer with size 0.
        loadBlock (block.getData(), block.getSize());
        // The kit is not rebuilt between cases, so the first case that changes it also fails the
        // ones after it. The first failure in the output is the one to look at.
        expectKitUnchanged();
    }

    expectUsableKit (*processor, "after every case");
}

TEST_F (HostileInput, RandomBytesChangeNothing)
{
    // The fixed seed produces the same bytes on each run, so a failure can be repeated.
    juce::Random random (20240305);

    // Sizes 7, 8 and 9 sit on either side of the eight-byte header of marker and length.
    for (int size : { 1, 7, 8, 9, 64, 1000, 70000 })
    {
        for (int round = 0; round < 5; ++round)
        {
            juce::MemoryBlock noise ((size_t) size);
            random.fillBitsRandomly (noise.getData(), noise.getSize());

            // Half of them carry a valid header, so that the text itself is random.
            juce::MemoryOutputStream block;

            if (round % 2 == 0)
            {
                block.writeInt (0x21324356);
                block.writeInt (size);
            }

            // With the header in front the block is eight bytes longer than size, and the stored
            // length matches the noise that follows it.
            block << noise;
            loadBlock (block.getData(), block.getDataSize());
        }
    }

    // Checked once after all the loads: a change made by any of them would still be visible here
    // unless a later one happened to undo it.
    expectKitUnchanged();
    expectUsableKit (*processor, "random");
}

TEST_F (HostileInput, TruncatedStatesLeaveAUsableKit)
{
    const auto valid = blockOf (*otherState);
    const auto size = (int) valid.getSize();

    // Tries about a hundred cuts spread evenly over the block: 9700 bytes would give steps of 100
    // and cuts from 0 to 9600. The full size is left out because that is the valid state. The
    // lower limit of 1 keeps the loop moving for blocks shorter than 97 bytes.
    for (int cut = 0; cut < size; cut += juce::jmax (1, size / 97))
    {
        loadBlock (valid.getData(), (size_t) cut);
        // Only usability is required here, since a cut block may or may not yield something to
        // load. The kit carries over from cut to cut, so later cuts also run on whatever earlier
        // ones left.
        expectUsableKit (*processor, "cut at " + juce::String (cut));

        // One bad cut tends to be followed by many more, so the first failure ends the loop and
        // keeps the output readable.
        if (HasFailure())
            break;
    }
}

TEST_F (HostileInput, ValuesThatCannotBeUsedKeepThePresentOnes)
{
    // One edit to the other kit's state and the check that belongs to it. The check runs after the
    // load and captures its surroundings by reference, so it sees the snapshot taken for its own
    // case.
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> mutate;
        std::function<void()> expect;
    };

    auto pad = [this] (int i) -> Pad& { return processor->getPad (i); };
    auto& sequencer = processor->sequencer;
    auto& current = processor->parameters.current;

    // The present kit has 32 steps and the state 64, so a length of 32 shows that the value was
    // kept, not loaded. Bad lengths and buses are ignored, whereas a tempo that is too fast is
    // limited to 999. The huge bus is 2^32 + 1, which would turn into the valid bus 1 if it were
    // cut to 32 bits before being checked.
    const std::vector<Case> cases = {
        { "length missing", [] (juce::XmlElement& r) { sequencerElement (r)->removeAttribute ("length"); },
          [&] () { EXPECT_EQ (sequencer.numSteps.load(), 32); } },
        { "length 0", [] (juce::XmlElement& r) { sequencerElement (r)->setAttribute ("length", 0); },
          [&] () { EXPECT_EQ (sequencer.numSteps.load(), 32); } },
        { "length 20", [] (juce::XmlElement& r) { sequencerElement (r)->setAttribute ("length", 20); },
          [&] () { EXPECT_EQ (sequencer.numSteps.load(), 32); } },
        { "length -16", [] (juce::XmlElement& r) { sequencerElement (r)->setAttribute ("length", -16); },
          [&] () { EXPECT_EQ (sequencer.numSteps.load(), 32); } },
        { "length beyond int", [] (juce::XmlElement& r) { sequencerElement (r)->setAttribute ("length", "99999999999999999999"); },
          [&] () { EXPECT_EQ (sequencer.numSteps.load(), 32); } },
        { "huge repeat counts and velocities", [] (juce::XmlElement& r)
          {
              // Notes are limited, not ignored: 2000000000 repeats become 6 and velocity 1000
              // becomes 127, while -3 repeats and velocity -5 both become 1. The first two note
              // elements belong to cells 0 and 1 of step 0.
              auto* note = sequencerElement (r)->getChildElement (0);
              note->setAttribute ("repeat_times", "2000000000");
              note->setAttribute ("velocity", 1000);
              auto* second = sequencerElement (r)->getChildElement (1);
              second->setAttribute ("repeat_times", -3);
              second->setAttribute ("velocity", -5);
          },
          [&] ()
          {
              EXPECT_EQ (sequencer.steps[0][0].repeatTimes, 6);
              EXPECT_EQ (sequencer.steps[0][0].velocity, 127);
              EXPECT_EQ (sequencer.steps[0][1].repeatTimes, 1);
              EXPECT_EQ (sequencer.steps[0][1].velocity, 1);
          } },
        { "notes outside the pattern", [] (juce::XmlElement& r)
          {
              // One position past each end of both axes, plus a pair so large that a combined cell
              // index such as step * 8 + index would overflow an int. There is no value to
              // compare; the case passes if the load survives and the kit stays usable.
              for (auto [step, index] : std::vector<std::pair<int, int>> { { 64, 0 }, { -1, 0 }, { 0, 8 }, { 0, -1 }, { 1 << 30, 1 << 30 } })
              {
                  auto* note = sequencerElement (r)->createNewChildElement ("Note");
                  note->setAttribute ("step", step);
                  note->setAttribute ("index", index);
                  note->setAttribute ("on", 1);
              }
          },
          [] () {} },
        { "tempo 0", [] (juce::XmlElement& r) { r.setAttribute ("bpm", 0); },
          [&] () { EXPECT_EQ (current.bpm, before.current.bpm); EXPECT_EQ (current.name, "Other kit"); } },
        { "negative tempo", [] (juce::XmlElement& r) { r.setAttribute ("bpm", -120.5); },
          [&] () { EXPECT_EQ (current.bpm, before.current.bpm); } },
        { "tempo no number", [] (juce::XmlElement& r) { r.setAttribute ("bpm", "fast"); },
          [&] () { EXPECT_EQ (current.bpm, before.current.bpm); } },
        { "tempo huge", [] (juce::XmlElement& r) { r.setAttribute ("bpm", "1e300"); },
          [&] () { EXPECT_EQ (current.bpm, 10); } }, // "1e300" reads as the integer 1
        { "tempo too fast", [] (juce::XmlElement& r) { r.setAttribute ("bpm", "123456789"); },
          [&] () { EXPECT_EQ (current.bpm, 999); } },
        { "bus 9", [] (juce::XmlElement& r) { padElement (r, 0)->setAttribute ("bus", 9); },
          [&] () { EXPECT_EQ (pad (0).bus, before.pads[0].bus); EXPECT_EQ (pad (1).bus, otherKit.pads[1].bus); } },
        { "bus -1", [] (juce::XmlElement& r) { padElement (r, 1)->setAttribute ("bus", -1); },
          [&] () { EXPECT_EQ (pad (1).bus, before.pads[1].bus); } },
        { "bus huge", [] (juce::XmlElement& r) { padElement (r, 2)->setAttribute ("bus", "4294967297"); },
          [&] () { EXPECT_EQ (pad (2).bus, before.pads[2].bus); } },
        { "unknown instrument and genre", [] (juce::XmlElement& r)
          {
              // The pad's instrument and genre keep their present values, but a name that is not
              // recognised must not discard the whole pad, so the sample is expected from the
              // state.
              padElement (r, 3)->setAttribute ("instrument", "Cowbell");
              padElement (r, 3)->setAttribute ("genre", "Polka");
              padElement (r, 4)->setAttribute ("instrument", "");
          },
          [&] ()
          {
              EXPECT_EQ (pad (3).instrument, before.pads[3].instrument);
              EXPECT_EQ (pad (3).genre, before.pads[3].genre);
              EXPECT_EQ (pad (4).instrument, before.pads[4].instrument);
              // the rest of the pad still loads
              EXPECT_EQ (samplesOf (pad (3).liveSample()), otherKit.pads[3].sample);
          } },
        { "instrument absent reads as Kick", [] (juce::XmlElement& r) { padElement (r, 5)->removeAttribute ("instrument"); },
          [&] () { EXPECT_EQ (pad (5).instrument, 0); } },
        { "envelope start after end", [] (juce::XmlElement& r)
          {
              // Start and end contradict each other, so the pad's whole envelope is kept as it
              // was, not just these two points.
              envelopeElement (r, 0, Pad::SAMPLE_START)->setAttribute ("value", 0.9);
              envelopeElement (r, 0, Pad::SAMPLE_END)->setAttribute ("value", 0.1);
          },
          [&] () { EXPECT_EQ (snapshotOf (*processor).pads[0].envelope, before.pads[0].envelope); } },
        { "envelope fades overlapping", [] (juce::XmlElement& r)
          {
              // The fades ask for 1.5 in a span of 1.0. This can be repaired, so the envelope is
              // loaded and both fades come out at 0.5, which fills the span exactly.
              envelopeElement (r, 1, Pad::SAMPLE_START)->setAttribute ("value", 0.0);
              envelopeElement (r, 1, Pad::FADE_IN)->setAttribute ("value", 0.75);
              envelopeElement (r, 1, Pad::FADE_OUT)->setAttribute ("value", 0.75);
              envelopeElement (r, 1, Pad::SAMPLE_END)->setAttribute ("value", 1.0);
          },
          [&] ()
          {
              EXPECT_FLOAT_EQ (pad (1).getEnvelope()[Pad::FADE_IN], 0.5f);
              EXPECT_FLOAT_EQ (pad (1).getEnvelope()[Pad::FADE_OUT], 0.5f);
          } },
        { "envelope values out of range or not numbers", [] (juce::XmlElement& r)
          {
              // Only the end has one definite answer, 7 limited to 1. The other three points are
              // left to the general check, which requires them to be in range and in order.
              envelopeElement (r, 2, Pad::SAMPLE_START)->setAttribute ("value", "-5");
              envelopeElement (r, 2, Pad::FADE_IN)->setAttribute ("value", "nan");
              envelopeElement (r, 2, Pad::FADE_OUT)->setAttribute ("value", "1e999");
              envelopeElement (r, 2, Pad::SAMPLE_END)->setAttribute ("value", "7");
          },
          [&] () { EXPECT_EQ (pad (2).getEnvelope()[Pad::SAMPLE_END], 1.0f); } },
        { "imported pad with a short sample", [] (juce::XmlElement& r) { padElement (r, 6)->setAttribute ("instrument", "Imported"); },
          [&] () { EXPECT_EQ (pad (6).imported.getNumSamples(), 16384); } },
        { "imported pad without a sample", [] (juce::XmlElement& r)
          {
              padElement (r, 7)->setAttribute ("instrument", "Imported");
              padElement (r, 7)->removeAttribute ("sample");
          },
          [&] ()
          {
              // The live sample stays the present one, and the imported buffer must have its full
              // length all the same, because the pad is now marked as imported.
              EXPECT_EQ (samplesOf (pad (7).liveSample()), before.pads[7].sample);
              EXPECT_EQ (pad (7).imported.getNumSamples(), 16384);
          } },
        { "truncated sample data", [] (juce::XmlElement& r)
          {
              auto* p = padElement (r, 0);
              // 1003 characters are 250 groups of four with three left over. The leftover is
              // dropped, and the 750 bytes from the whole groups make 375 samples of two bytes.
              p->setAttribute ("sample", p->getStringAttribute ("sample").substring (0, 1003)); // mid-group
          },
          [&] ()
          {
              const auto loaded = samplesOf (pad (0).liveSample());
              // Has to stop the check on a mismatch: std::equal walks as far as the loaded samples
              // go and would run past the other range if too many had been loaded.
              ASSERT_EQ (loaded.size(), 375u); // 250 whole groups of 3 bytes, 1.5 samples each
              EXPECT_TRUE (std::equal (loaded.begin(), loaded.end(), otherKit.pads[0].sample.begin()));
          } },
        { "sample data that is not Base64 at all", [] (juce::XmlElement& r) { padElement (r, 1)->setAttribute ("sample", "!!!!"); },
          [&] () { EXPECT_EQ (samplesOf (pad (1).liveSample()), before.pads[1].sample); } },
        { "truncated latent vector", [] (juce::XmlElement& r)
          {
              auto* p = padElement (r, 2);
              // 21 characters are five groups of four and one left over. The five groups would
              // give 15 bytes, which is not a whole number of four-byte floats, so the present
              // vector is kept.
              p->setAttribute ("input", p->getStringAttribute ("input").substring (0, 21));
          },
          [&] () { EXPECT_EQ (pad (2).latent, before.pads[2].latent); } },
        { "short latent vector", [] (juce::XmlElement& r) { padElement (r, 3)->setAttribute ("input", "AAAAPw=="); },
          [&] ()
          {
              // The text holds a single float. The loader accepts it and fills the vector with
              // zeros up to index 127, unlike the truncated one above, which is refused.
              ASSERT_EQ (pad (3).latent.size(), 1u);
              EXPECT_EQ (pad (3).latent[0][0], 0.5f);
              EXPECT_EQ (pad (3).latent[0][127], 0.0f);
          } },
        { "empty latent vector", [] (juce::XmlElement& r) { padElement (r, 4)->setAttribute ("input", ""); },
          [&] ()
          {
              // An empty attribute does not count as unusable: it replaces the present latent with
              // one vector of 128 zeros.
              ASSERT_EQ (pad (4).latent.size(), 1u);
              EXPECT_EQ (pad (4).latent[0], std::vector<float> (128, 0.0f));
          } },
        { "pad index outside the kit", [] (juce::XmlElement& r)
          {
              // The index attribute decides which pad an element belongs to, not its position.
              // With 8 and -1, the values just outside the kit, nothing addresses pads 0 and 1, so
              // both keep their samples.
              padElement (r, 0)->setAttribute ("index", 8);
              padElement (r, 1)->setAttribute ("index", -1);
          },
          [&] ()
          {
              EXPECT_EQ (samplesOf (pad (0).liveSample()), before.pads[0].sample);
              EXPECT_EQ (samplesOf (pad (1).liveSample()), before.pads[1].sample);
          } },
        { "no parameter element", [] (juce::XmlElement& r) { r.removeChildElement (r.getChildByName ("Parameters"), true); },
          [&] ()
          {
              // The present parameters stay, yet the pads are still taken from the state: a
              // missing part does not hold back the others.
              EXPECT_EQ (snapshotOf (*processor).parameters, before.parameters);
              EXPECT_EQ (samplesOf (pad (0).liveSample()), otherKit.pads[0].sample);
          } },
        { "parameter values out of range", [] (juce::XmlElement& r)
          {
              auto* list = r.getChildByName ("Parameters");
              list->getChildElement (0)->setAttribute ("value", "1e38");
              list->getChildElement (1)->setAttribute ("value", "-1e38");
              list->getChildElement (2)->setAttribute ("value", "many");
          },
          [] () {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each case starts from the distinct kit.
        buildDistinctKit (*processor);
        // Must follow the rebuild and come before the load, since the checks compare with this
        // snapshot.
        before = snapshotOf (*processor);

        restore (*processor, blockOf (*mutatedState (c.mutate)));
        // The case's own expectation comes first, then the limits that hold for any kit. Cases
        // with an empty expectation rely entirely on the second.
        c.expect();
        expectUsableKit (*processor, c.name);
    }
}

namespace
{
    /** Every number that the state stores as text: the parameter values, the tempo and
        the envelope points. */
    juce::StringArray storedNumbers (const juce::XmlElement& root)
    {
        // A missing tempo enters the list as an empty string instead of being skipped, so the
        // caller gets to judge it.
        juce::StringArray numbers { root.getStringAttribute ("bpm") };

        // Goes exactly two levels down, where the parameter entries and the envelope points sit.
        // Notes are on the same level but are passed over, as only elements with a value attribute
        // count.
        for (auto* child : root.getChildIterator())
            for (auto* grandchild : child->getChildIterator())
                if (grandchild->hasAttribute ("value"))
                    numbers.add (grandchild->getStringAttribute ("value"));

        return numbers;
    }

    void expectOnlyFiniteNumbers (const juce::XmlElement& root, const juce::String& context)
    {
        for (auto& text : storedNumbers (root))
        {
            const auto number = StateCoding::leadingNumber (text);
            EXPECT_TRUE (number.has_value() && std::isfinite (*number)) << context << ": \"" << text << "\"";
        }
    }

    // Returns the first entry with this id, or an empty string if there is none. The root must
    // have a parameter list, as it is dereferenced without a check.
    juce::String storedValue (const juce::XmlElement& root, const juce::String& id)
    {
        for (auto* parameter : root.getChildByName ("Parameters")->getChildIterator())
            if (parameter->getStringAttribute ("id") == id)
                return parameter->getStringAttribute ("value");

        return {};
    }
}

TEST_F (HostileInput, StoredParameterValuesThatAreNoNumberGiveTheDefaultAndInfinitiesTheRangeEnds)
{
    enum class Gives { theDefault, theTop, theBottom };
    struct Case { const char* text; Gives gives; };

    // 1e309 is larger than a double can hold and so reads as infinity, which is why it is expected
    // to give the top of the range just like inf.
    const Case cases[] = {
        { "nan", Gives::theDefault }, { "-nan", Gives::theDefault }, { " nan", Gives::theDefault }, { "", Gives::theDefault },
        { "inf", Gives::theTop }, { "-inf", Gives::theBottom }, { "1e309", Gives::theTop },
    };

    const auto presetFile = velmora::USER_PRESET_DIRECTORY.getChildFile ("Stored.velmora");
    Parameters::Preset preset;
    preset.file = "Stored.velmora";

    // The same state goes in by both routes, as a host's block and as a preset file, so the two
    // cannot drift apart in how they treat such values. The assertion inside the second only
    // leaves that lambda.
    const std::function<void (const juce::XmlElement&)> loaders[] = {
        [this] (const juce::XmlElement& state) { restore (*processor, blockOf (state)); },
        [&] (const juce::XmlElement& state)
        {
            ASSERT_TRUE (StateCoding::writeDocument (state, presetFile));
            processor->parameters.loadStateFromPreset (preset, *processor, processor->apvts);
        },
    };

    for (auto& c : cases)
    {
        const auto state = mutatedState ([&c] (juce::XmlElement& r)
        {
            for (auto* parameter : r.getChildByName ("Parameters")->getChildIterator())
                parameter->setAttribute ("value", c.text);

            // The framework takes an entry of any tag with a parameter's identifier.
            r.getChildByName ("Parameters")->getChildElement (0)->setTagName ("Other");
        });

        for (int way = 0; way < 2; ++way)
        {
            const auto context = juce::String ("\"") + c.text + "\" " + (way == 0 ? "in a host's state" : "in a preset file");
            SCOPED_TRACE (context.toStdString());
            // Rebuilt for each route, so that the first load always has to move the parameters
            // away from the distinct kit's values.
            buildDistinctKit (*processor);

            // Twice: the second load finds each parameter at the value already.
            for (int load = 0; load < 2; ++load)
            {
                loaders[way] (*state);

                // In plain values, which a NaN stays through: an on/off parameter reads any
                // value below one half as off.
                for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
                {
                    auto* parameter = processor->getParameter ((Parameters::ParamID) id);
                    const auto& range = parameter->getNormalisableRange();
                    // The default is stored as a fraction from 0 to 1 and has to be converted,
                    // while the ends of the range are plain values already.
                    const float expected = c.gives == Gives::theDefault ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                         : c.gives == Gives::theTop ? range.end : range.start;
                    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), expected) << Parameters::PARAM_IDS[id];
                }

                // Both ways of writing a state are checked, because a value that is not finite
                // would return with the next load.
                expectOnlyFiniteNumbers (*processor->parameters.saveState (*processor, processor->apvts, false, false), context + ", saved");
                expectOnlyFiniteNumbers (*processor->parameters.createStateXml (*processor, processor->apvts, true), context + ", as a preset");
            }
        }
    }

    // The framework reads the first of two values and its writer keeps the last.
    const auto twice = otherState->toString().replace ("<PARAM id=\"MASTER_VOLUME\" value=\"",
                                                       "<PARAM id=\"MASTER_VOLUME\" value=\"1.5\" value=\"");
    // If the text searched for ever changes, the replacement finds nothing and the checks below
    // would run on an ordinary state. The doubled attribute has to be made in the text because
    // setAttribute overwrites an existing one.
    ASSERT_NE (twice, otherState->toString());
    restore (*processor, blockOf (*juce::parseXML (twice)));
    const auto savedOnce = processor->parameters.saveState (*processor, processor->apvts, false, false);
    EXPECT_EQ (processor->getParam (Parameters::MASTER_VOLUME)->load(), 1.5f);
    // Sound and save must agree on 1.5. If the save held the other value, the volume would change
    // on the next load.
    EXPECT_EQ (storedValue (*savedOnce, "MASTER_VOLUME"), "1.5");

    // A host may set NaN through the parameters themselves: the save holds the defaults.
    for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
        processor->getParameter ((Parameters::ParamID) id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto saved = processor->parameters.saveState (*processor, processor->apvts, false, false);
    expectOnlyFiniteNumbers (*saved, "set to NaN by the host");

    for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
    {
        auto* parameter = processor->getParameter ((Parameters::ParamID) id);

        // Some parameters may turn the NaN into a real value on the way in. Only those that still
        // hold it must be saved with their default; the check above covers the rest.
        if (std::isnan (parameter->getValue()))
        {
            EXPECT_EQ (StateCoding::leadingNumber (storedValue (*saved, Parameters::PARAM_IDS[id])),
                       (double) parameter->convertFrom0to1 (parameter->getDefaultValue())) << Parameters::PARAM_IDS[id];
        }
    }
}

TEST_F (HostileInput, HostileFilesAreTreatedLikeHostileStates)
{
    const auto valid = otherState->toString();
    const auto sampleText = Parameters::createPadXml (processor->getPad (0))->toString();
    juce::Random random (77);

    // Mixes text that is no XML, roots without content and extreme nesting. The cuts added below
    // start at 0 and use about 41 steps, with a lower limit of 1 so that a short text cannot stall
    // the loop.
    std::vector<juce::String> texts { "", "not xml", "<Velmora/>", "<Pad/>", deeplyNested (200000) };

    for (int cut = 0; cut < sampleText.length(); cut += juce::jmax (1, sampleText.length() / 41))
        texts.push_back (sampleText.substring (0, cut));

    for (int cut = 0; cut < valid.length(); cut += juce::jmax (1, valid.length() / 41))
        texts.push_back (valid.substring (0, cut));

    for (int i = 0; i < 8; ++i)
    {
        juce::MemoryBlock bytes ((size_t) (1 + random.nextInt (5000)));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        texts.push_back (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
    }

    const auto presetFile = velmora::USER_PRESET_DIRECTORY.getChildFile ("Hostile.velmora");
    const auto sampleFile = velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Hostile.sample");
    Parameters::Preset preset;
    preset.file = "Hostile.velmora";

    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Each text is written as both kinds of file, so the preset loader also meets pad
        // documents and the sample loader whole kits.
        presetFile.replaceWithText (texts[i]);
        sampleFile.replaceWithText (texts[i]);

        // Scanning the preset directory reads the file before anyone selects it, so it is
        // exercised separately from loading.
        processor->parameters.refreshPresets (false);
        processor->parameters.loadStateFromPreset (preset, *processor, processor->apvts);
        Parameters::loadSample (processor->getPad (0), sampleFile);

        Parameters::Sample entry;
        if (auto root = StateCoding::parseFile (sampleFile))
            Parameters::readLibraryEntry (*root, entry);

        // Here -1 is allowed, unlike for a pad of the kit. When the file cannot be parsed, the
        // entry keeps its initial values, and those must pass as well.
        EXPECT_TRUE (entry.instrument >= -1 && entry.instrument < Pad::NUM_INSTRUMENTS);
        expectUsableKit (*processor, "text " + juce::String ((int) i));

        if (HasFailure())
            break;
    }
}

TEST_F (HostileInput, DocumentsBeyondTheParsersLimitsAreRefusedBeforeParsing)
{
    // The largest kit document, with a 64-step pattern, is read.
    processor->sequencer.setNumSteps (64);
    const auto largest = processor->parameters.saveState (*processor, processor->apvts, false, false)->toString();
    // Guards the limits from the other side: set too tight, they would refuse the user's own kits.
    EXPECT_NE (StateCoding::parseDocument (largest), nullptr);

    // Nesting deep enough to exhaust the parser's stack is refused however it hides:
    // behind quotes, in comments or in an attribute the parser does not read as one.
    for (const auto& hiding : juce::StringArray { "<Pad>", "<Pad x=\"/>\">", "<Pad x='<!--'>", "<Pad \"" })
    {
        juce::MemoryOutputStream text;
        text << "<Velmora>";

        // Together with the root this writes MAX_ELEMENTS + 1 opening tags, none of which is
        // closed.
        for (int i = 0; i < StateCoding::MAX_ELEMENTS; ++i)
            text << hiding;

        EXPECT_EQ (StateCoding::parseDocument (text.toString()), nullptr) << hiding;
    }

    EXPECT_EQ (StateCoding::parseDocument (deeplyNested (200000)), nullptr);

    // Found by fuzzing: the parser loops for ever on a processing instruction that is
    // followed by text inside an element, also one inside quotes. Only a leading one may stand.
    EXPECT_EQ (StateCoding::parseDocument ("<?" "?><V e=\"\"><?" "?>*"), nullptr);
    EXPECT_EQ (StateCoding::parseDocument ("<s><u\"<?" "?>\""), nullptr);
    EXPECT_NE (StateCoding::parseDocument (" <?xml version=\"1.0\"?>\r\n<Velmora/>"), nullptr);

    // Declared entities expand recursively; kit documents never declare any.
    EXPECT_EQ (StateCoding::parseDocument ("<!DOCTYPE v [<!ENTITY e \"<b>&e;\">]><v>&e;</v>"), nullptr);
    // Comments and CDATA sections remain allowed, so the checks have to read past them and cannot
    // simply refuse any markup starting with an exclamation mark.
    EXPECT_NE (StateCoding::parseDocument ("<v><!-- note --><![CDATA[x]]></v>"), nullptr);
}

TEST_F (HostileInput, TextThatIsNotUtf8IsRefused)
{
    // Found by fuzzing: a sample file with stray bytes that the framework's parser
    // reads as an entity, steps back over, and reads again without end. A host's
    // state block is text taken as UTF-8 as it stands, so it is refused; a file is
    // read by the framework as 8-bit text when it is not UTF-8, and is then harmless.
    const auto fixture = TestHome::fixture ("state/hostile/not-utf8-entity.sample");
    // Without the fixture the checks below would run on empty data and pass without testing
    // anything.
    ASSERT_TRUE (fixture.existsAsFile());
    Parameters::loadSample (processor->getPad (0), fixture);
    expectUsableKit (*processor, "as a file");
    // Loading the file may have changed pad 0, so the kit and its snapshot are renewed before the
    // block is expected to change nothing.
    buildDistinctKit (*processor);
    before = snapshotOf (*processor);

    juce::MemoryBlock bytes;
    fixture.loadFileAsData (bytes);
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    // The header is correct and the length true, so a refusal can only come from the text itself.
    block.writeInt ((int) bytes.getSize());
    block << bytes;
    loadBlock (block.getData(), block.getDataSize());
    expectKitUnchanged();

    // Both bytes are continuation bytes with no lead byte before them, which UTF-8 does not
    // permit.
    EXPECT_EQ (StateCoding::parseDocument (juce::String::fromUTF8 ("<Velmora name=\"\xa6\xbb\"/>")), nullptr);
    // The two escaped bytes are a valid UTF-8 pair, so characters outside ASCII are still
    // accepted. The c after them is written as an escape because a hex escape takes in all the hex
    // digits that follow, and a plain c is one.
    EXPECT_NE (StateCoding::parseDocument (juce::String::fromUTF8 ("<Velmora name=\"K\xc3\xbc\x63he\"/>")), nullptr);
}

