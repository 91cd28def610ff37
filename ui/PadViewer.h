#pragma once

#include "Button.h"
#include "ToggleButton.h"
#include "engine/Pad.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The small card of one pad in the row of eight tiles: waveform, icon and label;
    selects and auditions the pad, swaps or copies pads by drag and takes dropped
    audio files. While the mouse is over it, the pad's generation lock and a
    generate button appear. It flashes on every change of its pad, pulses while the
    pad generates and shows a "copy" or "swap" badge while a tile is dragged over it.

    Message thread only. The editor places the tile, calls update on every tick and
    listens to its change message, which asks the editor to select the pad.
*/
class PadViewer : public juce::Component,
                  public juce::ChangeBroadcaster,
                  public juce::DragAndDropTarget,
                  public juce::FileDragAndDropTarget,
                  private juce::ChangeListener
{
public:
    PadViewer (Pad& pad, juce::AudioProcessorValueTreeState& apvts);
    ~PadViewer() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** One animation step, every editor tick. */
    void update();

    /** Recomputes the waveform overview from the pad's live sample. */
    void updateRms();

    /** The label under the waveform: note name, octave 1 and instrument, e.g. "C1 - Kick". */
    juce::String getLabelText() const;

    /** The rule of every audio drop target of the window: the first path only, with
        an extension that a registered format claims, and never a file from the
        user's export folder (the program's own exports dragged back in). */
    static bool isImportableAudioDrop (const juce::StringArray& files, juce::AudioFormatManager& formats);

    /** Alpha of the overlay of a generating pad: it breathes between 0.1 and 0.25
        over 120 ticks. Shared with the sample editor. */
    static juce::uint8 generatingAlpha (int pulseCount);

    Pad& pad;

    /** Waveform overview, one value per pixel column of the inner panel. */
    std::vector<float> rms;

    ToggleButton lockButton;
    juce::AudioProcessorValueTreeState::ButtonAttachment lockAttachment;
    Button generateButton;

    /** The tile shows the selected pad; the tile sets it, the editor clears it. */
    bool selected = false;
    bool padDragOver = false;
    bool fileDragOver = false;

    /** Trigger-flash frame, 0 to 20 while running, -1 when idle. */
    int flashCount = -1;

    /** Ticks for which the generate button's visibility has disagreed with the hover state. */
    int hoverCount = 0;

    /** Ticks since the pad started generating, -1 when idle. */
    int pulseCount = -1;

    /** Fades of the generate button. */
    juce::ComponentAnimator animator;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The mouse is over the tile or one of its two buttons. */
    bool isHovered() const;

    /** The hover state the tile was last painted with: a mouse that leaves through one
        of the buttons sends the tile no exit, so the tick compares and repaints. */
    bool paintedHovered = false;

    juce::Colour padColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadViewer)
};
