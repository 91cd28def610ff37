// draw_images: draws the program's embedded PNG images (and the desktop icon,
// in a sub-folder "desktop" the build does not embed) and writes them into
// a folder, one file per image, then reads every file back to check it.
//
// Every image is a double-resolution asset: the window draws it at half its
// pixel size, and the drawing code derives each drawn size and source
// rectangle from the image's own width and height. The sizes and row layouts
// below are therefore part of the program's contract, not a matter of taste.

#include "Drawing.h"
#include "Glyphs.h"

#include <iostream>
#include <vector>

namespace
{

using draw::ButtonState;
namespace colours = draw::colours;

using Painter = std::function<void (juce::Graphics&, int width, int height)>;

// One row of the image table. main creates an image of exactly width x height, hands the same two
// numbers to paint, and later gives them to checkPng as the expected size, so the three uses
// cannot drift apart.
struct ImageSpec
{
    // A path relative to the output folder. It may name a sub-folder, as "desktop/velmora.png"
    // does, because main creates the parent folder before writing.
    juce::String file;
    int width;
    int height;
    // Called once, while main holds the graphics context of this image. Several painters keep a
    // reference to the fonts passed to makeSpecs, so a table must not be used after that Fonts
    // object is gone.
    Painter paint;
};

//==============================================================================
// Instrument strips.

Painter instrumentStrip (void (*glyph) (juce::Graphics&, juce::Rectangle<float>))
{
    // The glyph is a plain function pointer copied into the closure, so nothing needs to stay
    // alive for it. The strip is cut into nine cells of h / 9 whole pixels: 225 gives cells of 25,
    // while 190 gives cells of 21 and leaves one transparent row at the bottom.
    return [glyph] (juce::Graphics& g, int w, int h) { draw::paintInstrumentStrip (g, w, h, glyph); };
}

//==============================================================================
// Window header and logo.

void paintHeader (juce::Graphics& g, int w, int h)
{
    // The toolbar takes the top 47 rows of the window, drawn from 94 here;
    // below it the header fades into the window's own fill.
    const float toolbar = 94.0f;
    auto width = (float) w;

    // Both gradients take absolute y positions, and the second starts where the first ends. With a
    // height of 131 the toolbar fills rows 0 to 94 and the remaining 37 rows fade to the editor
    // colour.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1d1e20), 0.0f, colours::toolbar, toolbar));
    g.fillRect (0.0f, 0.0f, width, toolbar);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff17181a), toolbar, colours::editor, (float) h));
    g.fillRect (0.0f, toolbar, width, (float) h - toolbar);

    // A faint highlight on the top edge, two pixels here and therefore one in the window. It is
    // translucent, so it has to come after the toolbar fill.
    g.setColour (juce::Colours::white.withAlpha (0.03f));
    g.fillRect (0.0f, 0.0f, width, 2.0f);

    // A thin band through the pad colours under the toolbar.
    juce::ColourGradient band (colours::pads[0].withAlpha (0.6f), 0.0f, 0.0f,
                               colours::pads[7].withAlpha (0.6f), width, 0.0f, false);
    // The constructor already placed pads 0 and 7 at the ends, so the loop adds just the six
    // between them at 1/7 to 6/7. The eight stops are then evenly spaced across the width.
    for (size_t i = 1; i < 7; ++i)
        band.addColour ((double) i / 7.0, colours::pads[i].withAlpha (0.6f));
    g.setGradientFill (band);
    // The band covers rows 92 to 94, the last two of the toolbar area. Its colours have an alpha
    // of 0.6 and blend with what is below them, so the toolbar must be painted first.
    g.fillRect (0.0f, toolbar - 2.0f, width, 2.0f);
}

// The mark: a decaying hit, as a row of bars, on a tile in the pad colours.
void paintLogoMark (juce::Graphics& g, juce::Rectangle<float> mark)
{
    // All proportions come from the width, so the rectangle must be square, as both callers make
    // it. This lets the same mark serve the small logo and the large icon.
    auto side = mark.getWidth();

    // The gradient runs along the diagonal, from the top left corner to the bottom right one, with
    // a third pad colour half-way.
    juce::ColourGradient fill (colours::pads[2], mark.getX(), mark.getY(),
                               colours::pads[7], mark.getRight(), mark.getBottom(), false);
    fill.addColour (0.5, colours::pads[4]);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (mark, side * 0.24f);

    const float heights[] = { 0.55f, 1.0f, 0.78f, 0.56f, 0.38f, 0.22f };
    auto barWidth = side * 0.075f;
    auto step = side * 0.12f;
    // Six bars span five steps plus the width of the last bar, which is 0.675 of the side, and
    // half of that is taken off the centre to centre the row. With a side of 100 the bars are 7.5
    // wide, 12 apart from left edge to left edge, and start 33.75 left of the centre.
    auto left = mark.getCentreX() - (5.0f * step + barWidth) * 0.5f;
    g.setColour (juce::Colours::white.withAlpha (0.95f));

    for (int i = 0; i < 6; ++i)
    {
        // The factors in heights are relative to the tallest bar, which takes 0.62 of the side.
        // Each bar is centred on the middle line, so it extends equally up and down.
        auto barHeight = side * 0.62f * heights[i];
        // A corner radius of half the bar's width gives fully rounded ends.
        g.fillRoundedRectangle (left + step * (float) i, mark.getCentreY() - barHeight * 0.5f,
                                barWidth, barHeight, barWidth * 0.5f);
    }
}

