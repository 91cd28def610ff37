#pragma once

#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Delivers pending messages on the message thread for up to the given time. */
void pumpMessages (int milliseconds = 20);

/** Pumps messages until the condition holds or the time runs out; returns the condition. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 20000);

/** Sets a parameter through its object, as a host or the user interface would. */
void setHostParameter (Core& core, Parameters::ParamID id, float plainValue);

/** The live voices that the next block would start with: what other threads handed
    over is applied first, as the audio callback does at the start of a block. Only
    while no callback runs on another thread. */
VoicePool& liveVoices (Core& core);

/** Counts the change messages that reach it. */
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& source);
    ~ChangeCounter() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers what the broadcaster has pending, then returns the count. */
    int delivered();

    int count = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

/** A processor made in the test's temporary home. Its hand-over clock stands still, so
    that no trigger handed to the audio thread is ever too old for it, however long the
    test takes between the trigger and the block. */
class ProcessorFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** setHostParameter on the fixture's processor. */
    void setParameter (Parameters::ParamID id, float plainValue);
    float param (Parameters::ParamID id);

    std::unique_ptr<VelmoraAudioProcessor> processor;
};

/** A processor in the temporary home with the stand-in networks installed and loaded. */
class ModelFixture : public ProcessorFixture
{
protected:
    void SetUp() override;
};
