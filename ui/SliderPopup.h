#pragma once

#include "Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A value bubble for a slider that stays a while after the drag: it appears inside
    its parent when a drag of the slider starts, shows the slider's value text beside
    the thumb while it moves, and hides a set time after the drag ends, wherever the
    pointer goes meanwhile. The framework's own pop-up goes at mouse-up and when the
    pointer leaves the slider, so a slider that uses this one leaves its own off.

    Message thread only. The slider and the parent outlive the bubble.
*/
class SliderPopup : public juce::BubbleComponent,
                    public juce::Timer,
                    private juce::Slider::Listener
{
public:
    SliderPopup (Slider& slider, juce::Component& parent, int hideDelayMilliseconds);
    ~SliderPopup() override;

    /** The value text shown. */
    const juce::String& getText() const noexcept { return text; }

    /** Hides the bubble: hideDelayMilliseconds after the drag ended. */
    void timerCallback() override;

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Takes the slider's value text and stands beside its thumb. */
    void follow();

    Slider& slider;
    juce::Component& parent;
    const int hideDelay;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderPopup)
};
