/*
 * Runs the preset side of the program against real files: scanning, favourites, loading, saving,
 * deleting and the cache of parsed files. Tests put files into the preset and user folders first
 * and then build a processor, because its construction reads those folders, fills the lists in its
 * Parameters and loads the default preset. They then call Parameters directly and compare lists,
 * the current record and the files on disk. The cache is shared by the whole process and outlives
 * each processor, so its tests change a file's content while keeping its inode, size and times,
 * and tell from the listed name whether the file was parsed again.
 */
#include "StateTestKit.h"

#include "engine/PresetCache.h"
#include "engine/StateCoding.h"
#include "TestHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <set>
#include <thread>

using namespace statetest;

namespace
{
    class Presets : public FreshFolders
    {
    protected:

        /** Writes a preset file as the program writes one, made by a processor of its own. */
        static void writePreset (const juce::File& folder, const juce::String& relativePath, const juce::String& name,
                                 int bpm, const std::function<void (VelmoraAudioProcessor&)>& shape = {})
        {
            // Building the maker already scans the folders and loads Default.velmora if it is
            // there, so a preset written after the default carries the default's sound under
            // another name.
            VelmoraAudioProcessor maker;

            // Runs before the name, tempo and host sync are set below, so those three win over
            // anything the callback does to them.
            if (shape)
                shape (maker);

            maker.parameters.current.name = name;
            maker.parameters.current.bpm = bpm;
            maker.sequencer.setHostSync (false);

            // With the third argument false the tree only comes back to the caller; the file is
            // written below, at the path the test chose.
            auto root = maker.parameters.saveState (maker, maker.apvts, false, false);

            // A scan has to work these out from the file's place and time. Stored copies could
            // hide a scan that got them wrong.
            for (auto attribute : { "file", "date", "factory" })
                root->removeAttribute (attribute);

            root->getChildByName ("Sequencer")->removeAttribute ("sync");
            // A failed ASSERT leaves only this helper. The calling test is marked as failed but
            // runs on.
            ASSERT_TRUE (StateCoding::writeDocument (*root, folder.getChildFile (relativePath)));
        }

        // Four of the six files are presets a scan should list. Broken.velmora has the right
        // extension but does not parse, and Notes.txt has a fitting root tag but the wrong
        // extension. Sub.velmora lies two folders deep, to tell the first level from deeper ones.
        static void writeFactoryPresets()
        {
            const auto& factory = velmora::FACTORY_PRESET_DIRECTORY;
            writePreset (factory, "Default.velmora", "Default", 120);
            writePreset (factory, "Drums/Punchy.velmora", "Punchy", 128);
            writePreset (factory, "Drums/Deep/Sub.velmora", "Sub", 90);
            writePreset (factory, "Lofi/Dusty.velmora", "Dusty", 84);
            factory.getChildFile ("Broken.velmora").replaceWithText ("not a kit at all");
            factory.getChildFile ("Notes.txt").replaceWithText ("<Velmora/>");
        }

        // The scan and the loading of the default happen inside the constructor, so files and
        // favourites a test relies on must be written before this call.
        void start() { processor = std::make_unique<VelmoraAudioProcessor>(); }

        Parameters& parameters() { return processor->parameters; }

        // A set drops order and duplicates, so a test that cares about a record listed twice has
        // to check the size of the list as well.
        static std::set<juce::String> filesOf (const std::vector<Parameters::Preset>& presets)
        {
            std::set<juce::String> files;

            for (auto& preset : presets)
                files.insert (preset.file);

            return files;
        }

        // Points into the live list, so the result holds only until that list is rebuilt or the
        // processor goes. Null when no record has this path; the comparison is case-sensitive and
        // includes the folders.
        const Parameters::Preset* factoryPreset (const juce::String& file)
        {
            for (auto& preset : parameters().factoryPresets)
                if (preset.file == file)
                    return &preset;

            return nullptr;
        }

        // A missing file reads as an empty string too.
        static juce::String favoritesText()
        {
            return velmora::FAVORITE_FILE.loadFileAsString();
        }

        // The whole string must match: 32 lower-case hex digits and the extension. A folder in
        // front or an upper-case digit makes it false.
        static bool isNewPresetName (const juce::String& file)
        {
            return std::regex_match (file.toStdString(), std::regex ("[0-9a-f]{32}\\.velmora"));
        }

