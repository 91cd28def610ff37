#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "FileClaim.h"

#include <functional>
#include <optional>
#include <vector>

/**
    The small codings that the kit document is made of: numbers read leniently,
    16-bit sample data, float arrays and the waveform overview in Base64, the check
    that a stored preset path stays inside its folder, and the whole-or-nothing
    writing of a document to a file, under its own name or a new one.

    Threads: any. Every function is pure apart from writeDocument and writeNewDocument,
    which touch only the file they are given or claim and a hidden file of their own
    beside it.
*/
class StateCoding
{
public:
    /** The leading decimal integer of a text: optional blanks and sign, then digits;
        0 when there is none. Saturates at the int range instead of overflowing. */
    static int leadingInt (const juce::String& text);

    /** The leading number of a text as the framework reads one (optional blanks and
        sign, then digits with a fraction and an exponent, or "inf"); empty when the text
        starts with no number, and for "nan", which is no value a control can take. */
    static std::optional<double> leadingNumber (const juce::String& text);

    /** The leading integer of an attribute; 0 when the attribute is absent. */
    static int intAttribute (const juce::XmlElement& element, const juce::String& name);

    /** Index of an attribute's text in a table (exact match); -1 when absent or unknown. */
    static int tableIndex (const juce::XmlElement& element, const juce::String& name, const juce::StringArray& table);

    //==============================================================================
    /** Base64 of channel 0 as signed 16-bit little-endian integers, each sample
        clipped to -1..1 (NaN as 0) and scaled by 32767, truncated toward zero. */
    static juce::String encodeSamples (const juce::AudioBuffer<float>& buffer);

    /** Decodes 16-bit sample data: the samples decoded before an invalid character
        are kept, a trailing odd byte is ignored. */
    static std::vector<float> decodeSamples (const juce::String& base64);

    /** Base64 of single-precision little-endian floats. */
    static juce::String encodeFloats (const float* values, size_t count);

    /** Decodes little-endian floats; false (and nothing) when the text is not valid
        Base64. A trailing remainder of fewer than four bytes is ignored. */
    static bool decodeFloats (const juce::String& base64, std::vector<float>& values);

    /** Decodes Base64 into bytes; false when the text is not valid Base64 (the bytes
        decoded before the fault are still returned). */
    static bool decodeBytes (const juce::String& base64, juce::MemoryBlock& bytes);

    /** The waveform overview of channel 0: one value per 256 samples, the square root
        of the RMS level of the 256 samples around it. */
    static std::vector<float> overview (const juce::AudioBuffer<float>& buffer);

    //==============================================================================
    /** Parses a document that is within the framework parser's limits (see
        isWithinParserLimits); null for anything else. */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text);

    /** parseDocument of a file's whole text; null when it cannot be read. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The framework's binary wrapper of an XML state (a magic number, the text's
        length, the text), read with the same depth limit; null when it is not one. */
    static std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

    /** True for a text that the framework's parser reads in bounded time and stack:
        valid UTF-8, no document type declaration, no processing instruction but the
        leading declaration, and at most MAX_ELEMENTS places where an element could
        start. Outside these the parser can loop for ever or recurse (once per level
        of nesting) until the stack is gone. Conservative: an odd but harmless text
        may be refused; the kit documents are always read. */
    static bool isWithinParserLimits (const juce::String& text);

    /** True for a non-empty relative path without ".." components, which therefore
        names a file inside whatever folder it is joined to. */
    static bool isContainedRelativePath (const juce::String& path);

    /** Writes the document in the framework's default XML text format to a hidden
        temporary file beside the target and renames it over the target only when the
        whole document was written. For a file that is meant to be replaced. False when
        anything failed; the target is then left as it was. */
    static bool writeDocument (const juce::XmlElement& document, const juce::File& target);

    /** Writes the document as a new file in the folder, under the first name from
        nameFor (attempt 0, 1, ...) that no file holds: the whole document is written to
        a hidden temporary file first, then given the name without ever replacing a file,
        so that another process saving at the same moment keeps its file too. The file
        written, or File() when anything failed (nothing is then left behind). The ways
        of claiming are tried from first on (see FileClaim). */
    static juce::File writeNewDocument (const juce::XmlElement& document, const juce::File& folder,
                                        const std::function<juce::String (int attempt)>& nameFor,
                                        FileClaim::Method first = FileClaim::Method::renameNoReplace);

    /** writeNewDocument under the names numberedName gives. */
    static juce::File writeNewDocument (const juce::XmlElement& document, const juce::File& folder,
                                        const juce::String& base, const juce::String& extension);

    /** The file name base + suffix + extension of an attempt: no suffix for the first,
        then "_2", "_3" and so on. */
    static juce::String numberedName (const juce::String& base, const juce::String& extension, int attempt);

    static constexpr int SAMPLES_PER_OVERVIEW_VALUE = 256;
    /** The largest kit document holds 646 elements (a 64-step pattern); at this bound
        the parser's deepest possible recursion still fits a 512 KiB thread stack. */
    static constexpr int MAX_ELEMENTS = 1024;
    static constexpr float SAMPLE_SCALE = 32767.0f;
};
