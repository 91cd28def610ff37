// Loads the installed VST3 and LV2 bundles as a plug-in host does and checks what
// hosts rely on: identity, buses, parameters, sound, state, robustness, the window.
#include "HeapCallCount.h"
#include "HostAudioThread.h"
#include "HostEnvironment.h"
#include "HostStateBlock.h"
#include "HostedPlugin.h"
#include "Lv2ScalePoints.h"
#include "OfflineRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include <unistd.h>

/** Names the format and the problem in test output in place of their bytes. */
void PrintTo (HostedPlugin::Format format, std::ostream* out)
{
    *out << HostedPlugin::nameOf (format);
}

void PrintTo (HostedPlugin::Problem problem, std::ostream* out)
{
    switch (problem)
    {
        case HostedPlugin::Problem::none:                    *out << "none"; break;
        case HostedPlugin::Problem::noBundle:                *out << "noBundle"; break;
        case HostedPlugin::Problem::nothingInBundle:         *out << "nothingInBundle"; break;
        case HostedPlugin::Problem::shadowedByInstalledCopy: *out << "shadowedByInstalledCopy"; break;
        case HostedPlugin::Problem::uriNotListed:            *out << "uriNotListed"; break;
        case HostedPlugin::Problem::notDescribed:            *out << "notDescribed"; break;
    }
}

namespace
{
    using Format = HostedPlugin::Format;

    constexpr int NUM_PADS = 8;
    constexpr int FIRST_NOTE = 36;
    constexpr int NUM_OUTPUT_BUSES = 9;
    constexpr const char* STATE_ROOT = "Velmora";

    //==============================================================================
    /** What a host should list for one parameter: its identifier, name and default as
        the host's normalised value. */
    struct ExpectedParameter
    {
        juce::String id;
        juce::String name;
        float defaultValue;
    };

    /** The 91 parameters in the order the processor adds them: the two master
        parameters, eleven per pad, pad by pad, then the swing. */
    std::vector<ExpectedParameter> expectedParameters()
    {
        std::vector<ExpectedParameter> list { { "MASTER_VOLUME", "Master Volume", 0.5f },
                                              { "MASTER_PITCH", "Master Pitch", 0.5f } };

        const struct { const char* kind; const char* suffix; float defaultValue; } perPad[] = {
            { "SOLO", " Solo", 0.0f }, { "MUTE", " Mute", 0.0f }, { "GAIN", " Gain", 0.5f },
            { "PAN", " Pan", 0.5f }, { "PITCH", " Pitch", 0.5f }, { "VELSENS", " Velocity Sensitivity", 1.0f },
            { "LOW", " Low Cut", 0.0f }, { "HIGH", " High Cut", 1.0f }, { "VAR", " Variation", 1.0f },
            { "CHOKE", " Choke", 0.0f }, { "GEN_LOCK", " Gen Lock", 0.0f },
        };

        // Pad p starts at index 2 + (p - 1) * 11, so PAD3_MUTE stands at 2 + 22 + 1 = 25. The VST3
        // test compares by these positions, so the order of perPad matters as much as its
        // contents.
        for (int pad = 1; pad <= NUM_PADS; ++pad)
            for (const auto& p : perPad)
                list.push_back ({ "PAD" + juce::String (pad) + "_" + p.kind, "Drum Pad " + juce::String (pad) + p.suffix, p.defaultValue });

        list.push_back ({ "SEQ_SWING", "Sequencer Swing", 0.0f });
        return list;
    }

    /** The plug-in's own identifier of a hosted parameter: the LV2 host gives the
        parameter's URI, whose last part after the plug-in URI is the identifier. */
    juce::String identifierOf (juce::AudioProcessorParameter& parameter)
    {
        // Cutting at the last separator turns an identifier ending in velmora:PAD1_GAIN into
        // PAD1_GAIN, whether the separator is a colon or a hash. Text without either passes
        // through whole.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID().fromLastOccurrenceOf (":", false, false)
                                           .fromLastOccurrenceOf ("#", false, false);

        return {};
    }

    bool isBypass (juce::AudioProcessorParameter& parameter)
    {
        // Recognised by its displayed name, as the bypass is not among the parameters that
        // expectedParameters lists.
        return parameter.getName (100).equalsIgnoreCase ("Bypass");
    }

