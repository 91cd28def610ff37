/*
 * Builds a fresh processor for each test and gives tests control over messages, parameters and
 * voices. Waiting runs the message loop in short slices between checks, so it belongs on the
 * message thread. The model fixture adds the networks once the processor exists.
 */
#include "ProcessorFixture.h"

#include "TestHome.h"
#include "engine/Model.h"

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        pumpMessages (2);
    }

    return true;
}

void setHostParameter (Core& core, Parameters::ParamID id, float plainValue)
{
    auto* parameter = core.getParameter (id);
    // The host-facing setter takes a normalised value, so the plain one is mapped to 0..1 first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

VoicePool& liveVoices (Core& core)
{
    core.applyHandedOver();
    return core.voices;
}

ChangeCounter::ChangeCounter (juce::ChangeBroadcaster& source)
    : broadcaster (source)
{
    broadcaster.addChangeListener (this);
}

ChangeCounter::~ChangeCounter()
{
    broadcaster.removeChangeListener (this);
}

int ChangeCounter::delivered()
{
    // Change messages coalesce: three sent before this call raise the count by one.
    broadcaster.dispatchPendingMessages();
    return count;
}

void ProcessorFixture::SetUp()
{
    processor = std::make_unique<VelmoraAudioProcessor>();
    processor->setHandOverClock ([]() noexcept -> std::int64_t { return 0; });
}

void ProcessorFixture::TearDown()
{
    processor.reset();
}

void ProcessorFixture::setParameter (Parameters::ParamID id, float plainValue)
{
    setHostParameter (*processor, id, plainValue);
}

float ProcessorFixture::param (Parameters::ParamID id)
{
    return processor->getParam (id)->load();
}

void ModelFixture::SetUp()
{
    ProcessorFixture::SetUp();
    // The home is emptied before each case, so the container is copied in again each time, ahead
    // of the load.
    ASSERT_TRUE (TestHome::installModel());
    ASSERT_TRUE (Model::getInstance().load());
}
