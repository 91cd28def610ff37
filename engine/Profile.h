#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/**
    The process-wide settings store (Core::getProfile): where and how it keeps its file,
    the names of its keys, and the one setting the audio thread needs, "bypass",
    mirrored in an atomic.

    On Linux the file is Velmora.profile in the folder "Tarnwick" under the user's
    settings folder ($XDG_CONFIG_HOME, default ~/.config), where the user can write it;
    on macOS it is the machine-wide library file of the same name.

    Threads: the store is the framework's properties file, guarded by its own lock,
    which it also holds while it writes the file; the audio thread never takes it and
    reads isBypassed instead. Every change of the store (set, remove, clear, from any
    caller) updates the mirror before it returns. file and options: any thread.
*/
class Profile : public juce::PropertiesFile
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

    /** Reads the store's file. The engine core makes the one store (Core::getProfile)
        on the message thread, before any audio runs. */
    Profile();

    /** The store's "bypass", false when absent, as of its last change. Any thread;
        lock-free. */
    static bool isBypassed() noexcept { return bypassed.load (std::memory_order_relaxed); }

protected:
    void propertyChanged() override;

private:
    void updateMirrors();

    static std::atomic<bool> bypassed;
};