        // Records hold paths with the platform's own separator, so expected values are built with
        // it too.
        static juce::String sep (const juce::String& a, const juce::String& b)
        {
            return a + juce::File::getSeparatorString() + b;
        }

        /** The four lists a scan makes. */
        struct Lists
        {
            std::vector<Parameters::Preset> factory, favorites, user;
            std::vector<juce::String> categories;
        };

        // Copies all four lists, so the result stays valid after the scanned object is gone. Tests
        // use it across startAgain() and on a temporary Parameters.
        static Lists listsOf (const Parameters& scanned)
        {
            return { scanned.factoryPresets, scanned.favoritePresets, scanned.userPresets, scanned.factoryCategories };
        }

        static void expectSameRecords (const std::vector<Parameters::Preset>& expected,
                                       const std::vector<Parameters::Preset>& actual)
        {
            // Has to stop here on a mismatch, since the loop indexes both lists by the size of the
            // expected one. Order counts as well: records are compared by position.
            ASSERT_EQ (expected.size(), actual.size());

            for (size_t i = 0; i < expected.size(); ++i)
            {
                SCOPED_TRACE (expected[i].file.toStdString());
                expectSamePreset (expected[i], actual[i]);
            }
        }

        static void expectSameLists (const Lists& expected, const Lists& actual)
        {
            expectSameRecords (expected.factory, actual.factory);
            expectSameRecords (expected.favorites, actual.favorites);
            expectSameRecords (expected.user, actual.user);
            EXPECT_EQ (expected.categories, actual.categories);
        }

        /** A new instance, as a host makes one beside the last. */
        void startAgain()
        {
            // Destroys the old processor before the new one is built; the assignment in start()
            // alone would do it the other way round. Records cached by the old instance stay in
            // PresetCache::shared() for the new one.
            processor.reset();
            start();
        }

        // The name comes from inside the file, so this shows which content was last parsed. Order
        // and duplicates are kept.
        static std::vector<juce::String> userNames (const Parameters& scanned)
        {
            std::vector<juce::String> names;

            for (auto& preset : scanned.userPresets)
                names.push_back (preset.name);

            return names;
        }

        static struct stat statOf (const juce::File& file)
        {
            struct stat status {};
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value. On failure the caller gets a zeroed struct.
            EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
            return status;
        }

        // Sets access and modification time from an earlier stat, the latter moved on by the extra
        // nanoseconds, which must stay below one second because only one carry is done.
        static void setTimes (const juce::File& file, const struct stat& times, long extraNanoseconds = 0)
        {
            timespec stamps[2] = { times.st_atim, times.st_mtim };
            stamps[1].tv_nsec += extraNanoseconds;

            // The call below refuses a nanosecond field of a full second. For example 999999999
            // plus 1 gives 1000000000, which becomes 0 with one second more.
            if (stamps[1].tv_nsec >= 1000000000L)
            {
                stamps[1].tv_nsec -= 1000000000L;
                ++stamps[1].tv_sec;
            }

            ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), stamps, 0), 0);
        }

        /** Gives the file the text in place: the same inode, size and times, so that only
            a parse can tell. */
        static void rewriteUnseen (const juce::File& file, const juce::String& text)
        {
            // Taken before the write, which moves the modification time.
            const auto before = statOf (file);
            const auto bytes = text.toStdString();
            ASSERT_EQ ((off_t) bytes.size(), before.st_size) << "the same size, or a scan would see it";

            // Opened without truncation and written in place. replaceWithText would go through a
            // temporary file and so bring a new inode.
            const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY);
            ASSERT_GE (descriptor, 0);
            // Does not stop on failure, so that the descriptor is still closed.
            EXPECT_EQ (::pwrite (descriptor, bytes.data(), bytes.size(), 0), (ssize_t) bytes.size());
            ::close (descriptor);
            setTimes (file, before);

            const auto after = statOf (file);
            // Confirms the premise of the callers. Had the inode or the time moved, a new parse
            // would be right and the test would blame the cache for it. The status change time
            // cannot be put back, so it is not compared.
            ASSERT_TRUE (after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec
                         && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
        }

        // Only returns the changed text and writes nothing. For rewriteUnseen both names need the
        // same length in bytes, as with Alpha and Omega or Punchy and Smashy.
        static juce::String renamed (const juce::File& file, const juce::String& from, const juce::String& to)
        {
            return file.loadFileAsString().replace ("name=\"" + from + "\"", "name=\"" + to + "\"");
        }
    };
}

