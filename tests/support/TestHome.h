#pragma once

#include <juce_core/juce_core.h>

/**
    The temporary home a test program runs in (made by tests/run-isolated.sh), and
    the machine-wide data it may copy into it. Message thread.
*/
class TestHome
{
public:
    /** True when every application folder lies inside the temporary test home. */
    static bool isIsolated();

    /** Empties the application's folders in the temporary home (user data, machine-wide
        data, settings) and the process's settings store, as a fresh machine has them.
        Runs before every test case, so that a whole test program passes as one process. */
    static void clear();

    /** The root of the temporary home. */
    static juce::File root();

    /** Copies the stand-in model container built with the project into the
        machine-wide folder; false when the build has not made it. */
    static bool installModel();

    /** Copies the factory presets built with the project into the machine-wide
        "Presets" folder; false when the build has not made them. */
    static bool installFactoryPresets();

    /** The built model container, wherever the build put it. */
    static juce::File builtModel();

    /** A file under tests/data. */
    static juce::File fixture (const juce::String& relativePath);
};
