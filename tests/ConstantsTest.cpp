/*
 * Checks where the program looks for its folders and settings file, and pins the name and colour
 * tables. The folder tests set the XDG variables through a scoped guard, then call the resolving
 * functions while the guard is alive, since its destructor puts the old value back. Search-list
 * rules are tested with a made-up folder check, so those paths need not exist on disk; other tests
 * create real folders below the test home and delete them again. Table rows carry a label that is
 * printed when an expectation fails.
 */
#include "TestHome.h"
#include "engine/AppFolders.h"
#include "engine/Constants.h"
#include "engine/Pad.h"
#include "ui/StandaloneApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    /** Sets an environment variable for one scope, restoring it afterwards. */
    class ScopedEnvironment
    {
    public:
        // A null value removes the variable for the scope; any other value overwrites what was
        // there.
        ScopedEnvironment (const char* variableName, const char* value)
            : name (variableName)
        {
            // The old text is copied into a string because the pointer from getenv may stop being
            // valid once setenv or unsetenv changes that variable.
            if (const char* old = std::getenv (name))
                previous = old;
            // An unset variable leaves previous empty, just as one set to an empty text would;
            // this flag tells the two apart, so the destructor knows whether to set or to remove.
            hadValue = std::getenv (name) != nullptr;
            value != nullptr ? setenv (name, value, 1) : unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            hadValue ? setenv (name, previous.c_str(), 1) : unsetenv (name);
        }

    private:
        // Only the pointer is kept and the destructor reads it again, so the name must outlive the
        // guard; a string literal does.
        const char* name;
        std::string previous;
        bool hadValue = false;
    };
}

TEST (Folders, FollowTheBaseDirectoryVariables)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Unset, empty and relative values fall back to the defaults; the convention calls
    // a value that starts with '~' relative too.
    struct Case
    {
        const char* what;
        // Null in this or the next field means the variable is removed for that row.
        const char* data;
        const char* config;
        juce::File expectedData, expectedConfig;
    };

    // The two variables fall back independently: the second row removes one and gives the other a
    // relative path, and each yields its own default below the home. In the rows with "~/data" and
    // "~/config" the framework's File would expand the tilde to a folder in the home, so expecting
    // .local/share and .config shows that the raw text is judged before it becomes a File.
    const Case cases[] = {
        { "absolute", "/srv/data", "/srv/config", juce::File ("/srv/data"), juce::File ("/srv/config") },
        { "unset and relative", nullptr, "relative/config", home.getChildFile (".local/share"), home.getChildFile (".config") },
        { "empty", "", "", home.getChildFile (".local/share"), home.getChildFile (".config") },
        { "from the home by ~", "~/data", "~/config", home.getChildFile (".local/share"), home.getChildFile (".config") },
        { "another user's home", "~other/data", "~other/config", home.getChildFile (".local/share"), home.getChildFile (".config") },
    };

    for (const auto& c : cases)
    {
        // Both guards end with each pass, so no row sees the values of the row before.
        ScopedEnvironment data ("XDG_DATA_HOME", c.data);
        ScopedEnvironment config ("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ (AppFolders::userDataRoot(), c.expectedData) << c.what;
        EXPECT_EQ (AppFolders::settingsRoot(), c.expectedConfig) << c.what;
    }
}

