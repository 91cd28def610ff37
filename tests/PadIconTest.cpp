/*
 * Checks how a pad cuts its icon out of an instrument's strip and where it draws it. A strip is
 * divided into nine cells by height, and pad n, counted from 0, takes cell n + 1. The expected
 * cells are cut from the same embedded strips, and the drawing test compares painted bounds with a
 * computed box.
 */
#include "ProcessorFixture.h"

namespace
{
    juce::Image strip (int instrument)
    {
        return juce::ImageCache::getFromMemory (Pad::INSTRUMENT_ICONS[instrument], Pad::INSTRUMENT_ICON_SIZES[instrument]);
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first so that the loops read inside both images. Two invalid images
        // would count as equal, so callers check validity separately.
        if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The smallest box holding every pixel that drawing touched. */
    juce::Rectangle<int> paintedBounds (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }
}

TEST_F (ProcessorFixture, EachPadTakesItsOwnCellOfAnIconStrip)
{
    // Ride's strip is 190 pixels high: cells of 21 rows, the last row never shown.
    for (int instrument : { 0, 8, 13 })
    {
        const auto image = strip (instrument);
        ASSERT_TRUE (image.isValid());
        // Integer division: 190 / 9 = 21, and 9 * 21 = 189 leaves one row over.
        const int cell = image.getHeight() / 9;

        for (int pad : { 0, 7 })
        {
            const auto icon = processor->getPad (pad).getIcon (instrument);
            // For pad 7 of the 190 px strip the cell starts at 21 * 8 = 168 and ends before row
            // 189.
            const auto expected = image.getClippedImage ({ 0, cell * (pad + 1), image.getWidth(), cell });
            EXPECT_TRUE (samePixels (icon, expected)) << "instrument " << instrument << ", pad " << pad + 1;
        }
    }

    EXPECT_EQ (strip (8).getHeight() / 9, 21);
    EXPECT_FALSE (processor->getPad (0).getIcon (99).isValid());
}

TEST_F (ProcessorFixture, DrawsTheIconAtHalfSizeCentredInItsBox)
{
    auto& pad = processor->getPad (0); // a Kick strip of 27 x 225 is drawn at 13 x 12
    juce::Image canvas (juce::Image::ARGB, 40, 40, true);

    {
        juce::Graphics g (canvas);
        pad.drawIcon (g, 10, 4, 16, 30, false);
    }

    const auto painted = paintedBounds (canvas);
    // The box is (11, 13, 13, 12): 10 + 3 / 2 = 11 and 4 + 19 / 2 = 13, both rounded down.
    const juce::Rectangle<int> box (10 + (16 - 13) / 2, 4 + (30 - 12 + 1) / 2, 13, 12);
    // Containment and not equality, since transparent margins in the icon can make the painted
    // area smaller.
    EXPECT_TRUE (box.contains (painted)) << painted.toString();
    EXPECT_FALSE (painted.isEmpty());
}
