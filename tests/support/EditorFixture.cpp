/*
 * Drives a real editor window by hand on the message thread. The processor is built before the
 * window and destroyed after it. Ticks call the timer callback directly and mouse events enter
 * through the window's peer, while the modal helpers pump messages until a modal state appears or
 * ends.
 */
#include "EditorFixture.h"

#include "TestHome.h"
#include "engine/Model.h"

void EditorFixture::SetUp()
{
    ProcessorFixture::SetUp();
    // The test listener puts this flag back to false before each case, so it is set again here,
    // ahead of the window's construction.
    VelmoraAudioProcessorEditor::updateChecked = true;
    Model::getInstance().showWarning = [] (const juce::String&) {};
    openEditor();
}

void EditorFixture::TearDown()
{
    editor.reset();
    pumpMessages (5);
    ProcessorFixture::TearDown();
}

void EditorFixture::openEditor()
{
    // The old window goes first: the next line creates its successor before reset deletes what the
    // pointer holds, so two would otherwise exist at once.
    editor.reset();
    editor.reset (dynamic_cast<VelmoraAudioProcessorEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
}

void EditorFixture::tick (int times)
{
    for (int i = 0; i < times; ++i)
        editor->timerCallback();
}

void EditorFixture::finishAnimations()
{
    editor->animator.cancelAllAnimations (true);
}

void EditorFixture::hover (juce::Component& component)
{
    if (! editor->isOnDesktop())
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // The framework asks the display where the pointer really is before it calls a
    // component hovered, and the display is shared with every other test program:
    // rather than move the pointer, the window moves so that the component lies under it.
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto centre = component.localPointToGlobal (component.getLocalBounds().getCentre().toFloat());
    // With the pointer at (500, 300) and the centre at (420, 260), the window shifts by (80, 40).
    editor->setTopLeftPosition (editor->getPosition() + (pointer - centre).roundToInt());

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    const auto position = editor->getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

juce::Component* EditorFixture::waitForModal (int timeoutMilliseconds)
{
    waitUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, timeoutMilliseconds);
    return juce::Component::getCurrentlyModalComponent();
}

void EditorFixture::answerModal (int result)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (modal, nullptr);
    modal->exitModalState (result);
    // With nested modal states this waits for the outer ones too, up to the bound.
    waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000);
    pumpMessages (5);
}

// Bypasses EditorFixture::SetUp, which would open the window before the networks are loaded.
void ModelEditorFixture::SetUp()
{
    ProcessorFixture::SetUp();
    VelmoraAudioProcessorEditor::updateChecked = true;
    ASSERT_TRUE (TestHome::installModel());
    ASSERT_TRUE (Model::getInstance().load());
    openEditor();
}
