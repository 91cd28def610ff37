#pragma once

#include "HostAudioThread.h"
#include "HostedPlugin.h"
#include "LoopbackProxy.h"

/**
    The world the host test gives the plug-ins it loads, set up once by main before
    any plug-in binary is opened:
    - the installation under test, staged by the install step of the suite;
    - a machine-wide data search list whose first folder lacks Velmora's data, as on
      desktops whose first entry is the desktop environment's own, and whose second
      is the staged installation's share folder;
    - proxy settings that send every web request to a loopback listener;
    - for each format, an audio thread that was running before any plug-in was
      loaded, as most hosts start theirs.

    Message thread (main) only, except proxy(), whose reads are thread-safe.
*/
class HostEnvironment
{
public:
    /** True inside the temporary home of tests/run-isolated.sh. */
    static bool isIsolated();

    /** Sets the process environment; call before the first plug-in is loaded. */
    static void setUp();

    /** The installation prefix inside the stage: where /usr/local would be. */
    static juce::File prefix();

    /** The folder at the head of the data search list that holds no data. */
    static juce::File lackingDataFolder();

    static LoopbackProxy& proxy();

    /** Starts the threads that predate every plug-in's loading; call before the first
        plug-in is loaded. stopThreads() ends them, before the program exits. */
    static void startThreadsBeforeLoading();
    static void stopThreads();

    /** The format's thread that began before any plug-in was loaded (nullptr when
        none was started); only the host test's cases of that format use it. */
    static HostAudioThread* threadStartedBeforeLoading (HostedPlugin::Format format);
};