    /** Lets the message thread deliver what the plug-ins posted. */
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The condition is tested before the clock, so one that already holds returns at once
        // without dispatching messages. Otherwise messages run in slices of 10 ms, which lets work
        // posted to this thread make the condition true.
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pumpMessages (10);
        }

        return true;
    }

    /** The first words of the request a proxy gets for the update check: a tunnel
        to the update server's host, at its port (443 unless it names one). */
    juce::String updateServerTunnel()
    {
        const juce::URL server (VELMORA_UPDATE_SERVER);
        const int port = server.getPort() != 0 ? server.getPort() : 443;
        return "CONNECT " + server.getDomain() + ":" + juce::String (port) + " ";
    }

    std::vector<OfflineRender::Note> everyPad (int spacing, juce::uint8 velocity = 110)
    {
        std::vector<OfflineRender::Note> notes;

        // With a spacing of 256 the hits lie at 0, 256 and so on up to 1792. Callers render at
        // least eight spacings, so the last hit also gets its full share of time.
        for (int pad = 0; pad < NUM_PADS; ++pad)
            notes.push_back ({ pad * spacing, FIRST_NOTE + pad, velocity });

        return notes;
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    /** The plug-in's own block inside a host's state is there and is the plug-in's
        state document: its binary XML with the plug-in's root element. */
    testing::AssertionResult holdsPluginState (Format format, const juce::MemoryBlock& hostState)
    {
        const auto block = HostStateBlock::extract (format, hostState);

        if (block.isEmpty())
            return testing::AssertionFailure() << "the host state holds no plug-in block";

        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

        if (xml == nullptr)
            return testing::AssertionFailure() << "the plug-in block of " << block.getSize() << " bytes is no XML document";

        if (! xml->hasTagName (STATE_ROOT))
            return testing::AssertionFailure() << "the plug-in block's root is <" << xml->getTagName() << ">";

        return testing::AssertionSuccess();
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }
}

//==============================================================================
class InstalledPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        // The proxy outlives the cases: an earlier case's request must not count for this one.
        HostEnvironment::proxy().forgetRequests();
        plugin = std::make_unique<HostedPlugin> (GetParam(), HostEnvironment::prefix());

        // Only a copy that the framework loads before ours is a reason to skip, not a fault:
        // the build under test cannot be reached on such a machine.
        if (plugin->problem() == HostedPlugin::Problem::shadowedByInstalledCopy)
            GTEST_SKIP() << plugin->problemText().toStdString();

        ASSERT_NE (plugin->description(), nullptr) << plugin->problemText().toStdString();
    }

    void TearDown() override
    {
        // The instances were locals of the test body and are gone by now. What they posted is
        // delivered while the format that created them still exists, and only then is the format
        // released.
        pumpMessages (50);
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> makeInstance (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = plugin->createInstance (sampleRate, blockSize, error);
        // ASSERT_NE cannot be used in a function that returns a value, so this records the reason
        // and returns the null pointer. Each caller has to assert on the result before using it.
        EXPECT_NE (instance, nullptr) << error.toStdString();
        return instance;
    }

    bool isVst3() const { return GetParam() == Format::vst3; }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_P (InstalledPlugin, AnswersAsAnInstrumentWithNineStereoOutputs)
{
    const auto& description = *plugin->description();
    EXPECT_EQ (description.name, "Velmora");
    EXPECT_EQ (description.manufacturerName, "Tarnwick");
    EXPECT_TRUE (description.isInstrument);

    if (isVst3())
        EXPECT_EQ (description.category, "Instrument|Drum");

    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Velmora");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    ASSERT_EQ (instance->getBusCount (false), NUM_OUTPUT_BUSES);

    for (int i = 0; i < NUM_OUTPUT_BUSES; ++i)
    {
        auto* bus = instance->getBus (false, i);
        // Bus 0 is the Master and the others carry their own index, from Bus 1 to Bus 8.
        EXPECT_EQ (bus->getName(), i == 0 ? juce::String ("Master") : "Bus " + juce::String (i)) << "bus " << i;
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << "bus " << i;
    }

    if (isVst3())
    {
        auto layout = instance->getBusesLayout();
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layout)) << "nine stereo outputs";

        // Changes only the local copy of the layout. The instance is asked whether it would accept
        // it and keeps its own buses.
        layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
        EXPECT_FALSE (instance->checkBusesLayoutSupported (layout)) << "a mono Master";
    }
}

