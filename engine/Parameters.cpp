#include "Parameters.h"

#include "Constants.h"
#include "Core.h"
#include "Pad.h"

namespace
{
    juce::String padIdentifier (int pad, const char* kind)
    {
        return "PAD" + juce::String (pad + 1) + "_" + kind;
    }

    // Cut-off ranges are skewed so that the middle of the control is the geometric
    // mean of 20 Hz and 20 kHz.
    constexpr float CUTOFF_SKEW = 0.19889384508132935f;

    juce::ParameterID versioned (const juce::String& id, int version)
    {
        return juce::ParameterID { id, version };
    }
}

const juce::String Parameters::PARAM_IDS[NUM_PARAMS] = {
    "MASTER_VOLUME", "MASTER_PITCH",
    "PAD1_SOLO", "PAD2_SOLO", "PAD3_SOLO", "PAD4_SOLO", "PAD5_SOLO", "PAD6_SOLO", "PAD7_SOLO", "PAD8_SOLO",
    "PAD1_MUTE", "PAD2_MUTE", "PAD3_MUTE", "PAD4_MUTE", "PAD5_MUTE", "PAD6_MUTE", "PAD7_MUTE", "PAD8_MUTE",
    "PAD1_GAIN", "PAD2_GAIN", "PAD3_GAIN", "PAD4_GAIN", "PAD5_GAIN", "PAD6_GAIN", "PAD7_GAIN", "PAD8_GAIN",
    "PAD1_VELSENS", "PAD2_VELSENS", "PAD3_VELSENS", "PAD4_VELSENS", "PAD5_VELSENS", "PAD6_VELSENS", "PAD7_VELSENS", "PAD8_VELSENS",
    "PAD1_PAN", "PAD2_PAN", "PAD3_PAN", "PAD4_PAN", "PAD5_PAN", "PAD6_PAN", "PAD7_PAN", "PAD8_PAN",
    "PAD1_PITCH", "PAD2_PITCH", "PAD3_PITCH", "PAD4_PITCH", "PAD5_PITCH", "PAD6_PITCH", "PAD7_PITCH", "PAD8_PITCH",
    "PAD1_LOW", "PAD2_LOW", "PAD3_LOW", "PAD4_LOW", "PAD5_LOW", "PAD6_LOW", "PAD7_LOW", "PAD8_LOW",
    "PAD1_HIGH", "PAD2_HIGH", "PAD3_HIGH", "PAD4_HIGH", "PAD5_HIGH", "PAD6_HIGH", "PAD7_HIGH", "PAD8_HIGH",
    "PAD1_VAR", "PAD2_VAR", "PAD3_VAR", "PAD4_VAR", "PAD5_VAR", "PAD6_VAR", "PAD7_VAR", "PAD8_VAR",
    "PAD1_CHOKE", "PAD2_CHOKE", "PAD3_CHOKE", "PAD4_CHOKE", "PAD5_CHOKE", "PAD6_CHOKE", "PAD7_CHOKE", "PAD8_CHOKE",
    "PAD1_GEN_LOCK", "PAD2_GEN_LOCK", "PAD3_GEN_LOCK", "PAD4_GEN_LOCK", "PAD5_GEN_LOCK", "PAD6_GEN_LOCK", "PAD7_GEN_LOCK", "PAD8_GEN_LOCK",
    "SEQ_SWING"
};

juce::AudioProcessorValueTreeState::ParameterLayout Parameters::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (versioned ("MASTER_VOLUME", 2), "Master Volume", Range (0.0f, 2.0f, 0.01f, 1.0f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (versioned ("MASTER_PITCH", 2), "Master Pitch", Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f));

    for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
    {
        const auto id = [pad] (const char* kind) { return versioned (padIdentifier (pad, kind), 1); };
        const auto name = [pad] (const char* suffix) { return "Drum Pad " + juce::String (pad + 1) + suffix; };

        layout.add (std::make_unique<juce::AudioParameterBool> (id ("SOLO"), name (" Solo"), false));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("MUTE"), name (" Mute"), false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("GAIN"), name (" Gain"), Range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("PAN"), name (" Pan"), -100, 100, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("PITCH"), name (" Pitch"), Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("VELSENS"), name (" Velocity Sensitivity"), 0, 100, 100));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("LOW"), name (" Low Cut"), Range (20.0f, 20000.0f, 0.1f, CUTOFF_SKEW), 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (id ("HIGH"), name (" High Cut"), Range (20.0f, 20000.0f, 1.0f, CUTOFF_SKEW), 20000.0f));
        layout.add (std::make_unique<juce::AudioParameterInt> (id ("VAR"), name (" Variation"), 1, 100, 100));
        layout.add (std::make_unique<juce::AudioParameterChoice> (id ("CHOKE"), name (" Choke"),
                                                                  juce::StringArray { "None", "Group 1", "Group 2", "Group 3", "Group 4" }, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (id ("GEN_LOCK"), name (" Gen Lock"), false));
    }

    layout.add (std::make_unique<juce::AudioParameterInt> (versioned ("SEQ_SWING", 1), "Sequencer Swing", 0, 100, 0));
    return layout;
}

//==============================================================================
Parameters::Parameters()
    : juce::Thread ("parameters")
{
    current.name = "Default";
    current.file = "Default.velmora";
    current.bpm = 120;
    current.isFactory = true;

    createUserFolders();
    refreshPresets (true);
    listSampleLibrary();
}

Parameters::~Parameters()
{
    stopOverviewScan();
}

void Parameters::startOverviewScan()
{
    startThread (juce::Thread::Priority::normal);
}

void Parameters::stopOverviewScan()
{
    stopThread (-1);
}

void Parameters::createUserFolders()
{
    // Failures are not reported: later reads and writes fail on their own terms.
    for (auto& folder : { velmora::USER_PRESET_DIRECTORY, velmora::USER_SAMPLE_DIRECTORY, velmora::USER_EXPORT_DIRECTORY })
        if (! folder.isDirectory())
            folder.createDirectory();

    if (! velmora::FAVORITE_FILE.exists())
        velmora::FAVORITE_FILE.create();
}

//==============================================================================
// The state format, presets and the sample library are built on top of this
// skeleton; until then they keep the current state as it is.

std::unique_ptr<juce::XmlElement> Parameters::saveState (Core&, juce::AudioProcessorValueTreeState&, bool, bool)
{
    return std::make_unique<juce::XmlElement> ("Velmora");
}

std::unique_ptr<juce::XmlElement> Parameters::createPadXml (Pad&)
{
    return std::make_unique<juce::XmlElement> ("Pad");
}

void Parameters::loadState (const juce::XmlElement&, Core&, juce::AudioProcessorValueTreeState&) {}
void Parameters::loadPadXml (const juce::XmlElement*, Pad&) {}
void Parameters::refreshPresets (bool) {}
void Parameters::loadStateFromPreset (Preset, Core&, juce::AudioProcessorValueTreeState&) {}
void Parameters::saveFavoritePresets() {}
void Parameters::setFavorite (const Preset&, bool) {}
void Parameters::deletePreset (const juce::String&) {}
void Parameters::loadSample (Pad&, const juce::File&) {}
void Parameters::deleteSample (const juce::File&) {}
void Parameters::saveSample (Pad&) {}
bool Parameters::renameSample (const juce::File&, const juce::String&) { return false; }
void Parameters::listSampleLibrary() {}
void Parameters::run() {}
