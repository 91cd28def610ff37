#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    The factory kits: for each, where its preset file goes, its name and tempo, the
    pattern's rate and length, and each pad's instrument, genre, level, pan and row
    of the pattern.

    A row has one character per step: '.' is off, 'o' a soft hit (velocity 64), 'x' a
    hit (100), 'X' an accent (124); '2' and '3' are hits of velocity 90 that repeat
    two or three times within the step, rising.
*/
struct FactoryKits
{
    struct PadSpec
    {
        const char* instrument;   ///< an entry of Pad::INSTRUMENT_NAMES
        int genre = 0;            ///< index into Pad::GENRE_NAMES
        float gainDb = 0.0f;
        int pan = 0;
        const char* row = "";
    };

    struct KitSpec
    {
        const char* file;         ///< relative to the factory preset folder
        const char* name;
        int bpm = 120;
        int rate = 1;             ///< index into Sequencer::RATE_TEXTS
        int numSteps = 16;
        std::array<PadSpec, 8> pads;
    };

    static const std::vector<KitSpec>& all();
};
