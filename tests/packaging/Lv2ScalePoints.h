#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    The scale points of an LV2 bundle's parameters, read from the turtle the
    framework's LV2 helper writes (dsp.ttl): what a host's generic control offers.
    A reader of that layout, one statement to a line, not of turtle at large.

    Any thread; no state.
*/
class Lv2ScalePoints
{
public:
    struct Point
    {
        juce::String label;
        double value; ///< in the parameter's declared (plain) units
    };

    struct Parameter
    {
        juce::String identifier; ///< the subject's name after "plug:"
        juce::String label;
        double minimum = 0.0, maximum = 1.0;
        std::vector<Point> points;
    };

    /** Every parameter of the turtle that has scale points, in the file's order. */
    static std::vector<Parameter> read (const juce::String& turtle);
};