// Puts the mark at the left and fits the name into what remains. For 285 x 57 the mark is 53 wide
// and ends at 55, the text starts at 67, and 216 pixels are available for it.
void paintLogo (juce::Graphics& g, int w, int h, const draw::Fonts& fonts)
{
    auto side = (float) h - 4.0f;
    juce::Rectangle<float> mark (2.0f, 2.0f, side, side);
    paintLogoMark (g, mark);

    // The name, as large as fits beside the mark.
    auto textLeft = mark.getRight() + 12.0f;
    auto available = (float) w - textLeft - 2.0f;
    auto font = fonts.make (false, 46.0f);
    // The extra spacing is set before the text is measured, so that the measured width includes
    // it.
    font.setExtraKerningFactor (0.01f);
    auto width = draw::textWidth (font, "Velmora");
    // Shrinks the font in proportion and never enlarges it. If the text measured 240 with 216
    // available, the height would become 46 * 216 / 240 = 41.4. draw::text does not add an
    // ellipsis, so the name has to be made to fit here.
    if (width > available)
        font.setHeight (46.0f * available / width);

    g.setColour (juce::Colour (0xffe7e9ef));
    draw::text (g, font, "Velmora", { textLeft, 0.0f, available, (float) h }, juce::Justification::centredLeft);
}

// The standalone application's icon for the desktop: the logo's tile alone, square.
void paintApplicationIcon (juce::Graphics& g, int w, int h)
{
    // Using the shorter side keeps the tile square in an image of any shape. At 256 x 256 the tile
    // is about 235.5 wide, with a transparent margin of about 10 all round.
    auto side = (float) juce::jmin (w, h) * 0.92f;
    paintLogoMark (g, juce::Rectangle<float> (side, side).withCentre ({ (float) w * 0.5f, (float) h * 0.5f }));
}

//==============================================================================
// Toolbar sprites.

juce::Rectangle<float> pill (juce::Rectangle<float> row)
{
    // The one-pixel margin keeps the smoothed edge inside the row, where paintRows would otherwise
    // clip it. A row 58 high gives a pill 56 high.
    return row.reduced (1.0f);
}

// The fonts can be captured by reference in the row painter because paintToggleRows runs it before
// it returns.
void paintKitToggle (juce::Graphics& g, int w, int h, const draw::Fonts& fonts)
{
    // Looks like the flat "Sequencer" toggle beside it. The right-most 27
    // pixels (at half size) lie under the generate-kit button, so the text
    // keeps to the left of them.
    draw::paintToggleRows (g, w, h, [&] (juce::Graphics& gr, juce::Rectangle<float> row, bool on, bool over)
    {
        auto body = pill (row);
        // Here "on" is tested before "over", while the text colour below tests them the other way
        // round. A toggle that is on therefore keeps its fill under the mouse and shows the hover
        // through white text alone.
        gr.setColour (on ? colours::toggleOn : (over ? colours::toggleOver : colours::buttonOff));
        gr.fillRoundedRectangle (body, body.getHeight() * 0.5f);

        gr.setColour (over ? colours::white : (on ? colours::textDark : colours::textLight));
        // From a row 184 wide, 54 is cut at the right (the doubled 27) and 8 at the left. The text
        // is centred in the 122 pixels from 8 to 130, not in the whole pill.
        draw::text (gr, fonts.make (false, 26.0f), "Drum Kit", row.withTrimmedRight (54.0f).withTrimmedLeft (8.0f));
    });
}

