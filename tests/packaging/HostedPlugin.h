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

    /** Looks for the plug-in in the bundle folders below an installation prefix. */
    HostedPlugin (Format format, const juce::File& prefix);
    ~HostedPlugin();

    /** The description the format found, or nullptr; then problem() says why. */
    const juce::PluginDescription* description() const;
    const juce::String& problem() const noexcept { return whyNotFound; }

    /** A new instance prepared for the rate and block size, or nullptr and the reason. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize, juce::String& error);

    Format getFormat() const noexcept { return format; }

    static juce::String nameOf (Format format);

    /** Where the installation puts each bundle, below the prefix. */
    static juce::File bundleOf (Format format, const juce::File& prefix);

    static constexpr const char* LV2_URI = "https://tarnwick.example/plugins/velmora";

private:
    void findVst3 (const juce::File& bundle);
    void findLv2 (const juce::File& searchFolder);

    Format format;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::OwnedArray<juce::PluginDescription> found;
    juce::String whyNotFound;
};
