#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    One installed plug-in bundle, found and loaded the way a host does it: the VST3
    by its bundle folder, the LV2 by its URI along an LV2 search path.

    Message thread only, like the framework's hosting classes. Keep the object alive
    while its instances live: the LV2 format's world is theirs too.
*/
class HostedPlugin
{
public:
    enum class Format { vst3, lv2 };

    /** Why no plug-in was found; none when description() is set. */
    enum class Problem
    {
        none,
        noBundle,                 ///< nothing at the bundle's place below the prefix
        nothingInBundle,          ///< the VST3 format found no plug-in in the bundle
        shadowedByInstalledCopy,  ///< an LV2 copy in a folder the framework always loads answers for the URI
        uriNotListed,             ///< the LV2 search of the prefix does not list the URI
        notDescribed              ///< the LV2 format lists the URI but cannot describe it
    };

    /** Looks for the plug-in in the bundle folders below an installation prefix. */
    HostedPlugin (Format format, const juce::File& prefix);
    ~HostedPlugin();

    /** The description the format found, or nullptr; then problem() says why. */
    const juce::PluginDescription* description() const;
    Problem problem() const noexcept { return whyNotFound; }
    const juce::String& problemText() const noexcept { return whyNotFoundText; }

    /** A new instance prepared for the rate and block size, or nullptr and the reason. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    Format getFormat() const noexcept { return format; }

    static juce::String nameOf (Format format);

    /** Where the installation puts each bundle, below the prefix. */
    static juce::File bundleOf (Format format, const juce::File& prefix);

    /** The plug-in's shared object inside its bundle, below the prefix. */
    static juce::File libraryOf (Format format, const juce::File& prefix);

    static constexpr const char* LV2_URI = "https://tarnwick.example/plugins/velmora";

private:
    void findVst3 (const juce::File& bundle);
    void findLv2 (const juce::File& bundle);
    void fail (Problem problem, const juce::String& text);

    /** The first folder, in the framework's own order, that holds a bundle (a folder
        of any name) whose manifest names our URI, or an empty file. */
    juce::File folderShadowing (const juce::File& bundleUnderTest) const;

    Format format;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::OwnedArray<juce::PluginDescription> found;
    Problem whyNotFound = Problem::none;
    juce::String whyNotFoundText;
};
