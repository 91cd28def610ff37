#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Where the application keeps its files on this platform.

    On Linux the user's data lives under $XDG_DATA_HOME (default ~/.local/share) and
    the settings under $XDG_CONFIG_HOME (default ~/.config). The machine-wide data is
    looked for along $XDG_DATA_DIRS, a search list (default /usr/local/share, then
    /usr/share): the first entry that holds the maker's and product's folder wins. A
    plug-in inherits its host's list, whose first entries are often a desktop
    environment's own folders. On macOS the user and machine-wide library folders with
    their "Application Support" sub-folder are used.

    Any thread; the functions read the environment and the file system, nothing more.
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

    using FolderCheck = std::function<bool (const juce::File& root)>;

    /** The machine-wide root chosen from the text of a data-folder search list (entries
        separated by ':'): the first absolute entry, in order, for which holdsProduct is
        true. When none is, the first absolute entry; when the list has no absolute entry
        (unset, empty or only relative entries), the default list is searched the same
        way and /usr/local/share is taken when neither of its entries holds the data. */
    static juce::File chooseMachineDataRoot (const juce::String& searchList, const FolderCheck& holdsProduct);

    /** True when root / MAKER / PRODUCT is a folder: the check machineDataRoot uses. */
    static bool holdsProductFolder (const juce::File& root);

private:
    /** An absolute path taken from an environment variable, or the fallback for a value
        that is unset, empty or relative (one that starts with '~' too). */
    static juce::File fromEnvironment (const char* variable, const juce::File& fallback);

    /** The absolute entries of a search list, in order; relative entries (those that
        start with '~' too) are invalid by the base-directory convention and are ignored. */
    static juce::Array<juce::File> absoluteEntries (const juce::String& searchList);
};
