/*
 * Walks the turtle once, line by line, gathering one subject at a time and keeping it only if it
 * has scale points. A label belongs to the parameter until the first lv2:scalePoint and to a point
 * after it, so the parameter's own label must come first.
 */
#include "Lv2ScalePoints.h"

namespace
{
    juce::String quoted (const juce::String& line)
    {
        return line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
    }

    double numberAfter (const juce::String& line, const char* key)
    {
        // The terminator may be spaced or not: "0.5 ;" and "0.5;" both give 0.5.
        return line.fromFirstOccurrenceOf (key, false, false).trim().upToFirstOccurrenceOf (" ", false, false)
                   .trimCharactersAtEnd ("\t ;").getDoubleValue();
    }
}

std::vector<Lv2ScalePoints::Parameter> Lv2ScalePoints::read (const juce::String& turtle)
{
    std::vector<Parameter> parameters;
    Parameter current;
    bool inPoints = false;

    const auto finish = [&]
    {
        if (! current.points.empty())
            parameters.push_back (current);

        // Back to the range 0 to 1, so limits never carry over to the next subject.
        current = {};
        inPoints = false;
    };

    for (const auto& line : juce::StringArray::fromLines (turtle))
    {
        const auto statement = line.trim();

        // The untrimmed line is tested, so an indented "plug:" starts no new subject.
        if (line.startsWith ("plug:"))
        {
            finish();
            current.identifier = statement.fromFirstOccurrenceOf ("plug:", false, false);
        }
        else if (statement.startsWith ("lv2:minimum "))
            current.minimum = numberAfter (statement, "lv2:minimum");
        else if (statement.startsWith ("lv2:maximum "))
            current.maximum = numberAfter (statement, "lv2:maximum");
        else if (statement.startsWith ("lv2:scalePoint"))
            inPoints = true;
        else if (statement.startsWith ("rdfs:label ") && ! inPoints)
            current.label = quoted (statement);
        else if (statement.startsWith ("rdfs:label ") && inPoints)
            current.points.push_back ({ quoted (statement), 0.0 });
        else if (statement.startsWith ("rdf:value ") && inPoints && ! current.points.empty())
            current.points.back().value = numberAfter (statement, "rdf:value");
    }

    // No subject line follows the last parameter to store it.
    finish();
    return parameters;
}
