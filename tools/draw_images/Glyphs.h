#pragma once

// Glyphs of the instruments and of the small user-interface icons. Each one
// draws with the graphics context's current colour into the rectangle it is
// given, in unit coordinates through a Frame, so it fits its cell.

#include "Drawing.h"

namespace glyphs
{

using draw::Frame;

// Outline width of the instrument glyphs: about one pixel once the strips
// are drawn at half size.
constexpr float lineWidth = 2.2f;

//==============================================================================
// Parts that several instruments share.

// A drum shell seen from the side: the top head as an ellipse, the sides and
// the front half of the bottom edge.
inline void shell (juce::Graphics& g, const Frame& f, float topV, float bottomV, float radiusV)
{
    auto cx = f.x (0.5f);
    auto rx = f.w (0.5f);
    auto ry = f.h (radiusV);

    juce::Path top;
    top.addEllipse (cx - rx, f.y (topV) - ry, 2.0f * rx, 2.0f * ry);
    draw::stroke (g, top, lineWidth);

    draw::line (g, f.p (0.0f, topV), f.p (0.0f, bottomV), lineWidth);
    draw::line (g, f.p (1.0f, topV), f.p (1.0f, bottomV), lineWidth);

    juce::Path bottom;
    bottom.addCentredArc (cx, f.y (bottomV), rx, ry, 0.0f,
                          juce::MathConstants<float>::halfPi, 1.5f * juce::MathConstants<float>::pi, true);
    draw::stroke (g, bottom, lineWidth);
}

// A stand: a rod from fromV down to the floor on three legs of half-spread
// legSpread.
inline void stand (juce::Graphics& g, const Frame& f, float fromV, float legSpread)
{
    draw::line (g, f.p (0.5f, fromV), f.p (0.5f, 0.97f), lineWidth * 0.85f);
    draw::line (g, f.p (0.5f, 0.78f), f.p (0.5f - legSpread, 1.0f), lineWidth * 0.85f);
    draw::line (g, f.p (0.5f, 0.78f), f.p (0.5f + legSpread, 1.0f), lineWidth * 0.85f);
}

// A cymbal seen edge-on: a thin lens with a bell on top, its rim at height v.
// flipped turns it upside down (the lower hi-hat cymbal); tilt rotates it
// about the centre of its rim.
inline void cymbal (juce::Graphics& g, const Frame& f, float v, float domeV, bool flipped, float tilt = 0.0f)
{
    auto y = f.y (v);
    auto dome = f.h (domeV);
    auto cx = f.x (0.5f);

    juce::Path lens;
    lens.startNewSubPath (f.x (0.0f), y);
    lens.quadraticTo (cx, y - 2.0f * dome, f.x (1.0f), y);
    lens.quadraticTo (cx, y - 0.5f * dome, f.x (0.0f), y);
    lens.closeSubPath();
    lens.addEllipse (cx - f.w (0.11f), y - dome * 1.55f, f.w (0.22f), dome * 1.1f);

    juce::AffineTransform transform;
    if (flipped)
        transform = juce::AffineTransform::scale (1.0f, -1.0f, cx, y);
    transform = transform.rotated (tilt, cx, y);
    lens.applyTransform (transform);

    g.fillPath (lens);
    draw::stroke (g, lens, 1.2f);
}

// Short strokes radiating from a centre, for hits and snaps.
inline void burst (juce::Graphics& g, juce::Point<float> centre, float inner, float outer,
                   std::initializer_list<float> angles, float width)
{
    for (auto angle : angles)
        draw::line (g, draw::onCircle (centre, inner, angle), draw::onCircle (centre, outer, angle), width);
}

//==============================================================================
// Instruments, in the engine's instrument order.

// Kick: the front head of a bass drum with its two spurs.
inline void kick (juce::Graphics& g, juce::Rectangle<float> r)
{
    auto radius = juce::jmin (r.getWidth(), r.getHeight()) * 0.43f;
    juce::Point<float> centre (r.getCentreX(), r.getY() + radius + lineWidth * 0.5f);

    auto legL = draw::onCircle (centre, radius, juce::degreesToRadians (220.0f));
    auto legR = draw::onCircle (centre, radius, juce::degreesToRadians (140.0f));
    draw::line (g, legL, { legL.x - radius * 0.3f, r.getBottom() }, lineWidth);
    draw::line (g, legR, { legR.x + radius * 0.3f, r.getBottom() }, lineWidth);

    juce::Path head;
    head.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    draw::stroke (g, head, lineWidth * 1.1f);
    g.fillEllipse (juce::Rectangle<float> (radius * 0.7f, radius * 0.7f).withCentre (centre));
}

// Snare: a shallow shell with the zigzag of its tension rods.
inline void snare (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r.reduced (0.5f, 1.5f) };
    shell (g, f, 0.22f, 0.76f, 0.18f);
    draw::stroke (g, draw::polyline ({ f.p (0.12f, 0.46f), f.p (0.31f, 0.86f), f.p (0.5f, 0.47f),
                                       f.p (0.69f, 0.86f), f.p (0.88f, 0.46f) }),
                  lineWidth * 0.8f);
}

