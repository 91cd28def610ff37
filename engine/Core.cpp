#include "Core.h"

#include "Constants.h"
#include "Model.h"
#include "SampleGenerator.h"

namespace
{
    // The sound parameters that travel with a pad's sound on copy and swap:
    // gain, velocity sensitivity, pan, pitch, low cut, high cut, variation.
    constexpr Parameters::ParamID SOUND_PARAMETER_BLOCKS[] = {
        Parameters::PAD1_GAIN, Parameters::PAD1_VELSENS, Parameters::PAD1_PAN, Parameters::PAD1_PITCH,
        Parameters::PAD1_LOW,  Parameters::PAD1_HIGH,    Parameters::PAD1_VAR
    };

    bool isNonZero (const std::atomic<float>* value)
    {
        return value != nullptr && value->load() != 0.0f;
    }

    bool isValidPadIndex (int i)
    {
        return i >= 0 && i < velmora::NUM_PADS;
    }
}

Core::Core()
    : model (&Model::getInstance()),
      sequencer (*this)
{
    parameters.startOverviewScan();

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        pads[(size_t) i] = std::make_unique<Pad> (*this, i);

    registerAudioFormats();
    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}

Core::~Core()
{
    stopEngineThreads();
}

void Core::stopEngineThreads()
{
    for (auto& pad : pads)
        if (pad != nullptr)
            pad->waitForGeneration();

    parameters.stopOverviewScan();
}

void Core::registerAudioFormats()
{
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #if JUCE_MAC || JUCE_IOS
    formatManager.registerFormat (new juce::CoreAudioFormat(), false);
   #endif
    formatManager.registerFormat (new juce::MP3AudioFormat(), false);
}

void Core::listenTo (juce::AudioProcessorValueTreeState& tree)
{
    for (auto& id : Parameters::PARAM_IDS)
        tree.addParameterListener (id, this);
}

//==============================================================================
void Core::parameterChanged (const juce::String& parameterID, float)
{
    parameters.dirty.store (true);

    if (! (parameterID.endsWith ("_SOLO") || parameterID.endsWith ("_MUTE")))
        return;

    bool wasMuted[velmora::NUM_PADS];
    bool anySolo = false;

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        wasMuted[i] = pads[(size_t) i]->muted.load();
        pads[(size_t) i]->muted.store (isNonZero (getParam (Parameters::forPad (Parameters::PAD1_MUTE, i))));
        anySolo = anySolo || isNonZero (getParam (Parameters::forPad (Parameters::PAD1_SOLO, i)));
    }

    if (anySolo)
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            if (! isNonZero (getParam (Parameters::forPad (Parameters::PAD1_SOLO, i))))
                pads[(size_t) i]->muted.store (true);

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        if (pads[(size_t) i]->muted.load() != wasMuted[i])
            pads[(size_t) i]->sendChangeMessage();
}

//==============================================================================
bool Core::generateSample (Pad& pad)
{
    return SampleGenerator::generate (*this, pad);
}

void Core::copyPad (int from, int to)
{
    if (from == to || ! isValidPadIndex (from) || ! isValidPadIndex (to))
        return;

    auto& source = getPad (from);
    auto& target = getPad (to);

    // A busy pad's buffers and latent belong to its generation: refuse rather than wait.
    if (source.isBusy() || target.isBusy())
        return;

    target.generating.store (true);
    target.backSample().makeCopyOf (source.liveSample());
    target.flip();
    target.generating.store (false);

    target.imported.makeCopyOf (source.imported);
    target.latent = source.latent;
    target.instrument = source.instrument;

    for (int point = 0; point < 4; ++point)
        target.envelope[point] = source.envelope[point];

    for (auto block : SOUND_PARAMETER_BLOCKS)
    {
        const float value = getParameter (Parameters::forPad (block, from))->getValue();
        getParameter (Parameters::forPad (block, to))->setValueNotifyingHost (value);
    }

    for (int s = 0; s < sequencer.numSteps.load(); ++s)
        sequencer.setNote (s, to, sequencer.steps[(size_t) s][(size_t) from]);
}

void Core::swapPads (int a, int b)
{
    if (a == b || ! isValidPadIndex (a) || ! isValidPadIndex (b))
        return;

    auto& first = getPad (a);
    auto& second = getPad (b);

    if (first.isBusy() || second.isBusy())
        return;

    first.generating.store (true);
    second.generating.store (true);
    first.backSample().makeCopyOf (second.liveSample());
    second.backSample().makeCopyOf (first.liveSample());
    first.flip();
    second.flip();
    first.generating.store (false);
    second.generating.store (false);

    std::swap (first.imported, second.imported);
    std::swap (first.latent, second.latent);
    std::swap (first.instrument, second.instrument);
    std::swap (first.envelope, second.envelope);
    std::swap (first.bus, second.bus);

    for (auto block : SOUND_PARAMETER_BLOCKS)
    {
        auto* parameterOfA = getParameter (Parameters::forPad (block, a));
        auto* parameterOfB = getParameter (Parameters::forPad (block, b));
        const float valueOfA = parameterOfA->getValue();
        const float valueOfB = parameterOfB->getValue();
        parameterOfA->setValueNotifyingHost (valueOfB);
        parameterOfB->setValueNotifyingHost (valueOfA);
    }

    for (int s = 0; s < sequencer.numSteps.load(); ++s)
    {
        const auto cellOfA = sequencer.steps[(size_t) s][(size_t) a];
        sequencer.setNote (s, a, sequencer.steps[(size_t) s][(size_t) b]);
        sequencer.setNote (s, b, cellOfA);
    }
}

//==============================================================================
// Voices, exports, the settings store and the crash log are built on top of this skeleton.

void Core::noteOn (Pad& pad, int, bool offline)
{
    if (! offline)
        pad.sendChangeMessage();
}

juce::StringArray Core::generateFiles (int mode)
{
    juce::StringArray paths;

    for (auto& pad : pads)
        paths.add (pad->createSampleFile (mode));

    return paths;
}

juce::PropertiesFile& Core::getProfile()
{
    static juce::PropertiesFile profile { juce::File(), juce::PropertiesFile::Options() };
    return profile;
}

void Core::crashHandler (void*) {}
