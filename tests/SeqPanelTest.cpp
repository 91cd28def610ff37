/*
 * Checks the sequencer panel against a live processor: where its controls sit, what they say, and
 * how they and the sequencer or the parameters keep each other up to date. The tests build the
 * panel, then either act on a control and read the sequencer, or change the sequencer and read the
 * toggles. Button clicks and change messages arrive through the message queue, so a test has to
 * pump it before it looks.
 */
#include "ProcessorFixture.h"
#include "ui/SeqPanel.h"

#include <memory>

class SeqPanelTest : public ProcessorFixture
{
protected:
    Sequencer& sequencer() { return processor->sequencer; }

    // What a test sets before this call shows what the panel reads when it is built. The panel
    // refers to the processor, so it has to go first; as a local of the test body, it does.
    std::unique_ptr<SeqPanel> makePanel()
    {
        return std::make_unique<SeqPanel> (*processor, processor->apvts);
    }

    /** Clicks as the user would and lets the click arrive. */
    static void click (juce::Button& button)
    {
        // triggerClick() only posts the click, so without the pump the button's action would not
        // have run when the caller looks.
        button.triggerClick();
        pumpMessages();
    }

    /** The one toggle that is on, -1 for none, -2 for more than one. */
    template <size_t count>
    static int onIndex (ToggleButton (&buttons)[count])
    {
        int found = -1;

        // The first toggle found on gives its index, a second one turns the result into -2, and a
        // third keeps it there: with 0 and 2 on, found goes -1, 0, -2.
        for (int k = 0; k < (int) count; ++k)
            if (buttons[k].getToggleState())
                found = (found == -1 ? k : -2);

        return found;
    }
};

//==============================================================================
TEST_F (SeqPanelTest, LaysOutTheTopRowAndThePadColumn)
{
    auto panel = makePanel();
    auto& p = *panel;

    struct Case { juce::Component& component; juce::Rectangle<int> bounds; };

    // Pads run from the bottom up: pad 7 is at y 63 and pad 0 at y 273, which is 7 rows of 30
    // pixels below.
    const Case cases[] = {
        { p.modeButtons[0], { 10, 8, 92, 29 } },   { p.modeButtons[1], { 109, 8, 92, 29 } },
        { p.modeButtons[2], { 208, 8, 92, 29 } },  { p.rateLabel, { 320, 0, 78, 45 } },
        { p.rateButtons[0], { 398, 11, 28, 23 } }, { p.rateButtons[1], { 431, 11, 28, 23 } },
        { p.lengthLabel, { 466, 0, 61, 45 } },     { p.lengthButtons[0], { 527, 11, 28, 23 } },
        { p.lengthButtons[1], { 560, 11, 28, 23 } }, { p.lengthButtons[2], { 593, 11, 28, 23 } },
        { p.swingLabel, { 628, 0, 48, 45 } },      { p.swingSlider, { 668, 6, 195, 33 } },
        { p.clearButton, { 876, 8, 92, 29 } },
        { p.soloButtons[7], { 10, 63, 23, 23 } },  { p.muteButtons[7], { 38, 63, 23, 23 } },
        { p.soloButtons[0], { 10, 273, 23, 23 } }, { p.muteButtons[0], { 38, 273, 23, 23 } },
        { p.seqMap, { 99, 54, 870, 250 } },
    };

    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 979, 314));

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.bounds.toString();
        EXPECT_TRUE (c.component.isVisible()) << c.bounds.toString();
        EXPECT_EQ (c.component.getParentComponent(), &p) << c.bounds.toString();
    }
}

TEST_F (SeqPanelTest, NamesAndHelpTexts)
{
    auto panel = makePanel();

    struct Case { juce::Button& button; const char* text; const char* help; };

    const Case cases[] = {
        { panel->modeButtons[0], "Step On/Off", "Switch Edit Mode to Step On/Off" },
        { panel->modeButtons[2], "Note Repeat", "Switch Edit Mode to Note Repeat" },
        { panel->rateButtons[0], "1/8", "" },
        { panel->lengthButtons[2], "64", "" },
        { panel->clearButton, "Clear", "" },
        { panel->soloButtons[0], "S", "Solo Drum Pad 1" },
        { panel->muteButtons[7], "M", "Mute Drum Pad 8" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button.getButtonText(), c.text);
        EXPECT_EQ (c.button.getHelpText(), c.help) << c.text;
    }

    EXPECT_EQ (panel->rateLabel.getText(), "Step Rate");
    EXPECT_EQ (panel->lengthLabel.getText(), "Length");
    EXPECT_EQ (panel->swingLabel.getText(), "Swing");
    EXPECT_TRUE (panel->seqMap.editable);
}

