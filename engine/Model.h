#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ModelModules;

/**
    The process-wide holder of the 19 networks of the model container, the
    denoising schedule and the mel filter bank.

    Threads: getInstance from any thread. startLoading and load on the message thread
    (or a test's main thread). Only the "model" thread writes the modules and loaded;
    every reader first waits for that thread to end (waitForThreadToExit). After
    that, up to eight pad threads call the modules at once without a lock.
    The runtime's types live in ModelModules.h, which only the code that loads or
    calls the networks includes.

    A container that cannot be opened leaves loaded false and posts a warning box to
    the message thread (the loading thread never waits for it), so the next editor
    tries again. A record that fails to load ends the loading there: the modules
    before it stay, the rest stay empty, and loaded is set.
*/
class Model : private juce::Thread
{
public:
    static constexpr int NUM_MODULES = 19;
    static constexpr int MEL_DENOISER = 13;
    static constexpr int VOCODER = 18;
    static constexpr int NUM_MEL_BANDS = 128;
    static constexpr int NUM_MEL_BINS = 1024;

    /** The singleton, constructed on the first call; it is not loaded then. */
    static Model& getInstance();

    using juce::Thread::startThread;
    using juce::Thread::waitForThreadToExit;
    using juce::Thread::isThreadRunning;

    /** What an editor does when it opens: waits for a running load to end, then
        starts one on the "model" thread unless the container is loaded already.
        Also the entry for a processor that runs without an editor. */
    void startLoading();

    /** startLoading, then waits for the load to end; returns loaded. For callers
        that need the networks before they go on (tests, tools, benchmarks). */
    bool load();

    /** The modules; an entry is empty when the container did not provide it. */
    ModelModules& getModules() noexcept { return *modules; }

    /** Where the container is read from; a setting so that tests and tools can point
        elsewhere. Defaults to defaultContainerFile. Set it only while no load runs. */
    juce::File containerFile;

    /** The address offered in the warning when the container cannot be opened;
        a setting, defaulting to getSupportAddress. Set it only while no load runs. */
    juce::String supportAddress;

    /** Shows the warning text; called on the message thread. A setting so that a
        process without a desktop can take the warning. Defaults to showWarningBox.
        Set it only while no load runs. */
    std::function<void (const juce::String&)> showWarning;

    /** COMMON_DIRECTORY / "model.pt". */
    static juce::File defaultContainerFile();

    /** The maker's support address. */
    static juce::String getSupportAddress();

    /** An asynchronous warning box with an empty title and the framework's default
        button. Message thread. */
    static void showWarningBox (const juce::String& text);

    /** The text of the warning shown when the container cannot be opened. */
    juce::String getWarningText() const;

    std::atomic<bool> loaded { false };

    std::vector<int> timesteps;
    const int numTrainTimesteps = 1000;
    const int numInferenceSteps = 50;
    const float betaStart = 1e-4f;
    const float betaEnd = 0.02f;
    std::vector<float> alphasCumprod;

    static std::mutex instanceLock;

    /** Area-normalised mel filter bank, 128 bands by bins 1 to 1024 of a 2048-point transform. */
    static const float (&MEL_BASIS)[NUM_MEL_BANDS][NUM_MEL_BINS];

    ~Model() override;

private:
    Model();

    void run() override;

    void computeSchedule();
    void postWarning() const;

    std::unique_ptr<ModelModules> modules;

    JUCE_DECLARE_NON_COPYABLE (Model)
};