TEST_P (InstalledPlugin, ListsItsParametersWithTheirNamesAndDefaults)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);

    const auto expected = expectedParameters();
    const auto& parameters = instance->getParameters();
    // Fatal because the VST3 branch below indexes the list by position. The 92 entries are 2 + 8 *
    // 11 + 1 parameters plus the bypass.
    ASSERT_EQ (parameters.size(), (int) expected.size() + 1) << "the 91 parameters and the bypass";

    int bypasses = 0;

    for (auto* p : parameters)
        bypasses += isBypass (*p) ? 1 : 0;

    EXPECT_EQ (bypasses, 1);

    if (isVst3())
    {
        // The VST3 lists them as the processor adds them, then the wrapper's bypass.
        EXPECT_TRUE (isBypass (*parameters.getLast()));

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (parameters[(int) i]->getName (100), expected[i].name) << "position " << i;
            EXPECT_NEAR (parameters[(int) i]->getDefaultValue(), expected[i].defaultValue, 1.0e-6f) << expected[i].name;
        }

        return;
    }

    // The LV2 host orders them by identifier: compare by identifier.
    std::map<juce::String, juce::AudioProcessorParameter*> byId;

    for (auto* p : parameters)
        if (! isBypass (*p))
            byId[identifierOf (*p)] = p;

    // The map merges equal identifiers, so a full count of 91 also shows that no two parameters
    // share one.
    ASSERT_EQ (byId.size(), expected.size());

    for (const auto& e : expected)
    {
        auto found = byId.find (e.id);
        // Stops the test on a missing identifier, as the next lines dereference the iterator.
        ASSERT_NE (found, byId.end()) << e.id;
        EXPECT_EQ (found->second->getName (100), e.name) << e.id;
        EXPECT_NEAR (found->second->getDefaultValue(), e.defaultValue, 1.0e-6f) << e.id;
    }
}

TEST_P (InstalledPlugin, PlaysEveryPadOfTheDefaultKitAtEveryRateAndBlockSize)
{
    // The default kit comes from the installed factory presets, found behind a first
    // data folder that lacks them: each of the notes 36 to 43 must sound.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            // Every pairing of rate and block size gets a new instance, so no sound or setting
            // carries over from the one before.
            auto instance = makeInstance (rate, blockSize);
            ASSERT_NE (instance, nullptr);

            // A quarter of a second between hits: at 44100 Hz the spacing is 11025 samples, the
            // whole render 88200 and the window below 2205.
            const int spacing = (int) (rate * 0.25);
            const auto notes = everyPad (spacing);
            const auto output = OfflineRender::render (*instance, rate, blockSize, spacing * NUM_PADS, notes);

            // Checked first, since the peaks compared below mean nothing if the output holds a
            // NaN.
            ASSERT_TRUE (OfflineRender::allFinite (output));
            const int window = (int) (rate * 0.05);

            for (const auto& n : notes)
            {
                // A hit rises above whatever the earlier hits still ring with.
                const int from = juce::jmax (0, n.position - window);
                const float before = OfflineRender::peak (output, from, n.position - from);
                const float after = OfflineRender::peak (output, n.position, window);
                // After a ringing peak of 0.1 the hit must exceed 0.12. After silence the fixed
                // floor of 0.001 applies, so a faint residue does not pass for a sound.
                EXPECT_GT (after, juce::jmax (1.0e-3f, 1.2f * before)) << "note " << n.note;
            }
        }
    }
}

TEST_P (InstalledPlugin, RestoresItsStateIntoASecondInstance)
{
    auto first = makeInstance();
    auto second = makeInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    const auto untouched = stateOf (*second);

    // Move some parameters away from their defaults and let the instance take them.
    const auto& parameters = first->getParameters();
    for (int i = 0; i < parameters.size(); i += 7)
        if (! isBypass (*parameters[i]))
            parameters[i]->setValueNotifyingHost (1.0f - parameters[i]->getDefaultValue());

    OfflineRender::render (*first, 44100.0, 512, 4096, everyPad (256));
    pumpMessages (50);
    const auto saved = stateOf (*first);
    ASSERT_TRUE (holdsPluginState (GetParam(), saved));
    EXPECT_FALSE (saved == untouched) << "the changed parameters reached the saved state";

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);
    EXPECT_TRUE (stateOf (*second) == saved) << "the restored instance saves other bytes";
}

