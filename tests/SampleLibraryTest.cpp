/*
 * Checks a library of sample files on disk together with the list a plug-in instance keeps of them
 * in memory. Most tests first put files into the user sample folder and then call start(), since
 * an instance reads the folder when it is made. They go on to save, load, rename, delete or unstar
 * samples and compare three things: the files, the list and the path each pad holds in sampleFile.
 * The list is shared with a scan that fills in details after the start, so the helpers read it
 * under libraryLock. Further tests cover outside changes to files, pads that are generating and
 * two instances sharing one folder.
 */
#include "StateTestKit.h"

#include "engine/StateCoding.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <unistd.h>

using namespace statetest;

namespace
{
    class SampleLibrary : public FreshFolders
    {
    protected:

        // Kept apart from the fixture's set-up so that a test can write its files first. Files
        // written after this call are not in the list unless the library itself adds them.
        void start() { processor = std::make_unique<VelmoraAudioProcessor>(); }

        // Needs start() to have run: before that there is no processor to take the parameters
        // from.
        Parameters& parameters() { return processor->parameters; }

        /** A sample file as the library writes one, of a pad made by a processor of its own. */
        static juce::File writeSampleFile (const juce::String& relativePath, int instrument, int length,
                                           juce::Time modified = juce::Time::getCurrentTime())
        {
            // This processor lives only for the call, so the file exists before, and independently
            // of, the processor under test.
            VelmoraAudioProcessor maker;
            auto& pad = maker.getPad (0);
            // The second argument follows the instrument, so files of different instruments hold
            // different sounds: instrument 7 gets gridSample (length, 8), which the loading test
            // compares with.
            setLiveSample (pad, gridSample (length, instrument + 1));
            pad.instrument = instrument;

            const auto file = velmora::USER_SAMPLE_DIRECTORY.getChildFile (relativePath);
            // An EXPECT, because the ASSERT macros return without a value and so do not compile in
            // a function that returns a file.
            EXPECT_TRUE (StateCoding::writeDocument (*Parameters::createPadXml (pad), file));
            // Must follow the write, which would stamp the file with the current time. The
            // library's order depends on this time.
            file.setLastModificationTime (modified);
            return file;
        }

        std::vector<Parameters::Sample> entries()
        {
            // Returns a copy made under the lock, so a test can look through it at leisure while
            // the scan goes on changing the real list. The copy does not follow later changes:
            // call again after each step.
            std::lock_guard<std::mutex> guard (parameters().libraryLock);
            return parameters().samples;
        }

        std::vector<juce::String> entryNames()
        {
            std::vector<juce::String> names;

            // The loop keeps the temporary copy alive until it ends, and the lock has already been
            // released by then.
            for (auto& entry : entries())
                names.push_back (entry.file.getFileName());

            return names;
        }

        /** A file time at this hour of one fixed day: times made from the clock could
            fall on both sides of a midnight and so change the files' order. */
        static juce::Time onTheDay (int hour)
        {
            // JUCE counts months from 0, so the 6 stands for July. Only the order of the hours
            // matters to the tests.
            return juce::Time (2023, 6, 9, hour, 0);
        }

        static bool matches (const juce::String& text, const char* pattern)
        {
            // regex_match has to cover the whole text, so the patterns need no anchors and a stray
            // prefix or suffix fails.
            return std::regex_match (text.toStdString(), std::regex (pattern));
        }

        /** A sound off the 16-bit grid, as a generated one is: a file holds it rounded. */
        static juce::AudioBuffer<float> offGridSample (int length, double cycles)
        {
            // One 16-bit step is about 3.1e-5, so the added 1.0e-6 lies well inside it. At i = 0
            // the sine is 0 and the sample is 1.0e-6, which a file rounds to 0: even there the
            // live sound and the file differ.
            juce::AudioBuffer<float> buffer (1, length);

            for (int i = 0; i < length; ++i)
                buffer.setSample (0, i, 0.7f * (float) std::sin (juce::MathConstants<double>::twoPi * cycles * i / length) + 1.0e-6f);

            return buffer;
        }

