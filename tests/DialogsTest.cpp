// The preset save dialog and the sample import prompt: layouts, results, the
// empty-name warning and the stored "reset" answer.

#include "EditorFixture.h"
#include "ui/PadResetPanel.h"
#include "ui/PresetSavePanel.h"
#include "LayoutTable.h"
#include "TestHome.h"
#include "engine/Profile.h"

namespace
{
    using Bounds = juce::Rectangle<int>;

    /** A modal dialog of its own, recording the result it leaves with. */
    struct ModalRun
    {
        // The callback writes into this object, which must therefore stay alive until the dialog
        // has closed. The last argument keeps the framework from deleting the dialog on dismissal,
        // as it lives on the test's stack.
        explicit ModalRun (juce::Component& dialog)
        {
            dialog.enterModalState (false, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }), false);
        }

        int finished()
        {
            // The modal callback arrives through the message loop, not from within the click. If
            // the dialog does not close in time, the -1 that is returned matches none of the
            // expected results.
            waitUntil ([this] { return result >= 0; }, 5000);
            return result;
        }

        int result = -1;
    };
}

TEST (PresetSaveDialog, LaysOutAUserPresetsThreeButtons)
{
    juce::String name ("My Kit");
    PresetSavePanel dialog (name, false);
    dialog.setSize (389, 140);

    // The outer buttons keep a margin of 15: Save ends at 282 + 92 = 374 of 389, and Save as new
    // starts at 15. Cancel ends at 275, which leaves a gap of 7 before Save.
    expectLayout ({ { "title", &dialog.titleLabel, { 0, 0, 389, 44 } },
                    { "name label", &dialog.nameLabel, { 0, 44, 60, 37 } },
                    { "name", &dialog.nameEditor, { 60, 48, 313, 29 } },
                    { "save", &dialog.saveButton, { 282, 96, 92, 29 } },
                    { "cancel", &dialog.cancelButton, { 183, 96, 92, 29 } },
                    { "save as new", &dialog.saveAsNewButton, { 15, 96, 92, 29 } } });

    EXPECT_EQ (dialog.titleLabel.getText(), "SAVE PRESET");
    EXPECT_EQ (dialog.nameEditor.getText(), "My Kit");
    EXPECT_EQ (dialog.saveButton.getButtonText(), "Overwrite");
    EXPECT_EQ (dialog.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (dialog.saveAsNewButton.getButtonText(), "Save as new");
    // Having a parent is what marks this button as offered; for a factory preset the same check
    // finds none.
    EXPECT_EQ (dialog.saveAsNewButton.getParentComponent(), &dialog);
    EXPECT_FALSE (dialog.warningLabel.isVisible());
}

TEST (PresetSaveDialog, OffersAFactoryPresetOnlySaveAndCancel)
{
    juce::String name ("Kick Heaven");
    PresetSavePanel dialog (name, true);

    EXPECT_EQ (dialog.nameEditor.getText(), "Kick Heaven (edit)");
    EXPECT_EQ (dialog.saveButton.getButtonText(), "Save");
    EXPECT_EQ (dialog.saveAsNewButton.getParentComponent(), nullptr);
    // The dialog refers to the caller's string. The proposed "(edit)" name appears in the editor
    // alone and must not reach that string before the dialog is accepted.
    EXPECT_EQ (name, "Kick Heaven");
}

TEST (PresetSaveDialog, RefusesABlankNameWithAWarningThenClosesWithTheTrimmedName)
{
    juce::String name ("My Kit");
    PresetSavePanel dialog (name, false);
    // A position away from the origin shows whether the warning moves the dialog as well as
    // enlarging it.
    dialog.setBounds (100, 50, 389, 140);
    ModalRun run (dialog);

    dialog.nameEditor.setText ("   ");
    // Called directly, because triggerClick only posts a message; the refusal can then be checked
    // on the next line.
    dialog.finish (1);

    EXPECT_TRUE (dialog.isCurrentlyModal());
    EXPECT_EQ (dialog.getBounds(), Bounds (100, 50, 389, 155)); // grows downwards in place
    EXPECT_TRUE (dialog.warningLabel.isVisible());
    EXPECT_EQ (dialog.warningLabel.getText(), "Name cannot be empty");
    EXPECT_EQ (name, "My Kit");

    // The height grows by 15, from 140 to 155, and the buttons follow the bottom edge, from 96 to
    // 111. The warning starts at 71, so it overlaps the last 3 rows of the name editor, which ends
    // at 46 + 28 = 74.
    expectLayout ({ { "name label", &dialog.nameLabel, { 0, 34, 60, 52 } },
                    { "name", &dialog.nameEditor, { 60, 46, 313, 28 } },
                    { "warning", &dialog.warningLabel, { 60, 71, 313, 28 } },
                    { "save", &dialog.saveButton, { 282, 111, 92, 29 } },
                    { "cancel", &dialog.cancelButton, { 183, 111, 92, 29 } },
                    { "save as new", &dialog.saveAsNewButton, { 15, 111, 92, 29 } } });

    // The blanks around the name stay in the editor's text; trimming shows in the string handed
    // back. Save as new ends with 2, where a plain save ends with 1.
    dialog.nameEditor.setText ("  Night Drive ");
    dialog.saveAsNewButton.triggerClick();
    EXPECT_EQ (run.finished(), 2);
    EXPECT_EQ (name, "Night Drive");
    // Accepting a valid name does not hide the warning from the earlier refusal.
    EXPECT_TRUE (dialog.warningLabel.isVisible());
}

TEST (PresetSaveDialog, CancelLeavesTheNameAsItWas)
{
    juce::String name ("My Kit");
    PresetSavePanel dialog (name, false);
    ModalRun run (dialog);

    // The text must differ from the old name, or a write on cancel would go unnoticed.
    dialog.nameEditor.setText ("Something else");
    dialog.cancelButton.triggerClick();
    EXPECT_EQ (run.finished(), 0);
    EXPECT_EQ (name, "My Kit");
}

TEST (PresetSaveDialog, SaveClosesWithOne)
{
    juce::String name ("My Kit");
    PresetSavePanel dialog (name, false);
    ModalRun run (dialog);

    dialog.saveButton.triggerClick();
    EXPECT_EQ (run.finished(), 1);
    EXPECT_EQ (name, "My Kit");
}

//==============================================================================
TEST (ImportPrompt, LaysOutTheQuestionTheBoxAndTwoButtons)
{
    PadResetPanel prompt;
    // The prompt takes its size in its constructor, so no setSize is needed before the layout is
    // checked.
    ASSERT_EQ (prompt.getBounds(), Bounds (0, 0, 329, 160));

    expectLayout ({ { "text", &prompt.textLabel, { 15, 15, 299, 62 } },
                    { "don't ask", &prompt.dontAskButton, { 15, 77, 130, 30 } },
                    { "yes", &prompt.yesButton, { 222, 120, 92, 25 } },
                    { "no", &prompt.noButton, { 123, 120, 92, 25 } } });

    EXPECT_EQ (prompt.textLabel.getText(), "Reset pad parameters after sample import?\n"
                                           "(Recommended for first time use to generate variations of imported)");
    EXPECT_EQ (prompt.dontAskButton.getButtonText(), "Don't ask again");
    EXPECT_FALSE (prompt.dontAskButton.getToggleState());
}

TEST (ImportPrompt, ResultsCarryTheAnswerAndWhetherToStoreIt)
{
    // The result adds 1 for yes and 2 for a ticked box: no with the box ticked gives 2, yes with
    // it gives 3.
    struct Case { bool dontAsk; bool yes; int result; };

    for (const auto& c : { Case { false, false, 0 }, Case { false, true, 1 }, Case { true, false, 2 }, Case { true, true, 3 } })
    {
        PadResetPanel prompt;
        ModalRun run (prompt);
        // Set without a notification, so the result has to come from the box's state when a button
        // closes the prompt, not from a change callback.
        prompt.dontAskButton.setToggleState (c.dontAsk, juce::dontSendNotification);
        (c.yes ? prompt.yesButton : prompt.noButton).triggerClick();
        EXPECT_EQ (run.finished(), c.result) << "don't ask " << c.dontAsk << ", yes " << c.yes;
    }
}

//==============================================================================
class SampleImport : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        sample = TestHome::root().getChildFile ("hit.wav");

        // A tenth of a second: 4410 samples at 44100 Hz.
        juce::AudioBuffer<float> tone (1, 4410);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

        juce::WavAudioFormat wav;
        // The writer owns the file stream once it is created. Both are released at the end of
        // SetUp, which completes the file before a test imports it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (sample), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    // Index 2 is the third pad, the one that PAD3_GAIN belongs to.
    Pad& pad() { return processor->getPad (2); }

    /** Turns the pad's gain up, so that a reset shows. */
    void raiseGain() { setParameter (Parameters::PAD3_GAIN, 6.0f); }

    // The default is held in the 0 to 1 range and is converted to the parameter's own units before
    // the comparison. A gain that was never raised would pass too, so raiseGain has to come first.
    bool gainWasReset()
    {
        auto* gain = processor->getParameter (Parameters::PAD3_GAIN);
        return juce::approximatelyEqual (param (Parameters::PAD3_GAIN), gain->convertFrom0to1 (gain->getDefaultValue()));
    }

    // Null when no dialog opened in time, and also when the modal component is of another type.
    PadResetPanel* prompt()
    {
        return dynamic_cast<PadResetPanel*> (waitForModal (2000));
    }

    juce::File sample;
};

