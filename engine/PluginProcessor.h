#pragma once

#include "Core.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in processor that a host or the standalone wrapper creates and drives.
    The engine (Core) is its first base, so the whole engine is built before the
    framework's processor base and destroyed after it.

    Threads: construction, destruction, state and editor calls on the message thread
    (or the host's calling thread); processBlock on the audio thread.
*/
class VelmoraAudioProcessor : public Core,
                              public juce::AudioProcessor
{
public:
    VelmoraAudioProcessor();
    ~VelmoraAudioProcessor() override;

    std::atomic<float>* getParam (Parameters::ParamID id) override;
    juce::RangedAudioParameter* getParameter (Parameters::ParamID id) override;
    using juce::AudioProcessor::getParameter; // the framework's own index-based overload stays visible

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** Audio thread. Applies what other threads handed over, follows the host's
        transport once per block, triggers pads for note-ons 36 to 43 at their sample,
        runs the sequencer sample by sample while it plays, and replaces the buffer with
        the voices mixed into their bus pairs (bus j on channels 2j and 2j + 1; a bus
        that is disabled is heard on "Master"), each voice in one pass. The MIDI buffer
        is left as it came. Work in proportion to the block and its events; no
        allocation, no free, no posted message, and no lock of ours but the sequencer's,
        taken once per block while it plays or follows the host. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int NUM_OUTPUT_BUSES = NUM_BUSES;

    juce::AudioProcessorValueTreeState apvts;

private:
    static BusesProperties createBuses();

    /** Audio thread: where each bus is heard in a block of numChannels channels. */
    BusPairs routeBuses (int numChannels) const;

    /** Audio thread, inside processBlock: the block's note-ons at their samples, alone
        or (the caller holding the sequencer's lock) with the sequencer's stepping. */
    void triggerFromMidi (const juce::MidiBuffer& midi, int numSamples);
    void triggerWithSequencer (const juce::MidiBuffer& midi, int numSamples);

    /** What the sequencer triggered in the current sample; audio thread only. Room for
        every pad's step and many repeats, so that holding them does not allocate. */
    static constexpr size_t MAX_HELD_TRIGGERS = 1024;
    std::vector<HeldTrigger> heldTriggers;

    /** The tree's value of each parameter, looked up once at construction. */
    std::array<std::atomic<float>*, Parameters::NUM_PARAMS> rawParameters {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessor)
};
