#include "PluginProcessor.h"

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
    return apvts.getRawParameterValue (Parameters::PARAM_IDS[id]);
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

void VelmoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

//==============================================================================
juce::AudioProcessorEditor* VelmoraAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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