TEST_F (Presets, ScanFindsFactoryPresetsInAllFoldersAndCategoriesInTheFirstLevel)
{
    writeFactoryPresets();
    writePreset (velmora::USER_PRESET_DIRECTORY, "Mine.velmora", "Mine", 100);
    writePreset (velmora::USER_PRESET_DIRECTORY, "Folder/Other.velmora", "Other", 101);
    velmora::USER_PRESET_DIRECTORY.getChildFile ("broken.velmora").replaceWithText ("just some text");
    // A date of its own: the clock's would change between the write and the check at midnight.
    velmora::FACTORY_PRESET_DIRECTORY.getChildFile ("Drums/Punchy.velmora").setLastModificationTime (juce::Time (2023, 6, 9, 12, 0));
    start();

    // Broken.velmora and Notes.txt must be missing here, while Sub.velmora is found two levels
    // down.
    EXPECT_EQ (filesOf (parameters().factoryPresets),
               (std::set<juce::String> { "Default.velmora", sep ("Drums", "Punchy.velmora"),
                                         sep ("Drums", sep ("Deep", "Sub.velmora")), sep ("Lofi", "Dusty.velmora") }));
    // Deep holds a preset but gives no category, as it is not in the first level. Default.velmora
    // lies in no folder and adds none either.
    EXPECT_EQ (std::set<juce::String> (parameters().factoryCategories.begin(), parameters().factoryCategories.end()),
               (std::set<juce::String> { "Drums", "Lofi" }));
    EXPECT_EQ (filesOf (parameters().userPresets), (std::set<juce::String> { "Mine.velmora", sep ("Folder", "Other.velmora") }));

    const auto* punchy = factoryPreset (sep ("Drums", "Punchy.velmora"));
    ASSERT_NE (punchy, nullptr);
    EXPECT_EQ (punchy->name, "Punchy");
    EXPECT_EQ (punchy->bpm, 128);
    EXPECT_TRUE (punchy->isFactory);
    EXPECT_FALSE (punchy->isFavorite);
    // juce::Time counts months from 0, so the 6 set above is July.
    EXPECT_EQ (punchy->date, "2023-07-09") << "the day the file was last changed, not today";

    for (auto& preset : parameters().userPresets)
        EXPECT_FALSE (preset.isFactory);
}

TEST_F (Presets, FavouritesFileIsReadWithAnyLineEndAndOnlyNamesFactoryPresetsOnce)
{
    writeFactoryPresets();
    velmora::USER_DIRECTORY.createDirectory();
    // Five lines, parted by a lone \r, by \r\n and by a lone \n. Dusty comes twice,
    // Nothing.velmora names no preset and default.velmora differs in case, which leaves two
    // favourites.
    velmora::FAVORITE_FILE.replaceWithText (sep ("Lofi", "Dusty.velmora") + "\rNothing.velmora\r\n"
                                            + sep ("Drums", "Punchy.velmora") + "\n" + sep ("Lofi", "Dusty.velmora")
                                            + "\ndefault.velmora");
    start();

    EXPECT_EQ (filesOf (parameters().favoritePresets),
               (std::set<juce::String> { sep ("Lofi", "Dusty.velmora"), sep ("Drums", "Punchy.velmora") }));
    // The set compared above would hide a duplicate, so the size is checked on its own.
    EXPECT_EQ (parameters().favoritePresets.size(), 2u) << "a line named twice gives one favourite";
    EXPECT_TRUE (factoryPreset (sep ("Lofi", "Dusty.velmora"))->isFavorite);
    EXPECT_FALSE (factoryPreset ("Default.velmora")->isFavorite) << "lines match case-sensitively";
}

