/*
 * Tests the model's fixed tables, the container format and the loading of the singleton. A
 * container is a row of records, each a 4-byte little-endian length followed by that many bytes of
 * archive; the helpers walk this layout to damage a chosen record or cut the container short. The
 * format tests read from memory into local slots, while the loading tests go through the Model
 * singleton and the file it loads. That singleton keeps its state for the whole process, so most
 * loading tests skip themselves unless it is still untouched.
 */
#include "ProcessorFixture.h"
#include "TestHome.h"

#include "engine/Constants.h"
#include "engine/ModelContainer.h"
#include "engine/ModelModules.h"


#include <thread>

namespace
{
    // The archive begins at offset + 4 and the next record at offset + 4 + length.
    struct Record
    {
        size_t offset; ///< of the length prefix
        size_t length; ///< of the archive
    };

    juce::MemoryBlock builtContainer()
    {
        juce::MemoryBlock bytes;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // On failure the test goes on with whatever was read.
        EXPECT_TRUE (TestHome::builtModel().loadFileAsData (bytes)) << "the build writes the stand-in container";
        return bytes;
    }

    std::vector<Record> recordsOf (const juce::MemoryBlock& container)
    {
        std::vector<Record> records;
        size_t offset = 0;

        // Stops when fewer than 4 bytes remain for a prefix. Lengths of 10 and 6 give records at 0
        // and 14 and an end at 24. A length running past the end is still recorded and then ends
        // the loop.
        while (offset + 4 <= container.getSize())
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (container.getData()) + offset);
            records.push_back ({ offset, length });
            offset += 4 + length;
        }

        return records;
    }

    /** The built container with archive `index` overwritten by garbage of the same length. */
    juce::MemoryBlock withCorruptArchive (int index)
    {
        auto container = builtContainer();
        // The index is not checked, so it must be below the number of records.
        const auto record = recordsOf (container)[(size_t) index];
        // Writing starts after the prefix, so the length stays right and the archive itself is
        // what fails to load.
        std::memset (static_cast<char*> (container.getData()) + record.offset + 4, 0xab, record.length);
        return container;
    }

    juce::MemoryBlock truncatedAt (size_t size)
    {
        auto container = builtContainer();
        // Shrinking a MemoryBlock keeps its first bytes.
        container.setSize (size);
        return container;
    }

    // Taking the array by reference fixes its size at compile time, so a caller cannot pass too
    // few slots.
    int readInto (const juce::MemoryBlock& container, ModelContainer::Slot (&slots)[Model::NUM_MODULES])
    {
        // False means the stream reads the container's memory without copying it, so the container
        // must outlive the stream.
        juce::MemoryInputStream input (container, false);
        return ModelContainer::read (input, slots, Model::NUM_MODULES);
    }

    int countLoaded (const ModelContainer::Slot* slots)
    {
        int count = 0;

        // Looks at all slots and not just up to the first empty one, so a module loaded after a
        // gap is counted too.
        for (int i = 0; i < Model::NUM_MODULES; ++i)
            count += slots[i].has_value() ? 1 : 0;

        return count;
    }

    bool isReadyForInference (const torch::jit::Module& module)
    {
        // Training mode makes layers such as dropout and batch norm behave differently, so a
        // module has to be in evaluation mode.
        if (module.is_training())
            return false;

        for (const auto& buffer : module.buffers())
            if (! buffer.device().is_cpu())
                return false;

        return true;
    }

    /** Takes the model's warnings in place of the box, which needs a desktop. */
    struct WarningTaker
    {
        WarningTaker()
        {
            // The callback captures this, so posted warnings have to be delivered while the
            // WarningTaker is alive.
            Model::getInstance().showWarning = [this] (const juce::String& text)
            {
                texts.add (text);
                // Once false it stays false, so a single call from another thread is remembered.
                allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            };
        }

        /** Delivers the posted messages and returns how many warnings arrived since the last call. */
        int taken()
        {
            pumpMessages (100);
            // Counts just the new texts: after two failed loads with a call in between, the second
            // call gives 2 - 1 = 1.
            const int count = texts.size() - counted;
            counted = texts.size();
            return count;
        }

        juce::StringArray texts;
        int counted = 0;
        bool allOnMessageThread = true;
    };

    void writeToMachineFolder (const juce::MemoryBlock& container)
    {
        velmora::COMMON_DIRECTORY.createDirectory();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE (velmora::COMMON_DIRECTORY.getChildFile ("model.pt").replaceWithData (container.getData(), container.getSize()));
    }

    /** The singleton loads once per process; its tests need a process of their own,
        which ctest gives every test case. */
    bool singletonIsFresh()
    {
        // A set flag or a filled first slot is a sign of an earlier load. The call itself creates
        // the singleton if needed but loads nothing.
        auto& model = Model::getInstance();
        return ! model.loaded.load() && ! model.getModules().modules[0].has_value();
    }
}