// Closed hi-hat: two cymbals pressed together on a stand.
inline void hihatClosed (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    stand (g, f, 0.05f, 0.3f);
    cymbal (g, f, 0.33f, 0.12f, false);
    cymbal (g, f, 0.39f, 0.07f, true);
}

// Open hi-hat: the same cymbals held apart.
inline void hihatOpen (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    stand (g, f, 0.04f, 0.3f);
    cymbal (g, f, 0.25f, 0.11f, false);
    cymbal (g, f, 0.5f, 0.07f, true);
}

// One clapping hand seen from the side: a palm with its thumb, leaning by
// angle about the bottom of the palm.
inline void hand (juce::Graphics& g, const Frame& f, float u, float angle, bool thumbRight)
{
    auto width = f.w (0.28f);
    auto height = f.h (0.6f);
    juce::Rectangle<float> palm (f.x (u) - width * 0.5f, f.y (0.98f) - height, width, height);

    juce::Path palmPath;
    palmPath.addRoundedRectangle (palm, width * 0.45f);

    auto side = thumbRight ? 1.0f : -1.0f;
    auto thumbRoot = juce::Point<float> (palm.getCentreX() + side * width * 0.3f, palm.getBottom() - height * 0.32f);
    juce::Path thumb;
    thumb.startNewSubPath (thumbRoot);
    thumb.lineTo (thumbRoot + juce::Point<float> (side * width * 0.6f, -height * 0.3f));

    auto pivot = juce::AffineTransform::rotation (angle, palm.getCentreX(), palm.getBottom());
    palmPath.applyTransform (pivot);
    thumb.applyTransform (pivot);

    g.fillPath (palmPath);
    draw::stroke (g, thumb, width * 0.34f);
}

// Clap: two hands meeting at the fingertips, with the crack of the clap.
inline void clap (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    hand (g, f, 0.27f, juce::degreesToRadians (10.0f), false);
    hand (g, f, 0.73f, juce::degreesToRadians (-10.0f), true);
    burst (g, f.p (0.5f, 0.32f), f.h (0.14f), f.h (0.3f), { juce::degreesToRadians (-50.0f), 0.0f, juce::degreesToRadians (50.0f) },
           lineWidth * 0.85f);
}

// Clave and rim: two sticks crossed, with their tips.
inline void rim (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r.reduced (1.0f) };
    auto thickness = f.w (0.16f);
    draw::line (g, f.p (0.14f, 0.1f), f.p (0.86f, 0.92f), thickness);
    draw::line (g, f.p (0.86f, 0.1f), f.p (0.14f, 0.92f), thickness);
    for (auto tip : { f.p (0.14f, 0.1f), f.p (0.86f, 0.1f) })
        g.fillEllipse (juce::Rectangle<float> (thickness * 1.6f, thickness * 1.6f).withCentre (tip));
}

