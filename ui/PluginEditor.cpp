#include "PluginEditor.h"

#include "engine/EditorFactory.h"
#include "engine/Model.h"

juce::AudioProcessorEditor* createVelmoraEditor (VelmoraAudioProcessor& processor)
{
    return new VelmoraAudioProcessorEditor (processor);
}

VelmoraAudioProcessorEditor::VelmoraAudioProcessorEditor (VelmoraAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      juce::Thread ("update check"),
      audioProcessor (processor),
      parameters (processor.parameters)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setSize (1000, 512);

    // The window starts loading the networks (and retries a failed load).
    audioProcessor.model->startLoading();
}

VelmoraAudioProcessorEditor::~VelmoraAudioProcessorEditor()
{
    stopThread (-1);
}

void VelmoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff212224));
}

void VelmoraAudioProcessorEditor::resized() {}
void VelmoraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}
void VelmoraAudioProcessorEditor::showBackDrop() {}
void VelmoraAudioProcessorEditor::hideBackDrop() {}

void VelmoraAudioProcessorEditor::importSample (Pad& pad, juce::File file)
{
    pad.importSampleFile (file, false);
}

void VelmoraAudioProcessorEditor::timerCallback() {}
void VelmoraAudioProcessorEditor::run() {}