// The file lies directly in the settings folder, with no company or product folder between, unlike
// the data folders tested further down.
TEST (Folders, TheStandalonesSettingsFileLiesInTheSettingsFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto elsewhere = TestHome::root().getChildFile ("elsewhere");
    // A named local, because the table below stores a raw pointer into its text; a temporary would
    // be gone before the loop reads it.
    const auto elsewherePath = elsewhere.getFullPathName();

    struct Case { const char* what; const char* config; juce::File expected; };

    const Case cases[] = {
        { "set", elsewherePath.toRawUTF8(), elsewhere.getChildFile ("Velmora.settings") },
        { "unset", nullptr, home.getChildFile (".config/Velmora.settings") },
        { "relative", "relative/config", home.getChildFile (".config/Velmora.settings") },
    };

    for (const auto& c : cases)
    {
        ScopedEnvironment config ("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ (StandaloneApp::settingsOptions().getDefaultFile(), c.expected) << c.what;
    }
}

TEST (Folders, TheStandaloneCopiesTheFrameworksOldSettingsFileOnlyWhereItsOwnIsMissing)
{
    const auto old = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Velmora.settings");
    const auto elsewhere = TestHome::root().getChildFile ("elsewhere");
    const auto adopted = elsewhere.getChildFile ("Velmora.settings");
    // The rest of the test writes and deletes this path, so it stops here if the framework's
    // settings file lies elsewhere.
    ASSERT_EQ (StandaloneApp::frameworkSettingsFile(), old);

    old.getParentDirectory().createDirectory();
    ASSERT_TRUE (old.replaceWithText ("<PROPERTIES>old</PROPERTIES>"));
    // Clears what an earlier run may have left, so that the first copy below has to create the
    // folder itself.
    elsewhere.deleteRecursively();

    {
        // The same file: nothing to copy.
        ScopedEnvironment config ("XDG_CONFIG_HOME", nullptr);
        EXPECT_FALSE (StandaloneApp::adoptFrameworkSettings (StandaloneApp::settingsOptions()));
        EXPECT_EQ (old.loadFileAsString(), "<PROPERTIES>old</PROPERTIES>");
    }

    // This guard lasts to the end of the test, so every later settingsOptions() call resolves to
    // the new folder. The temporary path string is enough because setenv copies its value.
    ScopedEnvironment config ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8());
    EXPECT_TRUE (StandaloneApp::adoptFrameworkSettings (StandaloneApp::settingsOptions())) << "a folder that does not exist yet";
    EXPECT_EQ (adopted.loadFileAsString(), "<PROPERTIES>old</PROPERTIES>");
    // The old file must survive: it is copied, not moved.
    EXPECT_TRUE (old.existsAsFile());

    // Once the new file exists it is the one that counts.
    ASSERT_TRUE (adopted.replaceWithText ("<PROPERTIES>new</PROPERTIES>"));
    // A second copy would put the old text over settings saved since, so the call must report
    // false and leave the new text alone.
    EXPECT_FALSE (StandaloneApp::adoptFrameworkSettings (StandaloneApp::settingsOptions()));
    EXPECT_EQ (adopted.loadFileAsString(), "<PROPERTIES>new</PROPERTIES>");

    // Without an old file there is nothing to copy.
    ASSERT_TRUE (adopted.deleteFile() && old.deleteFile());
    EXPECT_FALSE (StandaloneApp::adoptFrameworkSettings (StandaloneApp::settingsOptions()));
    EXPECT_FALSE (adopted.exists());

    elsewhere.deleteRecursively();
}

