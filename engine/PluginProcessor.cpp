#include "PluginProcessor.h"

#include "EditorFactory.h"

VelmoraAudioProcessor::BusesProperties VelmoraAudioProcessor::createBuses()
{
    BusesProperties buses;
    buses.addBus (false, "Master", juce::AudioChannelSet::stereo(), true);

    for (int i = 1; i < NUM_OUTPUT_BUSES; ++i)
        buses.addBus (false, "Bus " + juce::String (i), juce::AudioChannelSet::stereo(), true);

    return buses;
}

VelmoraAudioProcessor::VelmoraAudioProcessor()
    : juce::AudioProcessor (createBuses()),
      apvts (*this, nullptr, "Parameters", Parameters::createParameterLayout())
{
    heldTriggers.reserve (MAX_HELD_TRIGGERS);

    // Looked up once: the audio thread reads these for every trigger.
    for (int id = 0; id < Parameters::NUM_PARAMS; ++id)
        rawParameters[(size_t) id] = apvts.getRawParameterValue (Parameters::PARAM_IDS[id]);

    listenTo (apvts);
    parameters.loadStateFromPreset (parameters.current, *this, apvts);
}

VelmoraAudioProcessor::~VelmoraAudioProcessor()
{
    // A running generation reads parameters through this processor: every engine
    // thread must end while the parameter tree and the processor base still exist.
    stopEngineThreads();
}

std::atomic<float>* VelmoraAudioProcessor::getParam (Parameters::ParamID id)
{
    return juce::isPositiveAndBelow ((int) id, Parameters::NUM_PARAMS) ? rawParameters[(size_t) id] : nullptr;
}

juce::RangedAudioParameter* VelmoraAudioProcessor::getParameter (Parameters::ParamID id)
{
    return apvts.getParameter (Parameters::PARAM_IDS[id]);
}

//==============================================================================
void VelmoraAudioProcessor::prepareToPlay (double sampleRate, int)
{
    parameters.sampleRate.store (sampleRate);
}

void VelmoraAudioProcessor::releaseResources() {}

bool VelmoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty())
        return false;

    const int numOutputs = layouts.outputBuses.size();

    if (numOutputs != 1 && numOutputs != NUM_OUTPUT_BUSES)
        return false;

    for (auto& bus : layouts.outputBuses)
        if (! bus.isDisabled() && bus != juce::AudioChannelSet::stereo())
            return false;

    return true;
}

namespace
{
    /** A note-on of notes 36 to 43 with a velocity above 0, on any channel, triggers its
        pad at its sample; everything else (note-offs too) is ignored. */
    void triggerNoteOn (Core& core, const juce::MidiMessageMetadata& event)
    {
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0x90 || event.data[2] == 0)
            return;

        const int pad = event.data[1] - velmora::FIRST_PAD_NOTE;

        if (pad >= 0 && pad < velmora::NUM_PADS)
            core.triggerInBlock (core.getPad (pad), event.data[2], event.samplePosition);
    }
}

