#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class ModelModules;

/**
    The process-wide holder of the 19 networks of the model container, the
    denoising schedule and the mel filter bank.

    Threads: getInstance from any thread. Only the "model" thread writes the modules
    and loaded; every reader first waits for that thread to end (waitForThreadToExit).
    After that, up to eight pad threads call the modules at once without a lock.
    The runtime's types live in ModelModules.h, which only the code that loads or
    calls the networks includes.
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

    /** The modules; an entry is empty when the container did not provide it. */
    ModelModules& getModules() noexcept { return *modules; }

    /** Where the container is read from; a setting so that tests and tools can point
        elsewhere. Defaults to COMMON_DIRECTORY / "model.pt". Set it only while no
        load runs. */
    juce::File containerFile;

    /** The address offered in the warning when the container cannot be opened. */
    static juce::String getSupportAddress();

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

    std::unique_ptr<ModelModules> modules;

    JUCE_DECLARE_NON_COPYABLE (Model)
};
