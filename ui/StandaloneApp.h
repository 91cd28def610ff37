#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace juce { class StandaloneFilterWindow; }

/**
    The standalone application: the framework's plug-in window in an application of our
    own, so that its settings file (the audio set-up, the window's place and the saved
    kit) lives with the other settings instead of in a folder the framework fixes. On
    Linux that is $XDG_CONFIG_HOME/Velmora.settings (default ~/.config), found as
    AppFolders::settingsRoot finds it; a file left at the framework's old place is
    copied over once.

    Everything else is as the framework's own application has it: the title, more than
    one instance, the window with its buses, sample rate, block size, restored state
    and "Options" button.

    Message thread only.
*/
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();
    ~StandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** The settings file's options: its name, suffix and folder. */
    static juce::PropertiesFile::Options settingsOptions();

    /** The file the framework's own application kept its settings in. */
    static juce::File frameworkSettingsFile();

    /** Copies the framework's old settings file to where the options put it, when only
        the old one exists and the two are not one file. True when it copied. */
    static bool adoptFrameworkSettings (const juce::PropertiesFile::Options& options);

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (StandaloneApp)
};
