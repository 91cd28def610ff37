#pragma once

#include "Sequencer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

class Core;

/**
    The pattern as files: the note list that both exports share, the MIDI file, the
    rendered stereo loop, the export file names and the MIDI import. Pad p is MIDI
    note 36 + p in both directions.

    Message thread only: the note list reads the pattern without the sequencer's lock
    (only the message thread writes it), and the render uses Core::offlineVoices,
    which nothing else touches.
*/
class PatternFiles
{
public:
    static constexpr int TICKS_PER_QUARTER_NOTE = 960;

    /** Samples at the end of the rendered loop that fade out, so that it loops without a click. */
    static constexpr int FADE_LENGTH = 256;

    /** One pass of the pattern in ticks, after a tempo event at tick 0: what playback
        plays, swing and repeats included, muted pads left out. tempo must be above 0. */
    static juce::MidiMessageSequence createNoteSequence (Sequencer& sequencer, double tempo);

    /** Writes the sequence as the one track of a type-1 MIDI file; false when the
        file could not be written completely. */
    static bool writeMidiFile (const juce::MidiMessageSequence& sequence, const juce::File& file);

    /** One pass of the loop as two channels at the host rate: the sequence's note-ons
        trigger offline voices at their sample, mixed as the audio callback mixes a
        pair, with the last 256 samples faded out. Empties Core::offlineVoices before
        and after. Nothing when the loop would not fit in a buffer. */
    static std::optional<juce::AudioBuffer<float>> renderLoop (Sequencer& sequencer,
                                                               const juce::MidiMessageSequence& sequence,
                                                               double tempo);

    /** The file an export of the current preset gets in the user export folder; an
        older file of that name is deleted first. */
    static juce::File createExportFile (const juce::String& presetName, const juce::String& extension);

    /** A note-on found by the import: the cell it switches on. */
    struct Hit
    {
        int step;
        int pad;
        int velocity;
    };

    /** The note-ons of a MIDI file that land in the first numSteps steps, with
        stepsPerQuarterNote steps to a quarter note. Nothing when the file cannot be
        read, holds no track or is not timed in ticks per quarter note. */
    static std::optional<std::vector<Hit>> readHits (const juce::File& file, int stepsPerQuarterNote, int numSteps);

private:
    static void fadeOutEnd (juce::AudioBuffer<float>& loop);
};