TEST_P (InstalledPlugin, StaysFiniteUnderRandomParametersAndStates)
{
    auto instance = makeInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);

    std::mt19937 random (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> byte (0, 255);
    const auto& parameters = instance->getParameters();

    for (int round = 0; round < 12; ++round)
    {
        for (auto* p : parameters)
            if (! isBypass (*p))
                p->setValueNotifyingHost (unit (random));

        const auto output = OfflineRender::render (*instance, 48000.0, 256, 9600, everyPad (1200, (juce::uint8) (1 + round * 10)));
        ASSERT_TRUE (OfflineRender::allFinite (output)) << "random parameters, round " << round;
    }

    const auto valid = stateOf (*instance);
    const auto pluginBlock = HostStateBlock::extract (GetParam(), valid);
    ASSERT_GT (pluginBlock.getSize(), 16u) << "the host state holds the plug-in's block";

    for (int round = 0; round < 24; ++round)
    {
        // Damaged copies of a real block (flipped bytes, a cut), and blocks of noise.
        juce::MemoryBlock block (pluginBlock);
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        if (round % 3 == 0)
        {
            for (size_t i = 0; i < block.getSize(); ++i)
                bytes[i] = (juce::uint8) byte (random);
        }
        else
        {
            for (int flips = 0; flips < 1 + round * 4; ++flips)
                bytes[std::uniform_int_distribution<size_t> (0, block.getSize() - 1) (random)] = (juce::uint8) byte (random);

            if (round % 3 == 2)
                block.setSize (std::uniform_int_distribution<size_t> (0, block.getSize()) (random));
        }

        const auto hostState = HostStateBlock::replace (GetParam(), valid, block);
        ASSERT_GT (hostState.getSize(), 0u);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        pumpMessages (5);

        const auto output = OfflineRender::render (*instance, 48000.0, 256, 9600, everyPad (1200));
        ASSERT_TRUE (OfflineRender::allFinite (output)) << "random state, round " << round;
        EXPECT_TRUE (holdsPluginState (GetParam(), stateOf (*instance))) << "round " << round;
    }
}

TEST_P (InstalledPlugin, OpensAndClosesItsWindowWithoutLeavingTheMachine)
{
    auto instance = makeInstance();
    ASSERT_NE (instance, nullptr);

    // The window is opened before anything asks hasEditor(): the framework's VST3 host
    // answers that by making a view and destroying it at once, and the plug-in's update
    // check, made once per process, would end with that view before it connects.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        juce::DocumentWindow window ("Velmora host test", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pumpMessages (500);

        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 512);

        // The window's update check reached the loopback proxy, which the proxy settings
        // name, and asked it for a tunnel to the update server's host and port.
        EXPECT_TRUE (pumpUntil ([] { return ! HostEnvironment::proxy().requestLines().isEmpty(); }, 10000))
            << "the window made no update check";

        for (const auto& line : HostEnvironment::proxy().requestLines())
            EXPECT_TRUE (line.startsWith (updateServerTunnel())) << line;

        window.clearContentComponent();
        window.setVisible (false);
        editor.reset();
        pumpMessages (200);
    }

    // The framework's VST3 host answers hasEditor() by making a fresh view: the plug-in
    // still makes one after its window has gone. (The LV2 host only reads the UI's
    // description, which the window above already needed.)
    if (isVst3())
        EXPECT_TRUE (instance->hasEditor()) << "no view after the window closed";

    // The instance goes on playing after its window closed.
    const auto output = OfflineRender::render (*instance, 44100.0, 512, 8192, everyPad (1024));
    EXPECT_TRUE (OfflineRender::allFinite (output));
}

