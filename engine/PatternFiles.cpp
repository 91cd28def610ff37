#include "PatternFiles.h"

#include "Constants.h"
#include "Core.h"

#include <algorithm>
#include <limits>

namespace
{
    constexpr int CHANNEL = 1;
    constexpr int FILE_BUFFER_SIZE = 16384;

    // A tempo event holds three bytes of microseconds per quarter note.
    constexpr double LONGEST_QUARTER_NOTE = 0xffffff;

    int microsecondsPerQuarterNote (double tempo)
    {
        return (int) juce::jlimit (1.0, LONGEST_QUARTER_NOTE, 60.0 / tempo * 1000000.0);
    }

    juce::uint8 midiVelocity (int velocity)
    {
        // A data byte above 127 would break the file.
        return (juce::uint8) juce::jlimit (1, 127, velocity);
    }

    void addNote (juce::MidiMessageSequence& sequence, int pad, int velocity, float tick, int length)
    {
        const int note = velmora::FIRST_PAD_NOTE + pad;
        sequence.addEvent (juce::MidiMessage::noteOn (CHANNEL, note, midiVelocity (velocity)), tick);
        sequence.addEvent (juce::MidiMessage::noteOff (CHANNEL, note, (juce::uint8) 0), tick + (float) length);
    }

    // The framework's own limit: MIDI files are small.
    constexpr int LARGEST_MIDI_FILE = 200 * 1024 * 1024;

    /** Reads big-endian words of a file's bytes; every read fails once past the end. */
    class ChunkReader
    {
    public:
        explicit ChunkReader (const juce::MemoryBlock& block)
            : bytes (static_cast<const juce::uint8*> (block.getData())), size (block.getSize()) {}

        bool read32 (juce::uint32& value)
        {
            if (size - position < 4)
                return false;

            value = juce::ByteOrder::bigEndianInt (bytes + position);
            position += 4;
            return true;
        }

        bool skip (size_t count)
        {
            if (size - position < count)
                return false;

            position += count;
            return true;
        }

        const juce::uint8* here() const noexcept { return bytes + position; }

    private:
        const juce::uint8* bytes;
        size_t size;
        size_t position = 0;
    };

    /** The part of a Standard MIDI File that its header declares, as the framework's
        reader takes it: the header with its six bytes of format, track count and time
        format, then the declared number of track chunks. Other chunks between them are
        skipped, as the file format asks; whatever follows the last track (padding,
        other programs' chunks) is left out, because the framework's reader fails on
        any byte left over. Nothing when a declared chunk is cut short. A file in the
        RIFF wrapper has its header looked for as the framework does. */
    std::optional<juce::MemoryBlock> declaredChunks (const juce::MemoryBlock& file)
    {
        const auto header = juce::ByteOrder::bigEndianInt ("MThd");
        const auto track = juce::ByteOrder::bigEndianInt ("MTrk");

        ChunkReader in (file);
        juce::uint32 word = 0;

        if (! in.read32 (word))
            return std::nullopt;

        if (word == juce::ByteOrder::bigEndianInt ("RIFF"))
            for (int i = 0; i < 8 && word != header; ++i)
                if (! in.read32 (word))
                    return std::nullopt;

        juce::uint32 headerLength = 0;

        if (word != header || ! in.read32 (headerLength) || headerLength < 6)
            return std::nullopt;

        const auto* fields = in.here();

        if (! in.skip (headerLength))
            return std::nullopt;

        const int numTracks = (fields[2] << 8) | fields[3];

        juce::MemoryOutputStream out;
        out.writeIntBigEndian ((int) header);
        out.writeIntBigEndian (6);
        out.write (fields, 6);

        for (int found = 0; found < numTracks;)
        {
            juce::uint32 type = 0, length = 0;
            const auto* chunk = in.here();

            if (! in.read32 (type) || ! in.read32 (length) || ! in.skip (length))
                return std::nullopt;

            if (type != track)
                continue;

            out.write (chunk, 8 + (size_t) length);
            ++found;
        }

        return out.getMemoryBlock();
    }

    /** Reads a Standard MIDI File as other programs do: its declared chunks, whatever
        stands after them. False for a file that cannot be read or is cut short. */
    bool readMidiFile (const juce::File& file, juce::MidiFile& midi)
    {
        juce::FileInputStream in (file);
        juce::MemoryBlock bytes;

        if (! in.openedOk() || in.readIntoMemoryBlock (bytes, LARGEST_MIDI_FILE) == 0)
            return false;

        const auto declared = declaredChunks (bytes);

        if (! declared)
            return false;

        juce::MemoryInputStream declaredStream (*declared, false);
        return midi.readFrom (declaredStream);
    }
}

juce::MidiMessageSequence PatternFiles::createNoteSequence (Sequencer& sequencer, double tempo)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarterNote (tempo)), 0.0);

    const int stepTicks = (int) (sequencer.stepLength * TICKS_PER_QUARTER_NOTE);
    const int noteTicks = stepTicks / 6;
    const float swing = sequencer.getSwingAmount();
    const int stepRate = sequencer.rate.load();
    const int numSteps = sequencer.numSteps.load();

    for (int v = 0; v < numSteps; ++v)
    {
        const bool odd = v % 2 != 0;
        const float hit = (float) (v * stepTicks) + (odd ? swing * (float) stepTicks : 0.0f);
        const float stretch = 1.0f + (odd ? -1.0f : 1.0f) * swing;

        for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
        {
            const auto& cell = sequencer.steps[(size_t) v][(size_t) pad];

            if (! cell.on || sequencer.core.getPad (pad).muted.load())
                continue;

            addNote (sequence, pad, cell.velocity, hit, noteTicks);

            const int n = Sequencer::clampedRepeatTimes (cell);
            const float span = Sequencer::repeatSpan (cell.repeatRate, stepRate);

            for (int k = 1; k < n; ++k)
                addNote (sequence, pad, Sequencer::repeatVelocityOf (cell, k, n),
                         hit + span * stretch * (float) stepTicks * (float) k / (float) n, noteTicks);
        }
    }

    return sequence;
}

