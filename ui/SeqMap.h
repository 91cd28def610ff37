#pragma once

#include "engine/Sequencer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The step grid: the pattern as eight rows (pad 1 at the bottom) by the pattern's
    steps, edited with the mouse by the sequencer's edit mode; a read-only preview shows
    one page of 16 steps and takes no edits. Dropped MIDI files become the pattern.

    Message thread only. Cells are written only through Sequencer::setNote, which takes
    the sequencer's lock; they are read for display without it.
*/
class SeqMap : public juce::Component,
               private juce::ChangeListener,
               public juce::FileDragAndDropTarget
{
public:
    SeqMap (Sequencer& sequencer, bool editable);
    ~SeqMap() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;

    /** Accepts a first path that contains ".mid" (case-sensitive) outside the export folder. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The velocity that mouse height y gives within hoveredRow (1 at the cell's bottom
        edge, 127 at its top); also shows it as the help text. */
    int getCurVelocity (int y);

    //==============================================================================
    // Geometry, for the current pattern length and size

    /** The cell of step i and row j (0 = pad 1) as this grid draws it. */
    juce::Rectangle<int> getCellBounds (int i, int j) const;

    /** The step under x, -1 for none; a position in a group gap counts as the next
        group's first step. Read-only grids never report a step. */
    int stepAt (int x) const;

    /** The row under y, -1 for none. */
    int rowAt (int y) const;

    /** The column of the step that fired last while the sequencer plays, else -1. */
    int getPlayingStep() const;

    /** The first of the 16 steps a read-only grid shows. */
    int getFirstPreviewStep() const;

    //==============================================================================
    // The repeat menu

    /** Repeat times, repeat velocity and repeat rate, each ticked at the cell's value. */
    static juce::PopupMenu createRepeatMenu (const Sequencer::StepNote& cell);

    /** Applies the repeat menu's chosen item id (0 = dismissed) to the cell. */
    void applyRepeatChoice (int step, int pad, int itemId);

    //==============================================================================
    Sequencer& sequencer;
    const bool editable;
    int hoveredStep = -1;
    int hoveredRow = -1;
    bool paintOn = true;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int margin() const;
    int columnPitch() const;
    int rowPitch() const;

    void updateHover (juce::Point<int> position);
    void writeOnOff (int step, int pad, bool on);
    void writeVelocity (int step, int pad, int y);
    void showRepeatMenu (int step, int pad);

    void paintCell (juce::Graphics& g, int i, int j, bool playing) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqMap)
};
