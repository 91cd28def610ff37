#pragma once

// Drawing helpers shared by the image painters: the palette, a unit-box
// mapper for glyph coordinates, strokes, text, sprite rows and panels.
// Everything is drawn at the images' own (double) resolution.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

namespace draw
{

// Colours of the user interface, so that the pictures sit well beside the
// widgets that the look-and-feel draws.
namespace colours
{
    const juce::Colour editor      { 0xff212224 };
    const juce::Colour toolbar     { 0xff151617 };
    const juce::Colour darkPanel   { 0xff111213 };
    const juce::Colour buttonOff   { 0xff3f4043 };
    const juce::Colour buttonOver  { 0xff616265 };
    const juce::Colour toggleOver  { 0xff505154 };
    const juce::Colour buttonDown  { 0xffa0a2af };
    const juce::Colour toggleOn    { 0xff7a7d8b };
    const juce::Colour textLight   { 0xffd3d3d6 };
    const juce::Colour textDim     { 0xffb6b6bd };
    const juce::Colour textGrey    { 0xff82828b };
    const juce::Colour textDark    { 0xff292929 };
    const juce::Colour iconPressed { 0xff5c5d62 };
    const juce::Colour accent      { 0xffde7849 };
    const juce::Colour white       { 0xffffffff };

    // One colour per pad, in pad order (the same table as the engine's).
    const std::array<juce::Colour, 8> pads {
        juce::Colour (0xffd04848), juce::Colour (0xffd6695e), juce::Colour (0xffde7849), juce::Colour (0xffb87f28),
        juce::Colour (0xffc85381), juce::Colour (0xff99528c), juce::Colour (0xff7e3dad), juce::Colour (0xff6154a9)
    };
}

// Maps unit coordinates (0..1 across and down) into a rectangle, so that a
// glyph is described once and fits any cell.
struct Frame
{
    juce::Rectangle<float> r;

    float x (float u) const { return r.getX() + u * r.getWidth(); }
    float y (float v) const { return r.getY() + v * r.getHeight(); }
    float w (float u) const { return u * r.getWidth(); }
    float h (float v) const { return v * r.getHeight(); }
    juce::Point<float> p (float u, float v) const { return { x (u), y (v) }; }
};

// The largest centred square of side at most maxSide inside r.
inline juce::Rectangle<float> square (juce::Rectangle<float> r, float maxSide)
{
    auto side = juce::jmin (maxSide, r.getWidth(), r.getHeight());
    return juce::Rectangle<float> (side, side).withCentre (r.getCentre());
}

inline void stroke (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

inline juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    juce::Path path;
    bool first = true;

    for (auto point : points)
    {
        if (first)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
        first = false;
    }

    if (closed)
        path.closeSubPath();

    return path;
}

inline void line (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width)
{
    stroke (g, polyline ({ a, b }), width);
}

// A filled triangle pointing along direction from its base centre to the tip.
inline void arrowHead (juce::Graphics& g, juce::Point<float> tip, juce::Point<float> direction, float size)
{
    auto length = direction.getDistanceFromOrigin();
    if (length <= 0.0f)
        return;

    auto d = direction / length;
    juce::Point<float> n (-d.y, d.x);
    auto base = tip - d * size;

    juce::Path head;
    head.addTriangle (tip, base + n * size * 0.75f, base - n * size * 0.75f);
    g.fillPath (head);
}

// A point on a circle; angles run clockwise from twelve o'clock, in radians,
// as the framework's arcs do.
inline juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// A clockwise arc with an arrow head at its end.
inline void arcArrow (juce::Graphics& g, juce::Point<float> centre, float radius,
                      float fromAngle, float toAngle, float width, float headSize)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    stroke (g, arc, width);

    // The clockwise tangent at the arc's end.
    juce::Point<float> tangent (std::cos (toAngle), std::sin (toAngle));
    arrowHead (g, onCircle (centre, radius, toAngle) + tangent * headSize * 0.7f, tangent, headSize);
}

//==============================================================================
// Text. The typefaces come from font files so that the pictures do not depend
// on what the system's font lookup happens to pick.
struct Fonts
{
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;

    juce::Font make (bool isBold, float height) const
    {
        juce::Font font (isBold ? bold : medium);
        font.setHeight (height);
        return font;
    }
};

inline float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

