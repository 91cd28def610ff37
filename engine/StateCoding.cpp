#include "StateCoding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr int FILE_BUFFER_SIZE = 16384;

    juce::MemoryBlock documentText (const juce::XmlElement& document)
    {
        juce::MemoryOutputStream text (FILE_BUFFER_SIZE);
        document.writeTo (text, {});
        return text.getMemoryBlock();
    }

    juce::MemoryBlock decodeBase64 (const juce::String& base64, bool& valid)
    {
        juce::MemoryOutputStream decoded;
        valid = juce::Base64::convertFromBase64 (decoded, base64);
        return decoded.getMemoryBlock();
    }

    juce::int16 toInt16 (float x)
    {
        // 16 bits cannot hold more than full scale: clip rather than let the
        // integer wrap round into a loud click of the opposite sign.
        if (std::isnan (x))
            return 0;

        const float clipped = juce::jlimit (-1.0f, 1.0f, x);
        return (juce::int16) (int) (clipped * StateCoding::SAMPLE_SCALE);
    }
}

int StateCoding::leadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));

    if (negative)
        return (int) -value;

    return (int) juce::jmin (value, (juce::int64) std::numeric_limits<int>::max());
}

std::optional<double> StateCoding::leadingNumber (const juce::String& text)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const double value = juce::CharacterFunctions::readDoubleValue (end);

    // The framework's reader leaves the pointer where it was when no number is there.
    if (end == start || std::isnan (value))
        return {};

    return value;
}

int StateCoding::intAttribute (const juce::XmlElement& element, const juce::String& name)
{
    return leadingInt (element.getStringAttribute (name));
}

int StateCoding::tableIndex (const juce::XmlElement& element, const juce::String& name, const juce::StringArray& table)
{
    if (! element.hasAttribute (name))
        return -1;

    return table.indexOf (element.getStringAttribute (name));
}

//==============================================================================
juce::String StateCoding::encodeSamples (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return {};

    const int n = buffer.getNumSamples();
    const float* samples = buffer.getReadPointer (0);
    juce::MemoryBlock bytes ((size_t) n * 2);
    auto* out = static_cast<char*> (bytes.getData());

    for (int i = 0; i < n; ++i)
    {
        const auto value = (juce::uint16) toInt16 (samples[i]);
        out[2 * i] = (char) (value & 0xff);
        out[2 * i + 1] = (char) (value >> 8);
    }

    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

bool StateCoding::decodeBytes (const juce::String& base64, juce::MemoryBlock& bytes)
{
    bool valid = false;
    bytes = decodeBase64 (base64, valid);
    return valid;
}

std::vector<float> StateCoding::decodeSamples (const juce::String& base64)
{
    bool valid = false;
    const auto bytes = decodeBase64 (base64, valid);
    const size_t n = bytes.getSize() / 2;
    const auto* in = static_cast<const juce::uint8*> (bytes.getData());

    std::vector<float> samples (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto value = (juce::int16) (juce::uint16) (in[2 * i] | (in[2 * i + 1] << 8));
        samples[i] = (float) value / SAMPLE_SCALE;
    }

    return samples;
}

juce::String StateCoding::encodeFloats (const float* values, size_t count)
{
    juce::MemoryOutputStream bytes;

    for (size_t i = 0; i < count; ++i)
        bytes.writeFloat (values[i]); // little-endian on every platform

    return juce::Base64::toBase64 (bytes.getData(), bytes.getDataSize());
}

bool StateCoding::decodeFloats (const juce::String& base64, std::vector<float>& values)
{
    bool valid = false;
    const auto bytes = decodeBase64 (base64, valid);

    if (! valid)
        return false;

    juce::MemoryInputStream in (bytes, false);
    values.resize (bytes.getSize() / 4);

    for (auto& value : values)
        value = in.readFloat();

    return true;
}

std::vector<float> StateCoding::overview (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> values;

    if (buffer.getNumChannels() == 0)
        return values;

    const int count = buffer.getNumSamples() / SAMPLES_PER_OVERVIEW_VALUE;
    values.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        // Each window is centred on its position, except the first, which cannot start before 0.
        const int start = i == 0 ? 0 : SAMPLES_PER_OVERVIEW_VALUE * i - SAMPLES_PER_OVERVIEW_VALUE / 2;
        values.push_back (std::sqrt (buffer.getRMSLevel (0, start, SAMPLES_PER_OVERVIEW_VALUE)));
    }

    return values;
}

