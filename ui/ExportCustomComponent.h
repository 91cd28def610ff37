#pragma once

#include "engine/FileExporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A pop-up menu item that, when the mouse is pressed on it, asks its exporter for
    export files and drags them out of the application. Its help text is the item's
    text followed by " to DAW".

    Message thread. Pressing the mouse blocks it while the exporter writes its files.
*/
class ExportCustomComponent : public juce::PopupMenu::CustomComponent
{
public:
    ExportCustomComponent (const juce::Image& image, FileExporter* exporter, int mode);
    ~ExportCustomComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    juce::Image image;
    FileExporter* exporter;   ///< not owned; outlives the menu
    int mode;

    /** Hands the written files to the operating system's drag, letting the receiver
        move them: the framework's external file drag. Replaceable, because a real drag
        needs the window system and the pointer. */
    std::function<void (const juce::StringArray& files, bool canMoveFiles)> startDrag;

private:
    juce::String itemText() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportCustomComponent)
};
