#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/**
    Constants shared by the whole program: the application's folders and files,
    the note names of the pads and the pad colours.

    Built during static initialisation and never changed; any thread may read them.
*/
namespace velmora
{
    /** Root of the user's files; the crash log lives here. */
    extern const juce::File USER_DIRECTORY;

    /** The machine-wide folder that holds the model container and the factory presets. */
    extern const juce::File COMMON_DIRECTORY;

    extern const juce::File FACTORY_PRESET_DIRECTORY;
    extern const juce::File USER_EXPORT_DIRECTORY;
    extern const juce::File USER_SAMPLE_DIRECTORY;
    extern const juce::File USER_PRESET_DIRECTORY;

    /** Factory preset paths marked as favourites, one per line. */
    extern const juce::File FAVORITE_FILE;

    constexpr int NUM_PADS = 8;

    /** MIDI note of pad 1; pad i answers to FIRST_PAD_NOTE + i. */
    constexpr int FIRST_PAD_NOTE = 36;

    /** The sample rate of every stored and generated pad sample. */
    constexpr double PAD_SAMPLE_RATE = 44100.0;

    extern const juce::String NOTE_NAMES[12];
    extern const juce::Colour PAD_COLOURS[NUM_PADS];
}
