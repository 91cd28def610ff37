/*
 * Tests the sequencer's pattern files end to end: cells and parameters are set, generateFiles
 * writes a MIDI file (mode 1) or a WAV loop (mode 0), and the result is read back through JUCE's
 * own readers and compared with ticks, samples and levels worked out by hand. Import runs the
 * other way, from files built here or stored as fixtures, through convertFromMidi, into the step
 * grid. The tests share the processor from the fixture, and the export folder stays on disk
 * between them, so a test that breaks the folder has to put it back.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "TestHome.h"

#include "engine/Constants.h"
#include "engine/Profile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // One note-on as a plain value, so a test can compare a whole exported track with a literal
    // list in a single EXPECT_EQ.
    struct Note
    {
        int tick;
        int note;
        int velocity;

        bool operator== (const Note& other) const
        {
            return tick == other.tick && note == other.note && velocity == other.velocity;
        }
    };

    // GoogleTest picks this operator up when it prints a mismatch; it has to sit in the same
    // namespace as Note to be found.
    std::ostream& operator<< (std::ostream& out, const Note& n)
    {
        return out << "{" << n.tick << ", " << n.note << ", " << n.velocity << "}";
    }

    // Fields other than on and velocity keep the defaults of StepNote, so a test that wants
    // repeats sets them on the returned copy.
    Sequencer::StepNote cellOn (int velocity = 100)
    {
        Sequencer::StepNote cell;
        cell.on = true;
        cell.velocity = velocity;
        return cell;
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function with a
    // result. After a failure the caller may therefore receive a file without tracks.
    juce::MidiFile readMidi (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        EXPECT_TRUE (in.openedOk() && midi.readFrom (in)) << file.getFullPathName();
        return midi;
    }

    // Looks at the first track alone and gives an empty list when there is none. A note-on of
    // velocity 0 is left out, since isNoteOn treats it as a note-off. JUCE keeps tick times as
    // doubles, hence the rounding.
    std::vector<Note> noteOns (const juce::MidiFile& midi)
    {
        std::vector<Note> notes;

        if (midi.getNumTracks() > 0)
            for (auto* event : *midi.getTrack (0))
                if (event->message.isNoteOn())
                    notes.push_back ({ juce::roundToInt (event->message.getTimeStamp()),
                                       event->message.getNoteNumber(), event->message.getVelocity() });

        return notes;
    }

    /** A WAV file as the framework's reader sees it. */
    struct Wav
    {
        double sampleRate = 0.0;
        int channels = 0;
        int bits = 0;
        juce::AudioBuffer<float> samples;
    };

    // Records a test failure and returns a Wav with no channels or samples if the file can't be
    // opened as WAV, so callers should check the length before they index into it.
    Wav readWav (const juce::File& file)
    {
        juce::WavAudioFormat format;
        // The reader takes over the released stream; the final true has the stream deleted as well
        // if no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        Wav wav;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "not a WAV file: " << file.getFullPathName();
            return wav;
        }

        wav.sampleRate = reader->sampleRate;
        wav.channels = (int) reader->numChannels;
        wav.bits = (int) reader->bitsPerSample;
        // The buffer must have its full size before the read, which fills existing memory and does
        // not grow it.
        wav.samples.setSize (wav.channels, (int) reader->lengthInSamples);
        reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return wav;
    }

    /** The largest absolute sample of a channel in [start, end). */
    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        // getMagnitude wants a length, not an end index, so the half-open range is converted here.
        return buffer.getMagnitude (channel, start, end - start);
    }

    /** The first sample index of a channel that is not silent, or -1. */
    int firstSound (const juce::AudioBuffer<float>& buffer, int channel = 0)
    {
        // The threshold of 1.0e-4 sits just above three steps of 16-bit audio (3 / 32768 is about
        // 0.00009), so rounding noise in a file does not count as sound.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > 1.0e-4f)
                return i;

        return -1;
    }

    /** A steady 1 kHz tone of the given length at 44100 Hz. */
    std::vector<float> tone (int length)
    {
        // One cycle lasts 44.1 samples, so a window of 45 samples or more holds a complete cycle
        // and its peak follows the tone's level.
        return PadSamples::make (length, [] (int i) { return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * (float) i / 44100.0f); });
    }

    /** Writes a one-track MIDI file of note-ons (tick, note, velocity) with the given resolution. */
    juce::File writeMidi (const juce::String& name, int ticksPerQuarterNote, const std::vector<Note>& notes)
    {
        // The note-offs come 10 ticks after their hits, well inside the 24 ticks of a sixteenth at
        // 96 ticks per quarter note, so neighbouring notes don't overlap in files of that
        // resolution.
        juce::MidiMessageSequence track;

        for (auto& n : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.tick);
            track.addEvent (juce::MidiMessage::noteOff (1, n.note), n.tick + 10);
        }

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarterNote);
        midi.addTrack (track);

        auto file = TestHome::root().getChildFile (name);
        // A FileOutputStream on an existing file starts at its end, so without this a file left by
        // an earlier run would be appended to.
        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out);
        return file;
    }
}

