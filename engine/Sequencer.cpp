#include "Sequencer.h"

#include "Constants.h"
#include "Core.h"

const juce::StringArray Sequencer::MODE_TEXTS { "Step On/Off", "Velocity", "Note Repeat" };
const juce::StringArray Sequencer::RATE_TEXTS { "1/8", "1/16" };
const juce::StringArray Sequencer::StepNote::REPEAT_VELOCITY_TEXTS { "Constant", "Rising", "Fading" };
const juce::StringArray Sequencer::StepNote::REPEAT_RATE_TEXTS { "Sync", "1/8", "1/16" };
const int Sequencer::NUM_STEPS[3] = { 16, 32, 64 };

namespace
{
    double stepLengthOfRate (int rate)
    {
        return rate == 0 ? 0.5 : 0.25;
    }
}

Sequencer::Sequencer (Core& owner)
    : core (owner),
      steps ((size_t) MAX_STEPS, std::vector<StepNote> ((size_t) velmora::NUM_PADS))
{
}

Sequencer::~Sequencer() = default;

//==============================================================================
void Sequencer::turnOn (bool fromStart)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        position = 0.0;
        step.store (fromStart ? 0 : 1);
        pending.clear();
        on.store (true);
    }

    sendChangeMessage();
}

void Sequencer::turnOff()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        on.store (false);

        std::lock_guard<std::mutex> voiceGuard (core.voiceLock);

        for (auto& voice : core.voices)
            voice.fadingOut = true;
    }

    sendChangeMessage();
}

void Sequencer::setHostSync (bool sync)
{
    if (sync && ! hostSync.load())
    {
        if (core.parameters.hostPlaying.load())
            turnOn (false);
        else if (on.load())
            turnOff();
    }

    hostSync.store (sync);
}

void Sequencer::setNumSteps (int n)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        const int c = numSteps.load();

        if (c < n && c > 0)
            for (int i = 0; i < c; ++i)
                for (int j = 1; j < n / c && c * j + i < MAX_STEPS; ++j)
                    steps[(size_t) (c * j + i)] = steps[(size_t) i];

        numSteps.store (n);
    }

    sendChangeMessage();
}

void Sequencer::setRate (int r)
{
    std::lock_guard<std::mutex> guard (lock);
    rate.store (r);
    stepLength = stepLengthOfRate (r);

    if (on.load())
        position = step.load() * stepLength;
}

void Sequencer::clear()
{
    {
        std::lock_guard<std::mutex> guard (lock);

        for (int s = 0; s < numSteps.load(); ++s)
            for (auto& cell : steps[(size_t) s])
                cell = StepNote {};
    }

    sendChangeMessage();
}

void Sequencer::setEditMode (int mode)
{
    editMode.store (mode);
    sendChangeMessage();
}

void Sequencer::setNote (int s, int pad, const StepNote& note)
{
    if (s < 0 || s >= MAX_STEPS || pad < 0 || pad >= velmora::NUM_PADS)
        return;

    std::lock_guard<std::mutex> guard (lock);
    steps[(size_t) s][(size_t) pad] = note;
}

//==============================================================================
// Playing, host sync and the pattern files are built on top of this skeleton.

void Sequencer::followHost (const juce::AudioPlayHead::PositionInfo&) {}
void Sequencer::processSample() {}

juce::StringArray Sequencer::generateFiles (int)
{
    return {};
}

void Sequencer::convertFromMidi (const juce::String&) {}
