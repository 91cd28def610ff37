#pragma once

#include "LoopbackProxy.h"

/**
    The world the host test gives the plug-ins it loads, set up once by main before
    any plug-in binary is opened:
    - the installation under test, staged by the install step of the suite;
    - a machine-wide data search list whose first folder lacks Velmora's data, as on
      desktops whose first entry is the desktop environment's own, and whose second
      is the staged installation's share folder;
    - proxy settings that send every web request to a loopback listener.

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
};