TEST_F (Presets, FavouriteChangesRewriteTheFileWithCrLfAndNoTrailingLineEnd)
{
    writeFactoryPresets();
    velmora::USER_DIRECTORY.createDirectory();
    // Gone.velmora matches no factory preset, so its line must disappear at the first rewrite.
    velmora::FAVORITE_FILE.replaceWithText (sep ("Drums", "Punchy.velmora") + "\r\nGone.velmora");
    start();

    parameters().setFavorite (*factoryPreset (sep ("Lofi", "Dusty.velmora")), true);
    // The favourite that was there stays first and the new one follows it.
    EXPECT_EQ (favoritesText(), sep ("Drums", "Punchy.velmora") + "\r\n" + sep ("Lofi", "Dusty.velmora"));
    EXPECT_TRUE (factoryPreset (sep ("Lofi", "Dusty.velmora"))->isFavorite);

    parameters().setFavorite (*factoryPreset (sep ("Drums", "Punchy.velmora")), false);
    EXPECT_EQ (favoritesText(), sep ("Lofi", "Dusty.velmora"));
    EXPECT_FALSE (factoryPreset (sep ("Drums", "Punchy.velmora"))->isFavorite);

    parameters().setFavorite (*factoryPreset (sep ("Lofi", "Dusty.velmora")), false);
    EXPECT_EQ (favoritesText(), "");

    // The pattern matches names that begin with a dot, which a plain look at the folder would not
    // show.
    EXPECT_EQ (velmora::USER_DIRECTORY.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "no temporary file is left behind";
}

TEST_F (Presets, TheDefaultFactoryPresetIsLoadedAtStart)
{
    std::unique_ptr<KitSnapshot> kit;
    writePreset (velmora::FACTORY_PRESET_DIRECTORY, "Default.velmora", "Default", 120, [&kit] (VelmoraAudioProcessor& maker)
    {
        buildDistinctKit (maker);
        // writePreset turns host sync off as well, but only after this callback. Doing it here
        // makes the snapshot match what is saved.
        maker.sequencer.setHostSync (false);
        // Has to be taken inside the callback, since the maker is destroyed when writePreset
        // returns.
        kit = std::make_unique<KitSnapshot> (snapshotOf (maker));
    });
    start();

    auto loaded = snapshotOf (*processor);
    loaded.hostSync = kit->hostSync; // a preset file does not store the sync flag
    expectSameSound (*kit, loaded);
    EXPECT_EQ (parameters().current.name, "Default");
    EXPECT_EQ (parameters().current.file, "Default.velmora");
    EXPECT_TRUE (parameters().current.isFactory);
    EXPECT_FALSE (parameters().dirty.load());
}

TEST_F (Presets, WithoutADefaultPresetThePadsStayEmpty)
{
    start();

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        EXPECT_EQ (processor->getPad (i).liveSample().getNumSamples(), 0);
        // Each pad starts with its own index as its instrument.
        EXPECT_EQ (processor->getPad (i).instrument, i);
    }

    // The current record names the default factory preset even though no such file exists.
    EXPECT_EQ (parameters().current.name, "Default");
    EXPECT_TRUE (parameters().current.isFactory);
}

TEST_F (Presets, LoadingMakesTheListRecordCurrent)
{
    writeFactoryPresets();
    velmora::USER_DIRECTORY.createDirectory();
    velmora::FAVORITE_FILE.replaceWithText (sep ("Lofi", "Dusty.velmora"));
    start();

    parameters().loadStateFromPreset (*factoryPreset (sep ("Lofi", "Dusty.velmora")), *processor, processor->apvts);
    // The whole record is compared, including the favourite flag, which comes from the favourites
    // file and not from the preset.
    expectSamePreset (parameters().current, *factoryPreset (sep ("Lofi", "Dusty.velmora")));
    EXPECT_TRUE (parameters().current.isFavorite);
}

TEST_F (Presets, LoadingAPresetWhoseFileIsGoneChangesNothing)
{
    writeFactoryPresets();
    start();
    // A copy, independent of the list. Since nothing scans again after the file is deleted, the
    // processor still lists this preset when it is loaded.
    const auto punchy = *factoryPreset (sep ("Drums", "Punchy.velmora"));
    velmora::FACTORY_PRESET_DIRECTORY.getChildFile (punchy.file).deleteFile();
    // Gives pad 0 a sound of its own, so that a load which cleared the kit before it found the
    // file missing would show up.
    setLiveSample (processor->getPad (0), gridSample (100, 1));
    const auto before = snapshotOf (*processor);

    parameters().loadStateFromPreset (punchy, *processor, processor->apvts);

    expectSameSound (before, snapshotOf (*processor));
    expectSamePreset (before.current, parameters().current);
}

