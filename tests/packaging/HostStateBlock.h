#pragma once

#include "HostedPlugin.h"

/**
    The plug-in's own state block inside the state a host keeps for it, so that a
    test can hand the plug-in a damaged or random block through the host's own
    state path.

    - VST3: the framework's host keeps the component's state, base64 encoded, in the
      "IComponent" element of its binary XML.
    - LV2: the host keeps a Turtle document; the plug-in stores its block as a base64
      string under its ":StateString" property.

    Pure functions, any thread.
*/
class HostStateBlock
{
public:
    /** The plug-in's block, or an empty block when the host state holds none. */
    static juce::MemoryBlock extract (HostedPlugin::Format format, const juce::MemoryBlock& hostState);

    /** The host state with the plug-in's block replaced; empty when it holds none. */
    static juce::MemoryBlock replace (HostedPlugin::Format format, const juce::MemoryBlock& hostState,
                                      const juce::MemoryBlock& pluginBlock);

private:
    /** Where the base64 text of the LV2 state string lies: start and end, or -1s. */
    static juce::Range<int> lv2StringRange (const juce::String& turtle);
};
