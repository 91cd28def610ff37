#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Where and how the process-wide settings store (Core::getProfile) keeps its file,
    and the names of its keys.

    On Linux the file is Velmora.profile in the folder "Tarnwick" under the user's
    settings folder ($XDG_CONFIG_HOME, default ~/.config), where the user can write it;
    on macOS it is the machine-wide library file of the same name.

    Any thread: the functions build paths and options, nothing more.
*/
class Profile
{
public:
    /** Display scaling, an int in percent of the window size; 100 when absent. */
    static constexpr const char* SCALING = "scaling";

    /** Bits per sample of exported WAV files, an int; 16 when absent. */
    static constexpr const char* BIT_RATE = "bit-rate";

    /** Whether an import resets the pad's sound parameters, a bool; ask when absent. */
    static constexpr const char* RESET = "reset";

    /** Whether the pad effects are bypassed, a bool; false when absent. */
    static constexpr const char* BYPASS = "bypass";

    /** Text holding an integer: 0 means offer no updates; "1" when absent. */
    static constexpr const char* UPDATE = "update";

    /** The store's file on this platform. */
    static juce::File file();

    /** Compressed binary, saved at once on every change, key case kept. */
    static juce::PropertiesFile::Options options();
};
