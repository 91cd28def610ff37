// The 45 embedded pictures: every drawn size and source rectangle is derived from an
// image's own width and height, so a picture of another size or row count would be
// drawn wrongly without anything failing to load.

#include "ProcessorFixture.h"
#include "ui/Button.h"
#include "ui/ToggleButton.h"

#include <Resources.h>

#include <cstring>
#include <iterator>

namespace
{
    /** How an image is drawn: whole, stretched, as a Button's or a ToggleButton's
        sprite, or as a strip of nine icon cells. */
    enum class Layout { single, stretched, buttonSprite, toggleSprite, nineCells };

    struct ImageRow
    {
        // The key for resource::getNamedResource, so it must match the embedded resource's name
        // exactly.
        const char* name;
        // Size of the whole picture in pixels, with all of its rows or cells together.
        int width, height;
        Layout layout;
        int rowHeight;   // of a sprite row or a strip cell; 0 for one picture
    };

    constexpr Layout SINGLE = Layout::single, STRETCHED = Layout::stretched, ROWS3 = Layout::buttonSprite,
                     ROWS4 = Layout::toggleSprite, CELLS9 = Layout::nineCells;

    // Instrument icon strips, in the order of the instrument table.
    const ImageRow STRIPS[] = {
        { "icon_kick_png",        27, 225, CELLS9, 25 },
        { "icon_snare_png",       22, 198, CELLS9, 22 },
        { "icon_hihat_close_png", 26, 216, CELLS9, 24 },
        { "icon_hihat_open_png",  26, 234, CELLS9, 26 },
        { "icon_clap_png",        28, 252, CELLS9, 28 },
        { "icon_rim_png",         24, 234, CELLS9, 26 },
        { "icon_tom_png",         16, 252, CELLS9, 28 },
        { "icon_shaker_png",      26, 198, CELLS9, 22 },
        { "icon_ride_png",        29, 190, CELLS9, 21 },   // 1 row left over
        { "icon_crash_png",       29, 208, CELLS9, 23 },   // 1 row left over
        { "icon_conga_png",       18, 235, CELLS9, 26 },   // 1 row left over
        { "icon_snap_png",        30, 253, CELLS9, 28 },   // 1 row left over
        { "icon_misc_png",        24, 216, CELLS9, 24 },
        { "icon_imported_png",    19, 189, CELLS9, 21 },
    };

    // For sprites the last column is the height divided by the row count: icon_upload_png has 93 /
    // 3 = 31, button_like_png has 80 / 4 = 20. The order here carries no meaning, unlike that of
    // STRIPS.
    const ImageRow OTHERS[] = {
        { "header_png",                2000, 131, SINGLE,    0 },
        { "logo_png",                   285,  57, SINGLE,    0 },
        { "button_drum_kit_png",        184, 232, ROWS4,    58 },
        { "button_refresh_active_png",   50, 150, ROWS3,    50 },
        { "button_refresh_passive_png",  50, 150, ROWS3,    50 },
        { "button_play_png",             58, 232, ROWS4,    58 },
        { "icon_left_png",               19,  57, ROWS3,    19 },
        { "icon_right_png",              19,  57, ROWS3,    19 },
        { "icon_save_png",               26,  78, ROWS3,    26 },
        { "icon_upload_png",             28,  93, ROWS3,    31 },
        { "setting_png",                 30,  93, ROWS3,    31 },
        { "icon_lock_png",               20, 112, ROWS4,    28 },
        { "icon_update_png",             24,  66, ROWS3,    22 },
        { "copy_png",                    79,  27, SINGLE,    0 },
        { "swap_png",                    79,  27, SINGLE,    0 },
        { "panel_drum_png",            1958, 628, STRETCHED, 0 },
        { "button_browse_sample_png",   247, 174, ROWS3,    58 },
        { "button_import_sample_png",   248, 174, ROWS3,    58 },
        { "button_export_sample_png",   248, 174, ROWS3,    58 },
        { "icon_refresh_png",            24,  22, SINGLE,    0 },
        { "icon_export_png",             21,  20, SINGLE,    0 },
        { "panel_seq_png",             1958, 628, STRETCHED, 0 },
        { "panel_presets_png",         1958, 628, STRETCHED, 0 },
        { "icon_collapse_big_png",       25,  45, ROWS3,    15 },
        { "button_like_png",             22,  80, ROWS4,    20 },
        { "button_play_mini_png",        36, 144, ROWS4,    36 },
        { "icon_delete_png",             22,  66, ROWS3,    22 },
        { "panel_sample_png",           820, 669, STRETCHED, 0 },
        { "icon_search_png",             15,  15, SINGLE,    0 },
        { "icon_collapse_small_png",     13,  24, ROWS3,     8 },
        { "icon_folder_png",             27,  60, ROWS3,    20 },
    };