// Tom: a deep shell on a stand.
inline void tom (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r.reduced (0.5f, 0.0f) };
    shell (g, f, 0.12f, 0.5f, 0.085f);
    stand (g, f, 0.62f, 0.4f);
}

// Shaker: an egg shaker with the lines of its shaking on both sides.
inline void shaker (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    auto centre = f.p (0.5f, 0.5f);

    juce::Path egg;
    egg.addEllipse (juce::Rectangle<float> (f.w (0.34f), f.h (0.92f)).withCentre (centre));
    egg.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (35.0f), centre.x, centre.y));
    draw::stroke (g, egg, lineWidth);

    juce::Path seam;
    seam.startNewSubPath (centre.x - f.w (0.17f), centre.y);
    seam.lineTo (centre.x + f.w (0.17f), centre.y);
    seam.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (35.0f), centre.x, centre.y));
    draw::stroke (g, seam, lineWidth * 0.8f);

    for (auto side : { -1.0f, 1.0f })
    {
        juce::Path wave;
        auto x = f.x (0.5f + side * 0.42f);
        auto start = side < 0 ? juce::degreesToRadians (220.0f) : juce::degreesToRadians (40.0f);
        wave.addCentredArc (x - side * f.w (0.08f), centre.y, f.w (0.14f), f.h (0.3f), 0.0f,
                            start, start + juce::degreesToRadians (100.0f), true);
        draw::stroke (g, wave, lineWidth * 0.8f);
    }
}

// Ride: a broad flat cymbal with a big bell on its stand.
inline void ride (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    stand (g, f, 0.4f, 0.22f);
    cymbal (g, f, 0.45f, 0.17f, false);
}

// Crash: a tilted cymbal with the burst of the hit above it.
inline void crash (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    Frame lower { f.r.withTrimmedTop (f.h (0.34f)) };
    stand (g, lower, 0.3f, 0.22f);
    cymbal (g, lower, 0.3f, 0.14f, false, juce::degreesToRadians (-10.0f));
    burst (g, f.p (0.5f, 0.3f), f.h (0.1f), f.h (0.3f),
           { juce::degreesToRadians (-60.0f), 0.0f, juce::degreesToRadians (60.0f) }, lineWidth * 0.8f);
}

// Hand drum: a tall conga barrel with a band around it.
inline void conga (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r.reduced (0.5f, 0.0f) };

    juce::Path head;
    head.addEllipse (f.x (0.04f), f.y (0.1f) - f.h (0.07f), f.w (0.92f), f.h (0.14f));
    draw::stroke (g, head, lineWidth);

    juce::Path body;
    body.startNewSubPath (f.p (0.04f, 0.1f));
    body.cubicTo (f.p (-0.04f, 0.4f), f.p (0.02f, 0.7f), f.p (0.22f, 0.98f));
    body.lineTo (f.p (0.78f, 0.98f));
    body.cubicTo (f.p (0.98f, 0.7f), f.p (1.04f, 0.4f), f.p (0.96f, 0.1f));
    draw::stroke (g, body, lineWidth);

    juce::Path band;
    band.startNewSubPath (f.p (0.01f, 0.32f));
    band.quadraticTo (f.p (0.5f, 0.42f), f.p (0.99f, 0.32f));
    draw::stroke (g, band, lineWidth * 0.8f);
}

// Snap: a hand whose thumb and middle finger have just snapped.
inline void snap (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    auto finger = f.h (0.16f);

    g.fillRoundedRectangle (juce::Rectangle<float> (f.p (0.06f, 0.52f), f.p (0.5f, 0.98f)), f.w (0.1f));
    draw::line (g, f.p (0.16f, 0.58f), f.p (0.48f, 0.22f), finger);
    draw::line (g, f.p (0.44f, 0.62f), f.p (0.62f, 0.36f), finger * 0.9f);
    burst (g, f.p (0.6f, 0.24f), f.h (0.16f), f.h (0.4f),
           { juce::degreesToRadians (40.0f), juce::degreesToRadians (80.0f), juce::degreesToRadians (120.0f) },
           lineWidth * 0.85f);
}