TEST_F (SampleImport, AsksEachTimeAndStoresNothingWithoutTheBox)
{
    raiseGain();
    editor->importSample (pad(), sample);

    auto* question = prompt();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getParentComponent(), editor.get());
    EXPECT_EQ (question->getBounds(), Bounds (336, 176, 329, 160));
    EXPECT_TRUE (editor->backDrop.isVisible());
    EXPECT_NE (pad().instrument, Pad::IMPORTED); // not before the answer

    question->noButton.triggerClick();
    ASSERT_TRUE (waitUntil ([this] { return pad().instrument == Pad::IMPORTED; }, 5000));
    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_FALSE (gainWasReset());
    // The absence of the key is checked, not a false value, because a stored false counts as an
    // answer and would suppress the next prompt.
    EXPECT_FALSE (Core::getProfile().containsKey (Profile::RESET));

    editor->importSample (pad(), sample); // and asks again
    ASSERT_NE (prompt(), nullptr);
    // Closes the second prompt, so that no modal dialog is left for the teardown.
    answerModal (0);
}

TEST_F (SampleImport, YesWithDontAskAgainResetsAndStoresTheAnswer)
{
    raiseGain();
    editor->importSample (pad(), sample);

    auto* question = prompt();
    ASSERT_NE (question, nullptr);
    question->dontAskButton.setToggleState (true, juce::dontSendNotification);
    question->yesButton.triggerClick();
    ASSERT_TRUE (waitUntil ([this] { return pad().instrument == Pad::IMPORTED; }, 5000));

    EXPECT_TRUE (gainWasReset());
    EXPECT_TRUE (Core::getProfile().getBoolValue (Profile::RESET, false));

    // A second PropertiesFile reads from disk, so it sees only what was saved and not the values
    // the live profile holds in memory.
    juce::PropertiesFile reread (Profile::file(), Profile::options()); // saved explicitly
    EXPECT_TRUE (reread.getBoolValue (Profile::RESET, false));

    // The next import resets without asking.
    raiseGain();
    editor->importSample (pad(), sample);
    // Nothing is waited for here: with a stored answer the import and the reset are done before
    // importSample returns.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (gainWasReset());
}

TEST_F (SampleImport, AStoredNoImportsAtOnceKeepingTheParameters)
{
    // A stored "no" refuses the reset, not the import: the sample is still loaded and the raised
    // gain stays.
    Core::getProfile().setValue (Profile::RESET, false);
    raiseGain();

    editor->importSample (pad(), sample);

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (editor->backDrop.isVisible());
    EXPECT_EQ (pad().instrument, Pad::IMPORTED);
    EXPECT_FALSE (gainWasReset());
}

TEST_F (SampleImport, APromptLeftOpenByAClosedWindowImportsNothing)
{
    editor->importSample (pad(), sample);
    ASSERT_NE (prompt(), nullptr);

    editor.reset();
    // Gives a modal callback still in the queue its chance to run after the editor is gone; the
    // pad must stay unchanged even then.
    pumpMessages (20);

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_NE (pad().instrument, Pad::IMPORTED);
}