    // PNG stores its integers with the highest byte first. The bytes 0, 0, 7, 208 give 7 * 256 +
    // 208 = 2000, the width of header_png.
    juce::uint32 bigEndian (const juce::uint8* bytes)
    {
        // Each byte is widened to unsigned before its shift, because a promoted byte of 128 or
        // more shifted by 24 would not fit in a signed int.
        return (juce::uint32) bytes[0] << 24 | (juce::uint32) bytes[1] << 16 | (juce::uint32) bytes[2] << 8 | bytes[3];
    }

    // Checks one row against the raw file header first and the decoded picture second. A failed
    // ASSERT leaves only this helper, so the calling loop still goes on to the remaining rows.
    void expectImage (const ImageRow& row)
    {
        SCOPED_TRACE (row.name);
        int size = 0;
        const auto* data = resource::getNamedResource (row.name, size);
        ASSERT_NE (data, nullptr) << "embedded";
        // Signature (8) plus the complete IHDR chunk (4 length, 4 type, 13 data, 4 checksum) make
        // 33 bytes. Stopping here on shorter data keeps the fixed offsets below, the highest being
        // 28, inside the resource.
        ASSERT_GT (size, 33);

        // The PNG header: signature, then IHDR with the size, 8 bits, RGBA, not interlaced.
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        // IHDR's data begins at byte 16, after the signature, the chunk length and the chunk type.
        // Width and height take four bytes each, which puts the bit depth at 24 and the colour
        // type at 25.
        EXPECT_EQ ((int) bigEndian (bytes + 16), row.width);
        EXPECT_EQ ((int) bigEndian (bytes + 20), row.height);
        EXPECT_EQ (bytes[24], 8) << "bits per channel";
        EXPECT_EQ (bytes[25], 6) << "colour type RGBA";
        EXPECT_EQ (bytes[28], 0) << "not interlaced";

        // The decoded size is compared with the same row as the header, so the data must be a
        // picture the framework can really read and not just a plausible header.
        const auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);

        switch (row.layout)
        {
            case Layout::buttonSprite:
            case Layout::toggleSprite:
            {
                // The rows the drawing code divides the image into.
                const int rows = row.layout == Layout::buttonSprite ? Button::SPRITE_ROWS : ToggleButton::SPRITE_ROWS;
                // The remainder is tested separately because integer division would hide it: a
                // height of 151 in three rows would still give 50.
                EXPECT_EQ (image.getHeight() % rows, 0) << "rows of equal height";
                EXPECT_EQ (image.getHeight() / rows, row.rowHeight);
                break;
            }

            case Layout::nineCells:
                // icon_ride_png is 190 high: 190 / 9 truncates to 21, nine cells cover 189 pixels,
                // and one row remains.
                EXPECT_EQ (row.height / 9, row.rowHeight) << "the truncated cell height";
                EXPECT_LE (row.height % 9, 1) << "at most one row left over";
                break;

            // These have no rows to divide, so the size checks above are all that applies and
            // rowHeight stays unused.
            case Layout::single:
            case Layout::stretched:
                break;
        }
    }
}

TEST (Images, TheFortyFiveHaveTheirListedSizesAndRows)
{
    EXPECT_EQ (resource::namedResourceListSize, 45);
    // 14 strips and 31 others. As the names in the tables differ and each one is looked up,
    // matching counts mean that no embedded picture goes unlisted; adding one requires a new row
    // and a new total.
    EXPECT_EQ (std::size (STRIPS) + std::size (OTHERS), 45u);

    for (const auto& row : STRIPS)
        expectImage (row);

    for (const auto& row : OTHERS)
        expectImage (row);
}

TEST_F (ProcessorFixture, InstrumentStripsAreTheTablesImagesCutIntoTruncatedCells)
{
    // Fatal on purpose, since the loop indexes STRIPS by instrument number and would read past its
    // end if there were more instruments than strips.
    ASSERT_EQ ((size_t) Pad::NUM_INSTRUMENTS, std::size (STRIPS));

    for (int instrument = 0; instrument < Pad::NUM_INSTRUMENTS; ++instrument)
    {
        const auto& row = STRIPS[instrument];
        SCOPED_TRACE (row.name);
        int size = 0;
        const auto* data = resource::getNamedResource (row.name, size);
        // This compares addresses, not contents: the instrument table has to point at the very
        // resource that the strip's name finds. Swapping two rows of STRIPS, or two instruments,
        // therefore fails here.
        EXPECT_EQ (Pad::INSTRUMENT_ICONS[instrument], data);
        EXPECT_EQ (Pad::INSTRUMENT_ICON_SIZES[instrument], size);

        // Pad 8's cell, the lowest, ends above the rows left over.
        const auto cell = processor->getPad (7).getIcon (instrument);
        // Pads count from 0, so getPad (7) is pad 8. The cell takes the strip's full width and the
        // truncated height, for example 29 by 21 for icon_ride_png.
        EXPECT_EQ (cell.getWidth(), row.width);
        EXPECT_EQ (cell.getHeight(), row.rowHeight);
    }
}
