#include "TestHome.h"
#include "XErrors.h"
#include "engine/Model.h"
#include "engine/PresetCache.h"
#include "ui/PluginEditor.h"

#include <ATen/CPUGeneratorImpl.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <mutex>

namespace
{
    /** The process-wide settings a case may change, back at the values a fresh process
        starts with. The loaded networks stay: a process loads them once. */
    void resetProcessWideValues()
    {
        using Editor = VelmoraAudioProcessorEditor;
        Editor::updateChecked = false;
        Editor::updateAvailable = false;
        Editor::updateServer = Editor::defaultUpdateServer();
        Editor::website = Editor::defaultWebsite();

        // The settings may only change while no load runs; a window of the last case may have started one.
        auto& model = Model::getInstance();
        model.waitForThreadToExit (-1);
        model.containerFile = Model::defaultContainerFile();
        model.supportAddress = Model::getSupportAddress();
        model.showWarning = Model::showWarningBox;

        // The noise that latents start from: each case draws what a fresh process draws.
        auto generator = at::detail::getDefaultCPUGenerator();
        std::lock_guard<std::mutex> lock (generator.mutex());
        generator.set_current_seed (c10::default_rng_seed_val);

        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

        // What the preset scans learnt outlives the folders that the home's clearing empties.
        PresetCache::shared().clear();
    }

    /** ctest gives every case a process and a home of its own; a developer who runs a
        whole program at once (and the test command's shuffled pass) gets the same start
        for each case. */
    class FreshStartForEachCase : public testing::EmptyTestEventListener
    {
        void OnTestStart (const testing::TestInfo&) override
        {
            TestHome::clear();
            resetProcessWideValues();
        }
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Listing the tests needs no home; running them does, and never the real one.
    if (! testing::GTEST_FLAG (list_tests) && ! TestHome::isIsolated())
    {
        std::fprintf (stderr, "Refusing to run: the test home is not isolated; run through tests/run-isolated.sh (ctest does).\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    XErrors::ignore();
    testing::UnitTest::GetInstance()->listeners().Append (new FreshStartForEachCase());
    const int result = RUN_ALL_TESTS();

    // A load that the last case's window started may still be posting its warning,
    // which must not meet the framework's message queue while it is taken down.
    Model::getInstance().waitForThreadToExit (-1);
    return result;
}