// Fixture for MIDI export and import. It pins the sample rate and tempo that the expected numbers
// in the tests are derived from.
class PatternFilesTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // At 120 bpm a sixteenth lasts 60 / 120 / 4 = 0.125 s, which is 5512.5 samples at 44100
        // Hz. Changing either value shifts the expected ticks, lengths and sample positions below.
        processor->parameters.sampleRate.store (44100.0);
        processor->parameters.current.bpm = 120;
    }

    Sequencer& sequencer() { return processor->sequencer; }

    // Mode 0 renders the WAV loop. A missing path is recorded as a failure and comes back as a
    // null File, which lets the caller run on to its own checks.
    juce::File exportLoop()
    {
        const auto paths = sequencer().generateFiles (0);
        EXPECT_EQ (paths.size(), 1);
        return paths.isEmpty() ? juce::File() : juce::File (paths[0]);
    }

    // The counterpart of exportLoop for mode 1, the MIDI file, with the same handling of a missing
    // path.
    juce::File exportMidi()
    {
        const auto paths = sequencer().generateFiles (1);
        EXPECT_EQ (paths.size(), 1);
        return paths.isEmpty() ? juce::File() : juce::File (paths[0]);
    }

    /** Every cell of the pattern's 64 steps as on/velocity pairs, for comparison. */
    std::vector<std::pair<bool, int>> cells()
    {
        // Flattened step by step, then pad by pad, and taken from the whole steps array rather
        // than the current pattern length, so changes in hidden steps show up too.
        std::vector<std::pair<bool, int>> all;

        for (auto& step : sequencer().steps)
            for (auto& cell : step)
                all.push_back ({ cell.on, cell.velocity });

        return all;
    }
};

//==============================================================================
TEST_F (PatternFilesTest, MidiExportHoldsTempoStepAndNoteLengths)
{
    // Step 1 is used because step 0 would land on tick 0 whatever the step length. A sixteenth is
    // 960 / 4 = 240 ticks, and the note lasts a sixth of that, 40 ticks, so it ends at 280.
    sequencer().setNote (1, 0, cellOn (100));
    const auto file = exportMidi();

    EXPECT_EQ (file.getParentDirectory(), velmora::USER_EXPORT_DIRECTORY);
    // The question marks leave room for eight characters of date and six of time around the T;
    // passing false makes the match case-sensitive.
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Velmora-Default-????????T??????.mid", false))
        << file.getFileName();

    // Type 1, one track, 960 ticks per quarter note.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The header is 14 bytes long: a four-byte id, a four-byte length and three 16-bit values. The
    // size is asserted first because the bytes are indexed directly below.
    ASSERT_GE (bytes.getSize(), 14u);
    const auto* header = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) header, 4), "MThd");
    // MIDI files store numbers with the high byte first, so the pair is joined by hand,
    // independent of the machine's byte order.
    EXPECT_EQ (header[8] << 8 | header[9], 1);
    EXPECT_EQ (header[10] << 8 | header[11], 1);
    EXPECT_EQ (header[12] << 8 | header[13], 960);

    const auto midi = readMidi (file);
    ASSERT_EQ (midi.getNumTracks(), 1);
    const auto& track = *midi.getTrack (0);
    // The count must be fatal, since events 0 to 3 are dereferenced below.
    ASSERT_EQ (track.getNumEvents(), 4);   // tempo, note-on, note-off, end of track

    const auto& tempo = track.getEventPointer (0)->message;
    ASSERT_TRUE (tempo.isTempoMetaEvent());
    EXPECT_EQ (tempo.getTimeStamp(), 0.0);
    // The tempo event holds whole microseconds per quarter note: 60 / 120 s is 500000.
    EXPECT_EQ (juce::roundToInt (tempo.getTempoSecondsPerQuarterNote() * 1000000.0), 500000);

    const auto& on = track.getEventPointer (1)->message;
    EXPECT_TRUE (on.isNoteOn());
    // The raw status byte pins the channel as well as the type: 0x90 is a note-on on channel 1.
    EXPECT_EQ (on.getRawData()[0], 0x90);
    EXPECT_EQ (on.getNoteNumber(), 36);
    EXPECT_EQ (on.getVelocity(), 100);
    EXPECT_EQ (on.getTimeStamp(), 240.0);

    const auto& off = track.getEventPointer (2)->message;
    // 0x80 shows that a real note-off is written, not a note-on of velocity 0, which JUCE's
    // isNoteOff would accept too.
    EXPECT_EQ (off.getRawData()[0], 0x80);
    EXPECT_EQ (off.getNoteNumber(), 36);
    EXPECT_EQ (off.getVelocity(), 0);
    EXPECT_EQ (off.getTimeStamp(), 280.0);

    EXPECT_TRUE (track.getEventPointer (3)->message.isEndOfTrackMetaEvent());
}

