#pragma once

#include <juce_core/juce_core.h>

/**
    What the maker's application list says about one product: the first entry of its
    "data" array whose "appId" is that product's, with its "version" and its release
    notes ("log").

    The answer comes from the network, so it is read defensively: it is only compared
    and shown as text. An answer larger than MAX_BYTES, nested deeper than MAX_DEPTH,
    that is not JSON, or without a "data" array lists nothing; values that are not
    plain strings or numbers read as empty text.

    Any thread: parse is pure.
*/
class UpdateAnswer
{
public:
    static constexpr int MAX_BYTES = 1 << 20;
    static constexpr int MAX_DEPTH = 64;

    static UpdateAnswer parse (const juce::String& text, const juce::String& appId);

    bool listed = false;
    juce::String version;
    juce::String log;

private:
    static bool isNestedTooDeeply (const juce::String& text);
    static juce::String textOf (const juce::var& value);
};