// Others: a star.
inline void misc (juce::Graphics& g, juce::Rectangle<float> r)
{
    auto box = draw::square (r, r.getWidth());
    juce::Path star;
    star.addStar (box.getCentre().translated (0.0f, box.getHeight() * 0.04f), 5,
                  box.getWidth() * 0.22f, box.getWidth() * 0.5f);
    star = star.createPathWithRoundedCorners (1.5f);
    g.fillPath (star);
}

// Imported: a sound file, a page with a folded corner holding a waveform.
inline void imported (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r.reduced (0.5f, 0.0f) };
    draw::stroke (g, draw::polyline ({ f.p (0.0f, 0.0f), f.p (0.62f, 0.0f), f.p (1.0f, 0.3f),
                                       f.p (1.0f, 1.0f), f.p (0.0f, 1.0f) }, true),
                  lineWidth * 0.9f);
    draw::stroke (g, draw::polyline ({ f.p (0.62f, 0.0f), f.p (0.62f, 0.3f), f.p (1.0f, 0.3f) }), lineWidth * 0.8f);
    draw::stroke (g, draw::polyline ({ f.p (0.16f, 0.64f), f.p (0.3f, 0.46f), f.p (0.43f, 0.84f),
                                       f.p (0.56f, 0.42f), f.p (0.7f, 0.76f), f.p (0.84f, 0.62f) }),
                  lineWidth * 0.8f);
}

//==============================================================================
// User-interface icons.

enum class Direction { left, right, down };

inline void chevron (juce::Graphics& g, juce::Rectangle<float> r, Direction direction, float width)
{
    Frame f { r };
    switch (direction)
    {
        case Direction::left:  draw::stroke (g, draw::polyline ({ f.p (0.75f, 0.0f), f.p (0.25f, 0.5f), f.p (0.75f, 1.0f) }), width); break;
        case Direction::right: draw::stroke (g, draw::polyline ({ f.p (0.25f, 0.0f), f.p (0.75f, 0.5f), f.p (0.25f, 1.0f) }), width); break;
        case Direction::down:  draw::stroke (g, draw::polyline ({ f.p (0.0f, 0.0f), f.p (0.5f, 1.0f), f.p (1.0f, 0.0f) }), width); break;
    }
}

// A floppy disk.
inline void save (juce::Graphics& g, juce::Rectangle<float> r)
{
    Frame f { r };
    auto body = draw::polyline ({ f.p (0.0f, 0.0f), f.p (0.76f, 0.0f), f.p (1.0f, 0.24f),
                                  f.p (1.0f, 1.0f), f.p (0.0f, 1.0f) }, true);
    draw::stroke (g, body.createPathWithRoundedCorners (2.0f), 2.2f);
    draw::stroke (g, draw::polyline ({ f.p (0.24f, 0.0f), f.p (0.24f, 0.28f), f.p (0.66f, 0.28f), f.p (0.66f, 0.0f) }), 2.0f);
    g.fillRoundedRectangle (juce::Rectangle<float> (f.p (0.24f, 0.56f), f.p (0.76f, 0.84f)), 1.0f);
}

// An arrow leaving a tray: upwards for export, downwards into it for import.
inline void tray (juce::Graphics& g, juce::Rectangle<float> r, bool up, float width)
{
    Frame f { r };
    draw::stroke (g, draw::polyline ({ f.p (0.0f, 0.6f), f.p (0.0f, 1.0f), f.p (1.0f, 1.0f), f.p (1.0f, 0.6f) }), width);

    if (up)
    {
        draw::line (g, f.p (0.5f, 0.04f), f.p (0.5f, 0.72f), width);
        draw::stroke (g, draw::polyline ({ f.p (0.24f, 0.3f), f.p (0.5f, 0.04f), f.p (0.76f, 0.3f) }), width);
    }
    else
    {
        draw::line (g, f.p (0.5f, 0.0f), f.p (0.5f, 0.7f), width);
        draw::stroke (g, draw::polyline ({ f.p (0.24f, 0.44f), f.p (0.5f, 0.7f), f.p (0.76f, 0.44f) }), width);
    }
}