TEST_P (InstalledPlugin, MakesNoHeapCallOnTheHostsAudioThread)
{
    if (! HeapCallCount::isAvailable())
        GTEST_SKIP() << HeapCallCount::whyNot();

    constexpr double RATE = 48000.0;
    constexpr int BLOCK = 256;
    auto instance = makeInstance (RATE, BLOCK);
    ASSERT_NE (instance, nullptr);

    juce::AudioProcessorParameter* automated[3 * NUM_PADS] {};

    for (int pad = 0; pad < NUM_PADS; ++pad)
    {
        const auto prefix = "Drum Pad " + juce::String (pad + 1);
        automated[3 * pad] = parameterNamed (*instance, prefix + " Mute");
        automated[3 * pad + 1] = parameterNamed (*instance, prefix + " Solo");
        automated[3 * pad + 2] = parameterNamed (*instance, prefix + " Pitch");
    }

    for (auto* p : automated)
        ASSERT_NE (p, nullptr);

    instance->setRateAndBufferSizeDetails (RATE, BLOCK);
    instance->prepareToPlay (RATE, BLOCK);

    // What the host owns, made before any block: the buffers and MIDI storage.
    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), BLOCK);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int blockNumber = 0;
    const auto library = HostedPlugin::libraryOf (GetParam(), HostEnvironment::prefix());

    /** One block as a host plays it: its note-ons (made ready before the count), then
        the automation the host sends with the block, and the block itself. */
    const auto playBlock = [&] (bool hits, bool automates)
    {
        const int b = blockNumber++;
        midi.clear();
        buffer.clear();

        if (hits)
            for (int k = 0; k < 2; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, FIRST_NOTE + (2 * b + k) % NUM_PADS, (juce::uint8) (40 + (b * 13 + k * 50) % 87)),
                               (b * 37 + k * 101) % BLOCK);

        return HeapCallCount::of ([&]
        {
            if (automates)
            {
                // One pad's Mute, Solo and Pitch each block, each a change from the
                // pad's last block: Mute and Solo turn, and a new Pitch makes the hits
                // render their own samples.
                const int pad = b % NUM_PADS;
                const bool turn = (b / NUM_PADS) % 2 == 1;
                automated[3 * pad]->setValue (turn ? 1.0f : 0.0f);
                automated[3 * pad + 1]->setValue (turn ? 0.0f : 1.0f);
                automated[3 * pad + 2]->setValue ((float) ((b * 7) % 25) / 24.0f);
            }

            instance->processBlock (buffer, midi);
        }, library);
    };

    /** Which thread plays the blocks: the one before, a new one, or the format's thread
        that began before any plug-in was loaded, as most hosts start their audio threads.
        The loader treats that one differently: a thread-local the library reaches
        through the loader grows that thread's table on first use, with a heap call. */
    enum class On { sameThread, newThread, threadStartedBeforeLoading };

    struct Case
    {
        const char* what;
        On thread;
        bool hits, automates;
        int blocks;
    };

    // Each heap call is told apart by whose code is on its stack: with a frame of the
    // plug-in's library it is the plug-in's (its own code, the framework's wrapper in
    // it, or what they call); with none it is the host side's own (the automation it
    // sends, the format's process call around the plug-in's). So the count window is
    // in effect around the plug-in's entry alone, measured in the same blocks, and the
    // host side's own calls, which the framework's hosting code does make, are not
    // blamed on the plug-in.
    const Case cases[] = {
        { "the first block after preparing, on a new thread", On::newThread, true, false, 1 },
        { "blocks with hits", On::sameThread, true, false, 96 },
        { "host automation of Mute, Solo and Pitch, with hits", On::sameThread, true, true, 96 },
        { "a first block on another new thread, automated, with hits", On::newThread, true, true, 1 },
        { "a first plain block on a thread started before the plug-in was loaded", On::threadStartedBeforeLoading, true, false, 1 },
        { "a first automated block on that thread", On::sameThread, true, true, 1 },
    };

    std::unique_ptr<HostAudioThread> newThread;
    HostAudioThread* audioThread = nullptr;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.thread == On::newThread)
        {
            newThread.reset();
            newThread = std::make_unique<HostAudioThread>();
            audioThread = newThread.get();

            // Else the check below of the thread started before loading proves nothing.
            ASSERT_TRUE (newThread->wasMappedAtStart (library)) << "a loaded library is not seen as mapped";
        }
        else if (c.thread == On::threadStartedBeforeLoading)
        {
            audioThread = HostEnvironment::threadStartedBeforeLoading (GetParam());
            ASSERT_NE (audioThread, nullptr) << "main started no thread before loading";
            ASSERT_FALSE (audioThread->wasMappedAtStart (library))
                << "the thread began after " << library.getFullPathName() << " was loaded";
        }

        HeapCallCount worst;
        int hostsOwn = 0;

        audioThread->run ([&]
        {
            for (int block = 0; block < c.blocks; ++block)
            {
                const auto count = playBlock (c.hits, c.automates);
                hostsOwn += count.host;

                if (count.blamedOnPlugin() > worst.blamedOnPlugin())
                    worst = count;
            }
        });

        // Not the plug-in's: for example the framework's VST3 host grows its channel
        // lists in the first block after preparing.
        if (hostsOwn > 0)
            std::printf ("%s: the host side made %d heap calls of its own\n", c.what, hostsOwn);

        EXPECT_EQ (worst.blamedOnPlugin(), 0) << "heap calls of the plug-in in its worst block:\n" << worst.where;
    }

    newThread.reset();
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, InstalledPlugin, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& info) { return HostedPlugin::nameOf (info.param).toStdString(); });