TEST_F (Presets, SavingAFactoryPresetWritesAUserPresetWithANewNameThenOverwritesIt)
{
    writeFactoryPresets();
    start();
    parameters().loadStateFromPreset (*factoryPreset (sep ("Drums", "Punchy.velmora")), *processor, processor->apvts);
    // An edit before the save gives the check of the dirty flag below something to clear.
    processor->getParameter (Parameters::PAD1_GAIN)->setValueNotifyingHost (0.9f);

    bool written = false;
    parameters().current.name = "My punchy";
    // The fourth argument does not ask for a new preset here. A new file is made because the
    // current preset is a factory one; the same call further down overwrites, because by then the
    // current preset is the user's own.
    parameters().saveState (*processor, processor->apvts, true, false, &written);

    EXPECT_TRUE (written);
    EXPECT_FALSE (parameters().dirty.load());
    EXPECT_FALSE (parameters().current.isFactory);
    EXPECT_TRUE (isNewPresetName (parameters().current.file)) << parameters().current.file;

    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile (parameters().current.file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (parameters().current.date, file.getLastModificationTime().formatted ("%Y-%m-%d"));
    EXPECT_EQ (filesOf (parameters().userPresets), (std::set<juce::String> { parameters().current.file }));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Velmora name=\"My punchy\""));
    // With each \r\n pair taken out, a remaining \n can only be a bare one: "a\r\nb\n" would leave
    // "ab\n".
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in \\r\\n";

    // Copied, because the save below may change the current record.
    const auto firstFile = parameters().current.file;
    parameters().current.name = "Renamed";
    parameters().saveState (*processor, processor->apvts, true, false);

    EXPECT_EQ (parameters().current.file, firstFile);
    EXPECT_TRUE (file.loadFileAsString().contains ("name=\"Renamed\""));
    // The entry was replaced, not added a second time.
    EXPECT_EQ (parameters().userPresets.size(), 1u);
}

TEST_F (Presets, TwoPresetsSavedAsNewWithOneNameKeepBothFiles)
{
    start();
    parameters().current.name = "Twin";
    // A true fourth argument asks for a new file each time, even though after the first save the
    // current preset is already a user preset. The file name does not depend on the preset's name,
    // so twins cannot collide through it.
    parameters().saveState (*processor, processor->apvts, true, true);
    const auto first = parameters().current.file;
    parameters().saveState (*processor, processor->apvts, true, true);
    const auto second = parameters().current.file;

    EXPECT_NE (first, second);
    EXPECT_TRUE (isNewPresetName (second));
    EXPECT_TRUE (velmora::USER_PRESET_DIRECTORY.getChildFile (first).existsAsFile());
    EXPECT_TRUE (velmora::USER_PRESET_DIRECTORY.getChildFile (second).existsAsFile());
    EXPECT_EQ (parameters().userPresets.size(), 2u);
}

TEST_F (Presets, AFailedPresetWriteIsReportedAndKeepsTheEditUnsaved)
{
    start();
    parameters().current.name = "Nowhere";
    // Makes the state dirty, so that the flag still being set after the failed save means
    // something.
    processor->getParameter (Parameters::PAD1_GAIN)->setValueNotifyingHost (0.9f);
    const auto before = parameters().current;

    // A file where the user preset folder should be: nothing can be written into it.
    velmora::USER_PRESET_DIRECTORY.deleteRecursively();
    velmora::USER_PRESET_DIRECTORY.replaceWithText ("in the way");

    // Starts as true, so that false at the end proves saveState reported the failure itself.
    bool written = true;
    auto root = parameters().saveState (*processor, processor->apvts, true, true, &written);

    // The state tree is returned even when the file could not be written, so the result alone does
    // not tell success; the flag does.
    EXPECT_NE (root, nullptr);
    EXPECT_FALSE (written);
    EXPECT_TRUE (parameters().dirty.load());
    EXPECT_EQ (parameters().current.file, before.file);
    EXPECT_EQ (parameters().current.isFactory, before.isFactory);
    EXPECT_EQ (velmora::USER_PRESET_DIRECTORY.loadFileAsString(), "in the way");

    // The file must go first, as no folder can be created where it stands.
    velmora::USER_PRESET_DIRECTORY.deleteFile();
    velmora::USER_PRESET_DIRECTORY.createDirectory();
}

TEST_F (Presets, DeletingAUserPresetRemovesFileAndEntryButNotTheCurrentPreset)
{
    start();
    parameters().current.name = "Short-lived";
    parameters().saveState (*processor, processor->apvts, true, true);
    const auto current = parameters().current;
    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile (current.file);

    // A name that is not listed returns false and leaves the list alone.
    EXPECT_FALSE (parameters().deletePreset ("unknown.velmora"));
    EXPECT_TRUE (parameters().deletePreset (current.file));

    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (parameters().userPresets.empty());
    // The record stays current with its old file name, although that file no longer exists.
    expectSamePreset (current, parameters().current);
}

