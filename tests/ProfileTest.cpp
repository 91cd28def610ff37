/*
 * Checks the store of user settings: where its file lies, what missing keys mean to the program,
 * that changes reach the disk, and that the bypass flag follows the store. The tests share the
 * store behind Core::getProfile(), so those that set keys there remove them before they end. What
 * was saved is judged by opening the same file through a second PropertiesFile, and a failing save
 * is provoked by redirecting XDG_CONFIG_HOME.
 */
#include "ProcessorFixture.h"

#include "engine/AppFolders.h"
#include "engine/Profile.h"
#include "engine/WavFileWriter.h"
#include "ui/PluginEditor.h"

#include <cstdlib>

namespace
{
    // Both the check for missing keys and the clean-up loop walk this list, so a key left out
    // would be neither checked nor removed.
    const char* const ALL_KEYS[] = { Profile::SCALING, Profile::BIT_RATE, Profile::RESET, Profile::BYPASS, Profile::UPDATE };

    /** The store as the next process will find it on disk. */
    std::unique_ptr<juce::PropertiesFile> readFromDisk()
    {
        // A new PropertiesFile loads its file on construction, so its values come from disk and
        // not from the shared store's memory.
        return std::make_unique<juce::PropertiesFile> (Profile::file(), Profile::options());
    }

    /** Points the settings folder elsewhere for one scope. */
    class ScopedConfigHome
    {
    public:
        // The old value is copied into a String because the pointer from getenv may not survive
        // the setenv below.
        explicit ScopedConfigHome (const juce::File& folder)
            : previous (std::getenv ("XDG_CONFIG_HOME"))
        {
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        // Restoring in the destructor also covers a test that a failed ASSERT ends early.
        ~ScopedConfigHome() { setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1); }

    private:
        juce::String previous;
    };
}

TEST (Profile, LivesInTheUsersSettingsFolder)
{
    const auto expected = juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Tarnwick/Velmora.profile");
    EXPECT_EQ (Profile::file(), expected);
    EXPECT_EQ (Core::getProfile().getFile(), expected);
}

TEST (Profile, FreshMachineHasEveryKeyMissing)
{
    auto& profile = Core::getProfile();

    for (auto* key : ALL_KEYS)
        EXPECT_FALSE (profile.containsKey (key)) << key;

    // What the program makes of the missing keys.
    VelmoraAudioProcessor processor;
    // Nothing is stored, so these are the fallbacks of the code that reads the keys.
    EXPECT_EQ (WavFileWriter::bitDepthFromProfile(), 16);
    EXPECT_FALSE (processor.getPad (0).getProcessingSettings (false).bypass) << "pad effects are heard";
    EXPECT_TRUE (VelmoraAudioProcessorEditor::updateNoticesWanted()) << "a newer version is announced";
}

TEST (Profile, KeepsEveryKeyAcrossProcessorLifetimes)
{
    {
        // The inner block ends this processor's life before the second one begins, so the values
        // must outlast it.
        VelmoraAudioProcessor first;
        auto& profile = Core::getProfile();
        profile.setValue (Profile::SCALING, 150);
        profile.setValue (Profile::BIT_RATE, 24);
        profile.setValue (Profile::RESET, false);
        profile.setValue (Profile::BYPASS, true);
        profile.setValue (Profile::UPDATE, "0");
        EXPECT_FALSE (profile.needsToBeSaved()) << "every change is saved at once";
    }

    VelmoraAudioProcessor second;
    const auto onDisk = readFromDisk();

    // Each stored value differs from the fallback passed here, so a lost key shows: scaling would
    // read 100 instead of 150. RESET is also checked for presence, because a stored false and a
    // missing key mean different things.
    for (juce::PropertiesFile* store : { static_cast<juce::PropertiesFile*> (&Core::getProfile()), onDisk.get() })
    {
        EXPECT_EQ (store->getIntValue (Profile::SCALING, 100), 150);
        EXPECT_EQ (store->getIntValue (Profile::BIT_RATE, 16), 24);
        EXPECT_TRUE (store->containsKey (Profile::RESET));
        EXPECT_FALSE (store->getBoolValue (Profile::RESET, true));
        EXPECT_TRUE (store->getBoolValue (Profile::BYPASS, false));
        EXPECT_EQ (store->getValue (Profile::UPDATE, "1"), "0");
    }

    // "Ask Every Time" removes the key, and the removal is kept too.
    Core::getProfile().removeValue (Profile::RESET);
    EXPECT_FALSE (readFromDisk()->containsKey (Profile::RESET));

    // The framework's compressed format.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (Profile::file().loadFileAsData (bytes));
    // The length is given because the file's bytes are not a terminated string.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "CPRP");

    // Leaves the shared store without these keys, as the test for a fresh machine expects it.
    for (auto* key : ALL_KEYS)
        Core::getProfile().removeValue (key);
}

TEST (Profile, StoreThatCannotBeWrittenIsNotTakenAsSaved)
{
    // The maker's folder is in the way as a plain file.
    const auto elsewhere = juce::File::createTempFile ("config");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("Tarnwick").replaceWithText ("in the way"));

    // Must stand before the store, since Profile::file() has to see the redirected folder when it
    // is called.
    ScopedConfigHome home (elsewhere);
    juce::PropertiesFile store (Profile::file(), Profile::options());
    store.setValue (Profile::BIT_RATE, 24);

    // A successful write clears this flag straight after setValue, as the test above shows; here
    // it stays set.
    EXPECT_TRUE (store.needsToBeSaved());
    EXPECT_FALSE (store.save());
    EXPECT_EQ (store.getIntValue (Profile::BIT_RATE), 24) << "the value holds for the rest of the process";

    elsewhere.deleteRecursively();
}

TEST (Profile, TheAudioThreadsBypassFollowsEveryWriteAtOnce)
{
    VelmoraAudioProcessor processor;
    auto& profile = Core::getProfile();
    EXPECT_FALSE (Profile::isBypassed());

    // Every way of writing the store, as the settings menu or a test does it directly.
    const std::pair<std::function<void()>, bool> writes[] = {
        { [&] { profile.setValue (Profile::BYPASS, true); },    true },
        { [&] { profile.setValue (Profile::BYPASS, false); },   false },
        { [&] { profile.setValue (Profile::BYPASS, "1"); },     true },
        { [&] { profile.removeValue (Profile::BYPASS); },       false },
        { [&] { profile.setValue (Profile::BYPASS, 1); },       true },
        { [&] { profile.clear(); },                             false },
    };

    // The order of the table matters: from false, the expected values alternate, so each write
    // must flip the flag and one that went unnoticed would fail. The closing clear() also leaves
    // the store empty.
    for (auto& [write, expected] : writes)
    {
        write();
        EXPECT_EQ (Profile::isBypassed(), expected);
        EXPECT_EQ (processor.getPad (0).getProcessingSettings (false).bypass, expected);
    }
}
