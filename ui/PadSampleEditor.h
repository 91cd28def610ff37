#pragma once

#include "engine/Pad.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The waveform view of the selected pad with its four envelope handles: sample
    start and end on the bottom edge, fade-in end and fade-out start on the top edge.
    Dragging a handle edits the pad's envelope; a click away from the handles
    auditions the pad; dropped audio files are imported into it. It pulses in the
    pad colour while the pad generates.

    Message thread only. The pad panel owns it; the editor's tick advances pulseCount.
*/
class PadSampleEditor : public juce::Component,
                        private juce::ChangeListener,
                        public juce::FileDragAndDropTarget
{
public:
    /** hoverHandle and dragHandle hold this when no handle is under the mouse or dragged. */
    static constexpr int NO_HANDLE = 5;

    explicit PadSampleEditor (Pad& pad);
    ~PadSampleEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Recomputes the 640-column overview from the pad's live sample. */
    void updateRms();

    /** The hint of a handle, e.g. "Sample End: 371ms"; the length is reckoned at the
        44100 Hz of stored samples. */
    juce::String getTooltip (int handle) const;

    /** Where a handle stands, in the view's coordinates. */
    juce::Point<float> handlePosition (int handle) const;

    Pad& pad;

    /** One RMS value per pixel column. */
    std::vector<float> rms;

    int hoverHandle = NO_HANDLE;
    int dragHandle = NO_HANDLE;
    float dragStartValue = 0.0f;
    bool fileDragOver = false;

    /** Ticks since the pad started generating, -1 when idle; the editor's tick advances it. */
    int pulseCount = -1;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSampleEditor)
};