//==============================================================================
TEST (ModelSchedule, FiftyDescendingTimestepsAndAThousandAlphas)
{
    auto& model = Model::getInstance();

    // ASSERT, because the loop below indexes 50 elements without a check.
    ASSERT_EQ (model.timesteps.size(), 50u);

    // Runs 980, 960 and so on down to 0 at m = 49, so each step is a valid index into the 1000
    // alphas.
    for (size_t m = 0; m < 50; ++m)
        EXPECT_EQ (model.timesteps[m], 980 - 20 * (int) m);

    ASSERT_EQ (model.alphasCumprod.size(), 1000u);
    EXPECT_FLOAT_EQ (model.alphasCumprod[0], 0.9999f);
    EXPECT_NEAR (model.alphasCumprod[180], 0.709625f, 1.0e-6f);
    EXPECT_NEAR (model.alphasCumprod[980], 5.9036e-5f, 1.0e-8f);

    // Strictly falling: equal neighbours fail too. ASSERT stops at the first bad index.
    for (size_t i = 1; i < model.alphasCumprod.size(); ++i)
        ASSERT_LT (model.alphasCumprod[i], model.alphasCumprod[i - 1]) << "at " << i;
}

TEST (ModelSchedule, MelBankFirstBandCoversTheFirstTwoBins)
{
    EXPECT_FLOAT_EQ (Model::MEL_BASIS[0][0], 0.022401f);
    EXPECT_FLOAT_EQ (Model::MEL_BASIS[0][1], 0.019705f);

    // Rows are bands and columns are bins. Exact comparison with 0 is right here, since these
    // entries have to be zero and not merely small.
    for (int b = 2; b < Model::NUM_MEL_BINS; ++b)
        ASSERT_EQ (Model::MEL_BASIS[0][b], 0.0f) << "column " << b;

    for (int m = 0; m < Model::NUM_MEL_BANDS; ++m)
    {
        float area = 0.0f;

        for (int b = 0; b < Model::NUM_MEL_BINS; ++b)
            area += Model::MEL_BASIS[m][b];

        EXPECT_GT (area, 0.0f) << "band " << m << " has weight";
    }
}

TEST (ModelSingleton, TwoThreadsGetTheSameObject)
{
    Model* seen[2] = { nullptr, nullptr };
    // Each thread writes its own element, and both are joined before the results are read, so
    // there is no data race. The first construction is contested just when nothing earlier in the
    // process has called getInstance().
    std::thread first ([&] { seen[0] = &Model::getInstance(); });
    std::thread second ([&] { seen[1] = &Model::getInstance(); });
    first.join();
    second.join();

    // Without this check two null pointers would pass as equal.
    EXPECT_NE (seen[0], nullptr);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0], &Model::getInstance());
}

//==============================================================================
TEST (ModelContainerFormat, TheStandInContainerHoldsNineteenArchivesReadyForInference)
{
    ModelContainer::Slot slots[Model::NUM_MODULES];

    const auto container = builtContainer();
    const auto records = recordsOf (container);
    // ASSERT, because back() on an empty vector is undefined.
    ASSERT_EQ (records.size(), (size_t) Model::NUM_MODULES);
    EXPECT_EQ (records.back().offset + 4 + records.back().length, container.getSize())
        << "little-endian lengths, records back to back, nothing after the last";
    ASSERT_EQ (readInto (builtContainer(), slots), Model::NUM_MODULES);

    for (auto& slot : slots)
    {
        ASSERT_TRUE (slot.has_value());
        EXPECT_TRUE (isReadyForInference (*slot));
    }
}