TEST_F (Presets, APresetThatCannotBeDeletedKeepsItsEntry)
{
    writePreset (velmora::USER_PRESET_DIRECTORY, "Stuck.velmora", "Stuck", 100);
    start();
    ASSERT_EQ (parameters().userPresets.size(), 1u);

    // Something else took the file's place and cannot be removed as a file.
    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile ("Stuck.velmora");
    file.deleteFile();
    // Creates Stuck.velmora as a folder with a file in it. A folder that is not empty cannot be
    // removed by deleteFile, so the deletion fails.
    file.getChildFile ("inside").create();

    EXPECT_FALSE (parameters().deletePreset ("Stuck.velmora"));
    EXPECT_EQ (parameters().userPresets.size(), 1u);
}

TEST_F (Presets, AStoredFileNameCannotMakeASaveWriteOutsideTheUserFolder)
{
    start();
    const auto outside = velmora::USER_DIRECTORY.getChildFile ("escaped.velmora");

    // Covers climbing up directly and through a subfolder, backslashes, an absolute path, the home
    // shortcut and no name at all. Each must be restored as an empty file name.
    for (const auto& hostile : juce::StringArray { "../escaped.velmora", "Sub/../../escaped.velmora", "..\\escaped.velmora",
                                  outside.getFullPathName(), "~/escaped.velmora", "" })
    {
        auto state = parameters().saveState (*processor, processor->apvts, false, false);
        state->setAttribute ("file", hostile);
        // A factory preset would be saved under a new name in any case, so the flag must be off
        // for the stored file name to matter.
        state->setAttribute ("factory", 0);
        restore (*processor, blockOf (*state));
        EXPECT_EQ (parameters().current.file, "") << hostile;

        bool written = false;
        parameters().saveState (*processor, processor->apvts, true, false, &written);
        EXPECT_TRUE (written) << hostile;
        EXPECT_TRUE (isNewPresetName (parameters().current.file)) << hostile;
        EXPECT_FALSE (outside.exists()) << hostile;
    }

    // Each of the six rounds saved one file under a new name, and none overwrote another.
    EXPECT_EQ (parameters().userPresets.size(), 6u);
}

TEST_F (Presets, ATempoThatCannotBePlayedKeepsTheTempoInEffect)
{
    writePreset (velmora::USER_PRESET_DIRECTORY, "NoTempo.velmora", "No tempo", 100);
    const auto file = velmora::USER_PRESET_DIRECTORY.getChildFile ("NoTempo.velmora");
    auto root = juce::parseXML (file);
    root->removeAttribute ("bpm");
    ASSERT_TRUE (StateCoding::writeDocument (*root, file));
    start();
    // Differs from the 100 the preset was made with and from the 0 in the list, so the check below
    // shows that the tempo in effect was kept.
    parameters().current.bpm = 133;

    ASSERT_EQ (parameters().userPresets.size(), 1u);
    EXPECT_EQ (parameters().userPresets[0].bpm, 0) << "the list shows what the file holds";

    parameters().loadStateFromPreset (parameters().userPresets[0], *processor, processor->apvts);
    EXPECT_EQ (parameters().current.bpm, 133);
    EXPECT_EQ (parameters().current.name, "No tempo");
}

TEST_F (Presets, TheBuiltFactoryPresetsStartTheProgramWithEightSoundingPads)
{
    ASSERT_TRUE (TestHome::installFactoryPresets()) << "the build makes them with tools/make_presets";
    start();

    EXPECT_GE (parameters().factoryPresets.size(), 4u);
    EXPECT_GE (parameters().factoryCategories.size(), 2u);
    ASSERT_NE (factoryPreset ("Default.velmora"), nullptr);
    EXPECT_EQ (parameters().current.name, "Default");

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        auto& pad = processor->getPad (i);
        ASSERT_GT (pad.liveSample().getNumSamples(), 0) << "pad " << i + 1;
        // The peak of the first channel has to exceed 0.05, so a sample of silence or near silence
        // does not pass for a sound.
        EXPECT_GT (pad.liveSample().getMagnitude (0, 0, pad.liveSample().getNumSamples()), 0.05f) << "pad " << i + 1;

        processor->noteOn (pad, 100, false);
    }

    EXPECT_EQ (liveVoices (*processor).size(), 8) << "every pad sounds when hit";

    auto sequencerCells = 0;
    for (auto& step : processor->sequencer.steps)
        for (auto& cell : step)
            sequencerCells += cell.on ? 1 : 0;
    EXPECT_GT (sequencerCells, 0) << "the default kit comes with a pattern";
}

