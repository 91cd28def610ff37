#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** One row of a layout table: a component and the bounds it must have. */
struct Placed
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

/** Checks every row of a layout table, naming the rows that differ. */
inline void expectLayout (std::initializer_list<Placed> table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
}