TEST_F (PatternFilesTest, MidiExportPlacesStepsBySwingAndRate)
{
    struct Case { int rate; float swing; std::vector<Note> expected; };

    // Swing delays the odd step by a factor of 1 + swing / 300 and leaves even steps in place. At
    // 60 step 1 moves from 240 to 240 × 1.2 = 288, and at 100 to 320. Rate 0 makes a step an
    // eighth, 480 ticks, so the same swing of 60 gives 576.
    const Case cases[] = {
        { 1,   0.0f, { { 0, 36, 100 }, { 240, 37, 100 }, { 480, 38, 100 } } },
        { 1,  60.0f, { { 0, 36, 100 }, { 288, 37, 100 }, { 480, 38, 100 } } },
        { 1, 100.0f, { { 0, 36, 100 }, { 320, 37, 100 }, { 480, 38, 100 } } },
        { 0,   0.0f, { { 0, 36, 100 }, { 480, 37, 100 }, { 960, 38, 100 } } },
        { 0,  60.0f, { { 0, 36, 100 }, { 576, 37, 100 }, { 960, 38, 100 } } },
    };

    // Step s plays pad s, so the note number tells which step an event came from.
    for (int s = 0; s < 3; ++s)
        sequencer().setNote (s, s, cellOn());

    for (auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", swing " + juce::String (c.swing));
        sequencer().setRate (c.rate);
        setParameter (Parameters::SEQ_SWING, c.swing);

        const auto midi = readMidi (exportMidi());
        EXPECT_EQ (noteOns (midi), c.expected);

        // Note-offs a sixth of a step after their hit.
        const int noteLength = c.rate == 0 ? 80 : 40;
        auto& track = *midi.getTrack (0);

        for (auto* event : track)
        {
            if (event->message.isNoteOn())
            {
                // The lookup needs note-ons linked to their note-offs, which readFrom has done
                // while loading. The expected length follows the unswung step, 240 / 6 = 40 or 480
                // / 6 = 80, so swing must not stretch the notes.
                EXPECT_EQ (track.getTimeOfMatchingKeyUp (track.getIndexOf (event)) - event->message.getTimeStamp(),
                           (double) noteLength);
            }
        }
    }
}

TEST_F (PatternFilesTest, MidiExportPlaysRepeatsAsPlaybackDoes)
{
    struct Case { int repeatRate; int repeatVelocity; int step; std::vector<Note> expected; };

    // Repeat rate 0 puts hits a quarter step apart (60 ticks), rate 1 half a step (120), so four
    // of them reach tick 360, inside the next step. With repeat velocity 1 the hits after the
    // first climb in quarters (25, 50, 75), with 2 they fall (75, 50, 25), and with 0 they stay
    // level.
    const Case cases[] = {
        { 0, 1, 0, { { 0, 36, 100 }, { 60, 36, 25 }, { 120, 36, 50 }, { 180, 36, 75 } } },
        { 1, 2, 0, { { 0, 36, 100 }, { 120, 36, 75 }, { 240, 36, 50 }, { 360, 36, 25 } } },
        { 0, 0, 1, { { 240, 36, 100 }, { 300, 36, 100 }, { 360, 36, 100 }, { 420, 36, 100 } } },
    };

    // Swing stretches the even step's repeats and shortens the odd one's: at 60 an
    // even step spans 240 x 1.2 ticks, an odd one 240 x 0.8.
    for (auto& c : cases)
    {
        SCOPED_TRACE ("repeat rate " + juce::String (c.repeatRate) + ", step " + juce::String (c.step));
        // The cases use different steps, so the cell of the previous case has to go or its hits
        // would appear in the next export.
        sequencer().clear();
        auto cell = cellOn (100);
        cell.repeatTimes = 4;
        cell.repeatRate = c.repeatRate;
        cell.repeatVelocity = c.repeatVelocity;
        sequencer().setNote (c.step, 0, cell);

        EXPECT_EQ (noteOns (readMidi (exportMidi())), c.expected);
    }

    sequencer().clear();
    auto swung = cellOn (100);
    swung.repeatTimes = 2;
    sequencer().setNote (0, 0, swung);
    sequencer().setNote (1, 1, swung);
    setParameter (Parameters::SEQ_SWING, 60.0f);

    // Step 0 spans 288 ticks, which puts its second hit at 144. Step 1 starts at 288 and spans
    // 192, which puts its second hit at 288 + 96 = 384.
    const std::vector<Note> expected { { 0, 36, 100 }, { 144, 36, 100 }, { 288, 37, 100 }, { 384, 37, 100 } };
    EXPECT_EQ (noteOns (readMidi (exportMidi())), expected);
}

TEST_F (PatternFilesTest, MutedPadsAreLeftOutAndSoloedPadsStandAlone)
{
    // Pads 0 to 7 export as notes 36 to 43, one per step, so a missing pad can be told from its
    // note number.
    for (int pad = 0; pad < 8; ++pad)
        sequencer().setNote (pad, pad, cellOn());

    setParameter (Parameters::PAD3_MUTE, 1.0f);
    auto notes = noteOns (readMidi (exportMidi()));
    EXPECT_EQ (notes.size(), 7u);

    for (auto& n : notes)
        EXPECT_NE (n.note, 38);

    // Pad 3 is still muted here. Soloing pad 5 must silence the unmuted pads as well, which leaves
    // note 40 (36 + 4) by itself.
    setParameter (Parameters::PAD5_SOLO, 1.0f);
    notes = noteOns (readMidi (exportMidi()));
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 40);
}

