#pragma once

#include "ProcessorFixture.h"
#include "ui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A processor in the temporary home with its window open. The window's update check
    is marked done for the process, so that no test reaches for the network, and the
    model's warning about a missing container (no model is installed) is not shown.
    Message thread.
*/
class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Opens (or re-opens) the window on the processor. */
    void openEditor();

    /** Runs the window's 16 ms tick the given number of times, without the message loop. */
    void tick (int times = 1);

    /** Moves every running slide and fade to its end. */
    void finishAnimations();

    /** Puts the window on the desktop, moves it so that the centre of one of its
        components lies under the display's pointer, and reports the main mouse there,
        as the window system would. */
    void hover (juce::Component& component);

    /** The component in the foreground modal state, once one appears (null after the bound). */
    juce::Component* waitForModal (int timeoutMilliseconds = 5000);

    /** Ends the foreground modal state with a result and delivers its callback. */
    void answerModal (int result);

    std::unique_ptr<VelmoraAudioProcessorEditor> editor;
};

/** The same with the stand-in networks installed and loaded before the window opens. */
class ModelEditorFixture : public EditorFixture
{
protected:
    void SetUp() override;
};