// A gear with eight teeth and a hole.
inline void gear (juce::Graphics& g, juce::Rectangle<float> r)
{
    auto centre = r.getCentre();
    auto outer = juce::jmin (r.getWidth(), r.getHeight()) * 0.5f;
    auto inner = outer * 0.74f;

    juce::Path path;
    bool first = true;
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        auto a = juce::MathConstants<float>::twoPi * (float) tooth / 8.0f;
        auto points = { std::make_pair (a - 0.3f, inner), std::make_pair (a - 0.17f, outer),
                        std::make_pair (a + 0.17f, outer), std::make_pair (a + 0.3f, inner) };
        for (auto [angle, radius] : points)
        {
            auto point = draw::onCircle (centre, radius, angle);
            if (first)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            first = false;
        }
    }
    path.closeSubPath();
    path = path.createPathWithRoundedCorners (1.0f);

    auto hole = outer * 0.34f;
    path.addEllipse (centre.x - hole, centre.y - hole, 2.0f * hole, 2.0f * hole);
    path.setUsingNonZeroWinding (false);
    g.fillPath (path);
}

// A padlock, shut or with its shackle raised.
inline void padlock (juce::Graphics& g, juce::Rectangle<float> r, bool closed)
{
    Frame f { r };
    auto body = juce::Rectangle<float> (f.p (0.0f, 0.46f), f.p (1.0f, 1.0f));
    auto lift = closed ? 0.0f : 0.14f;

    juce::Path shackle;
    shackle.startNewSubPath (f.p (0.22f, 0.47f));
    shackle.lineTo (f.p (0.22f, 0.28f - lift));
    shackle.addCentredArc (f.x (0.5f), f.y (0.28f - lift), f.w (0.28f), f.w (0.28f), 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo (f.p (0.78f, closed ? 0.47f : 0.3f));
    draw::stroke (g, shackle, 2.4f);

    if (closed)
        g.fillRoundedRectangle (body, 2.5f);
    else
        g.drawRoundedRectangle (body.reduced (1.1f), 2.0f, 2.2f);
}

// Two arrows chasing each other round a circle.
inline void refresh (juce::Graphics& g, juce::Point<float> centre, float radius, float width, float head)
{
    using juce::degreesToRadians;
    draw::arcArrow (g, centre, radius, degreesToRadians (10.0f), degreesToRadians (140.0f), width, head);
    draw::arcArrow (g, centre, radius, degreesToRadians (190.0f), degreesToRadians (320.0f), width, head);
}

// One arrow going most of the way round a circle.
inline void regenerate (juce::Graphics& g, juce::Point<float> centre, float radius, float width, float head)
{
    draw::arcArrow (g, centre, radius, juce::degreesToRadians (50.0f), juce::degreesToRadians (320.0f), width, head);
}

// An arrow leaving a box through its corner: drag out.
inline void dragOut (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    draw::stroke (g, draw::polyline ({ f.p (0.42f, 0.06f), f.p (0.06f, 0.06f), f.p (0.06f, 0.94f),
                                       f.p (0.94f, 0.94f), f.p (0.94f, 0.58f) }),
                  width);
    draw::line (g, f.p (0.42f, 0.58f), f.p (0.92f, 0.08f), width);
    draw::stroke (g, draw::polyline ({ f.p (0.56f, 0.06f), f.p (0.94f, 0.06f), f.p (0.94f, 0.44f) }), width);
}

inline juce::Path heartPath (juce::Rectangle<float> r)
{
    Frame f { r };
    juce::Path heart;
    heart.startNewSubPath (f.p (0.5f, 0.26f));
    heart.cubicTo (f.p (0.38f, 0.02f), f.p (0.0f, 0.04f), f.p (0.02f, 0.38f));
    heart.cubicTo (f.p (0.04f, 0.62f), f.p (0.3f, 0.76f), f.p (0.5f, 0.97f));
    heart.cubicTo (f.p (0.7f, 0.76f), f.p (0.96f, 0.62f), f.p (0.98f, 0.38f));
    heart.cubicTo (f.p (1.0f, 0.04f), f.p (0.62f, 0.02f), f.p (0.5f, 0.26f));
    heart.closeSubPath();
    return heart;
}

// A waste bin.
inline void bin (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    draw::line (g, f.p (0.06f, 0.2f), f.p (0.94f, 0.2f), width);
    draw::stroke (g, draw::polyline ({ f.p (0.36f, 0.2f), f.p (0.36f, 0.04f), f.p (0.64f, 0.04f), f.p (0.64f, 0.2f) }), width);
    draw::stroke (g, draw::polyline ({ f.p (0.17f, 0.32f), f.p (0.24f, 0.98f), f.p (0.76f, 0.98f), f.p (0.83f, 0.32f) }), width);
    draw::line (g, f.p (0.42f, 0.42f), f.p (0.42f, 0.82f), width * 0.8f);
    draw::line (g, f.p (0.58f, 0.42f), f.p (0.58f, 0.82f), width * 0.8f);
}

// A magnifying glass.
inline void magnifier (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    g.drawEllipse (juce::Rectangle<float> (f.p (0.0f, 0.0f), f.p (0.68f, 0.68f)).reduced (width * 0.5f), width);
    draw::line (g, f.p (0.6f, 0.6f), f.p (0.96f, 0.96f), width * 1.2f);
}

inline void folder (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    auto outline = draw::polyline ({ f.p (0.0f, 0.04f), f.p (0.38f, 0.04f), f.p (0.5f, 0.22f), f.p (1.0f, 0.22f),
                                     f.p (1.0f, 1.0f), f.p (0.0f, 1.0f) }, true);
    draw::stroke (g, outline.createPathWithRoundedCorners (1.5f), width);
    draw::line (g, f.p (0.0f, 0.38f), f.p (1.0f, 0.38f), width * 0.8f);
}

// Three lines of a list, for browsing.
inline void list (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    for (auto v : { 0.1f, 0.5f, 0.9f })
    {
        g.fillEllipse (juce::Rectangle<float> (width * 1.3f, width * 1.3f).withCentre (f.p (0.06f, v)));
        draw::line (g, f.p (0.3f, v), f.p (1.0f, v), width);
    }
}

// Two overlapping sheets.
inline void copySheets (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    g.drawRoundedRectangle (juce::Rectangle<float> (f.p (0.32f, 0.0f), f.p (1.0f, 0.68f)).reduced (width * 0.5f), 2.0f, width);
    g.drawRoundedRectangle (juce::Rectangle<float> (f.p (0.0f, 0.32f), f.p (0.68f, 1.0f)).reduced (width * 0.5f), 2.0f, width);
}

// Two arrows pointing opposite ways, one above the other.
inline void swapArrows (juce::Graphics& g, juce::Rectangle<float> r, float width)
{
    Frame f { r };
    draw::line (g, f.p (0.0f, 0.28f), f.p (0.78f, 0.28f), width);
    draw::arrowHead (g, f.p (1.0f, 0.28f), { 1.0f, 0.0f }, f.w (0.3f));
    draw::line (g, f.p (0.22f, 0.74f), f.p (1.0f, 0.74f), width);
    draw::arrowHead (g, f.p (0.0f, 0.74f), { -1.0f, 0.0f }, f.w (0.3f));
}

} // namespace glyphs