//==============================================================================
// The process's cache of what the scans parsed

TEST_F (Presets, ASecondInstanceParsesNoUnchangedFileAgainAndListsTheSameRecords)
{
    writeFactoryPresets();
    writePreset (velmora::USER_PRESET_DIRECTORY, "Alpha.velmora", "Alpha", 100);
    writePreset (velmora::USER_PRESET_DIRECTORY, "Folder/Beta.velmora", "Beta", 101);
    velmora::USER_PRESET_DIRECTORY.getChildFile ("broken.velmora").replaceWithText ("just some text");
    velmora::USER_DIRECTORY.createDirectory();
    velmora::FAVORITE_FILE.replaceWithText (sep ("Lofi", "Dusty.velmora"));
    start();
    // Copies, taken while the first instance lives, because startAgain() destroys the lists they
    // come from.
    auto expected = listsOf (parameters());

    // Another name in each file, unseen by stat: only a parse would show it.
    const auto alpha = velmora::USER_PRESET_DIRECTORY.getChildFile ("Alpha.velmora");
    const auto punchy = velmora::FACTORY_PRESET_DIRECTORY.getChildFile ("Drums/Punchy.velmora");
    // Old and new name have the same length, as rewriteUnseen requires.
    rewriteUnseen (alpha, renamed (alpha, "Alpha", "Omega"));
    rewriteUnseen (punchy, renamed (punchy, "Punchy", "Smashy"));

    // Favourites change without any preset file changing: the flags follow the file.
    velmora::FAVORITE_FILE.replaceWithText (sep ("Drums", "Punchy.velmora"));
    startAgain();

    // The expected favourites are rebuilt from the factory records: Dusty loses its flag and
    // Punchy gains it. The flag is set before the record is copied, so both lists carry the same
    // value.
    expected.favorites.clear();

    for (auto& preset : expected.factory)
    {
        preset.isFavorite = preset.file == sep ("Drums", "Punchy.velmora");

        if (preset.isFavorite)
            expected.favorites.push_back (preset);
    }

    expectSameLists (expected, listsOf (parameters()));
    // The file itself now says Smashy. The old name shows that the record came from the cache
    // while its favourite flag is new.
    EXPECT_EQ (factoryPreset (sep ("Drums", "Punchy.velmora"))->name, "Punchy");
}

