/*
 * Builds the process environment that the hosted plug-ins read, and tells whether the process runs
 * in a temporary home. setUp puts a folder without data ahead of the staged share folder in the
 * search list, then points the proxy variables at one shared LoopbackProxy. isIsolated must be
 * asked before setUp, which creates a folder below the temporary root.
 */
#include "HostEnvironment.h"

#include <cstdlib>

namespace
{
    void set (const char* name, const juce::String& value)
    {
        setenv (name, value.toRawUTF8(), 1);
    }

    /** The temporary home run-isolated.sh made for this program. */
    juce::File temporaryRoot()
    {
        const char* root = std::getenv ("VELMORA_TEST_HOME");
        // An unset or relative value gives an empty File, which isIsolated treats as not isolated.
        return root != nullptr && juce::File::isAbsolutePath (root) ? juce::File (root) : juce::File();
    }
}

bool HostEnvironment::isIsolated()
{
    const auto root = temporaryRoot();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The home must lie strictly below the root: with root /tmp/t, /tmp/t/home passes and /tmp/t
    // itself does not.
    return root != juce::File() && root.isDirectory() && home.isAChildOf (root);
}

juce::File HostEnvironment::prefix()
{
    return juce::File (VELMORA_HOST_STAGE).getChildFile ("usr/local");
}

juce::File HostEnvironment::lackingDataFolder()
{
    return temporaryRoot().getChildFile ("desktop-share");
}

LoopbackProxy& HostEnvironment::proxy()
{
    // Built on the first call, so the listener is already bound when setUp asks for its address,
    // and then kept until the process exits.
    static LoopbackProxy instance;
    return instance;
}

void HostEnvironment::setUp()
{
    lackingDataFolder().createDirectory();
    set ("XDG_DATA_DIRS", lackingDataFolder().getFullPathName() + ":" + prefix().getChildFile ("share").getFullPathName());

    // Every scheme, upper and lower case, as the web library reads them; nothing bypasses it.
    for (auto name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        set (name, proxy().address());

    unsetenv ("no_proxy");
    unsetenv ("NO_PROXY");
}
