#include "TestHome.h"
#include "engine/AppFolders.h"
#include "engine/Constants.h"
#include "engine/Pad.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    /** Sets an environment variable for one scope, restoring it afterwards. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* variableName, const char* value)
            : name (variableName)
        {
            if (const char* old = std::getenv (name))
                previous = old;
            hadValue = std::getenv (name) != nullptr;
            value != nullptr ? setenv (name, value, 1) : unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            hadValue ? setenv (name, previous.c_str(), 1) : unsetenv (name);
        }

    private:
        const char* name;
        std::string previous;
        bool hadValue = false;
    };
}

TEST (Folders, FollowTheBaseDirectoryVariables)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    {
        ScopedEnvironment data ("XDG_DATA_HOME", "/srv/data");
        ScopedEnvironment dirs ("XDG_DATA_DIRS", "/opt/share:/usr/share");
        ScopedEnvironment config ("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ (AppFolders::userDataRoot(), juce::File ("/srv/data"));
        EXPECT_EQ (AppFolders::machineDataRoot(), juce::File ("/opt/share"));
        EXPECT_EQ (AppFolders::settingsRoot(), juce::File ("/srv/config"));
    }

    {
        // Unset, empty and relative values fall back to the defaults.
        ScopedEnvironment data ("XDG_DATA_HOME", nullptr);
        ScopedEnvironment dirs ("XDG_DATA_DIRS", "");
        ScopedEnvironment config ("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ (AppFolders::userDataRoot(), home.getChildFile (".local/share"));
        EXPECT_EQ (AppFolders::machineDataRoot(), juce::File ("/usr/local/share"));
        EXPECT_EQ (AppFolders::settingsRoot(), home.getChildFile (".config"));
    }
}

TEST (Folders, AreTheProductFoldersBelowTheRoots)
{
    const auto root = TestHome::root();
    EXPECT_EQ (velmora::USER_DIRECTORY, root.getChildFile ("data/Tarnwick/Velmora"));
    EXPECT_EQ (velmora::COMMON_DIRECTORY, root.getChildFile ("common/Tarnwick/Velmora"));
    EXPECT_EQ (velmora::FACTORY_PRESET_DIRECTORY, velmora::COMMON_DIRECTORY.getChildFile ("Presets"));
    EXPECT_EQ (velmora::USER_EXPORT_DIRECTORY, velmora::USER_DIRECTORY.getChildFile ("Exports"));
    EXPECT_EQ (velmora::USER_SAMPLE_DIRECTORY, velmora::USER_DIRECTORY.getChildFile ("Samples"));
    EXPECT_EQ (velmora::USER_PRESET_DIRECTORY, velmora::USER_DIRECTORY.getChildFile ("Presets"));
    EXPECT_EQ (velmora::FAVORITE_FILE, velmora::USER_DIRECTORY.getChildFile ("Favorites"));
}

TEST (NameTables, HoldTheNamesTheStoredFormatsUse)
{
    const juce::StringArray notes { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (velmora::NOTE_NAMES[i], notes[i]);

    EXPECT_EQ (Pad::INSTRUMENT_NAMES.size(), 14);
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[0], "Kick");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[5], "Clave/Rim");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[10], "Hand Drum");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[13], "Imported");
    EXPECT_EQ (Pad::GENRE_NAMES, (juce::StringArray { "Default", "House / Techno", "Hip Hop / Trap" }));
    EXPECT_EQ (Pad::ENVELOPE_NAMES, (juce::StringArray { "Sample Start", "Fade In", "Fade Out", "Sample End" }));

    const juce::uint32 colours[] = { 0xffd04848, 0xffd6695e, 0xffde7849, 0xffb87f28, 0xffc85381, 0xff99528c, 0xff7e3dad, 0xff6154a9 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (velmora::PAD_COLOURS[i].getARGB(), colours[i]);
}