inline void text (juce::Graphics& g, const juce::Font& font, const juce::String& s,
                  juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centred)
{
    g.setFont (font);
    g.drawText (s, area, justification, false);
}

//==============================================================================
// Layouts. A painter draws one row or cell into the rectangle it is given;
// every row is clipped to its own rectangle, and rows are stacked from the
// top with the integer height that the program's drawing code derives.
using RowPainter = std::function<void (juce::Graphics&, juce::Rectangle<float> row, int index)>;

inline void paintRows (juce::Graphics& g, int width, int height, int rows, const RowPainter& painter)
{
    auto rowHeight = height / rows;

    for (int i = 0; i < rows; ++i)
    {
        juce::Rectangle<int> row (0, i * rowHeight, width, rowHeight);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (row);
        painter (g, row.toFloat(), i);
    }
}

// Three-row button sprites: normal, under the mouse, pressed or disabled.
enum class ButtonState { normal, over, pressed };

inline void paintButtonRows (juce::Graphics& g, int width, int height,
                             const std::function<void (juce::Graphics&, juce::Rectangle<float>, ButtonState)>& painter)
{
    paintRows (g, width, height, 3, [&] (juce::Graphics& gr, juce::Rectangle<float> row, int index)
    {
        painter (gr, row, static_cast<ButtonState> (index));
    });
}

// Four-row toggle sprites: on, off, on under the mouse, off under the mouse.
inline void paintToggleRows (juce::Graphics& g, int width, int height,
                             const std::function<void (juce::Graphics&, juce::Rectangle<float>, bool on, bool over)>& painter)
{
    paintRows (g, width, height, 4, [&] (juce::Graphics& gr, juce::Rectangle<float> row, int index)
    {
        painter (gr, row, index % 2 == 0, index >= 2);
    });
}

// The usual colours of a small icon in its three button states.
inline juce::Colour iconColour (ButtonState state)
{
    switch (state)
    {
        case ButtonState::over:    return colours::white;
        case ButtonState::pressed: return colours::iconPressed;
        case ButtonState::normal:  break;
    }
    return colours::textDim;
}

// Nine-cell instrument strips: cell 0 is the highlighted look (white, for a
// selected or hovered tile), cell k the look in pad k's colour. Rows left
// over below the ninth cell stay transparent.
inline void paintInstrumentStrip (juce::Graphics& g, int width, int height,
                                  const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& glyph)
{
    paintRows (g, width, height, 9, [&] (juce::Graphics& gr, juce::Rectangle<float> cell, int index)
    {
        gr.setColour (index == 0 ? colours::white : colours::pads[(size_t) index - 1]);
        glyph (gr, cell.reduced (1.5f));
    });
}

//==============================================================================
// Panels. Corners are left transparent so that the component's own rounded
// fill shows through them.
inline void panelBody (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2d2e31), r.getY(),
                                                       juce::Colour (0xff252628), r.getBottom()));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (r.reduced (1.0f), corner, 2.0f);
}

// A dark line with a faint highlight under it, between two parts of a panel.
inline void groove (juce::Graphics& g, float left, float right, float y)
{
    g.setColour (juce::Colour (0xff18191b));
    g.fillRect (left, y - 1.0f, right - left, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.fillRect (left, y + 1.0f, right - left, 2.0f);
}

// A slightly lighter strip along the top of a panel with a groove under it;
// the groove stops at grooveRight when that is given.
inline void panelHeader (juce::Graphics& g, juce::Rectangle<float> panel, float height, float corner,
                         float grooveRight = -1.0f)
{
    auto strip = panel.withHeight (height);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (strip.toNearestInt());
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff333437), strip.getY(),
                                                           juce::Colour (0xff2b2c2f), strip.getBottom()));
        g.fillRoundedRectangle (panel.reduced (1.0f), corner);
    }
    groove (g, strip.getX() + 2.0f, grooveRight < 0.0f ? strip.getRight() - 2.0f : grooveRight, strip.getBottom());
}

// A recessed area that frames a list, a tree or a grid.
inline void inset (juce::Graphics& g, juce::Rectangle<float> r, float corner = 8.0f)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1d1e20), r.getY(),
                                                       juce::Colour (0xff222325), r.getBottom()));
    g.fillRoundedRectangle (r, corner);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawRoundedRectangle (r.expanded (1.0f), corner + 1.0f, 1.0f);
}

} // namespace draw