TEST_F (SeqPanelTest, StartsWithTheSequencersModeRateAndLength)
{
    // The rate and length differ from the defaults of 1 and 16 steps, so toggles left at a default
    // would show. Nothing is pumped, so building the panel has to be enough to read them.
    sequencer().setEditMode (2);
    sequencer().setRate (0);
    sequencer().setNumSteps (32);

    auto panel = makePanel();

    EXPECT_EQ (onIndex (panel->modeButtons), 2);
    EXPECT_EQ (onIndex (panel->rateButtons), 0);
    EXPECT_EQ (onIndex (panel->lengthButtons), 1);
}

TEST_F (SeqPanelTest, ChangeMessagesResyncRateAndLengthButNotMode)
{
    auto panel = makePanel();

    sequencer().setNumSteps (32); // a preset load, say
    // The message still waiting from setNumSteps() makes the panel resync after these writes,
    // which send nothing themselves.
    sequencer().rate = 0;
    sequencer().editMode = 1;
    pumpMessages();

    EXPECT_EQ (onIndex (panel->lengthButtons), 1);
    EXPECT_EQ (onIndex (panel->rateButtons), 0);
    EXPECT_EQ (onIndex (panel->modeButtons), 0);

    // Values no toggle stands for leave the toggles as they were.
    sequencer().rate = 5;
    // Written directly because setNumSteps() refuses a length of 20 and would send no message.
    sequencer().numSteps = 20;
    sequencer().sendChangeMessage();
    pumpMessages();

    EXPECT_EQ (onIndex (panel->lengthButtons), 1);
    EXPECT_EQ (onIndex (panel->rateButtons), 0);
}

TEST_F (SeqPanelTest, ModeAndRateButtonsSetTheSequencer)
{
    auto panel = makePanel();

    click (panel->modeButtons[1]);
    EXPECT_EQ (sequencer().editMode.load(), 1);
    click (panel->modeButtons[2]);
    EXPECT_EQ (sequencer().editMode.load(), 2);
    EXPECT_EQ (onIndex (panel->modeButtons), 2);

    // While playing, the position moves to the same step number on the new grid.
    sequencer().on = true;
    // The new position is the step times the new step length: 10 * 0.5 = 5.0 beats, where the 1/16
    // grid had step 10 at 2.5.
    sequencer().step = 10;
    click (panel->rateButtons[0]);
    sequencer().on = false;

    EXPECT_EQ (sequencer().rate.load(), 0);
    EXPECT_DOUBLE_EQ (sequencer().stepLength, 0.5);
    EXPECT_DOUBLE_EQ (sequencer().position, 5.0);
}

TEST_F (SeqPanelTest, LengthButtonsAskTheSequencerEvenForTheCurrentLength)
{
    auto panel = makePanel();
    sequencer().steps[3][2].on = true;

    click (panel->lengthButtons[2]);
    EXPECT_EQ (sequencer().numSteps.load(), 64);
    EXPECT_TRUE (sequencer().steps[19][2].on); // lengthening repeats the pattern

    ChangeCounter changes (sequencer());
    // Switching the copy off makes a second round of copying visible, since that would switch it
    // on again from step 3. The button is already on, yet its click still has to reach the
    // sequencer.
    sequencer().steps[19][2].on = false;
    click (panel->lengthButtons[2]);

    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_EQ (sequencer().numSteps.load(), 64);
    EXPECT_FALSE (sequencer().steps[19][2].on); // 64 to 64 copies nothing
}

