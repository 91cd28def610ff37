#pragma once

#include "FileExporter.h"
#include "Pad.h"
#include "Parameters.h"
#include "Sequencer.h"
#include "Voice.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class Model;

/**
    The sound engine: the working state, the model, the voices, eight pads, the
    sequencer and the audio format registry. Abstract: it reaches the parameter tree
    only through getParam and getParameter, which the processor implements.

    Threads: construction and destruction on the message thread. getParam and
    getParameter from any thread (the tree never changes after construction).
    noteOn live from the audio, pad and message threads, under voiceLock; offline on
    the message thread only. Lock order: Sequencer::lock before voiceLock.
*/
class Core : private juce::AudioProcessorValueTreeState::Listener,
             public FileExporter
{
public:
    Core();

    /** Joins every engine thread before the members go, so that no running job
        outlives what it uses. */
    ~Core() override;

    /** Marks the state modified and keeps the pads' muted flags in step with solo and mute. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The parameter's current plain value; null only for an unknown identifier. */
    virtual std::atomic<float>* getParam (Parameters::ParamID id) = 0;

    /** The parameter object, for changes that must reach the host. */
    virtual juce::RangedAudioParameter* getParameter (Parameters::ParamID id) = 0;

    /** Writes the eight pads' WAV exports; entry i belongs to pad i + 1 and is empty
        for an empty pad. */
    juce::StringArray generateFiles (int mode) override;

    /** Triggers a pad: live into voices, offline into offlineVoices. */
    void noteOn (Pad& pad, int velocity, bool offline);

    /** The job of a pad's thread: a new sample into the pad's back buffer. Returns
        false when nothing was made (an error, or a module the container lacks); the
        pad then keeps its live sample and its history as they were. */
    bool generateSample (Pad& pad);

    /** Copies one pad's sound onto another; refused while either pad is busy. */
    void copyPad (int from, int to);

    /** Exchanges two pads' sounds; refused while either pad is busy. */
    void swapPads (int a, int b);

    /** The process-wide settings store. */
    static juce::PropertiesFile& getProfile();

    /** Appends a backtrace to "crash.dmp"; runs inside a signal handler. */
    static void crashHandler (void*);

    /** Stops and joins the pad threads and the "parameters" thread. Idempotent. */
    void stopEngineThreads();

    Pad& getPad (int i) noexcept { return *pads[(size_t) i]; }

    //==============================================================================
    Parameters parameters;
    Model* model;
    std::vector<Voice> voices;
    std::vector<Voice> offlineVoices;
    std::mutex voiceLock;
    std::array<std::unique_ptr<Pad>, 8> pads;
    Sequencer sequencer;
    juce::AudioFormatManager formatManager;

protected:
    /** Registers this core as the tree's listener of every parameter. */
    void listenTo (juce::AudioProcessorValueTreeState& tree);

private:
    void registerAudioFormats();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Core)
};