TEST (Folders, SearchTheDataFolderListForTheProduct)
{
    struct Case
    {
        const char* name;
        const char* searchList;
        // Compared as full path text, so an entry here must be spelled without a trailing
        // separator.
        juce::StringArray holding;   // the roots the folder check says hold the data
        const char* expected;
    };

    // Where the framework would take "~/share" to be.
    const auto homeShare = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("share").getFullPathName();

    // The first usable entry that holds the data wins; if none does, the first usable entry is
    // returned. For "/usr/share/gnome:/opt/data" with only /opt/data holding it, the first is
    // asked and refused and the second is chosen; with no holder the result is /usr/share/gnome. A
    // list of only unusable entries, such as "share:data", gives way to the default list.
    const Case cases[] = {
        { "first entry lacks it", "/usr/share/gnome:/opt/data", { "/opt/data" }, "/opt/data" },
        { "first entry holds it", "/opt/a:/opt/b", { "/opt/a", "/opt/b" }, "/opt/a" },
        { "none holds it: first entry", "/usr/share/gnome:/opt/data", {}, "/usr/share/gnome" },
        { "unset: default list, none holds it", "", {}, "/usr/local/share" },
        { "unset: default list, second holds it", "", { "/usr/share" }, "/usr/share" },
        { "empty entries are skipped", "::/opt/a::/opt/b:", { "/opt/b" }, "/opt/b" },
        { "empty entries, none holds it", "::/opt/a::/opt/b:", {}, "/opt/a" },
        { "relative entries are skipped", "share:./data:/opt/abs", {}, "/opt/abs" },
        { "relative entries are never checked", "share:/opt/abs", { "share" }, "/opt/abs" },
        { "only relative entries: default list", "share:data", { "/usr/share" }, "/usr/share" },
        { "entries from a home by ~ are skipped", "~/share:~other/share:/opt/abs", {}, "/opt/abs" },
        { "entries from a home by ~ are never checked", "~/share:/opt/abs", { homeShare }, "/opt/abs" },
        { "only entries by ~: default list", "~/share:~other/share", { "/usr/share" }, "/usr/share" },
        { "a trailing separator is the same folder", "/opt/gnome/:/opt/data/", { "/opt/data" }, "/opt/data" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray asked;
        // Stands in for the disk check: it answers from the row's holding list and records each
        // folder it was asked about.
        const auto holds = [&] (const juce::File& root)
        {
            asked.add (root.getFullPathName());
            return c.holding.contains (root.getFullPathName());
        };

        EXPECT_EQ (AppFolders::chooseMachineDataRoot (c.searchList, holds), juce::File (c.expected)) << c.name;

        for (const auto& path : asked)
            EXPECT_TRUE (juce::File::isAbsolutePath (path)) << c.name << ": asked about " << path;
    }
}

TEST (Folders, FindTheInstalledDataBehindAFolderThatLacksIt)
{
    const auto root = TestHome::root();
    const auto lacking = root.getChildFile ("desktop-share");
    const auto holding = root.getChildFile ("installed-share");
    // The folder exists but has no product folder inside, so mere existence must not be enough to
    // choose it.
    ASSERT_TRUE (lacking.createDirectory());
    ASSERT_TRUE (holding.getChildFile ("Tarnwick/Velmora").createDirectory());

    {
        const auto list = lacking.getFullPathName() + ":" + holding.getFullPathName();
        ScopedEnvironment dirs ("XDG_DATA_DIRS", list.toRawUTF8());
        EXPECT_EQ (AppFolders::machineDataRoot(), holding);
    }

    EXPECT_TRUE (AppFolders::holdsProductFolder (holding));
    EXPECT_FALSE (AppFolders::holdsProductFolder (lacking));
    lacking.deleteRecursively();
    holding.deleteRecursively();
}

TEST (Folders, AreTheProductFoldersBelowTheRoots)
{
    // Only the first two expectations name the test home; the others are relative to those two
    // folders, so a wrong root does not make them fail as well.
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

    // The size and four positions are pinned rather than the whole table: an entry inserted before
    // index 5 would move "Clave/Rim" and fail here.
    EXPECT_EQ (Pad::INSTRUMENT_NAMES.size(), 14);
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[0], "Kick");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[5], "Clave/Rim");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[10], "Hand Drum");
    EXPECT_EQ (Pad::INSTRUMENT_NAMES[13], "Imported");
    // These two lists are compared whole, so a changed order, spelling or length fails.
    EXPECT_EQ (Pad::GENRE_NAMES, (juce::StringArray { "Default", "House / Techno", "Hip Hop / Trap" }));
    EXPECT_EQ (Pad::ENVELOPE_NAMES, (juce::StringArray { "Sample Start", "Fade In", "Fade Out", "Sample End" }));

    // Alpha comes first: 0xffd04848 is opaque, with red d0 and green and blue 48.
    const juce::uint32 colours[] = { 0xffd04848, 0xffd6695e, 0xffde7849, 0xffb87f28, 0xffc85381, 0xff99528c, 0xff7e3dad, 0xff6154a9 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (velmora::PAD_COLOURS[i].getARGB(), colours[i]);
}
