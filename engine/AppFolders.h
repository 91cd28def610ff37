#pragma once

#include <juce_core/juce_core.h>

/**
    Where the application keeps its files on this platform.

    On Linux the user's data lives under $XDG_DATA_HOME (default ~/.local/share),
    the machine-wide data under the first entry of $XDG_DATA_DIRS (default
    /usr/local/share) and the settings under $XDG_CONFIG_HOME (default ~/.config).
    On macOS the user and machine-wide library folders with their
    "Application Support" sub-folder are used.

    Any thread; the functions read the environment and build paths, nothing more.
*/
class AppFolders
{
public:
    /** The folder that holds the user's own application data (not yet the maker's sub-folder). */
    static juce::File userDataRoot();

    /** The machine-wide application-data folder, which the installation fills. */
    static juce::File machineDataRoot();

    /** The folder the settings store is kept in: writable by the user on every platform. */
    static juce::File settingsRoot();

    /** The maker's folder name below the roots. */
    static constexpr const char* MAKER = "Tarnwick";

    /** The product's folder name below the maker's folder. */
    static constexpr const char* PRODUCT = "Velmora";

private:
    /** An absolute path taken from an environment variable, or the fallback. */
    static juce::File fromEnvironment (const char* variable, const juce::File& fallback, bool firstOfList);
};