TEST_F (Presets, AFileIsParsedAgainWhenItsStatChangesOrTheProgramDropsItsEntry)
{
    const auto folder = velmora::USER_PRESET_DIRECTORY;
    const auto kit = folder.getChildFile ("Kit.velmora");
    const auto aside = folder.getChildFile ("Aside.velmora");
    const auto link = folder.getChildFile ("Kit.link"); // not a preset: the scan does not list it

    // One round: the file starts as a kit named Alpha, or as a bad file if startsAsKit is false,
    // and is scanned once. Then change alters it, a new instance scans again, and expected holds
    // the user preset names listed after that.
    struct Case
    {
        const char* name;
        bool startsAsKit;
        std::function<void()> change;
        std::vector<juce::String> expected;
    };

    const std::vector<Case> cases = {
        { "modified a nanosecond later", true, [&]
          {
              // Read before the rewrite; then the modification time is set one nanosecond later,
              // so this is the only difference a scan can see.
              const auto times = statOf (kit);
              rewriteUnseen (kit, renamed (kit, "Alpha", "Omega"));
              setTimes (kit, times, 1);
          }, { "Omega" } },
        { "another inode", true, [&]
          {
              const auto times = statOf (kit);
              auto root = juce::parseXML (kit);
              root->setAttribute ("name", "Omega");
              ASSERT_TRUE (StateCoding::writeDocument (*root, kit));
              setTimes (kit, times);

              // Size and modification time equal the old ones, which leaves the inode as the only
              // sign of the change.
              const auto now = statOf (kit);
              ASSERT_TRUE (now.st_ino != times.st_ino && now.st_size == times.st_size);
          }, { "Omega" } },
        { "no longer parses", true, [&] { kit.replaceWithText ("not a kit any more"); }, {} },
        { "a bad file made good unseen stays out", false, [&]
          {
              // The file is now a good kit but looks the same to stat. It stays out because the
              // failed parse is remembered like a successful one.
              rewriteUnseen (kit, kit.loadFileAsString().replace ("<Velmorx", "<Velmora"));
          }, {} },
        { "a bad file made good later comes in", false, [&]
          {
              const auto times = statOf (kit);
              rewriteUnseen (kit, kit.loadFileAsString().replace ("<Velmorx", "<Velmora"));
              // The same repair as in the case before, but one nanosecond later, which is enough
              // to have the file parsed again.
              setTimes (kit, times, 1);
          }, { "Alpha" } },
        { "a path the scan no longer sees is dropped", true, [&]
          {
              // Moved aside and back, changed unseen meanwhile: the same stat as at first.
              ASSERT_TRUE (kit.moveFileTo (aside));
              // This scan in the middle finds no Kit.velmora and must drop its entry. A move keeps
              // inode, size and modification time, so a kept entry would match again and list
              // Alpha.
              startAgain();
              rewriteUnseen (aside, renamed (aside, "Alpha", "Omega"));
              ASSERT_TRUE (aside.moveFileTo (kit));
          }, { "Omega" } },
        { "a deleted preset's entry goes", true, [&]
          {
              // The inode lives on through a second link and comes back under the old name.
              ASSERT_EQ (::link (kit.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
              // No scan runs while the path is missing, unlike in the case before, so deletePreset
              // itself has to drop the entry. Otherwise the same inode, size and time would bring
              // Alpha back.
              ASSERT_TRUE (parameters().deletePreset ("Kit.velmora"));
              rewriteUnseen (link, renamed (link, "Alpha", "Omega"));
              ASSERT_EQ (::link (link.getFullPathName().toRawUTF8(), kit.getFullPathName().toRawUTF8()), 0);
              // Removes only the second name; the file lives on as Kit.velmora.
              link.deleteFile();
          }, { "Omega" } },
        { "a dropped entry", true, [&]
          {
              // Stat shows no difference, so only the call to forget makes the next scan read the
              // new name.
              rewriteUnseen (kit, renamed (kit, "Alpha", "Omega"));
              PresetCache::shared().forget (kit);
          }, { "Omega" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.reset();
        folder.deleteRecursively();
        // Each case writes the same path again, so an entry left from the case before must not be
        // able to match.
        PresetCache::shared().clear();
        writePreset (folder, "Kit.velmora", "Alpha", 100);

        // Not a kit, at the size of the kit it becomes.
        if (! c.startsAsKit)
        {
            // Only the opening tag changes, since the closing one has a slash after its bracket
            // and does not match. One letter is swapped for another, so the size stays and the
            // reverse replacement restores the text exactly.
            const auto text = kit.loadFileAsString().replace ("<Velmora", "<Velmorx").toStdString();
            ASSERT_TRUE (kit.replaceWithData (text.data(), text.size()));
        }

        start();
        // Also makes sure that the first scan really met the file, so that the cache holds a
        // result for the change to go up against.
        ASSERT_EQ (userNames (parameters()), c.startsAsKit ? std::vector<juce::String> { "Alpha" }
                                                          : std::vector<juce::String> {});
        // A failed ASSERT inside the callback leaves only the callback; the scan and the check
        // below still run.
        c.change();
        startAgain();
        EXPECT_EQ (userNames (parameters()), c.expected);
    }
}

TEST_F (Presets, InstancesMadeOnSeveralThreadsAtOnceListTheSameRecords)
{
    writeFactoryPresets();

    for (int i = 0; i < 6; ++i)
        writePreset (velmora::USER_PRESET_DIRECTORY, "Mine" + juce::String (i) + ".velmora", "Mine " + juce::String (i), 100 + i);

    // A host may build processors on threads of its own, more than one at a time.
    constexpr int THREADS = 3;
    // Sized before the threads start, so no element moves and each thread writes only its own
    // slot, without a lock.
    std::vector<Lists> found (THREADS);
    std::vector<std::thread> makers;

    for (int t = 0; t < THREADS; ++t)
        makers.emplace_back ([&found, t] { found[(size_t) t] = listsOf (Parameters()); });

    // All threads must be done before their results are read, and destroying a thread that was not
    // joined would end the program.
    for (auto& maker : makers)
        maker.join();

    // The reference is made alone on this thread after the others, so each result is measured
    // against a scan with nothing running beside it.
    start();

    for (auto& lists : found)
        expectSameLists (listsOf (parameters()), lists);

    EXPECT_EQ (parameters().userPresets.size(), 6u);
}