// Draws one of two images with the same geometry; active just selects the set of colours. Keep
// their sizes in the table equal if one is to replace the other in place.
void paintGenerateKit (juce::Graphics& g, int w, int h, bool active)
{
    draw::paintButtonRows (g, w, h, [active] (juce::Graphics& gr, juce::Rectangle<float> row, ButtonState state)
    {
        juce::Colour fill, arrows;
        if (active)
        {
            fill = state == ButtonState::over ? colours::accent.brighter (0.15f)
                 : state == ButtonState::pressed ? colours::accent.darker (0.3f) : colours::accent;
            arrows = state == ButtonState::pressed ? juce::Colour (0xffe6e6e6) : colours::white;
        }
        else
        {
            fill = state == ButtonState::over ? juce::Colour (0xff6a6b70)
                 : state == ButtonState::pressed ? juce::Colour (0xff46474b) : juce::Colour (0xff56575b);
            arrows = state == ButtonState::over ? colours::white
                   : state == ButtonState::pressed ? colours::textGrey : colours::textLight;
        }

        // The circle follows the row: a row 50 high gives a circle 47 across, and the arrows run
        // on a radius of 0.24 * 47, about 11.3. The stroke and head sizes passed below are fixed
        // pixels and do not scale with it.
        auto circle = draw::square (row, row.getHeight()).reduced (1.5f);
        gr.setColour (fill);
        gr.fillEllipse (circle);
        gr.setColour (arrows);
        glyphs::refresh (gr, circle.getCentre(), circle.getWidth() * 0.24f, 3.0f, 6.0f);
    });
}

// Play toggles: a play triangle while stopped, a stop square while playing.
void paintPlayToggle (juce::Graphics& g, int w, int h)
{
    // Used for two images, with rows of 58 and of 36 pixels. Every length inside the circle is a
    // fraction of its radius (28 and 17), so both get the same picture; a fixed pixel size here
    // would suit one of them at most.
    draw::paintToggleRows (g, w, h, [] (juce::Graphics& gr, juce::Rectangle<float> row, bool on, bool over)
    {
        auto circle = draw::square (row, row.getHeight()).reduced (1.0f);
        auto radius = circle.getWidth() * 0.5f;
        auto centre = circle.getCentre();

        gr.setColour (on ? (over ? colours::accent.brighter (0.15f) : colours::accent)
                         : (over ? colours::toggleOver : colours::buttonOff));
        gr.fillEllipse (circle);

        if (on)
        {
            gr.setColour (juce::Colour (0xff1b1c1e));
            gr.fillRoundedRectangle (juce::Rectangle<float> (radius * 0.62f, radius * 0.62f).withCentre (centre),
                                     radius * 0.08f);
        }
        else
        {
            juce::Path triangle;
            // The triangle reaches 0.26 of the radius to the left and 0.44 to the right. That puts
            // its centre of gravity almost on the circle's centre, whereas centring its bounding
            // box would make it look shifted to the left.
            triangle.addTriangle (centre.x - radius * 0.26f, centre.y - radius * 0.4f,
                                  centre.x - radius * 0.26f, centre.y + radius * 0.4f,
                                  centre.x + radius * 0.44f, centre.y);
            gr.setColour (over ? colours::white : colours::textLight);
            gr.fillPath (triangle.createPathWithRoundedCorners (radius * 0.08f));
        }
    });
}

// Small icons in the three button states, drawn into a box centred in the row.
Painter iconButton (float boxWidth, float boxHeight,
                    std::function<void (juce::Graphics&, juce::Rectangle<float>)> glyph,
                    std::function<juce::Colour (ButtonState)> colourOf = draw::iconColour)
{
    // Everything is captured by value because the returned painter lives in the table long after
    // the arguments of iconButton are gone. The inner lambda may capture by reference, since
    // paintButtonRows calls it before returning.
    return [=] (juce::Graphics& g, int w, int h)
    {
        draw::paintButtonRows (g, w, h, [&] (juce::Graphics& gr, juce::Rectangle<float> row, ButtonState state)
        {
            // The glyphs draw with the context's current colour, so it must be set before the
            // glyph is called.
            gr.setColour (colourOf (state));
            // The box is centred and not scaled to the row. A box of 8 x 12 in a row of 19 x 19
            // leaves 5.5 at each side and 3.5 above and below; a box larger than the row would be
            // clipped.
            glyph (gr, row.withSizeKeepingCentre (boxWidth, boxHeight));
        });
    };
}

void paintLock (juce::Graphics& g, int w, int h)
{
    draw::paintToggleRows (g, w, h, [] (juce::Graphics& gr, juce::Rectangle<float> row, bool on, bool over)
    {
        gr.setColour (on ? (over ? colours::white : juce::Colour (0xffe7e9ef))
                         : (over ? colours::textLight : juce::Colour (0xff9a9ba2)));
        // "On" means shut, so the shape tells the state as well as the colour does. A row of 20 x
        // 28 leaves a box of 14 x 23 for the padlock.
        glyphs::padlock (gr, row.reduced (3.0f, 2.5f), on);
    });
}

