#pragma once

#include "Button.h"
#include "LookAndFeel.h"
#include "PadPanel.h"
#include "PadSamplePanel.h"
#include "PadViewer.h"
#include "PresetLoadPanel.h"
#include "SeqPanel.h"
#include "SliderBox.h"
#include "ToggleButton.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/**
    The plug-in's window: toolbar, eight pad tiles, the pad panel of the selected
    pad, the sequencer panel, the preset and sample browsers, the hint bar and the
    backdrop of modal dialogs. It keeps no view state of its own: that lives in the
    engine's Parameters, so a new window shows what the last one showed.

    It follows the engine by polling on a 16 ms tick and listens only to the pad
    tiles and the preset browser. Its private thread checks once per process whether
    a newer version is offered.

    Each window installs its look-and-feel as the process default; while any window
    is open the default stays the look of one of them (see handOverLookAndFeel).

    Threads: message thread, except run (the update check's own thread), and
    showBackDrop / hideBackDrop, which take the message-manager lock and may be called
    from any thread; called from a juce::Thread they give up when that thread is asked
    to exit, so that the destructor's wait for the update check cannot deadlock.
*/
class VelmoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::DragAndDropContainer,
                                    public juce::ChangeListener,
                                    private juce::Timer,
                                    private juce::Thread
{
public:
    explicit VelmoraAudioProcessorEditor (VelmoraAudioProcessor& owner);

    /** Waits for the update check to end (a running request is cancelled first). */
    ~VelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A tile asks to be selected, or the preset browser's collapse button was clicked. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The 16 ms tick: tiles, hover hint, play state, tempo box, preset name, the
        sample editor's pulse and the "bypass" setting. Public so that a test can step it. */
    void timerCallback() override;

    /** Fades in the translucent backdrop behind a modal dialog and brings it forward. */
    void showBackDrop();

    /** Fades the backdrop out (through a snapshot) and hides it. */
    void hideBackDrop();

    /** Asks an OK/Cancel question over the backdrop of the window that holds asker
        (on its own when there is none); onOk runs after "OK", while asker exists. */
    static void confirmOverBackDrop (juce::Component& asker, const juce::String& question, std::function<void()> onOk);

    /** Shows a message with the default button over the backdrop of the window that holds asker. */
    static void tellOverBackDrop (juce::Component& asker, const juce::String& message);

    /** The one entry of every audio import from the window: asks about resetting the
        pad's parameters unless an answer is stored, then imports. Returns at once. */
    void importSample (Pad& pad, juce::File file);

    /** The settings menu as it stands now, built anew for each click. */
    juce::PopupMenu createSettingsMenu();

    /** The four drag-out export items. */
    juce::PopupMenu createExportMenu();

    //==============================================================================
    static constexpr const char* VERSION = "1.9.6";
    static constexpr const char* APP_ID = "Velmora";

    /** The update check has run in this process (successfully or not). */
    static std::atomic<bool> updateChecked;

    /** The check found this product listed with another version than ours. */
    static std::atomic<bool> updateAvailable;

    /** Scheme and host of the application list and of the download page. The build's
        settings (defaultUpdateServer, defaultWebsite) by default; a test may point them
        elsewhere before opening a window. */
    static juce::String updateServer;
    static juce::String website;
    static juce::String defaultUpdateServer();
    static juce::String defaultWebsite();

    /** Whether the user still takes update notices: the profile's "update" read as its
        leading integer ("1" when absent); 0 means "Don't Ask Again". */
    static bool updateNoticesWanted();

    static juce::String updateAddress() { return updateServer + "/api/app/getApps"; }
    static juce::String downloadPage()  { return website + "/velmora#downloads"; }

    //==============================================================================
    VelmoraAudioProcessor& audioProcessor;
    Parameters& parameters;
    LookAndFeel lookAndFeel;
    juce::Image headerImage;
    juce::Image logoImage;

    ToggleButton kitViewButton;
    Button generateKitButton;
    ToggleButton sequencerViewButton;
    ToggleButton playButton;
    ToggleButton syncButton;
    Button prevPresetButton;
    Button nextPresetButton;
    juce::TextButton presetNameButton;
    Button savePresetButton;
    Button exportButton;
    Button settingsButton;
    SliderBox bpmSlider;

    juce::OwnedArray<PadViewer> padViewers;
    std::unique_ptr<PadPanel> padPanel;
    SeqPanel seqPanel;
    PresetLoadPanel presetLoadPanel;
    PadSamplePanel padSamplePanel;
    juce::Label hintLabel;
    juce::Label backDrop;
    juce::ComponentAnimator animator;

    /** Only compared, never dereferenced: it may name a component that is gone. */
    juce::Component* lastHovered = nullptr;
    int hoverCount = 0;

private:
    void run() override;

    void setUpToolbar();
    void addPadViewers();
    void setUpPanels();
    void setUpLabels();
    void applyStoredScaling();

    /** Leaves the process's default look with another open window when this one closes. */
    void handOverLookAndFeel();

    // Toolbar actions
    void showKitView();
    void showSequencerView();
    void closePresetBrowser();
    void generateKit();
    void playOrStop();
    void previousPreset();
    void nextPreset();
    void togglePresetBrowser();
    void savePreset();
    void presetSaveFinished (int result);
    void showExportMenu();
    void showSettingsMenu();

    void slide (juce::Component& component, juce::Point<int> topLeft, int milliseconds);
    void selectPad (int index);
    void placePadPanel();

    // Parts of the tick
    void updateHoverHint();
    void updateTempoBox();
    void updatePresetName();
    void pulseSampleEditor();
    void applyBypass();

    // Update check
    bool fetchUpdateAnswer (juce::String& answer);
    void checkForUpdate();
    void showUpdateNotice (const juce::String& notes);
    static void openDownloadPage();

    /** The request of the running update check, so that the destructor can cancel it. */
    juce::CriticalSection requestLock;
    juce::WebInputStream* activeRequest = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraAudioProcessorEditor)
};