//==============================================================================
TEST (Installation, OnlyAShadowingCopySkipsTheLv2Cases)
{
    const auto prefix = HostEnvironment::prefix();

    // On a machine with Velmora installed the table's own rows cannot be told apart.
    if (const HostedPlugin before (Format::lv2, prefix); before.problem() == HostedPlugin::Problem::shadowedByInstalledCopy)
        GTEST_SKIP() << before.problemText().toStdString();

    // A copy of the staged bundle in the test home's ~/.lv2 stands for an installed
    // Velmora, under another folder name: the framework's LV2 format always loads that
    // folder first, and finds the plug-in by its URI, whatever the folder is called.
    const auto userFolder = juce::File ("~/.lv2");
    const auto nowhere = juce::File ("~").getChildFile ("no-installation");

    struct Case
    {
        const char* what;
        Format format;
        juce::File prefix;
        const char* copyInHome; ///< the copy's folder in ~/.lv2, or none
        HostedPlugin::Problem expected;
    };

    const Case cases[] = {
        { "the staged LV2 alone", Format::lv2, prefix, nullptr, HostedPlugin::Problem::none },
        { "a copy in ~/.lv2", Format::lv2, prefix, "Velmora-copy.lv2", HostedPlugin::Problem::shadowedByInstalledCopy },
        { "a copy in a folder not named *.lv2", Format::lv2, prefix, "velmora-1.9", HostedPlugin::Problem::shadowedByInstalledCopy },
        { "no LV2 bundle", Format::lv2, nowhere, nullptr, HostedPlugin::Problem::noBundle },
        { "no LV2 bundle, and a copy in ~/.lv2", Format::lv2, nowhere, "Velmora-copy.lv2", HostedPlugin::Problem::noBundle },
        { "no VST3 bundle", Format::vst3, nowhere, nullptr, HostedPlugin::Problem::noBundle },
        { "the VST3 beside a copy in ~/.lv2", Format::vst3, prefix, "Velmora-copy.lv2", HostedPlugin::Problem::none },
    };

    juce::File copy;
    struct RemoveCopy { juce::File& bundle; ~RemoveCopy() { bundle.deleteRecursively(); } } removeCopy { copy };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        copy.deleteRecursively();
        copy = c.copyInHome != nullptr ? userFolder.getChildFile (c.copyInHome) : juce::File();

        if (copy != juce::File())
            ASSERT_TRUE (copy.createDirectory() && HostedPlugin::bundleOf (Format::lv2, prefix).copyDirectoryTo (copy));

        const HostedPlugin plugin (c.format, c.prefix);
        EXPECT_EQ (plugin.problem(), c.expected) << plugin.problemText();
        EXPECT_EQ (plugin.description() != nullptr, c.expected == HostedPlugin::Problem::none);

        if (c.expected == HostedPlugin::Problem::shadowedByInstalledCopy)
            EXPECT_EQ (plugin.problemText(), "an installed Velmora in " + copy.getParentDirectory().getFullPathName()
                                                 + " shadows the build under test");
    }
}