// The copy and swap badges of a tile that another tile is dragged over.
void paintBadge (juce::Graphics& g, int w, int h, const draw::Fonts& fonts, bool copy)
{
    auto body = juce::Rectangle<float> ((float) w, (float) h).reduced (1.0f);
    g.setColour (colours::darkPanel.withAlpha (0.9f));
    g.fillRoundedRectangle (body, body.getHeight() * 0.5f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawRoundedRectangle (body.reduced (0.75f), body.getHeight() * 0.5f, 1.5f);

    auto font = fonts.make (true, 17.0f);
    juce::String label (copy ? "COPY" : "SWAP");
    const float icon = 13.0f, gap = 6.0f;
    // Icon, gap and label are measured together so that the whole group is centred. A label 40
    // wide makes a group of 59, which then starts 29.5 left of the centre.
    auto group = icon + gap + draw::textWidth (font, label);
    auto left = body.getCentreX() - group * 0.5f;

    g.setColour (colours::white);
    juce::Rectangle<float> iconBox (left, body.getCentreY() - icon * 0.5f, icon, icon);
    if (copy)
        glyphs::copySheets (g, iconBox, 1.6f);
    else
        glyphs::swapArrows (g, iconBox, 1.6f);
    // The text area is as wide as the whole group, though it starts after the icon. This leaves 19
    // spare pixels to the right, so a rounding difference in the measured width cannot cut the
    // label; left justification keeps the spare room from moving it.
    draw::text (g, font, label, { left + icon + gap, 0.0f, group, (float) h }, juce::Justification::centredLeft);
}

//==============================================================================
// Pad panel sprites.

// Wide flat buttons with an icon and a word, in the colours of the flat
// button look so that they match the text buttons of the window.
Painter wideButton (const draw::Fonts& fonts, juce::String label,
                    std::function<void (juce::Graphics&, juce::Rectangle<float>)> icon)
{
    // The label and the icon are copied, since the painter outlives this call, but the fonts are
    // held by reference. The Fonts object must therefore live until the last image is painted; in
    // main it is declared before the table and so outlives it.
    return [=, &fonts] (juce::Graphics& g, int w, int h)
    {
        draw::paintButtonRows (g, w, h, [&] (juce::Graphics& gr, juce::Rectangle<float> row, ButtonState state)
        {
            auto body = pill (row);
            auto radius = body.getHeight() * 0.5f;
            gr.setColour (state == ButtonState::pressed ? colours::buttonDown
                          : state == ButtonState::over ? colours::buttonOver : colours::buttonOff);
            gr.fillRoundedRectangle (body, radius);
            // The cast selects the overload that takes an alpha from 0 to 255; 0x33 is 51, or one
            // fifth opaque. The other overload expects a float from 0 to 1.
            gr.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            // The outline is moved in by one pixel and its radius is reduced by the same amount,
            // so it stays parallel to the pill's edge. For a row of 58 the pill has a radius of 28
            // and the outline one of 27.
            gr.drawRoundedRectangle (body.reduced (1.0f), radius - 1.0f, 2.0f);

            auto font = fonts.make (false, 26.0f);
            const float iconSize = 20.0f, gap = 12.0f;
            auto group = iconSize + gap + draw::textWidth (font, label);
            // The same centring as in paintBadge: the start is half the group's width left of the
            // middle, so labels of different lengths stay balanced with their icon.
            auto left = body.getCentreX() - group * 0.5f;

            gr.setColour (state == ButtonState::pressed ? colours::textDark
                          : state == ButtonState::over ? colours::white : colours::textLight);
            icon (gr, { left, body.getCentreY() - iconSize * 0.5f, iconSize, iconSize });
            draw::text (gr, font, label, { left + iconSize + gap, row.getY(), group, row.getHeight() },
                        juce::Justification::centredLeft);
        });
    };
}

//==============================================================================
// Panel backgrounds, stretched over panels of half their size. The numbers
// follow the panels' layouts, doubled.

void paintDrumPanel (juce::Graphics& g, int w, int h)
{
    juce::Rectangle<float> body ((float) w, (float) h);
    draw::panelBody (g, body, 7.0f);

    // The six knobs with their names stand in a box of their own at the
    // right, beside the top row and the sample editor.
    juce::Rectangle<float> knobs (1312.0f, 14.0f, body.getWidth() - 1312.0f - 12.0f, 512.0f);
    // The groove ends at 1304, 8 pixels before the knob box. The header's lighter strip still
    // spans the full width, so the box must be drawn after it to cover the strip on its side.
    draw::panelHeader (g, body, 90.0f, 7.0f, knobs.getX() - 8.0f);
    draw::inset (g, knobs, 10.0f);

    // The bottom row of variation, generate, choke and output.
    draw::groove (g, 2.0f, body.getWidth() - 2.0f, 538.0f);
}

// The pad column and its dividers share one grid: eight rows of 60 pixels from 120 to 600, inside
// a box from 108 to 612 with a margin of 12 above and below. Moving the box or changing the row
// height means changing both.
void paintSequencerPanel (juce::Graphics& g, int w, int h)
{
    juce::Rectangle<float> body ((float) w, (float) h);
    draw::panelBody (g, body, 7.0f);
    draw::panelHeader (g, body, 90.0f, 7.0f);

    // The column of solo, mute and icon per pad, with a line between pads.
    juce::Rectangle<float> pads (12.0f, 108.0f, 170.0f, 504.0f);
    draw::inset (g, pads, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    // Seven lines separate eight pads. For k = 1 the line covers 179 to 181, centred on the
    // boundary at 120 + 60; for k = 7 it covers 539 to 541.
    for (int k = 1; k < 8; ++k)
        g.fillRect (pads.getX() + 10.0f, 120.0f + 60.0f * (float) k - 1.0f, pads.getWidth() - 20.0f, 2.0f);

    // A frame round the step grid.
    draw::inset (g, { 192.0f, 102.0f, 1752.0f, 512.0f }, 10.0f);
}

// Three framed areas side by side: 8 to 358, 374 to 1256 and 1272 to 1944. The gaps between them
// are 16 pixels, so a change to one width has to be taken up by its neighbour.
void paintPresetPanel (juce::Graphics& g, int w, int h)
{
    juce::Rectangle<float> body ((float) w, (float) h);
    draw::panelBody (g, body, 7.0f);
    draw::panelHeader (g, body, 90.0f, 7.0f);

    draw::inset (g, { 8.0f, 100.0f, 350.0f, 518.0f });

    juce::Rectangle<float> table (374.0f, 100.0f, 882.0f, 516.0f);
    draw::inset (g, table);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // Two pixels at 185 set the table's heading off from its rows, with 8 pixels free at either
    // end. It is drawn after the inset, whose fill would cover it.
    g.fillRect (table.getX() + 8.0f, 185.0f, table.getWidth() - 16.0f, 2.0f);

    draw::inset (g, { 1272.0f, 180.0f, 672.0f, 432.0f });
}

void paintSamplePanel (juce::Graphics& g, int w, int h)
{
    // This panel floats over the pad panel and has no fill of its own, so
    // its picture is opaque and carries a visible rim.
    juce::Rectangle<float> body ((float) w, (float) h);
    draw::panelBody (g, body, 7.0f);
    draw::panelHeader (g, body, 80.0f, 7.0f);
    g.setColour (juce::Colour (0xff3d3e42));
    // The header's fill begins one pixel inside the body and the rim covers the outer two, so the
    // rim has to be drawn after the header.
    g.drawRoundedRectangle (body.reduced (1.0f), 7.0f, 2.0f);

    // The two frames stand 2 pixels apart, at 308 and 310, so the faint outer outlines that inset
    // draws one pixel outside each of them fall on the same line.
    draw::inset (g, { 8.0f, 90.0f, 300.0f, 572.0f });
    draw::inset (g, { 310.0f, 84.0f, 502.0f, 578.0f });
}

//==============================================================================
// The table of all images: file name, pixel size and painter.

std::vector<ImageSpec> makeSpecs (const draw::Fonts& fonts)
{
    using glyphs::Direction;

    auto chevron = [] (Direction direction, float width)
    {
        // The returned closure holds direction and width by value, so it stays valid after this
        // helper and makeSpecs have returned.
        return [direction, width] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::chevron (g, r, direction, width); };
    };

    auto greyIcon = [] (ButtonState state)
    {
        // Differs from the usual icon colours in the normal state alone; hovering and pressing
        // still go through draw::iconColour.
        return state == ButtonState::normal ? colours::textGrey : draw::iconColour (state);
    };

    auto dangerIcon = [] (ButtonState state)
    {
        // For the delete button: it rests in grey and turns red under the mouse.
        return state == ButtonState::over ? juce::Colour (0xffe35d5d)
             : state == ButtonState::pressed ? colours::iconPressed : colours::textGrey;
    };

    auto single = [] (juce::Colour colour, std::function<void (juce::Graphics&, juce::Rectangle<float>)> glyph)
    {
        // For images without states: there are no rows, and the glyph gets the whole image as its
        // cell. The captures are copies, because the painter is stored in the table.
        return [=] (juce::Graphics& g, int w, int h)
        {
            g.setColour (colour);
            glyph (g, juce::Rectangle<float> ((float) w, (float) h));
        };
    };

    // Heights must suit the number of rows the painter cuts: 9 for instrument strips, 3 for
    // buttons, 4 for toggles. The row height is a whole-number division, so 112 / 4 gives 28,
    // while 253 / 9 gives 28 with one transparent row left over. A width or height changed here
    // also changes what checkPng expects, so the check will not reveal a size that the window does
    // not want.
    return {
        // Instrument strips, in the engine's instrument order.
        { "icon_kick.png",          27, 225, instrumentStrip (glyphs::kick) },
        { "icon_snare.png",         22, 198, instrumentStrip (glyphs::snare) },
        { "icon_hihat_close.png",   26, 216, instrumentStrip (glyphs::hihatClosed) },
        { "icon_hihat_open.png",    26, 234, instrumentStrip (glyphs::hihatOpen) },
        { "icon_clap.png",          28, 252, instrumentStrip (glyphs::clap) },
        { "icon_rim.png",           24, 234, instrumentStrip (glyphs::rim) },
        { "icon_tom.png",           16, 252, instrumentStrip (glyphs::tom) },
        { "icon_shaker.png",        26, 198, instrumentStrip (glyphs::shaker) },
        { "icon_ride.png",          29, 190, instrumentStrip (glyphs::ride) },
        { "icon_crash.png",         29, 208, instrumentStrip (glyphs::crash) },
        { "icon_conga.png",         18, 235, instrumentStrip (glyphs::conga) },
        { "icon_snap.png",          30, 253, instrumentStrip (glyphs::snap) },
        { "icon_misc.png",          24, 216, instrumentStrip (glyphs::misc) },
        { "icon_imported.png",      19, 189, instrumentStrip (glyphs::imported) },

        // Window header and toolbar.
        { "header.png",           2000, 131, paintHeader },
        { "logo.png",              285,  57, [&fonts] (juce::Graphics& g, int w, int h) { paintLogo (g, w, h, fonts); } },
        // Not embedded (the build takes resources/*.png only): the desktop entry's icon.
        { "desktop/velmora.png",   256, 256, paintApplicationIcon },
        { "button_drum_kit.png",   184, 232, [&fonts] (juce::Graphics& g, int w, int h) { paintKitToggle (g, w, h, fonts); } },
        { "button_refresh_active.png",  50, 150, [] (juce::Graphics& g, int w, int h) { paintGenerateKit (g, w, h, true); } },
        { "button_refresh_passive.png", 50, 150, [] (juce::Graphics& g, int w, int h) { paintGenerateKit (g, w, h, false); } },
        { "button_play.png",        58, 232, paintPlayToggle },
        { "icon_left.png",          19,  57, iconButton (8.0f, 12.0f, chevron (Direction::left, 2.6f)) },
        { "icon_right.png",         19,  57, iconButton (8.0f, 12.0f, chevron (Direction::right, 2.6f)) },
        { "icon_save.png",          26,  78, iconButton (19.0f, 19.0f, glyphs::save) },
        { "icon_upload.png",        28,  93, iconButton (20.0f, 21.0f, [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::tray (g, r, true, 2.4f); }) },
        { "setting.png",            30,  93, iconButton (24.0f, 24.0f, glyphs::gear) },

        // Pad tiles.
        { "icon_lock.png",          20, 112, paintLock },
        { "icon_update.png",        24,  66, iconButton (18.0f, 18.0f, [] (juce::Graphics& g, juce::Rectangle<float> r)
                                                        { glyphs::regenerate (g, r.getCentre(), 7.0f, 2.4f, 4.5f); },
                                             [] (ButtonState state) { return state == ButtonState::normal ? colours::textLight : draw::iconColour (state); }) },
        { "copy.png",               79,  27, [&fonts] (juce::Graphics& g, int w, int h) { paintBadge (g, w, h, fonts, true); } },
        { "swap.png",               79,  27, [&fonts] (juce::Graphics& g, int w, int h) { paintBadge (g, w, h, fonts, false); } },

        // Pad panel.
        { "panel_drum.png",       1958, 628, paintDrumPanel },
        { "button_browse_sample.png", 247, 174, wideButton (fonts, "Browse", [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::list (g, r.reduced (1.0f, 3.0f), 2.2f); }) },
        { "button_import_sample.png", 248, 174, wideButton (fonts, "Import", [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::tray (g, r.reduced (1.0f), false, 2.2f); }) },
        { "button_export_sample.png", 248, 174, wideButton (fonts, "Export", [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::dragOut (g, r.reduced (1.5f), 2.2f); }) },
        { "icon_refresh.png",       24,  22, single (colours::textDark, [] (juce::Graphics& g, juce::Rectangle<float> r)
                                                      { glyphs::refresh (g, r.getCentre(), 6.6f, 2.2f, 4.6f); }) },
        { "icon_export.png",        21,  20, single (colours::textLight, [] (juce::Graphics& g, juce::Rectangle<float> r)
                                                      { glyphs::dragOut (g, draw::square (r, 20.0f).reduced (3.0f), 2.0f); }) },

        // Sequencer panel and preset browser.
        { "panel_seq.png",        1958, 628, paintSequencerPanel },
        { "panel_presets.png",    1958, 628, paintPresetPanel },
        { "icon_collapse_big.png",  25,  45, iconButton (14.0f, 7.0f, chevron (Direction::down, 2.4f)) },
        { "button_like.png",        22,  80, [] (juce::Graphics& g, int w, int h)
          {
              draw::paintToggleRows (g, w, h, [] (juce::Graphics& gr, juce::Rectangle<float> row, bool on, bool over)
              {
                  // An image of 22 x 80 has rows of 20, which leaves 17 x 14 for the heart. The
                  // margin also gives the outline room for its stroke, half of which lies outside
                  // the path.
                  auto heart = glyphs::heartPath (row.reduced (2.5f, 3.0f));
                  if (on)
                  {
                      gr.setColour (over ? colours::accent.brighter (0.2f) : colours::accent);
                      gr.fillPath (heart);
                  }
                  else
                  {
                      gr.setColour (over ? colours::textLight : colours::textGrey);
                      draw::stroke (gr, heart, 1.8f);
                  }
              });
          } },
        { "button_play_mini.png",   36, 144, paintPlayToggle },
        { "icon_delete.png",        22,  66, iconButton (15.0f, 15.0f, [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::bin (g, r, 1.8f); }, dangerIcon) },

        // Sample browser and the folder buttons of both browsers.
        { "panel_sample.png",      820, 669, paintSamplePanel },
        { "icon_search.png",        15,  15, single (colours::textGrey, [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::magnifier (g, r.reduced (1.5f), 1.6f); }) },
        { "icon_collapse_small.png", 13, 24, iconButton (9.0f, 4.5f, chevron (Direction::down, 1.6f)) },
        { "icon_folder.png",        27,  60, iconButton (19.0f, 13.0f, [] (juce::Graphics& g, juce::Rectangle<float> r) { glyphs::folder (g, r, 1.8f); }, greyIcon) },
    };
}

//==============================================================================
// Writing and checking.

juce::Typeface::Ptr loadTypeface (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    // An empty file is treated like an unreadable one. The message then goes through error, and
    // the caller recognises the failure by the null pointer.
    if (! file.loadFileAsData (data) || data.getSize() == 0)
    {
        error = "cannot read the font " + file.getFullPathName()
              + " (it comes with the Debian package fonts-roboto-unhinted)";
        return nullptr;
    }
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // An existing file is removed first because FileOutputStream opens it at its end and would
    // append the new picture to the old bytes.
    if (file.exists() && ! file.deleteFile())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }

    juce::FileOutputStream out (file);
    if (! out.openedOk())
    {
        error = "cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
        return false;
    }

    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
    {
        error = "cannot encode " + file.getFullPathName();
        return false;
    }

    // The stream buffers its output, so a failure such as a full disk may not show until the
    // buffer is written. The status is therefore read after the flush, and success is reported
    // only then.
    out.flush();
    if (out.getStatus().failed())
    {
        error = "cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage();
        return false;
    }
    return true;
}

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    // Each byte is widened to an unsigned 32-bit value before shifting, since a byte of 128 or
    // more shifted by 24 would otherwise run into the sign bit of an int. The bytes 0, 0, 7, 208
    // give 7 * 256 + 208 = 2000. The caller must ensure that four bytes are readable.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// Reads a written file back: a PNG of the expected size, 8 bits per channel,
