/*
 * Finds the plug-in's own block inside a host's saved state and reads it out or swaps it for
 * another. The VST3 path parses the framework's binary XML and works on one child element; the LV2
 * path treats the state as text and cuts at the offsets lv2StringRange returns. Both use the
 * base64 form of juce::MemoryBlock, so extract can read back what replace wrote.
 */
#include "HostStateBlock.h"

namespace
{
    constexpr const char* VST3_COMPONENT = "IComponent";
    constexpr const char* LV2_STATE_PROPERTY = "StateString";
}

// For the text :StateString "3.ab" the property is found at 1 and the quote at 13, so the range is
// 14 to 18, which holds the four characters 3.ab without their quotes.
juce::Range<int> HostStateBlock::lv2StringRange (const juce::String& turtle)
{
    const int property = turtle.indexOf (LV2_STATE_PROPERTY);

    if (property < 0)
        return { -1, -1 };

    // The literal's opening quote (one or three), then base64 text up to the closing quote.
    int start = turtle.indexOfChar (property, '"');

    if (start < 0)
        return { -1, -1 };

    // Steps over one quote or three, so both literal forms begin at the first base64 character.
    while (start < turtle.length() && turtle[start] == '"')
        ++start;

    const int end = turtle.indexOfChar (start, '"');
    return end < 0 ? juce::Range<int> { -1, -1 } : juce::Range<int> { start, end };
}

juce::MemoryBlock HostStateBlock::extract (HostedPlugin::Format format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;

    if (format == HostedPlugin::Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName (VST3_COMPONENT))
                block.fromBase64Encoding (component->getAllSubText());

        return block;
    }

    const auto turtle = hostState.toString();
    const auto range = lv2StringRange (turtle);

    if (range.getStart() >= 0)
        block.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd()));

    return block;
}

juce::MemoryBlock HostStateBlock::replace (HostedPlugin::Format format, const juce::MemoryBlock& hostState,
                                           const juce::MemoryBlock& pluginBlock)
{
    juce::MemoryBlock result;

    if (format == HostedPlugin::Format::vst3)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            if (auto* component = xml->getChildByName (VST3_COMPONENT))
            {
                // The old text has to go first: extract joins all text below the element, so a
                // leftover would be read together with the new block.
                component->deleteAllTextElements();
                component->addTextElement (pluginBlock.toBase64Encoding());
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
            }
        }

        return result;
    }

    const auto turtle = hostState.toString();
    const auto range = lv2StringRange (turtle);

    if (range.getStart() < 0)
        return result;

    const auto replaced = turtle.replaceSection (range.getStart(), range.getLength(), pluginBlock.toBase64Encoding());
    // The byte count leaves out the terminating null, so the result ends with the document's last
    // character.
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}
