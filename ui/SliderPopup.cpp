/*
 * Shows a slider's value in a bubble driven by the slider's listener callbacks: a drag start
 * places and shows it, value changes move it, and the drag end starts the timer that hides it.
 */
#include "SliderPopup.h"

SliderPopup::SliderPopup (Slider& owner, juce::Component& popupParent, int hideDelayMilliseconds)
    : slider (owner), parent (popupParent), hideDelay (hideDelayMilliseconds)
{
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    slider.addListener (this);
}

SliderPopup::~SliderPopup()
{
    slider.removeListener (this);
}

void SliderPopup::sliderDragStarted (juce::Slider*)
{
    // Cancels the hide still pending from an earlier drag, which would otherwise strike during
    // this one.
    stopTimer();

    if (getParentComponent() != &parent)
        parent.addChildComponent (this);

    setAllowedPlacement (slider.getLookAndFeel().getSliderPopupPlacement (slider));
    // Placed before it becomes visible, so it never appears at its old spot.
    follow();
    setVisible (true);
    toFront (false);
}

void SliderPopup::sliderValueChanged (juce::Slider*)
{
    // Changes between the drag's end and the hide still update the bubble.
    if (isVisible())
        follow();
}

void SliderPopup::sliderDragEnded (juce::Slider*)
{
    startTimer (hideDelay);
}

void SliderPopup::timerCallback()
{
    // A JUCE timer repeats until stopped.
    stopTimer();
    setVisible (false);
}

void SliderPopup::follow()
{
    // The text must be set before placing, because the bubble's size is measured from it in
    // getContentSize.
    text = slider.getTextFromValue (slider.getValue());

    // Placed beside the middle of the slider first, as the framework places its own.
    BubbleComponent::setPosition (&slider);
    setTopLeftPosition (getPosition() + slider.thumbOffset());
    repaint();
}

void SliderPopup::getContentSize (int& width, int& height)
{
    const auto font = slider.getLookAndFeel().getSliderPopupFont (slider);
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void SliderPopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (slider.getLookAndFeel().getSliderPopupFont (slider));
    g.setColour (slider.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}
