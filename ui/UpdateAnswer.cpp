/*
 * Turns a downloaded JSON text into one product's version and notes. Size and nesting are checked
 * before the parser runs, and each early exit returns the default answer, with listed false and
 * both texts empty.
 */
#include "UpdateAnswer.h"

UpdateAnswer UpdateAnswer::parse (const juce::String& text, const juce::String& appId)
{
    UpdateAnswer answer;

    if (text.getNumBytesAsUTF8() > (size_t) MAX_BYTES || isNestedTooDeeply (text))
        return answer;

    juce::var root;

    if (juce::JSON::parse (text, root).failed())
        return answer;

    const auto* entries = root["data"].getArray();

    if (entries == nullptr)
        return answer;

    for (const auto& entry : *entries)
    {
        // A numeric ID matches too, since 12 reads as "12". The first match ends the search.
        if (textOf (entry["appId"]) == appId)
        {
            answer.listed = true;
            answer.version = textOf (entry["version"]);
            answer.log = textOf (entry["log"]);
            break;
        }
    }

    return answer;
}

bool UpdateAnswer::isNestedTooDeeply (const juce::String& text)
{
    // The framework's JSON parser recurses once per level; a hostile answer must not
    // be able to exhaust the thread's stack.
    int depth = 0;
    // Brackets inside strings are text, not nesting: "[[" in quotes leaves the depth unchanged.
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            // The character after a backslash is skipped, so \" does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            // Level 64 passes; opening a 65th stops the scan.
            if (++depth > MAX_DEPTH)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}

juce::String UpdateAnswer::textOf (const juce::var& value)
{
    // Missing values, arrays and objects fall through to empty text.
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();

    return {};
}