TEST (Installation, Lv2ScalePointsCarryThePluginsOwnLabelsAtTheirValues)
{
    // An LV2 host offers each scale point's label and sets the parameter to the point's
    // value, in the declared (plain) units, which the plug-in maps onto its own range.
    // What the plug-in itself calls a value is asked of the VST3 of the same build: the
    // framework's LV2 host takes its labels from these same points.
    const auto prefix = HostEnvironment::prefix();
    const auto turtle = HostedPlugin::bundleOf (Format::lv2, prefix).getChildFile ("dsp.ttl").loadFileAsString();
    HostedPlugin vst3 (Format::vst3, prefix);
    juce::String error;
    const auto instance = vst3.createInstance (44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    std::set<juce::String> withPoints;

    for (const auto& parameter : Lv2ScalePoints::read (turtle))
    {
        SCOPED_TRACE (parameter.label.toStdString());
        withPoints.insert (parameter.identifier);
        auto* own = parameterNamed (*instance, parameter.label);
        ASSERT_NE (own, nullptr);
        ASSERT_GT (parameter.maximum, parameter.minimum);

        // Every stepped parameter's range is linear: the plug-in's mapping of a plain value.
        for (const auto& point : parameter.points)
            EXPECT_EQ (own->getText ((float) ((point.value - parameter.minimum) / (parameter.maximum - parameter.minimum)), 1024),
                       point.label) << "at " << point.value;
    }

    // The reader found what hosts offer: each pad's Choke is among them.
    for (int pad = 1; pad <= NUM_PADS; ++pad)
        EXPECT_EQ (withPoints.count ("PAD" + juce::String (pad) + "_CHOKE"), 1u) << "pad " << pad;
}

//==============================================================================
TEST (Installation, PutsEveryPartWhereHostsAndTheProgramLook)
{
    const auto prefix = HostEnvironment::prefix();

    // A missing file does not end the loop, so one run names all the parts that are absent.
    for (auto path : { "bin/Velmora",
                       "lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so",
                       "lib/lv2/Velmora.lv2/manifest.ttl", "lib/lv2/Velmora.lv2/dsp.ttl",
                       "lib/lv2/Velmora.lv2/ui.ttl", "lib/lv2/Velmora.lv2/libVelmora.so",
                       "share/Tarnwick/Velmora/model.pt", "share/Tarnwick/Velmora/Presets/Default.velmora",
                       "share/applications/velmora.desktop", "share/icons/hicolor/256x256/apps/velmora.png" })
        EXPECT_TRUE (prefix.getChildFile (path).existsAsFile()) << path;

    // access returns 0 only if this process may execute the file, which existsAsFile above does
    // not tell.
    EXPECT_EQ (access (prefix.getChildFile ("bin/Velmora").getFullPathName().toRawUTF8(), X_OK), 0);

    // The bundle names the plug-in by its absolute URI, not by a path inside it.
    const auto manifest = prefix.getChildFile ("lib/lv2/Velmora.lv2/manifest.ttl").loadFileAsString();
    // Matches the line break and the tab too, so the URI must stand as the subject of the plug-in
    // statement and not just occur somewhere in the file.
    EXPECT_TRUE (manifest.contains (juce::String ("<") + HostedPlugin::LV2_URI + ">\n\ta lv2:Plugin")) << manifest;

    const auto desktop = prefix.getChildFile ("share/applications/velmora.desktop").loadFileAsString();
    // The line breaks on both sides make this match a whole line, so TryExec=Velmora or an Exec
    // line with arguments would not satisfy it.
    EXPECT_TRUE (desktop.contains ("\nExec=Velmora\n"));
    EXPECT_TRUE (desktop.contains ("\nIcon=velmora\n"));

    // A file that cannot be decoded gives a null image of width 0, so the size checks catch a
    // broken icon as well as a wrong one.
    const auto icon = juce::ImageFileFormat::loadFrom (prefix.getChildFile ("share/icons/hicolor/256x256/apps/velmora.png"));
    EXPECT_EQ (icon.getWidth(), 256);
    EXPECT_EQ (icon.getHeight(), 256);
}