TEST_F (PatternFilesTest, MidiExportTakesTheSequencersTempo)
{
    struct Case { bool sync; int presetBpm; double hostBpm; int microseconds; };

    // The expected value is 60000000 / bpm cut to a whole number: 90 bpm gives 666666, not 666667.
    // At 1 bpm the result would be 60000000, more than the event's 24 bits can hold, so the
    // largest value, 0xffffff, is expected.
    for (auto c : { Case { false, 100, 77.0, 600000 }, Case { true, 100, 90.0, 666666 },
                    Case { false, 999, 60.0, 60060 }, Case { true, 120, 1.0, 0xffffff } })
    {
        SCOPED_TRACE (c.microseconds);
        // Both tempos are set in each case and they always differ, so reading the wrong one gives
        // a wrong number.
        processor->parameters.current.bpm = c.presetBpm;
        processor->parameters.bpm.store (c.hostBpm);
        sequencer().setHostSync (c.sync);

        const auto midi = readMidi (exportMidi());
        ASSERT_GT (midi.getNumTracks(), 0);
        const auto& tempo = midi.getTrack (0)->getEventPointer (0)->message;
        EXPECT_EQ (juce::roundToInt (tempo.getTempoSecondsPerQuarterNote() * 1000000.0), c.microseconds);
    }
}

TEST_F (PatternFilesTest, ExportsWithoutATempoWriteNothing)
{
    sequencer().setNote (0, 0, cellOn());
    // Other tests leave their exports in this folder, so the count is compared with its earlier
    // value and not with zero.
    const int filesBefore = velmora::USER_EXPORT_DIRECTORY.getNumberOfChildFiles (juce::File::findFiles);

    // A step has no usable length at zero or negative tempo, and both export modes must refuse
    // before they create a file.
    for (int bpm : { 0, -120 })
        for (int mode : { 0, 1 })
        {
            processor->parameters.current.bpm = bpm;
            EXPECT_TRUE (sequencer().generateFiles (mode).isEmpty()) << bpm << " bpm, mode " << mode;
        }

    EXPECT_EQ (velmora::USER_EXPORT_DIRECTORY.getNumberOfChildFiles (juce::File::findFiles), filesBefore);
}

TEST_F (PatternFilesTest, AFailedMidiWriteReturnsNoPath)
{
    sequencer().setNote (0, 0, cellOn());
    // A file can't take the name of an existing folder, so the folder goes first. With a file in
    // its place, nothing can be created beneath that path.
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.deleteRecursively());
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.replaceWithText ("a file where the folder should be"));

    EXPECT_TRUE (sequencer().generateFiles (1).isEmpty());

    // Puts the folder back, since later tests in the same process export into it.
    velmora::USER_EXPORT_DIRECTORY.deleteFile();
    velmora::USER_EXPORT_DIRECTORY.createDirectory();
}

TEST_F (PatternFilesTest, ExportingAgainReplacesTheFileOfTheSameName)
{
    // Names carry the time to the second, so two exports within one second share one.
    // The older file, made longer here than any pattern file, must be replaced, not
    // written over in part or appended to.
    const juce::MemoryBlock older (64 * 1024, true);
    juce::File first, second;

    // If the clock moves on to a new second between the two exports, their names differ and
    // nothing has been tested, so the pair is tried again, up to five times. The null check lets
    // the first round run.
    for (int attempt = 0; attempt < 5 && (first == juce::File() || first != second); ++attempt)
    {
        sequencer().clear();
        sequencer().setNote (0, 0, cellOn());
        first = exportMidi();
        ASSERT_TRUE (first.replaceWithData (older.getData(), older.getSize()));
        // The extra hit makes the second export distinguishable: it must hold two notes where the
        // first held one.
        sequencer().setNote (0, 1, cellOn());
        second = exportMidi();
    }

    ASSERT_EQ (first, second) << "two exports within one second";
    // A writer that overwrote the start without truncating, or that appended, would leave at least
    // 64 KiB.
    EXPECT_LT (second.getSize(), (juce::int64) older.getSize());
    EXPECT_EQ (noteOns (readMidi (second)).size(), 2u);
}

//==============================================================================
TEST_F (PatternFilesTest, StoredPatternFileReadsBackAndWritesTheSameBytes)
{
    const auto fixture = TestHome::fixture ("midi/pattern-16.mid");
    // The import has to come first, because the same sequencer then exports the pattern that is
    // compared with the fixture.
    sequencer().convertFromMidi (fixture.getFullPathName());

    // The fixture was exported from: pad p on in step 2p with velocity 10 × (p + 1),
    // and pad 0 on in step 15 with velocity 127.
    for (int pad = 0; pad < 8; ++pad)
    {
        EXPECT_TRUE (sequencer().steps[(size_t) (2 * pad)][(size_t) pad].on) << pad;
        EXPECT_EQ (sequencer().steps[(size_t) (2 * pad)][(size_t) pad].velocity, 10 * (pad + 1));
    }

    EXPECT_TRUE (sequencer().steps[15][0].on);
    EXPECT_EQ (sequencer().steps[15][0].velocity, 127);

    juce::MemoryBlock stored, written;
    ASSERT_TRUE (fixture.loadFileAsData (stored));
    ASSERT_TRUE (exportMidi().loadFileAsData (written));
    // Byte equality covers event order and the tempo event too, so it depends on the 120 bpm from
    // SetUp.
    EXPECT_EQ (written, stored);
}

