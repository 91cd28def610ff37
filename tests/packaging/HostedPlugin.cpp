/*
 * Locates one installed bundle through the framework's VST3 or LV2 format and creates instances
 * from the description found. The constructor does the whole search and leaves either an entry in
 * found or a reason in whyNotFound. description and createInstance then rely on that result and
 * search no further.
 */
#include "HostedPlugin.h"

HostedPlugin::HostedPlugin (Format formatToUse, const juce::File& prefix)
    : format (formatToUse)
{
    if (format == Format::vst3)
        findVst3 (bundleOf (format, prefix));
    else
        findLv2 (bundleOf (format, prefix).getParentDirectory());
}

HostedPlugin::~HostedPlugin() = default;

juce::String HostedPlugin::nameOf (Format f)
{
    return f == Format::vst3 ? "VST3" : "LV2";
}

juce::File HostedPlugin::bundleOf (Format f, const juce::File& prefix)
{
    return f == Format::vst3 ? prefix.getChildFile ("lib/vst3/Velmora.vst3")
                             : prefix.getChildFile ("lib/lv2/Velmora.lv2");
}

void HostedPlugin::findVst3 (const juce::File& bundle)
{
    pluginFormat = std::make_unique<juce::VST3PluginFormat>();

    if (! bundle.isDirectory())
    {
        whyNotFound = "no bundle at " + bundle.getFullPathName();
        return;
    }

    pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        whyNotFound = "the VST3 format found no plug-in in " + bundle.getFullPathName();
}

void HostedPlugin::findLv2 (const juce::File& searchFolder)
{
    // A copy in a folder that every LV2 host searches would be found first, under the
    // same URI: the test would then load that one, not the copy it installed.
    for (auto folder : { "~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" })
    {
        if (juce::File (folder).getChildFile ("Velmora.lv2").exists())
        {
            // Returning here leaves pluginFormat null. createInstance stays clear of it because
            // found is empty too and description returns nullptr.
            whyNotFound = juce::String ("an installed Velmora.lv2 in ") + folder + " shadows the one under test";
            return;
        }
    }

    pluginFormat = std::make_unique<juce::LV2PluginFormat>();
    // The search goes into subfolders and may not use plug-ins that need asynchronous creation.
    // For LV2 it yields URIs and not file paths, which is why the check below compares with
    // LV2_URI.
    const auto uris = pluginFormat->searchPathsForPlugins (juce::FileSearchPath (searchFolder.getFullPathName()), true, false);

    if (! uris.contains (LV2_URI))
    {
        whyNotFound = "the LV2 search of " + searchFolder.getFullPathName() + " lists no " + LV2_URI
                      + " (it lists: " + uris.joinIntoString (", ") + ")";
        return;
    }

    pluginFormat->findAllTypesForFile (found, LV2_URI);

    if (found.isEmpty())
        whyNotFound = juce::String ("the LV2 format cannot describe ") + LV2_URI;
}

const juce::PluginDescription* HostedPlugin::description() const
{
    return found.isEmpty() ? nullptr : found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    // The missing description is tested before pluginFormat is used, and the caller gets the
    // reason stored by the constructor.
    if (description() == nullptr)
    {
        error = whyNotFound;
        return nullptr;
    }

    return pluginFormat->createInstanceFromDescription (*description(), sampleRate, blockSize, error);
}
