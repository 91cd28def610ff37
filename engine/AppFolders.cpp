/*
 * Turns environment variables and the platform's special folders into the roots that application
 * data and settings sit below. On macOS the roots come from the framework's special locations;
 * elsewhere an environment value must pass one absolute-path test before it is used. The
 * machine-wide root there also depends on which folders exist at the time of the call, and nothing
 * is kept between calls, so a later call can answer differently.
 */
#include "AppFolders.h"

#include <cstdlib>

namespace
{
    constexpr const char* DEFAULT_DATA_DIRS = "/usr/local/share:/usr/share";

    juce::String environmentText (const char* variable)
    {
        const char* raw = std::getenv (variable);
        // The text is copied at once, because a later change to the environment may overwrite what
        // getenv points to. An unset variable becomes an empty string, which fails isAbsolute just
        // as a relative path does.
        return raw != nullptr ? juce::String (raw) : juce::String();
    }

    /** Absolute as the base-directory convention means it. The framework also takes a
        leading '~' (a home folder) for absolute, which the convention calls relative. */
    bool isAbsolute (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
    }
}

juce::File AppFolders::fromEnvironment (const char* variable, const juce::File& fallback)
{
    const auto value = environmentText (variable);

    // Relative entries are invalid by the base-directory convention and are ignored.
    if (! isAbsolute (value))
        return fallback;

    return juce::File (value);
}

juce::Array<juce::File> AppFolders::absoluteEntries (const juce::String& searchList)
{
    juce::Array<juce::File> entries;

    // Order is kept, since it decides priority later: "share:/opt/data:~/x:/usr/share" yields
    // /opt/data, then /usr/share.
    for (const auto& entry : juce::StringArray::fromTokens (searchList, ":", {}))
        if (isAbsolute (entry))
            entries.add (juce::File (entry));

    return entries;
}

juce::File AppFolders::chooseMachineDataRoot (const juce::String& searchList, const FolderCheck& holdsProduct)
{
    auto entries = absoluteEntries (searchList);

    if (entries.isEmpty())
        entries = absoluteEntries (DEFAULT_DATA_DIRS);

    for (const auto& entry : entries)
        if (holdsProduct (entry))
            return entry;

    // The list cannot be empty here, because the default list holds two absolute paths, so
    // getFirst has a real folder to return.
    return entries.getFirst();
}

bool AppFolders::holdsProductFolder (const juce::File& root)
{
    return root.getChildFile (MAKER).getChildFile (PRODUCT).isDirectory();
}

juce::File AppFolders::userDataRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support");
   #else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return fromEnvironment ("XDG_DATA_HOME", home.getChildFile (".local/share"));
   #endif
}

juce::File AppFolders::machineDataRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Application Support");
   #else
    return chooseMachineDataRoot (environmentText ("XDG_DATA_DIRS"), holdsProductFolder);
   #endif
}

juce::File AppFolders::settingsRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Application Support");
   #else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return fromEnvironment ("XDG_CONFIG_HOME", home.getChildFile (".config"));
   #endif
}