TEST_F (PatternFilesTest, ImportTakesTheLowestNotesOctaveAsPadOne)
{
    // The lowest note is 50, and the octave that holds it starts at 48, so 48 counts as pad 1: 50
    // - 48 = 2 is the third pad and 56 - 48 = 8 lies past the eighth. The notes are 24 ticks
    // apart, one sixteenth at 96 per quarter note, so they fall on steps 0 to 3.
    const auto file = writeMidi ("octave.mid", 96, { { 0, 50, 40 }, { 24, 55, 50 }, { 48, 56, 60 }, { 72, 51, 70 } });
    sequencer().convertFromMidi (file.getFullPathName());

    EXPECT_TRUE (sequencer().steps[0][2].on);     // 50 is pad 3
    EXPECT_EQ (sequencer().steps[0][2].velocity, 40);
    EXPECT_TRUE (sequencer().steps[1][7].on);     // 55 is pad 8
    EXPECT_EQ (sequencer().steps[1][7].velocity, 50);
    EXPECT_TRUE (sequencer().steps[3][3].on);     // 51 is pad 4

    for (auto& cell : sequencer().steps[2])       // 56 is beyond the pads
        EXPECT_FALSE (cell.on);
}

TEST_F (PatternFilesTest, ImportMapsNoteValuesByRate)
{
    // An eighth note apart at 96 ticks per quarter note.
    const auto file = writeMidi ("eighths.mid", 96, { { 0, 36, 90 }, { 48, 37, 90 }, { 96, 38, 90 } });

    // At rate 0 a step is an eighth, 48 ticks, so the notes fall on steps 0, 1 and 2.
    sequencer().setRate (0);
    sequencer().convertFromMidi (file.getFullPathName());
    EXPECT_TRUE (sequencer().steps[1][1].on);
    EXPECT_TRUE (sequencer().steps[2][2].on);

    // At rate 1 a step is 24 ticks, so the same file lands on steps 0, 2 and 4. Step 1 must be off
    // again, which shows that the second import replaced the first.
    sequencer().setRate (1);
    sequencer().convertFromMidi (file.getFullPathName());
    EXPECT_TRUE (sequencer().steps[2][1].on);
    EXPECT_TRUE (sequencer().steps[4][2].on);
    EXPECT_FALSE (sequencer().steps[1][1].on);
}

TEST_F (PatternFilesTest, ImportStopsAtTheFirstNoteBeyondThePattern)
{
    // The pattern is lengthened so that step 40 can be set as part of it, then cut back to 16
    // steps, which hides the cell without erasing it.
    sequencer().setNumSteps (64);
    sequencer().setNote (40, 5, cellOn (11));
    sequencer().setNumSteps (16);

    // Sixteenths at 96 ticks per quarter note: steps 0, 15, 16 and 40.
    const auto file = writeMidi ("long.mid", 96, { { 0, 36, 90 }, { 360, 37, 90 }, { 384, 38, 90 }, { 960, 41, 90 } });
    sequencer().convertFromMidi (file.getFullPathName());

    EXPECT_TRUE (sequencer().steps[0][0].on);
    EXPECT_TRUE (sequencer().steps[15][1].on);
    EXPECT_FALSE (sequencer().steps[16][2].on);
    // The file's last note is at 960 / 24 = step 40 on pad 5, with velocity 90. An import that
    // went past step 15 would overwrite the 11 here.
    EXPECT_EQ (sequencer().steps[40][5].velocity, 11);   // hidden cells keep theirs
}

TEST_F (PatternFilesTest, ImportReplacesThePatternAndCountsFromTheFirstEvent)
{
    // Fills a pad the file doesn't play, so a cell that survives the import is noticed.
    for (int s = 0; s < 16; ++s)
        sequencer().setNote (s, 4, cellOn());

    ChangeCounter counter (sequencer());

    // The track starts a quarter note in, with a silent note-on: that is step 0.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 96);
    // The hit comes 120 - 96 = 24 ticks after the track's first event, one sixteenth, hence step
    // 1. Channel 10 shows that notes are not limited to channel 1.
    track.addEvent (juce::MidiMessage::noteOn (10, 60, (juce::uint8) 80), 120);
    track.addEvent (juce::MidiMessage::noteOff (10, 60), 130);
    // The tempo sits at tick 0 in a track of its own. If it set the starting point, the hit would
    // land on step 120 / 24 = 5.
    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (tempoTrack);
    midi.addTrack (track);
    auto file = TestHome::root().getChildFile ("two-tracks.mid");
    {
        // The inner block closes the stream, so the data is on disk before the import opens the
        // file.
        juce::FileOutputStream out (file);
        midi.writeTo (out);
    }

    sequencer().convertFromMidi (file.getFullPathName());
    // One message is expected for the import as a whole, not one for each changed cell.
    EXPECT_EQ (counter.delivered(), 1);

    for (int s = 0; s < 16; ++s)
        for (int pad = 0; pad < 8; ++pad)
            EXPECT_EQ (sequencer().steps[(size_t) s][(size_t) pad].on, s == 1 && pad == 0) << s << ", " << pad;

    EXPECT_EQ (sequencer().steps[1][0].velocity, 80);
    EXPECT_EQ (sequencer().steps[1][0].repeatTimes, 1);
}

