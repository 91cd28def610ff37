#include "HostedPlugin.h"

HostedPlugin::HostedPlugin (Format formatToUse, const juce::File& prefix)
    : format (formatToUse)
{
    if (format == Format::vst3)
        findVst3 (bundleOf (format, prefix));
    else
        findLv2 (bundleOf (format, prefix));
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

juce::File HostedPlugin::libraryOf (Format f, const juce::File& prefix)
{
    return f == Format::vst3 ? bundleOf (f, prefix).getChildFile ("Contents/x86_64-linux/Velmora.so")
                             : bundleOf (f, prefix).getChildFile ("libVelmora.so");
}

void HostedPlugin::fail (Problem problem, const juce::String& text)
{
    whyNotFound = problem;
    whyNotFoundText = text;
}

void HostedPlugin::findVst3 (const juce::File& bundle)
{
    pluginFormat = std::make_unique<juce::VST3PluginFormat>();

    if (! bundle.isDirectory())
        return fail (Problem::noBundle, "no bundle at " + bundle.getFullPathName());

    pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        fail (Problem::nothingInBundle, "the VST3 format found no plug-in in " + bundle.getFullPathName());
}

juce::File HostedPlugin::folderShadowing (const juce::File& bundleUnderTest) const
{
    const auto folders = pluginFormat->getDefaultLocationsToSearch();
    const auto uri = juce::String ("<") + LV2_URI + ">";

    // The loader takes every entry of a folder for a bundle, whatever its name (hidden
    // ones too): ~/.lv2/velmora-1.9 answers for the URI as well as ~/.lv2/Velmora.lv2.
    for (int i = 0; i < folders.getNumPaths(); ++i)
        for (const auto& bundle : folders[i].findChildFiles (juce::File::findDirectories, false, "*"))
            if (bundle != bundleUnderTest && bundle.getChildFile ("manifest.ttl").loadFileAsString().contains (uri))
                return folders[i];

    return {};
}

void HostedPlugin::findLv2 (const juce::File& bundle)
{
    // The framework's LV2 format loads its default folders when it is made, before any
    // folder given to it: a copy there answers for our URI, and the test would load
    // that one, not the one it installed.
    pluginFormat = std::make_unique<juce::LV2PluginFormat>();

    // A missing bundle fails on its own, also where an installed copy would answer.
    if (! bundle.isDirectory())
        return fail (Problem::noBundle, "no bundle at " + bundle.getFullPathName());

    const auto shadowing = folderShadowing (bundle);

    if (shadowing != juce::File())
        return fail (Problem::shadowedByInstalledCopy,
                     "an installed Velmora in " + shadowing.getFullPathName() + " shadows the build under test");

    const auto searchFolder = bundle.getParentDirectory();
    const auto uris = pluginFormat->searchPathsForPlugins (juce::FileSearchPath (searchFolder.getFullPathName()), true, false);

    if (! uris.contains (LV2_URI))
        return fail (Problem::uriNotListed, "the LV2 search of " + searchFolder.getFullPathName() + " lists no " + LV2_URI
                                                + " (it lists: " + uris.joinIntoString (", ") + ")");

    pluginFormat->findAllTypesForFile (found, LV2_URI);

    if (found.isEmpty())
        fail (Problem::notDescribed, juce::String ("the LV2 format cannot describe ") + LV2_URI);
}

const juce::PluginDescription* HostedPlugin::description() const
{
    return found.isEmpty() ? nullptr : found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::createInstance (double sampleRate, int blockSize, juce::String& error)
{
    if (description() == nullptr)
    {
        error = whyNotFoundText;
        return nullptr;
    }

    return pluginFormat->createInstanceFromDescription (*description(), sampleRate, blockSize, error);
}