        /** Stars a pad in a library: saves its sound under a name of the test's own. */
        static juce::File star (Parameters& library, Pad& pad, const juce::String& name)
        {
            // saveSample() puts the generated file name into pad.sampleFile, and renameSample()
            // then moves that path on to the new name. The path therefore has to be read afresh
            // after each step, and the last read gives the renamed file.
            EXPECT_TRUE (library.saveSample (pad));
            EXPECT_TRUE (library.renameSample (juce::File (pad.sampleFile), name));
            return juce::File (pad.sampleFile);
        }

        static bool lists (Parameters& library, const juce::File& file)
        {
            // Locks the library passed in, not the fixture's own, so a second instance can be
            // asked as well.
            std::lock_guard<std::mutex> guard (library.libraryLock);
            return std::any_of (library.samples.begin(), library.samples.end(),
                                [&file] (const Parameters::Sample& entry) { return entry.file == file; });
        }

    };

    /** Makes a file that cannot be deleted while the guard lives: immutable for root,
        inside a read-only folder for anybody else. */
    class Undeletable
    {
    public:
        explicit Undeletable (const juce::File& f) : file (f)
        {
            // Root is not held back by folder permissions and needs the immutable flag. For other
            // users, deleting a file takes write permission on its folder, not on the file, so the
            // folder is what gets locked.
            if (geteuid() == 0)
                protectedOk = run ("chattr +i", file);
            else
                protectedOk = file.getParentDirectory().setReadOnly (true);
        }

        ~Undeletable()
        {
            // Runs on an early return from the test too. Without it the protected file would stay
            // behind and block the clean-up of the folder.
            if (geteuid() == 0)
                run ("chattr -i", file);
            else
                file.getParentDirectory().setReadOnly (false);
        }

        // False when the protection could not be set up, for instance on a file system without the
        // immutable flag. A test has to check it first, as a deletion would then succeed and prove
        // nothing.
        bool protectedOk = false;

    private:
        static bool run (const char* command, const juce::File& target)
        {
            // The quotes keep a path with spaces together as one argument. Error output is dropped
            // because a failure is reported through the return value.
            const auto line = juce::String (command) + " " + target.getFullPathName().quoted() + " 2>/dev/null";
            return std::system (line.toRawUTF8()) == 0;
        }

        juce::File file;
    };
}

TEST_F (SampleLibrary, ListsEveryFileNewestFirstAndOnlyTheFirstLevelOfFolders)
{
    // The files are written in the order 10, 12, 11, 9, which is neither the expected order nor
    // the alphabetical one, so only sorting by time gives the right list.
    writeSampleFile ("Ten.sample", 0, 500, onTheDay (10));
    writeSampleFile ("Twelve.sample", 1, 500, onTheDay (12));
    writeSampleFile ("Eleven.sample", 2, 500, onTheDay (11));
    // Two folders down: the file itself is listed, but of its folders only Kit appears in
    // sampleFolders, not Deep.
    writeSampleFile ("Kit/Deep/Nine.sample", 3, 500, onTheDay (9));
    // An empty folder counts as a folder of the library too.
    velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Other").createDirectory();
    velmora::USER_SAMPLE_DIRECTORY.getChildFile ("notes.txt").replaceWithText ("not a sample");
    start();

    EXPECT_EQ (entryNames(), (std::vector<juce::String> { "Twelve.sample", "Eleven.sample", "Ten.sample", "Nine.sample" }));

    // A set, so the test does not depend on the order in which the folders were found.
    std::set<juce::String> folders;
    for (auto& folder : parameters().sampleFolders)
        folders.insert (folder.getFileName());
    EXPECT_EQ (folders, (std::set<juce::String> { "Kit", "Other" }));
}

