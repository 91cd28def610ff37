/*
 * Runs the plug-in window as an application and owns the settings file behind it. The constructor
 * fixes where that file lives before anything opens it; initialise then brings over old settings
 * and hands the opened file to the new window. A quit request stores the plug-in state, cancels
 * open modal components and quits only once none is left, after which shutdown destroys the window
 * and saves pending settings.
 */
#include "StandaloneApp.h"

#include "engine/AppFolders.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The framework's plug-in window, as its own standalone application makes it.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    constexpr int QUIT_RETRY_MILLISECONDS = 100;
}

StandaloneApp::StandaloneApp()
{
    appProperties.setStorageParameters (settingsOptions());
}

StandaloneApp::~StandaloneApp() = default;

const juce::String StandaloneApp::getApplicationName()    { return JucePlugin_Name; }
const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApp::moreThanOneInstanceAllowed()          { return true; }
void StandaloneApp::anotherInstanceStarted (const juce::String&) {}

juce::PropertiesFile::Options StandaloneApp::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    // An absolute folder name replaces the home folder that the framework would otherwise put in
    // front of it.
    options.folderName = AppFolders::settingsRoot().getFullPathName();
   #else
    options.folderName = "";
   #endif
    return options;
}

juce::File StandaloneApp::frameworkSettingsFile()
{
    return juce::File ("~/.config").getChildFile (juce::String (JucePlugin_Name) + ".settings");
}

bool StandaloneApp::adoptFrameworkSettings (const juce::PropertiesFile::Options& options)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto target = options.getDefaultFile();
    const auto old = frameworkSettingsFile();

    // When both paths are the same there is nothing to copy. An existing target is never
    // overwritten, so later starts keep the newer settings.
    if (target == old || target.exists() || ! old.existsAsFile())
        return false;

    return target.getParentDirectory().createDirectory() && old.copyFileTo (target);
   #else
    juce::ignoreUnused (options);
    return false;
   #endif
}

void StandaloneApp::initialise (const juce::String&)
{
    // Before the window is made: it reads the audio set-up and the state as it is made.
    adoptFrameworkSettings (settingsOptions());

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The final false leaves ownership of the settings with appProperties, so the window must be
    // destroyed before appProperties is.
    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background,
                                                                 appProperties.getUserSettings(), false);
    mainWindow->setVisible (true);
}

void StandaloneApp::shutdown()
{
    // The window writes its position into the settings as it goes.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // Cancelled components close asynchronously, so the whole request, state saving included,
        // runs again after the delay. The callback captures nothing and looks the application up
        // afresh, since it may be gone by then.
        juce::Timer::callAfterDelay (QUIT_RETRY_MILLISECONDS, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

// The standalone wrapper asks for the application it runs.
JUCE_CREATE_APPLICATION_DEFINE (StandaloneApp)
