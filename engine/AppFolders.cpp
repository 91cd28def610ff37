#include "AppFolders.h"

#include <cstdlib>

juce::File AppFolders::fromEnvironment (const char* variable, const juce::File& fallback, bool firstOfList)
{
    const char* raw = std::getenv (variable);
    juce::String value (raw != nullptr ? raw : "");

    if (firstOfList)
        value = value.upToFirstOccurrenceOf (":", false, false);

    // Relative entries are invalid by the base-directory convention and are ignored.
    if (value.isEmpty() || ! juce::File::isAbsolutePath (value))
        return fallback;

    return juce::File (value);
}

juce::File AppFolders::userDataRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support");
   #else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return fromEnvironment ("XDG_DATA_HOME", home.getChildFile (".local/share"), false);
   #endif
}

juce::File AppFolders::machineDataRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Application Support");
   #else
    return fromEnvironment ("XDG_DATA_DIRS", juce::File ("/usr/local/share"), true);
   #endif
}

juce::File AppFolders::settingsRoot()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Application Support");
   #else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return fromEnvironment ("XDG_CONFIG_HOME", home.getChildFile (".config"), false);
   #endif
}