TEST_F (SampleLibrary, OverviewScanFillsEveryReadableEntry)
{
    const auto clap = writeSampleFile ("Clap.sample", 4, 2560, onTheDay (10));
    writeSampleFile ("Tom.sample", 6, 1000, onTheDay (9));
    velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Garbage.sample").replaceWithText ("<<<");
    velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Garbage.sample").setLastModificationTime (onTheDay (11));
    start();

    // The unreadable file is the newest, so it has been looked at once the others are filled.
    ASSERT_TRUE (waitUntil ([this] { auto e = entries(); return e[1].instrument >= 0 && e[2].instrument >= 0; }));

    const auto list = entries();
    EXPECT_EQ (list[0].file.getFileName(), "Garbage.sample");
    EXPECT_TRUE (list[0].rms.empty());
    // -1 marks an entry whose file has not been read. The wait above relies on it for the other
    // two, and an unreadable file keeps it.
    EXPECT_EQ (list[0].instrument, -1);

    EXPECT_EQ (list[1].file, clap);
    EXPECT_EQ (list[1].instrument, 4);
    EXPECT_EQ (list[1].rms.size(), 10u);
    EXPECT_EQ (list[2].instrument, 6);
    // 2560 samples give 10 values and 1000 give 3, which fits one value for each full 256 samples
    // with the rest dropped (1000 / 256 = 3.9).
    EXPECT_EQ (list[2].rms.size(), 3u);
}

TEST_F (SampleLibrary, SavedSamplesAreNamedAfterTheInstrumentAndTheTime)
{
    start();
    auto& pad = processor->getPad (2);
    setLiveSample (pad, gridSample (1024, 2));

    // Pairs an instrument number with the name its files get. The optional digits at the end of
    // the patterns allow for a name that is already taken.
    struct Case { int instrument; const char* pattern; };

    for (auto c : { Case { 2, "ClosedHat_[0-9]{8}T[0-9]{6}(_[0-9]+)?\\.sample" },
                    Case { 5, "ClaveRim_[0-9]{8}T[0-9]{6}(_[0-9]+)?\\.sample" },
                    Case { 10, "HandDrum_[0-9]{8}T[0-9]{6}(_[0-9]+)?\\.sample" } })
    {
        pad.instrument = c.instrument;
        ASSERT_TRUE (parameters().saveSample (pad));

        // A saved sample goes to the front of the list, in keeping with the newest-first order.
        const auto front = entries().front();
        EXPECT_TRUE (matches (front.file.getFileName(), c.pattern)) << front.file.getFileName();
        EXPECT_EQ (front.file.getParentDirectory(), velmora::USER_SAMPLE_DIRECTORY);
        EXPECT_TRUE (front.file.existsAsFile());
        EXPECT_EQ (front.instrument, c.instrument);
        // Checked without waiting, unlike the entries found at the start: saveSample() fills in
        // the overview itself. 1024 samples give 4 values.
        EXPECT_EQ (front.rms.size(), 4u) << "a new entry carries its overview";
        EXPECT_EQ (pad.sampleFile, front.file.getFullPathName());
    }

    // The same pad and sound saved three times make three entries; a later save does not replace
    // an earlier one.
    EXPECT_EQ (entries().size(), 3u);
}

TEST_F (SampleLibrary, TwoSamplesOfOneInstrumentSavedInOneSecondKeepBothFiles)
{
    // The two saves follow each other directly, so they normally fall into one second and ask for
    // the same name. Should the clock tick over in between, the checks still hold.
    start();
    auto& pad = processor->getPad (0);
    setLiveSample (pad, gridSample (600, 1));
    ASSERT_TRUE (parameters().saveSample (pad));
    setLiveSample (pad, gridSample (700, 2));
    ASSERT_TRUE (parameters().saveSample (pad));

    const auto list = entries();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_NE (list[0].file, list[1].file);
    EXPECT_TRUE (list[0].file.existsAsFile());
    EXPECT_TRUE (list[1].file.existsAsFile());
    // The older file is second in the list. Its 600 samples of 2 bytes are 1200 bytes, and Base64
    // turns 3 bytes into 4 digits, giving 1600. The 700 samples of the second save would need over
    // 1860.
    EXPECT_EQ (juce::parseXML (list[1].file)->getStringAttribute ("sample").length(),
               1600) << "the first file, 600 samples in 1600 Base64 digits, was not replaced";
}

