#include "Model.h"

#include "Constants.h"
#include "ModelContainer.h"
#include "ModelModules.h"

#include <ATen/Parallel.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    constexpr double SAMPLE_RATE = 44100.0;
    constexpr int FFT_SIZE = 2048;

    // The Slaney mel scale: linear below 1 kHz, logarithmic above.
    constexpr double LINEAR_MEL_LIMIT = 15.0;
    const double LOG_STEP = std::log (6.4) / 27.0;

    double hertzToMel (double hz)
    {
        return hz < 1000.0 ? 3.0 * hz / 200.0 : LINEAR_MEL_LIMIT + std::log (hz / 1000.0) / LOG_STEP;
    }

    double melToHertz (double mel)
    {
        return mel < LINEAR_MEL_LIMIT ? 200.0 * mel / 3.0 : 1000.0 * std::exp ((mel - LINEAR_MEL_LIMIT) * LOG_STEP);
    }

    /** The area-normalised filter bank for 44.1 kHz, a 2048-point transform and 128
        bands from 0 Hz to the Nyquist frequency, rounded to six decimals. */
    struct MelBank
    {
        float values[Model::NUM_MEL_BANDS][Model::NUM_MEL_BINS];

        MelBank()
        {
            constexpr int numEdges = Model::NUM_MEL_BANDS + 2;
            const double lowest = hertzToMel (0.0);
            const double highest = hertzToMel (SAMPLE_RATE / 2.0);
            double edges[numEdges];

            for (int i = 0; i < numEdges; ++i)
                edges[i] = melToHertz (lowest + (highest - lowest) * i / (numEdges - 1));

            for (int band = 0; band < Model::NUM_MEL_BANDS; ++band)
            {
                const double low = edges[band], centre = edges[band + 1], high = edges[band + 2];
                const double area = 2.0 / (high - low);

                for (int column = 0; column < Model::NUM_MEL_BINS; ++column)
                {
                    const double frequency = SAMPLE_RATE * (column + 1) / FFT_SIZE;
                    const double rising = (frequency - low) / (centre - low);
                    const double falling = (high - frequency) / (high - centre);
                    const double weight = std::max (0.0, std::min (rising, falling)) * area;
                    values[band][column] = (float) (std::round (weight * 1.0e6) / 1.0e6);
                }
            }
        }
    };

    const MelBank melBank;
}

std::mutex Model::instanceLock;

const float (&Model::MEL_BASIS)[Model::NUM_MEL_BANDS][Model::NUM_MEL_BINS] = melBank.values;

Model& Model::getInstance()
{
    std::lock_guard<std::mutex> guard (instanceLock);
    static Model instance;
    return instance;
}

Model::Model()
    : juce::Thread ("model"),
      containerFile (defaultContainerFile()),
      supportAddress (getSupportAddress()),
      showWarning (showWarningBox),
      modules (std::make_unique<ModelModules>())
{
    // Each generation runs on its own pad thread, up to eight at once: they are the
    // parallelism. A thread pool per operator only adds hand-offs to the networks'
    // small operators and oversubscribes the machine when several pads generate.
    at::set_num_threads (1);
    computeSchedule();
}

Model::~Model()
{
    stopThread (-1);
}

void Model::computeSchedule()
{
    // Single precision throughout, as the networks were trained with it.
    const float step = (betaEnd - betaStart) / (float) (numTrainTimesteps - 1);
    float beta = betaStart;
    float product = 1.0f;

    alphasCumprod.resize ((size_t) numTrainTimesteps);

    for (int i = 0; i < numTrainTimesteps; ++i)
    {
        product = product * (1.0f - beta);
        alphasCumprod[(size_t) i] = product;
        beta = beta + step;
    }

    timesteps.resize ((size_t) numInferenceSteps);

    for (int m = 0; m < numInferenceSteps; ++m)
        timesteps[(size_t) m] = numTrainTimesteps - (numTrainTimesteps / numInferenceSteps) * (m + 1);
}

//==============================================================================
juce::File Model::defaultContainerFile()
{
    return velmora::COMMON_DIRECTORY.getChildFile ("model.pt");
}

juce::String Model::getSupportAddress()
{
    return "support@tarnwick.example";
}

void Model::showWarningBox (const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, text);
}

juce::String Model::getWarningText() const
{
    return "Model loading failed. Please contact " + supportAddress;
}

void Model::startLoading()
{
    waitForThreadToExit (-1);

    if (! loaded.load())
        startThread (juce::Thread::Priority::normal);
}

bool Model::load()
{
    startLoading();
    waitForThreadToExit (-1);
    return loaded.load();
}

void Model::run()
{
    juce::FileInputStream input (containerFile);

    if (! containerFile.existsAsFile() || ! input.openedOk())
    {
        postWarning();
        return;
    }

    ModelContainer::read (input, modules->modules, NUM_MODULES);
    loaded.store (true);
}

void Model::postWarning() const
{
    // Shown on the message thread; this thread never waits for it, so a process
    // without a running message loop simply never shows it.
    juce::MessageManager::callAsync ([show = showWarning, text = getWarningText()]
    {
        if (show)
            show (text);
    });
}