TEST (ModelContainerFormat, DamagedContainersKeepTheArchivesBeforeTheDamage)
{
    const auto records = recordsOf (builtContainer());
    // Index 4 is the fifth record, so four intact archives stand before it, which is the 4 in the
    // cases below.
    const auto fifth = records[4];

    juce::MemoryBlock extraBytes = builtContainer();
    // 34 is the length of the text without its terminating zero. Reading ends after NUM_MODULES
    // records, so these bytes are not taken for another length.
    extraBytes.append ("trailing bytes that are never read", 34);

    juce::MemoryBlock hugeLength = builtContainer();
    // Gives little-endian bytes on any host. Just the prefix is overwritten; the archive after it
    // stays intact, so the length alone has to stop the reader.
    const auto tooLong = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0xfffffff0u);
    std::memcpy (static_cast<char*> (hugeLength.getData()) + fifth.offset, &tooLong, 4);

    struct Case
    {
        const char* what;
        juce::MemoryBlock container;
        int loaded;
    };

    const Case cases[] = {
        { "extra bytes after the last record", extraBytes, 19 },
        { "the fifth archive corrupt", withCorruptArchive (4), 4 },
        { "the last archive corrupt", withCorruptArchive (18), 18 },
        { "ends inside the fifth archive", truncatedAt (fifth.offset + 4 + fifth.length / 2), 4 },
        { "ends inside the fifth length", truncatedAt (fifth.offset + 2), 4 },
        { "a length beyond the end of the file", hugeLength, 4 },
        { "empty", juce::MemoryBlock(), 0 },
    };

    for (const auto& c : cases)
    {
        // Fresh slots for each case, so modules from an earlier case cannot be counted.
        ModelContainer::Slot slots[Model::NUM_MODULES];
        EXPECT_EQ (readInto (c.container, slots), c.loaded) << c.what;
        EXPECT_EQ (countLoaded (slots), c.loaded) << c.what;

        // With the total already equal to c.loaded, finding the first c.loaded slots filled means
        // that all later ones are empty.
        for (int i = 0; i < c.loaded; ++i)
            EXPECT_TRUE (slots[i].has_value()) << c.what << ", module " << i;
    }
}

//==============================================================================
TEST (ModelLoading, TheStandInContainerLoadsWithoutAWarning)
{
    if (! singletonIsFresh())
        GTEST_SKIP() << "the model was loaded earlier in this process";

    // The file has to be in place before load() looks for it.
    ASSERT_TRUE (TestHome::installModel());
    auto& model = Model::getInstance();
    WarningTaker warnings;

    EXPECT_TRUE (model.load());

    for (auto& module : model.getModules().modules)
    {
        ASSERT_TRUE (module.has_value());
        EXPECT_TRUE (isReadyForInference (*module));
    }

    EXPECT_EQ (warnings.taken(), 0);
}

TEST (ModelLoading, AMissingContainerWarnsEveryAttemptUntilItIsThere)
{
    if (! singletonIsFresh())
        GTEST_SKIP() << "the model was loaded earlier in this process";

    auto& model = Model::getInstance();
    WarningTaker warnings;

    // The loading thread only posts the warning: it ends although no message loop runs.
    EXPECT_FALSE (model.load());
    // load() has returned here, but the warning is still a queued message; taken() pumps the queue
    // and so delivers it.
    EXPECT_FALSE (model.getModules().modules[0].has_value());
    EXPECT_EQ (warnings.taken(), 1);
    EXPECT_EQ (warnings.texts[0], model.getWarningText());

    // A failed attempt must leave the loaded flag unset, or this call would not try again and no
    // second warning would come.
    EXPECT_FALSE (model.load()) << "the next editor tries again";
    EXPECT_EQ (warnings.taken(), 1);

    ASSERT_TRUE (TestHome::installModel());
    EXPECT_TRUE (model.load());
    EXPECT_TRUE (model.getModules().modules[18].has_value());
    EXPECT_EQ (warnings.taken(), 0);
    EXPECT_TRUE (warnings.allOnMessageThread);
}

TEST (ModelLoading, ACorruptFifthArchiveEndsLoadingForGood)
{
    if (! singletonIsFresh())
        GTEST_SKIP() << "the model was loaded earlier in this process";

    writeToMachineFolder (withCorruptArchive (4));
    auto& model = Model::getInstance();
    WarningTaker warnings;

    EXPECT_TRUE (model.load()) << "the flag is set although loading stopped";

    // Slots 0 to 3 stay filled and 4 to 18 empty: what was loaded before the damage is kept.
    for (int i = 0; i < Model::NUM_MODULES; ++i)
        EXPECT_EQ (model.getModules().modules[i].has_value(), i < 4) << "module " << i;

    EXPECT_EQ (warnings.taken(), 0);

    // An intact container is now in place, so a slot 4 that stays empty shows that the file was
    // not loaded again.
    ASSERT_TRUE (TestHome::installModel());
    model.startLoading();
    // -1 waits without a time limit, so the slots are not read while the thread may still run.
    model.waitForThreadToExit (-1);
    EXPECT_FALSE (model.getModules().modules[4].has_value()) << "no later load in this process";
}

TEST (ModelLoading, TheWarningNamesTheSupportAddress)
{
    auto& model = Model::getInstance();
    // The singleton is shared with other tests in the process, so the address is put back at the
    // end. EXPECT does not leave the test, so that line is reached even after a mismatch.
    const auto original = model.supportAddress;

    EXPECT_EQ (model.getWarningText(), "Model loading failed. Please contact " + Model::getSupportAddress());

    model.supportAddress = "help@example.org";
    EXPECT_EQ (model.getWarningText(), "Model loading failed. Please contact help@example.org");
    model.supportAddress = original;
}