TEST_F (PatternFilesTest, ImportReadsTheDeclaredChunksWhateverStandsAroundThem)
{
    // Sixteen sixteenth notes at 96 ticks per quarter note: step i plays pad i mod 8.
    std::vector<Note> notes;

    // The velocities 10 to 25 are all different, so a note that lands on the wrong step is caught
    // even when the pad is right.
    for (int i = 0; i < 16; ++i)
        notes.push_back ({ 24 * i, 36 + i % 8, 10 + i });

    juce::MemoryBlock plain;
    ASSERT_TRUE (writeMidi ("sixteen.mid", 96, notes).loadFileAsData (plain));
    const auto* bytes = static_cast<const char*> (plain.getData());
    constexpr size_t headerSize = 14;

    // A complete chunk: a four-byte id, the length 4 with its high byte first, and four bytes of
    // data. The size is passed explicitly because the literal contains zero bytes.
    const auto alienChunk = [] { return juce::MemoryBlock ("XFIH\0\0\0\4abcd", 12); };
    const auto join = [] (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock whole;

        for (auto& part : parts)
            whole.append (part.getData(), part.getSize());

        return whole;
    };

    // Splits the file right after its header, so a case can put something between the header and
    // the track.
    const juce::MemoryBlock header (bytes, headerSize), tracks (bytes + headerSize, plain.getSize() - headerSize);
    // Two bytes are added to the header's data, and the low byte of its length field, at index 7,
    // is raised from 6 to 8 to match. A reader that assumes six bytes would look for the track two
    // bytes too early.
    auto longHeader = join ({ header, juce::MemoryBlock ("\0\0", 2) });
    longHeader[7] = 8; // a header of eight bytes, two more than this version of the format uses

    struct Case { const char* what; juce::MemoryBlock file; };

    const Case cases[] = {
        { "32 bytes of padding after the last track", join ({ plain, juce::MemoryBlock (32, true) }) },
        { "another program's chunk after the last track", join ({ plain, alienChunk() }) },
        { "another program's chunk before the track", join ({ header, alienChunk(), tracks }) },
        { "a longer header", join ({ longHeader, tracks }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sequencer().setNumSteps (16);
        // Without this the notes of the previous case would still be there and hide a failed
        // import.
        sequencer().clear();
        const auto file = TestHome::root().getChildFile ("padded.mid");
        ASSERT_TRUE (file.replaceWithData (c.file.getData(), c.file.getSize()));

        sequencer().convertFromMidi (file.getFullPathName());

        int on = 0;

        for (int step = 0; step < 16; ++step)
        {
            const auto& cell = sequencer().steps[(size_t) step][(size_t) (step % 8)];
            on += cell.on ? 1 : 0;
            EXPECT_EQ (cell.velocity, cell.on ? 10 + step : 90) << "step " << step;
        }

        EXPECT_EQ (on, 16);
    }
}

TEST_F (PatternFilesTest, BrokenMidiFilesLeaveThePatternUntouched)
{
    auto cell = cellOn (77);
    cell.repeatTimes = 3;
    sequencer().setNote (0, 0, cell);
    sequencer().setNote (9, 6, cellOn (12));
    // Taken before the first import and compared after each one, so a failure names the path that
    // altered the pattern.
    const auto before = cells();

    ChangeCounter counter (sequencer());

    const juce::String paths[] = {
        TestHome::fixture ("midi/frames-per-second.mid").getFullPathName(),
        TestHome::fixture ("midi/zero-ticks.mid").getFullPathName(),
        TestHome::fixture ("midi/no-tracks.mid").getFullPathName(),
        TestHome::fixture ("midi/truncated.mid").getFullPathName(),
        TestHome::fixture ("midi/not-midi.mid").getFullPathName(),
        TestHome::root().getChildFile ("missing.mid").getFullPathName(),
        TestHome::root().getFullPathName(),
        {},
    };

    for (auto& path : paths)
    {
        sequencer().convertFromMidi (path);
        EXPECT_EQ (cells(), before) << path;
    }

    // A rejected file must not announce a change either, or listeners would refresh for nothing.
    EXPECT_EQ (counter.delivered(), 0);
}

//==============================================================================
class PatternLoopTest : public PatternFilesTest
{
protected:
    // The base set-up comes first because the pads belong to its processor. Each pad then gets a
    // sound, since a loop export needs something to render; tests that need a longer sound replace
    // it on pad 0.
    void SetUp() override
    {
        PatternFilesTest::SetUp();

        for (int p = 0; p < velmora::NUM_PADS; ++p)
            PadSamples::makeLive (processor->getPad (p), PadSamples::hit (8000));
    }
};

TEST_F (PatternLoopTest, SixteenStepsAt120BpmRenderTwoSecondsOfStereo)
{
    sequencer().setNote (1, 0, cellOn (127));
    const auto file = exportLoop();

    EXPECT_EQ (file.getParentDirectory(), velmora::USER_EXPORT_DIRECTORY);
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Velmora-Default-????????T??????.wav", false))
        << file.getFileName();

    const auto wav = readWav (file);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.bits, 16);
    // Sixteen sixteenths of 0.125 s make 2 s, or 88200 samples.
    EXPECT_EQ (wav.samples.getNumSamples(), 88200);

    // Step 1's hit starts at 0.125 s, sample 5512 (its first samples fade in).
    const int onset = firstSound (wav.samples);
    // Step 1 starts at 5512.5, cut to 5512. The eight samples of slack cover the fade-in, during
    // which the level may still be under firstSound's threshold.
    EXPECT_GE (onset, 5512);
    EXPECT_LE (onset, 5512 + 8);
    EXPECT_GT (peak (wav.samples, 0, 5512, 8000), 0.1f);
    // The voices used for rendering must be gone once the export returns.
    EXPECT_TRUE (processor->offlineVoices.empty());
}

TEST_F (PatternLoopTest, LengthFollowsStepsRateAndHostRate)
{
    struct Case { int numSteps; int rate; double sampleRate; int bpm; int expected; };

    // Length is steps × (60 / bpm) × beats per step × sample rate, cut to a whole number, with
    // 0.25 beats at rate 1 and 0.5 at rate 0. The last case gives 64 × (60 / 999) × 0.25 × 44100 =
    // 42378.4, hence 42378.
    for (auto c : { Case { 32, 1, 44100.0, 120, 176400 }, Case { 16, 0, 44100.0, 120, 176400 },
                    Case { 16, 1, 48000.0, 120, 96000 }, Case { 16, 1, 44100.0, 90, 117600 },
                    Case { 64, 1, 44100.0, 999, 42378 } })
    {
        SCOPED_TRACE (juce::String (c.numSteps) + " steps at " + juce::String (c.bpm));
        sequencer().setNumSteps (c.numSteps);
        sequencer().setRate (c.rate);
        processor->parameters.sampleRate.store (c.sampleRate);
        processor->parameters.current.bpm = c.bpm;

        const auto wav = readWav (exportLoop());
        EXPECT_EQ (wav.samples.getNumSamples(), c.expected);
        EXPECT_EQ (wav.sampleRate, c.sampleRate);
    }
}

TEST_F (PatternLoopTest, TheLastSamplesFadeToNearSilence)
{
    // Three seconds of tone outlast the two-second loop, so quiet at the end can come from the
    // fade and not from the sound running out.
    PadSamples::makeLive (processor->getPad (0), tone (3 * 44100));
    sequencer().setNote (0, 0, cellOn (127));
    const auto wav = readWav (exportLoop());
    const int n = wav.samples.getNumSamples();
    ASSERT_EQ (n, 88200);

    for (int channel : { 0, 1 })
    {
        // The level just before the last 256 samples is the reference, so the limits below don't
        // depend on the pad's gain.
        const float before = peak (wav.samples, channel, n - 1000, n - 256);
        EXPECT_GT (before, 0.2f);
        EXPECT_NEAR (peak (wav.samples, channel, n - 256, n - 200), before, 0.01f);    // the fade begins at 1
        // With 128 samples left the gain is 128 / 256 = 0.5 and falling; 0.55 leaves a small
        // margin.
        EXPECT_LT (peak (wav.samples, channel, n - 128, n - 100), before * 0.55f);     // half-way
        // Four samples before the end the gain is at most 4 / 256, so 5 / 256 holds without asking
        // for exact zero.
        EXPECT_LT (peak (wav.samples, channel, n - 4, n), before * 5.0f / 256.0f);     // near silence
    }
}

TEST_F (PatternLoopTest, ASecondExportHearsNothingOfTheFirst)
{
    // A long tone on the last step runs past the loop's end in the first render.
    PadSamples::makeLive (processor->getPad (0), tone (3 * 44100));
    // Step 15 starts near sample 82688, and the tone needs 132300 samples where about 5500 remain.
    // A voice carried over would sound at the start of the second loop.
    sequencer().setNote (15, 0, cellOn (127));
    sequencer().setNote (0, 1, cellOn (90));

    const auto first = readWav (exportLoop());
    const auto second = readWav (exportLoop());
    ASSERT_EQ (first.samples.getNumSamples(), second.samples.getNumSamples());

    for (int channel : { 0, 1 })
        for (int i = 0; i < first.samples.getNumSamples(); ++i)
            ASSERT_EQ (first.samples.getSample (channel, i), second.samples.getSample (channel, i)) << i;
}

TEST_F (PatternLoopTest, PannedPadsAreHeardOnTheirSideOnly)
{
    sequencer().setNote (0, 0, cellOn (127));

    setParameter (Parameters::PAD1_PAN, -100.0f);
    auto wav = readWav (exportLoop());
    EXPECT_GT (peak (wav.samples, 0, 0, 8000), 0.1f);
    // One step of 16-bit audio is about 0.00003, so a limit of 1.0e-6 means the right channel must
    // be exactly zero. The opposite side below is allowed up to three steps.
    EXPECT_LT (peak (wav.samples, 1, 0, 8000), 1.0e-6f);

    setParameter (Parameters::PAD1_PAN, 100.0f);
    wav = readWav (exportLoop());
    EXPECT_LT (peak (wav.samples, 0, 0, 8000), 1.0e-4f);
    EXPECT_GT (peak (wav.samples, 1, 0, 8000), 0.1f);
}

TEST_F (PatternLoopTest, EveryBusIsMixedIntoTheLoop)
{
    // The loop file has a single stereo pair, so a pad routed away from the first bus must still
    // be mixed into it.
    processor->getPad (0).setBus (3);
    sequencer().setNote (0, 0, cellOn (127));

    const auto wav = readWav (exportLoop());
    EXPECT_GT (peak (wav.samples, 0, 0, 8000), 0.1f);
}

TEST_F (PatternLoopTest, MutedPadsAreNotRendered)
{
    sequencer().setNote (0, 0, cellOn (127));
    sequencer().setNote (4, 1, cellOn (127));

    // Step 4 lies at half a second, sample 22050.
    setParameter (Parameters::PAD1_MUTE, 1.0f);
    auto wav = readWav (exportLoop());
    // With pad 1 muted, the first sound in the file has to be pad 2's hit on step 4.
    EXPECT_GE (firstSound (wav.samples), 22050);

    // The mute is lifted first, so that the second render tests solo by itself.
    setParameter (Parameters::PAD1_MUTE, 0.0f);
    setParameter (Parameters::PAD1_SOLO, 1.0f);
    wav = readWav (exportLoop());
    EXPECT_GT (peak (wav.samples, 0, 0, 8000), 0.1f);
    EXPECT_LT (peak (wav.samples, 0, 22050, 88200), 1.0e-4f);
}

TEST_F (PatternLoopTest, TheRenderLeavesLiveVoicesAlone)
{
    // Starts a live voice before the export; the render must use voices of its own.
    processor->noteOn (processor->getPad (2), 100, false);
    sequencer().setNote (0, 0, cellOn (127));
    exportLoop();

    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 1);
    // A position still at 0 shows that the export neither advanced nor restarted the live voice.
    EXPECT_EQ (voices[0].position, 0);
}