// RGBA (colour type 6), not interlaced, that the framework decodes at that size.
juce::String checkPng (const juce::File& file, int width, int height)
{
    // The result is empty when the file passes and otherwise a short phrase, which main prefixes
    // with the file name. The tests run from the header to the pixels, so the first mismatch is
    // the one reported.
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "cannot read it back";

    auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const juce::uint8 signature[] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    // 33 bytes are the 8 of the signature plus the complete IHDR chunk: 4 of length, 4 of type, 13
    // of data and 4 of checksum. The size is tested first, so that neither the comparisons nor the
    // reads below, up to index 28, go past the end of a short file.
    if (data.getSize() < 33 || std::memcmp (bytes, signature, 8) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return "not a PNG file";

    // The chunk's data starts at 16, after the signature, the length and the type: width at 16,
    // height at 20, bit depth at 24, colour type at 25 and the interlace method at 28.
    auto fileWidth = (int) bigEndian32 (bytes + 16);
    auto fileHeight = (int) bigEndian32 (bytes + 20);
    if (fileWidth != width || fileHeight != height)
        return "header says " + juce::String (fileWidth) + " x " + juce::String (fileHeight);
    if (bytes[24] != 8)
        return "bit depth " + juce::String (bytes[24]) + ", not 8";
    if (bytes[25] != 6)
        return "colour type " + juce::String (bytes[25]) + ", not 6 (RGBA)";
    if (bytes[28] != 0)
        return "interlaced";

    // The false means that the stream reads straight from data without copying it, so data must
    // stay alive and unchanged until decoding is done.
    juce::MemoryInputStream in (data, false);
    auto decoded = juce::PNGImageFormat().decodeImage (in);
    // A correct header says nothing about the pixel data after it, so the whole picture is decoded
    // as well.
    if (! decoded.isValid())
        return "does not decode";
    if (decoded.getWidth() != width || decoded.getHeight() != height)
        return "decodes as " + juce::String (decoded.getWidth()) + " x " + juce::String (decoded.getHeight());

    return {};
}

// Returns the exit code 1 so that main can report and leave in one statement. Wrong usage is told
// apart by the code 2.
int fail (const juce::String& message)
{
    std::cerr << "draw_images: " << message << std::endl;
    return 1;
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 || juce::String (argv[1]).isEmpty())
    {
        std::cerr << "usage: draw_images <output-folder>\n"
                     "Draws the program's embedded PNG images into <output-folder> (created if missing)."
                  << std::endl;
        return 2;
    }

    // A relative argument is resolved against the current directory; an absolute path is taken as
    // it is.
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    if (folder.existsAsFile())
        return fail (folder.getFullPathName() + " is a file, not a folder");
    // A folder that already exists counts as success, so the program can be run repeatedly into
    // the same place.
    if (auto result = folder.createDirectory(); result.failed())
        return fail ("cannot create " + folder.getFullPathName() + ": " + result.getErrorMessage());

    const juce::File fontFolder ("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
    juce::String error;
    draw::Fonts fonts;
    fonts.medium = loadTypeface (fontFolder.getChildFile ("Roboto-Medium.ttf"), error);
    // The bold face is loaded only if the medium one was, so that a second failure cannot
    // overwrite the first message in error.
    if (fonts.medium != nullptr)
        fonts.bold = loadTypeface (fontFolder.getChildFile ("Roboto-Bold.ttf"), error);
    if (fonts.medium == nullptr || fonts.bold == nullptr)
        return fail (error);

    // The painters in this table refer to fonts, which is why both typefaces are loaded and
    // checked first.
    auto specs = makeSpecs (fonts);

    // The first failure ends the run. Images written before it stay in the folder, so a non-zero
    // exit code means that the set may be incomplete.
    for (auto& spec : specs)
    {
        // The last argument clears the image, so that whatever a painter leaves untouched, such as
        // rounded corners or left-over rows, is fully transparent.
        juce::Image image (juce::Image::ARGB, spec.width, spec.height, true);
        {
            // The inner block destroys the graphics context before the image is encoded, so that
            // all drawing is finished by then.
            juce::Graphics g (image);
            spec.paint (g, spec.width, spec.height);
        }

        auto file = folder.getChildFile (spec.file);
        // Needed for names with a sub-folder, and harmless where the folder exists. The result is
        // not examined here; if the folder could not be made, opening the file in writePng fails
        // and reports it.
        file.getParentDirectory().createDirectory();
        if (! writePng (image, file, error))
            return fail (error);

        // By now the stream in writePng has been closed, so this reads what was really stored
        // under that name.
        if (auto problem = checkPng (file, spec.width, spec.height); problem.isNotEmpty())
            return fail (spec.file + ": " + problem);

        // The padding lines the report up in columns; the longest name in the table has 26
        // characters and fits in 28.
        std::cout << spec.file.paddedRight (' ', 28) << juce::String (spec.width).paddedLeft (' ', 5) << " x "
                  << juce::String (spec.height).paddedRight (' ', 5) << " RGBA 8-bit  "
                  << file.getSize() << " bytes" << std::endl;
    }

    std::cout << specs.size() << " images written to " << folder.getFullPathName() << std::endl;
    return 0;
}
