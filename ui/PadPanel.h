#pragma once

#include "Button.h"
#include "PadSampleEditor.h"
#include "ShapeButton.h"
#include "Slider.h"
#include "SubComboBox.h"
#include "ToggleButton.h"
#include "engine/Pad.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PadSamplePanel;

/**
    The panel of the selected pad: solo and mute, instrument and genre, the sample
    editor, six sound knobs, history, favourite, variation, generate, choke group and
    output bus, and the buttons that open the sample browser, import an audio file
    and drag the pad's sample out as a WAV file.

    Built anew by the editor for each selected pad; it never switches pads. Message
    thread only: the pad's change messages arrive asynchronously and refresh it.
    Controls bound to parameters follow the parameter tree through attachments;
    everything else is read from the pad at construction and on its change messages.
*/
class PadPanel : public juce::Component,
                 public juce::ChangeListener
{
public:
    PadPanel (Pad& pad, juce::AudioProcessorValueTreeState& apvts, PadSamplePanel& samplePanel);
    ~PadPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The pad changed: refreshes history buttons, star, instrument, output and variation step. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The chooser pattern of every registered audio format, e.g. "*.wav;*.aiff;...". */
    static juce::String audioFilePattern (juce::AudioFormatManager& formats);

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    Pad& pad;
    PadSamplePanel& samplePanel;
    juce::Image background;

    ToggleButton soloButton;
    ButtonAttachment soloAttachment;
    ToggleButton muteButton;
    ButtonAttachment muteAttachment;
    juce::Label padLabel;
    SubComboBox instrumentBox;
    Button browseButton;
    Button importButton;
    Button exportButton;

    // The editor's tick enables and disables most of these by the "bypass" setting.
    juce::Label gainLabel, velSensLabel, panLabel, pitchLabel, lowCutLabel, highCutLabel;
    PadSampleEditor sampleEditor;
    Slider gainSlider;
    SliderAttachment gainAttachment;
    Slider velSensSlider;
    SliderAttachment velSensAttachment;
    Slider panSlider;
    SliderAttachment panAttachment;
    Slider pitchSlider;
    SliderAttachment pitchAttachment;
    Slider lowCutSlider;
    SliderAttachment lowCutAttachment;
    Slider highCutSlider;
    SliderAttachment highCutAttachment;

    Button prevButton;
    Button nextButton;
    juce::DrawableButton favoriteButton;
    juce::Label variationLabel;
    Slider variationSlider;
    SliderAttachment variationAttachment;
    ShapeButton generateButton;
    juce::Label chokeLabel;
    juce::ComboBox chokeBox;
    std::unique_ptr<ComboBoxAttachment> chokeAttachment;
    juce::Label outputLabel;
    juce::ComboBox outputBox;

    /** The "Load Sample" chooser while it is open. */
    std::unique_ptr<juce::FileChooser> fileChooser;

    /** Item numbers of the output box's two actions. */
    static constexpr int SEQUENTIAL_ALL_ITEM = 10;
    static constexpr int RESET_ALL_ITEM = 11;

private:
    void setUpChildren (juce::AudioProcessorValueTreeState& apvts);
    void setUpSlider (Slider& slider, const juce::String& suffix, const juce::String& helpText);
    void buildInstrumentMenu();
    void buildFavoriteImages();

    void showInstrument();
    void showVariationStep();
    bool hasStoredSample() const;

    void instrumentChanged();
    void genreChosen (int instrument, int genre);
    void outputChanged();
    void browse();
    void import();
    void showExportMenu();
    void stepHistory (bool backwards);
    void favoriteToggled();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadPanel)
};