TEST_F (SeqPanelTest, ClearEmptiesTheShownStepsOnly)
{
    auto panel = makePanel();
    // The length grows first, since growing later would overwrite step 40 with a copy of step 8.
    click (panel->lengthButtons[2]);
    sequencer().steps[2][0].on = true;
    sequencer().steps[40][5].on = true;

    click (panel->lengthButtons[0]);
    click (panel->clearButton);
    EXPECT_FALSE (sequencer().steps[2][0].on);
    EXPECT_TRUE (sequencer().steps[40][5].on);

    // Lengthening again repeats the cleared steps over the hidden ones.
    click (panel->lengthButtons[2]);

    for (int step = 0; step < 64; ++step)
        for (int pad = 0; pad < 8; ++pad)
            EXPECT_FALSE (sequencer().steps[(size_t) step][(size_t) pad].on) << step << ", " << pad;
}

TEST_F (SeqPanelTest, SoloAndMuteFollowTheirParametersBothWays)
{
    auto panel = makePanel();

    // Button index 2 belongs to the parameter of pad 3, and index 4 below to pad 5; checking its
    // neighbour 3 catches an index off by one.
    click (panel->soloButtons[2]);
    EXPECT_EQ (param (Parameters::PAD3_SOLO), 1.0f);

    setParameter (Parameters::PAD5_MUTE, 1.0f);
    pumpMessages();
    EXPECT_TRUE (panel->muteButtons[4].getToggleState());
    EXPECT_FALSE (panel->muteButtons[3].getToggleState());
}

TEST_F (SeqPanelTest, SwingSliderShowsPercentOfTheSwingParameter)
{
    auto panel = makePanel();
    auto& slider = panel->swingSlider;

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getTextFromValue (25.0), "25%");

    // The synchronous notification writes the parameter before setValue() returns, so no pump is
    // needed.
    slider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (param (Parameters::SEQ_SWING), 40.0f);
}

TEST_F (SeqPanelTest, SwingPopupShowsWhileDraggingAndTwoSecondsAfter)
{
    auto panel = makePanel();
    auto& slider = panel->swingSlider;
    auto& popup = panel->swingPopup;
    slider.setValue (50.0, juce::sendNotificationSync);

    // Builds a left-button event in the slider's own coordinates. The press point stays at x 20
    // whatever x is, and the 1 is the click count. The slider is 195 wide, so x 300 lies outside
    // it.
    const auto mouseAt = [&slider] (float x, bool dragged)
    {
        const juce::Point<float> position (x, 16.0f), down (20.0f, 16.0f);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &slider, &slider, now, down, now, 1, dragged);
    };

    slider.mouseMove (mouseAt (20.0f, false));
    EXPECT_FALSE (popup.isVisible()) << "not on hover";

    slider.mouseDown (mouseAt (20.0f, false));
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getParentComponent(), panel.get());
    EXPECT_EQ (popup.getText(), "50%");
    const int middle = popup.getBounds().getCentreX();

    // It travels with the thumb: at the top of the range half the track right of the
    // middle (its centre, as the wider text makes the bubble wider).
    const int radius = slider.getLookAndFeel().getSliderThumbRadius (slider);
    slider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (popup.getText(), "100%");
    // The thumb's centre can travel the width less one radius at each end, and 50 to 100 percent
    // is half of that: with a radius of 12, (195 - 24) / 2 = 85. One pixel of tolerance covers
    // rounding to whole pixels.
    EXPECT_NEAR (popup.getBounds().getCentreX() - middle, (195 - 2 * radius) / 2, 1);

    // The pointer leaves and the button is released: it stays, for 2000 ms.
    slider.mouseUp (mouseAt (300.0f, true));
    slider.mouseExit (mouseAt (300.0f, false));
    pumpMessages();
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (popup.isTimerRunning());
    EXPECT_EQ (popup.getTimerInterval(), 2000);
    EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr) << "the framework's own pop-up stays off";

    // A new drag before the time is up keeps it.
    slider.mouseDown (mouseAt (20.0f, false));
    EXPECT_FALSE (popup.isTimerRunning());
    slider.mouseUp (mouseAt (20.0f, false));

    // Calling the callback by hand stands in for the 2000 ms running out.
    popup.timerCallback();
    EXPECT_FALSE (popup.isVisible());
}