//==============================================================================
namespace
{
    bool startsWith (const char* text, const char* prefix)
    {
        return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
    }

    const char* pastNext (const char* text, const char* terminator)
    {
        const char* found = std::strstr (text, terminator);
        return found != nullptr ? found + std::strlen (terminator) : text + std::strlen (text);
    }
}

bool StateCoding::isWithinParserLimits (const juce::String& text)
{
    // The framework's parser steps back over what it has read; on bytes that are not
    // UTF-8 it can step back too far and loop for ever, growing its result.
    const char* s = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (s, (int) std::strlen (s)))
        return false;

    // The structure characters are ASCII, so the UTF-8 bytes can be scanned directly.
    // Nothing is skipped, not even quoted text or comments: the parser does not always
    // read those as such, and anything it might take for a tag must be counted.
    int elements = 0;
    bool seenContent = false;

    for (; *s != 0; ++s)
    {
        if (*s != '<')
        {
            seenContent = seenContent || ! juce::CharacterFunctions::isWhitespace (*s);
            continue;
        }

        if (s[1] == '?')
        {
            // A processing instruction followed by text inside an element makes the
            // parser loop for ever; only the declaration in front of everything may stand.
            if (seenContent)
                return false;

            s = pastNext (s + 2, "?>") - 1;
            continue;
        }

        seenContent = true;

        if (s[1] == '!')
        {
            // Comments and character data are harmless; a document type declaration is
            // not, since the parser's expansion of declared entities recurses through them.
            if (! startsWith (s, "<!--") && ! startsWith (s, "<![CDATA["))
                return false;
        }
        else if (s[1] != '/' && ++elements > MAX_ELEMENTS)
        {
            return false;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> StateCoding::parseDocument (const juce::String& text)
{
    if (! isWithinParserLimits (text))
        return {};

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> StateCoding::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parseDocument (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> StateCoding::parseStateBlock (const void* data, int sizeInBytes)
{
    // The same wrapper as the framework's: "VC2!" as a little-endian int, the text's length, the text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return parseDocument (juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                                  juce::jmin (sizeInBytes - 8, length)));
}

bool StateCoding::isContainedRelativePath (const juce::String& path)
{
    if (path.trim().isEmpty() || juce::File::isAbsolutePath (path))
        return false;

    // Both separators count: a path made on another platform must not climb out either.
    auto components = juce::StringArray::fromTokens (path, "/\\", {});

    return ! components.contains ("..");
}

bool StateCoding::writeDocument (const juce::XmlElement& document, const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    return FileClaim::replaceContent (target, documentText (document));
}

juce::File StateCoding::writeNewDocument (const juce::XmlElement& document, const juce::File& folder,
                                          const std::function<juce::String (int attempt)>& nameFor,
                                          FileClaim::Method first)
{
    folder.createDirectory();

    // The name is picked once, before the write; taking it waits until the whole
    // document is there, so no reader ever sees a part of it under that name.
    const auto firstName = folder.getChildFile (nameFor (0));
    const auto temporary = FileClaim::writeHiddenFileBeside (firstName, documentText (document));

    if (temporary == juce::File())
        return {};

    const auto written = FileClaim::moveToFreeName (temporary, [&] (int attempt)
    {
        return attempt == 0 ? firstName : folder.getChildFile (nameFor (attempt));
    }, first);

    if (written == juce::File())
        temporary.deleteFile();

    return written;
}

juce::File StateCoding::writeNewDocument (const juce::XmlElement& document, const juce::File& folder,
                                          const juce::String& base, const juce::String& extension)
{
    return writeNewDocument (document, folder, [&] (int attempt) { return numberedName (base, extension, attempt); });
}

juce::String StateCoding::numberedName (const juce::String& base, const juce::String& extension, int attempt)
{
    if (attempt == 0)
        return base + extension;

    return base + "_" + juce::String (attempt + 1) + extension;
}