Core::BusPairs VelmoraAudioProcessor::routeBuses (int numChannels) const
{
    const auto pairOf = [this, numChannels] (int busIndex)
    {
        const auto* bus = busIndex < getBusCount (false) ? getBus (false, busIndex) : nullptr;

        if (bus == nullptr || ! bus->isEnabled() || bus->getNumberOfChannels() != 2)
            return -1;

        const int firstChannel = getChannelIndexInProcessBlockBuffer (false, busIndex, 0);
        return firstChannel % 2 == 0 && firstChannel + 1 < numChannels ? firstChannel / 2 : -1;
    };

    // A pad routed to a bus that the host or the standalone wrapper disabled is heard on
    // "Master" rather than not at all.
    BusPairs pairs;
    const int master = pairOf (0);

    for (int bus = 0; bus < NUM_BUSES; ++bus)
    {
        const int own = pairOf (bus);
        pairs[(size_t) bus] = own >= 0 ? own : master;
    }

    return pairs;
}

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const AudioCallbackScope audioCallback;

    // Asked before any lock of ours is taken: the host's own call.
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* host = getPlayHead())
        position = host->getPosition();

    const auto pairOfBus = routeBuses (buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    const int numPairs = juce::jmin (buffer.getNumChannels() / 2, NUM_BUSES);

    // Every pair is written; those without voices stay silent.
    buffer.clear();

    float* pairChannels[2 * NUM_BUSES] = {};

    for (int channel = 0; channel < 2 * numPairs; ++channel)
        pairChannels[channel] = buffer.getWritePointer (channel);

    // The sequencer's lock, once for the block, while it plays or follows the host: its
    // stepping for the whole block, a host start, stop or jump, and a stop from the
    // message thread are each whole with respect to the others.
    std::unique_lock<std::mutex> sequencerLock (sequencer.lock, std::defer_lock);

    if (sequencer.on.load() || sequencer.hostSync.load())
        sequencerLock.lock();

    // First what other threads handed over, then the host's transport, then the block's
    // triggers at their samples: the voices are only marked where something happens to
    // them, and mixed once each at the end.
    beginLiveBlock (pairOfBus, pairChannels, numSamples);

    if (position.hasValue())
        sequencer.followHost (*position, sequencerLock.owns_lock());

    if (sequencerLock.owns_lock() && sequencer.on.load())
        triggerWithSequencer (midi, numSamples);
    else
        triggerFromMidi (midi, numSamples);

    if (sequencerLock.owns_lock())
        sequencerLock.unlock();

    finishLiveBlock (numSamples);
}

void VelmoraAudioProcessor::triggerFromMidi (const juce::MidiBuffer& midi, int numSamples)
{
    for (const auto event : midi)
        if (event.samplePosition >= 0 && event.samplePosition < numSamples)
            triggerNoteOn (*this, event);
}

void VelmoraAudioProcessor::triggerWithSequencer (const juce::MidiBuffer& midi, int numSamples)
{
    // The sequencer steps sample by sample; at each sample the MIDI note-ons come
    // first, then what the step and its repeats trigger, held back while it runs.
    auto event = midi.cbegin();
    const auto end = midi.cend();
    holdTriggers (&heldTriggers);

    for (int i = 0; i < numSamples; ++i)
    {
        // Events come sorted by position, so one walk through the buffer serves the block.
        for (; event != end && (*event).samplePosition <= i; ++event)
            if ((*event).samplePosition == i)
                triggerNoteOn (*this, *event);

        heldTriggers.clear();
        sequencer.processSample();

        for (const auto& trigger : heldTriggers)
            triggerInBlock (getPad (trigger.pad), trigger.velocity, i);
    }

    holdTriggers (nullptr);
}

//==============================================================================
juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return createVelmoraEditor (*this);
}

bool VelmoraAudioProcessor::hasEditor() const                       { return true; }
const juce::String VelmoraAudioProcessor::getName() const           { return "Velmora"; }
bool VelmoraAudioProcessor::acceptsMidi() const                     { return true; }
bool VelmoraAudioProcessor::producesMidi() const                    { return false; }
bool VelmoraAudioProcessor::isMidiEffect() const                    { return false; }
double VelmoraAudioProcessor::getTailLengthSeconds() const          { return 0.0; }
int VelmoraAudioProcessor::getNumPrograms()                         { return 1; }
int VelmoraAudioProcessor::getCurrentProgram()                      { return 0; }
void VelmoraAudioProcessor::setCurrentProgram (int)                 {}
const juce::String VelmoraAudioProcessor::getProgramName (int)      { return {}; }
void VelmoraAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void VelmoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto state = parameters.saveState (*this, apvts, false, false))
        copyXmlToBinary (*state, destData);
}

void VelmoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that does not decode to an XML element is ignored. The engine's reader
    // also refuses documents nested deep enough to exhaust the parser's stack.
    if (auto state = Parameters::parseStateBlock (data, sizeInBytes))
        parameters.loadState (*state, *this, apvts);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraAudioProcessor();
}