bool PatternFiles::writeMidiFile (const juce::MidiMessageSequence& sequence, const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (TICKS_PER_QUARTER_NOTE);
    midi.addTrack (sequence);

    file.getParentDirectory().createDirectory();
    bool written = false;

    {
        juce::FileOutputStream out (file, FILE_BUFFER_SIZE);

        if (! out.openedOk())
            return false;

        written = midi.writeTo (out, 1) && (out.flush(), out.getStatus().wasOk());
    }

    // A partial file is no pattern: leave none behind.
    if (! written)
        file.deleteFile();

    return written;
}

std::optional<juce::AudioBuffer<float>> PatternFiles::renderLoop (Sequencer& sequencer,
                                                                  const juce::MidiMessageSequence& sequence,
                                                                  double tempo)
{
    auto& core = sequencer.core;
    const double sampleRate = core.parameters.sampleRate.load();
    const double length = sequencer.numSteps.load() * (60.0 / tempo) * sequencer.stepLength * sampleRate;

    if (! (length >= 0.0 && length < (double) std::numeric_limits<int>::max()))
        return std::nullopt;

    const int numSamples = (int) length;

    // The framework's own tick-to-seconds conversion, from the tempo event's whole microseconds.
    juce::MidiFile timed;
    timed.setTicksPerQuarterNote (TICKS_PER_QUARTER_NOTE);
    timed.addTrack (sequence);
    timed.convertTimestampTicksToSeconds();
    const auto& events = *timed.getTrack (0);

    juce::AudioBuffer<float> loop (2, numSamples);
    auto* left = loop.getWritePointer (0);
    auto* right = loop.getWritePointer (1);

    core.offlineVoices.clear();
    int next = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Events are in time order, so the ones due at sample i are the next ones.
        for (; next < events.getNumEvents(); ++next)
        {
            const auto& message = events.getEventPointer (next)->message;
            const auto due = (juce::int64) (message.getTimeStamp() * sampleRate);

            if (due > i)
                break;

            if (due != i || ! message.isNoteOn())
                continue;

            const int pad = message.getNoteNumber() - velmora::FIRST_PAD_NOTE;

            if (pad >= 0 && pad < velmora::NUM_PADS)
                core.noteOn (core.getPad (pad), message.getVelocity(), true);
        }

        Core::mixVoices (core.offlineVoices, left[i], right[i]);
    }

    core.offlineVoices.clear();
    fadeOutEnd (loop);
    return loop;
}

void PatternFiles::fadeOutEnd (juce::AudioBuffer<float>& loop)
{
    const int numSamples = loop.getNumSamples();

    // A loop shorter than the fade keeps the fade's slope: only its last part applies.
    for (int k = std::max (0, FADE_LENGTH - numSamples); k < FADE_LENGTH; ++k)
    {
        const float gain = 1.0f - (float) k / (float) FADE_LENGTH;

        for (int channel = 0; channel < loop.getNumChannels(); ++channel)
            loop.getWritePointer (channel)[numSamples - FADE_LENGTH + k] *= gain;
    }
}

juce::File PatternFiles::createExportFile (const juce::String& presetName, const juce::String& extension)
{
    const auto time = juce::Time::getCurrentTime().toISO8601 (false).substring (0, 15);
    const auto name = juce::File::createLegalFileName ("Velmora-" + presetName + "-" + time + extension);
    const auto file = velmora::USER_EXPORT_DIRECTORY.getChildFile (name);

    if (file.existsAsFile())
        file.deleteFile();

    return file;
}

std::optional<std::vector<PatternFiles::Hit>> PatternFiles::readHits (const juce::File& file, int stepsPerQuarterNote, int numSteps)
{
    juce::MidiFile midi;

    if (! readMidiFile (file, midi))
        return std::nullopt;

    // A file timed in frames per second (negative) or with no ticks has no quarter notes to count.
    const int ticksPerQuarterNote = midi.getTimeFormat();

    if (ticksPerQuarterNote <= 0 || midi.getNumTracks() == 0)
        return std::nullopt;

    const juce::MidiMessageSequence* track = midi.getTrack (0);

    for (int i = 1; i < midi.getNumTracks(); ++i)
        if (midi.getTrack (i)->getNumEvents() > track->getNumEvents())
            track = midi.getTrack (i);

    std::vector<Hit> hits;

    if (track->getNumEvents() == 0)
        return hits;

    int lowestNote = 127;

    for (auto* event : *track)
        if (event->message.isNoteOn())
            lowestNote = std::min (lowestNote, event->message.getNoteNumber());

    const int baseNote = lowestNote / 12 * 12;
    const double firstTime = track->getEventPointer (0)->message.getTimeStamp();

    for (auto* event : *track)
    {
        const auto& message = event->message;
        const auto ticks = (juce::int64) (message.getTimeStamp() - firstTime);
        const auto step = stepsPerQuarterNote * ticks / ticksPerQuarterNote;

        if (step >= numSteps)
            break;

        const int pad = message.getNoteNumber() - baseNote;

        if (message.isNoteOn() && pad <= 7)
            hits.push_back ({ (int) step, pad, message.getVelocity() });
    }

    return hits;
}