TEST_F (SampleLibrary, AFailedSampleWriteIsReportedAndAddsNoEntry)
{
    start();
    auto& pad = processor->getPad (0);
    setLiveSample (pad, gridSample (600, 1));
    // A marker path that no library call would produce, so any write to the field shows up.
    pad.sampleFile = "/before";

    // With a plain file where the folder was, nothing can be created below it. This stops root as
    // well, which a read-only folder would not.
    velmora::USER_SAMPLE_DIRECTORY.deleteRecursively();
    velmora::USER_SAMPLE_DIRECTORY.replaceWithText ("in the way");

    EXPECT_FALSE (parameters().saveSample (pad));
    EXPECT_TRUE (entries().empty());
    EXPECT_EQ (pad.sampleFile, "/before");
}

TEST_F (SampleLibrary, RenameRefusesEmptyTakenAndOwnNames)
{
    const auto kick = writeSampleFile ("Kick_One.sample", 0, 300);
    const auto snare = writeSampleFile ("Snare_Two.sample", 1, 300);
    start();

    // A name starting with "." would be a hidden file, which the next start does not list.
    for (const auto& name : juce::StringArray { "Kick_One", "Snare_Two", "   ", "", "::", ".hidden", "  .Kick" })
    {
        // The name is judged after cleaning: spaces are trimmed and colons dropped, so "::" ends
        // up empty and "  .Kick" starts with a dot.
        EXPECT_FALSE (parameters().renameSample (kick, name)) << name;
        EXPECT_TRUE (kick.existsAsFile()) << name;
        EXPECT_TRUE (snare.existsAsFile()) << name;
    }

    // The name X is free, but the file has no entry in the list, and that alone is enough for a
    // refusal.
    EXPECT_FALSE (parameters().renameSample (velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Unknown.sample"), "X"));
    EXPECT_EQ (entries().size(), 2u);
}

TEST_F (SampleLibrary, RenameMovesTheFileWithinItsFolderUnderALegalName)
{
    const auto deep = writeSampleFile ("Kit/Kick_One.sample", 0, 300);
    start();

    // The new name comes without folder or extension. Outer spaces and the colon go, ".sample" is
    // added and the file stays in Kit.
    ASSERT_TRUE (parameters().renameSample (deep, "  Big: Kick  "));
    const auto renamed = velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Kit/Big Kick.sample");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (deep.exists());
    EXPECT_EQ (entries().front().file, renamed);

    // File names compare case-sensitively on Linux: a name that differs only in case is free.
    EXPECT_TRUE (parameters().renameSample (renamed, "BIG KICK"));
    EXPECT_EQ (entries().front().file.getFileName(), "BIG KICK.sample");
}

TEST_F (SampleLibrary, DeleteRemovesFileAndEntry)
{
    const auto kept = writeSampleFile ("Kept.sample", 0, 300, onTheDay (10));
    const auto gone = writeSampleFile ("Gone.sample", 1, 300, onTheDay (11));
    const auto vanished = writeSampleFile ("Vanished.sample", 2, 300, onTheDay (12));
    start();

    EXPECT_TRUE (parameters().deleteSample (gone));
    EXPECT_FALSE (gone.exists());

    vanished.deleteFile(); // removed by other means: its entry goes without a word
    EXPECT_TRUE (parameters().deleteSample (vanished));

    // The result tells whether an entry was removed, not whether a file was: the vanished file had
    // an entry and gives true, this one has none and gives false.
    EXPECT_FALSE (parameters().deleteSample (velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Unknown.sample")));
    EXPECT_EQ (entryNames(), (std::vector<juce::String> { "Kept.sample" }));
    EXPECT_TRUE (kept.existsAsFile());
}

TEST_F (SampleLibrary, ASampleThatCannotBeDeletedKeepsItsEntry)
{
    const auto stuck = writeSampleFile ("Stuck.sample", 0, 300);
    start();

    // Set up after the file has been written and given a name so that it lasts to the end of the
    // test. An unnamed object would lift the protection at once.
    Undeletable guard (stuck);

    if (! guard.protectedOk)
        GTEST_SKIP() << "this file system cannot protect a file from deletion";

    EXPECT_FALSE (parameters().deleteSample (stuck));
    EXPECT_EQ (entryNames(), (std::vector<juce::String> { "Stuck.sample" }));
}

TEST_F (SampleLibrary, LoadingASampleSetsThePadMarksItAsALibrarySampleAndAuditionsIt)
{
    const auto file = writeSampleFile ("Shaker.sample", 7, 900);
    start();
    auto& pad = processor->getPad (3);
    ChangeCounter changes (pad);

    Parameters::loadSample (pad, file);

    EXPECT_EQ (pad.instrument, 7);
    // The samples can be compared exactly because a sound on the 16-bit grid survives being stored
    // in a file unchanged.
    EXPECT_EQ (samplesOf (pad.liveSample()), samplesOf (gridSample (900, 8)));
    EXPECT_EQ (pad.sampleFile, file.getFullPathName());
    // At least one, since the number of change messages is not what matters here.
    EXPECT_GE (changes.delivered(), 1);

    // Heard once at velocity 90: with full velocity sensitivity the voice's gain is 90 / 127.
    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 1);
    EXPECT_FLOAT_EQ (voices[0].gain, 90.0f / 127.0f);
    EXPECT_EQ (voices[0].length, 900);
}

TEST_F (SampleLibrary, LoadingIntoAGeneratingPadTakesNeitherSoundNorAudition)
{
    const auto file = writeSampleFile ("Tom.sample", 6, 900);
    start();
    auto& pad = processor->getPad (3);
    // 100 samples against the 900 in the file, so the length alone tells which sound the pad
    // holds.
    setLiveSample (pad, gridSample (100, 1));

    pad.sampleFile = "/before";

    pad.generating.store (true); // as a running generation holds it
    Parameters::loadSample (pad, file);
    // The result is taken while the flag is still up and checked further down.
    const bool filed = parameters().saveSample (pad);
    pad.generating.store (false);

    // The load is not refused as a whole: the instrument is taken over, and just the sound, the
    // audition and the path are held back.
    EXPECT_EQ (pad.instrument, 6);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 100);
    EXPECT_TRUE (liveVoices (*processor).empty());
    EXPECT_EQ (pad.sampleFile, "/before") << "the file does not hold the pad's sound";

    // The pad's live sound is about to be replaced: filing it would name the wrong sound.
    EXPECT_FALSE (filed);
    // The one entry is Tom.sample from before the start; the refused save added none.
    EXPECT_EQ (entries().size(), 1u);
}

TEST_F (SampleLibrary, ASampleFileWithoutASoundIsNotThePadsLibraryFile)
{
    const auto file = velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Soundless.sample");
    velmora::USER_SAMPLE_DIRECTORY.createDirectory();
    // A well-formed pad without a sample attribute. Its instrument is stored by name, and Clap is
    // read back as number 4.
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><Pad index="0" instrument="Clap" genre="Default" bus="0"/>)");
    start();

    auto& pad = processor->getPad (0);
    setLiveSample (pad, gridSample (100, 1));
    Parameters::loadSample (pad, file);

    EXPECT_EQ (pad.instrument, 4);
    EXPECT_EQ (pad.liveSample().getNumSamples(), 100) << "the pad keeps its sound";
    // A path here would claim that the file holds the pad's sound, which saving, unstarring and
    // the star's meaning build on.
    EXPECT_NE (pad.sampleFile, file.getFullPathName());
}

TEST_F (SampleLibrary, RenameAndDeleteRepointEveryPadAndSnapshotThatNamesTheFile)
{
    const auto kick = writeSampleFile ("Kick.sample", 0, 300);
    const auto other = writeSampleFile ("Other.sample", 1, 300);
    start();

    // The file is pad 2's live sound, in pad 3's history and redo list, and pad 4 holds another.
    auto& two = processor->getPad (1);
    auto& three = processor->getPad (2);
    auto& four = processor->getPad (3);
    Parameters::loadSample (two, kick);
    Parameters::loadSample (three, kick);
    // After push(), a second load and one step back, both history and redo end in a snapshot that
    // names the file. The assertions below make sure of this before the rename is tried.
    three.push();
    Parameters::loadSample (three, kick);
    three.previousSample();
    Parameters::loadSample (four, other);

    const auto path = kick.getFullPathName();
    ASSERT_EQ (two.sampleFile, path);
    ASSERT_EQ (three.history.back().sampleFile, path);
    ASSERT_EQ (three.redo.back().sampleFile, path);

    // Collects the paths in a fixed order, live sound first, then history, then redo, so a
    // comparison also notices a snapshot that was lost or moved.
    const auto namesOfThree = [&three]
    {
        std::vector<juce::String> names { three.sampleFile };

        for (auto* states : { &three.history, &three.redo })
            for (auto& state : *states)
                names.push_back (state.sampleFile);

        return names;
    };

    // Taken before the rename, then edited by swapping the old path for the new one. Snapshots
    // that name no file or another one must therefore stay as they are.
    auto expected = namesOfThree();

    ASSERT_TRUE (parameters().renameSample (kick, "Renamed"));
    const auto renamed = kick.getSiblingFile ("Renamed.sample").getFullPathName();
    std::replace (expected.begin(), expected.end(), path, renamed);

    EXPECT_EQ (two.sampleFile, renamed);
    EXPECT_EQ (namesOfThree(), expected) << "every snapshot follows the file";
    EXPECT_EQ (four.sampleFile, other.getFullPathName());

    // "Previous" must not bring back a path that a later save could give to another sound.
    ASSERT_TRUE (parameters().deleteSample (juce::File (renamed)));
    std::replace (expected.begin(), expected.end(), renamed, juce::String());

    EXPECT_EQ (two.sampleFile, "");
    EXPECT_EQ (namesOfThree(), expected);
    EXPECT_EQ (four.sampleFile, other.getFullPathName());

    // Brings back the snapshot from redo, whose path was emptied by the deletion although the pad
    // was not showing it at the time.
    three.nextSample();
    EXPECT_EQ (three.sampleFile, "");
}

TEST_F (SampleLibrary, AnUnreadableSampleFileChangesNothing)
{
    const auto junk = velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Junk.sample");
    velmora::USER_SAMPLE_DIRECTORY.createDirectory();
    junk.replaceWithText ("\x01\x02 not xml");
    start();

    auto& pad = processor->getPad (0);
    setLiveSample (pad, gridSample (100, 1));
    pad.sampleFile = "/before";

    // Covers both a file that is not XML and one that does not exist.
    for (const auto& file : { junk, velmora::USER_SAMPLE_DIRECTORY.getChildFile ("Missing.sample") })
        Parameters::loadSample (pad, file);

    EXPECT_EQ (pad.liveSample().getNumSamples(), 100);
    EXPECT_EQ (pad.sampleFile, "/before");
    // The test never sets the instrument, so 0 is the value the pad started with.
    EXPECT_EQ (pad.instrument, 0);
}

TEST_F (SampleLibrary, UnstarringDeletesThePadsFileOnlyWhileItHoldsThePadsSound)
{
    start();
    auto& saver = processor->getPad (0);
    auto& loader = processor->getPad (1);
    auto& other = processor->getPad (2);
    // Differs from the saver's sounds in length and instrument, so a file overwritten with it
    // cannot pass for the saved one.
    setLiveSample (other, offGridSample (700, 9.0));
    other.instrument = 5;

    // What happens to the file from outside between starring and unstarring.
    enum class Since { untouched, replacedBySound, replacedByText, removed };

    const struct
    {
        const char* what;
        Since since;
        // The expected result of deletePadSample(): true only where the pad's own sound was still
        // in the file and was deleted.
        bool deleted;
        // Whether the library should still have an entry for the file afterwards.
        bool listed;
    } cases[] = {
        { "untouched", Since::untouched, true, false },
        { "replaced from outside by another sound", Since::replacedBySound, false, true },
        { "replaced from outside by a file that is no sample", Since::replacedByText, false, true },
        { "removed from outside", Since::removed, false, false },
    };

    // Runs on through both loops, from 0 to 7, so each round has a file name and a sound of its
    // own: Case0 with 3 cycles up to Case7 with 10.
    int n = 0;

    for (const auto& c : cases)
    {
        // Once as the pad that saved the file, once as a pad that loaded it.
        for (const bool loaded : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (loaded ? ", after a load" : ", after a save"));
            // Off the grid on purpose: the saver's live samples differ slightly from the rounded
            // ones in its file, and an untouched file must still be recognised as holding the
            // pad's sound.
            setLiveSample (saver, offGridSample (900, 3.0 + n));
            saver.instrument = 0;
            const auto file = star (parameters(), saver, "Case" + juce::String (n++));
            auto& pad = loaded ? loader : saver;

            if (loaded)
            {
                // Gives the loading pad a different sound first, so a match with the file can only
                // come from the load.
                setLiveSample (loader, gridSample (100, 1));
                Parameters::loadSample (loader, file);
                ASSERT_EQ (loader.sampleFile, file.getFullPathName());
            }

            const auto otherSound = Parameters::createPadXml (other);

            if (c.since == Since::replacedBySound)
            {
                // Written past the library, whose entry still describes the saver's sound until
                // deletePadSample() looks at the file.
                ASSERT_TRUE (StateCoding::writeDocument (*otherSound, file));
            }
            else if (c.since == Since::replacedByText)
            {
                ASSERT_TRUE (file.replaceWithText ("not a sample"));
            }
            else if (c.since == Since::removed)
            {
                ASSERT_TRUE (file.deleteFile());
            }

            EXPECT_EQ (parameters().deletePadSample (pad), c.deleted);
            // The pad gives up its path in all four cases, whether or not the file was deleted.
            EXPECT_EQ (pad.sampleFile, "");
            EXPECT_EQ (lists (parameters(), file), c.listed);
            EXPECT_EQ (file.existsAsFile(), c.since == Since::replacedBySound || c.since == Since::replacedByText);
            // The pattern finds names that begin with a dot. The library does not list such files,
            // so one left over from checking or deleting would go unnoticed by the other checks.
            EXPECT_EQ (velmora::USER_SAMPLE_DIRECTORY.findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
                << "nothing is left aside";

            if (c.since == Since::replacedBySound)
            {
                auto root = StateCoding::parseFile (file);
                ASSERT_NE (root, nullptr);
                EXPECT_EQ (root->getStringAttribute ("sample"), otherSound->getStringAttribute ("sample"));

                const auto listed = entries();
                const auto entry = std::find_if (listed.begin(), listed.end(), [&file] (auto& e) { return e.file == file; });
                ASSERT_NE (entry, listed.end());
                // The entry was made with the saver's instrument 0, so 5 shows that it was read
                // again from the replaced file.
                EXPECT_EQ (entry->instrument, 5) << "the entry shows what the file now holds";
            }
        }
    }
}

TEST_F (SampleLibrary, UnstarringInOneInstanceSparesTheSoundAnotherInstanceGaveTheName)
{
    // Two instances of the plug-in in one host share the library folder, each with a
    // list of its own, read when it starts.
    VelmoraAudioProcessor b;
    auto& padOfB = b.getPad (4);
    setLiveSample (padOfB, offGridSample (900, 4.0));
    // Has to come before start(): instance A learns of this file only by finding it in the folder.
    const auto file = star (b.parameters, padOfB, "Shared");

    const auto othersFile = writeSampleFile ("Other.sample", 3, 600);
    start(); // instance A lists both files
    auto& a = parameters();

    // A deletes B's favourite and gives its name to another sound.
    ASSERT_TRUE (a.deleteSample (file));
    // The name is free for A because it has just deleted the file and its own entry. B's list
    // still has an entry under the same path, now for a different sound.
    ASSERT_TRUE (a.renameSample (othersFile, "Shared"));
    const auto soundOfA = StateCoding::parseFile (file)->getStringAttribute ("sample");
    ASSERT_EQ (padOfB.sampleFile, file.getFullPathName()) << "B has not heard of it";

    // The path and B's entry both still fit, so only comparing the sound in the file with the
    // pad's can tell that the file is no longer B's.
    EXPECT_FALSE (b.parameters.deletePadSample (padOfB));

    // Stops the test here if the file is gone, since the next line uses the parsed document
    // without checking it.
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (StateCoding::parseFile (file)->getStringAttribute ("sample"), soundOfA);
    EXPECT_EQ (padOfB.sampleFile, "");
    EXPECT_TRUE (lists (a, file));
    EXPECT_TRUE (lists (b.parameters, file)) << "the file is there, and B lists what it holds";
}