TEST_F (PatternLoopTest, BitDepthComesFromTheProfile)
{
    // A var can hold a number or text, so the cases can include a stored value that isn't a
    // number. Depths other than 16, 24 and 32, like 12 here, are expected to fall back to 16.
    struct Case { juce::var stored; int expected; };

    for (auto& c : { Case { 24, 24 }, Case { 32, 32 }, Case { 16, 16 }, Case { 12, 16 }, Case { "many", 16 } })
    {
        SCOPED_TRACE (c.stored.toString());
        // The value has to be in place before exportLoop runs, since the export takes its bit
        // depth from the profile.
        ScopedProfileValue bits (Profile::BIT_RATE, c.stored);
        EXPECT_EQ (readWav (exportLoop()).bits, c.expected);
    }
}

TEST_F (PatternLoopTest, AFailedWavWriteReturnsNoPath)
{
    sequencer().setNote (0, 0, cellOn());
    // Blocks the folder as in the MIDI test, so the WAV file can't be created; no path may be
    // returned for a file that doesn't exist.
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.deleteRecursively());
    ASSERT_TRUE (velmora::USER_EXPORT_DIRECTORY.replaceWithText ("a file where the folder should be"));

    EXPECT_TRUE (sequencer().generateFiles (0).isEmpty());

    velmora::USER_EXPORT_DIRECTORY.deleteFile();
    velmora::USER_EXPORT_DIRECTORY.createDirectory();
}

TEST_F (PatternLoopTest, LoopsShorterThanTheFadeStayInBounds)
{
    sequencer().setNote (0, 0, cellOn (127));
    // Host sync makes the export take its tempo from parameters.bpm, where the extreme values
    // below are stored.
    sequencer().setHostSync (true);

    for (double hostTempo : { 1.0e6, 1.0e9 })
    {
        SCOPED_TRACE (hostTempo);
        processor->parameters.bpm.store (hostTempo);
        const auto paths = sequencer().generateFiles (0);
        ASSERT_EQ (paths.size(), 1);

        // At 1.0e6 bpm the loop is 10.58 samples, cut to 10, far shorter than the 256-sample fade.
        // At 1.0e9 it is 0.01, cut to 0, so the fade must cope with an empty buffer too.
        const int expected = (int) (16 * (60.0 / hostTempo) * 0.25 * 44100.0);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (juce::File (paths[0]).createInputStream().release(), true));

        // The framework reads no empty WAV file back; the file is there all the same.
        if (expected > 0)
        {
            // Must be fatal, because the reader is dereferenced on the next line.
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ ((int) reader->lengthInSamples, expected);
        }
        else
        {
            EXPECT_TRUE (juce::File (paths[0]).existsAsFile());
        }
    }
}
