/*
 * Holds the built-in kits as one constant table and hands out a reference to it, so a caller loops
 * over the entries and reads file, name, tempo, pattern length and eight pads from each. Nothing
 * is computed or checked here: each row is passed on as text, and whoever reads it turns the
 * characters into steps. A new kit is one more entry, in the order in which callers will meet it.
 */
#include "FactoryKits.h"

namespace
{
    // Values for the pads' genre field. They are positions in Pad::GENRE_NAMES, so reordering that
    // list silently gives the pads other genres. In the table only Kick and Snare pads use HOUSE
    // or HIP_HOP; the other instruments stay with DEFAULT_GENRE, in the House and Hip Hop kits
    // too.
    constexpr int DEFAULT_GENRE = 0;
    constexpr int HOUSE = 1;
    constexpr int HIP_HOP = 2;
}

const std::vector<FactoryKits::KitSpec>& FactoryKits::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each row must be as long as its kit's step count, 16 or 32 here; the types do not tie
    // the two together. The double braces fill the std::array: a ninth pad would not compile, but
    // a missing one would, leaving a null instrument and an empty row. In Trap Lab the closed
    // hat's '3' stands at step 4, counted from 0, and gives three rising hits within that step.
    static const std::vector<KitSpec> kits = {
        { "Default.velmora", "Default", 120, 1, 16, { {
            { "Kick",       DEFAULT_GENRE,  0.0f,   0, "x.....x...x....." },
            { "Snare",      DEFAULT_GENRE,  0.0f,   0, "....x.......x..." },
            { "Closed Hat", DEFAULT_GENRE, -3.0f,  15, "x.x.x.x.x.x.o.x." },
            { "Open Hat",   DEFAULT_GENRE, -4.0f,  15, "..............x." },
            { "Clap",       DEFAULT_GENRE, -2.0f,   0, "............x..." },
            { "Clave/Rim",  DEFAULT_GENRE, -6.0f, -20, "...o......o....." },
            { "Tom",        DEFAULT_GENRE, -3.0f, -10, "...............o" },
            { "Shaker",     DEFAULT_GENRE, -8.0f,  25, "..o...o...o...o." } } } },

        { "House/Warehouse.velmora", "Warehouse", 124, 1, 16, { {
            { "Kick",       HOUSE,          0.0f,   0, "X...x...x...x..." },
            { "Snare",      HOUSE,         -6.0f,   0, ".......o........" },
            { "Closed Hat", DEFAULT_GENRE, -6.0f,  20, "o.o.o.o.o.o.o.o." },
            { "Open Hat",   DEFAULT_GENRE, -3.0f, -15, "..x...x...x...x." },
            { "Clap",       DEFAULT_GENRE, -1.0f,   0, "....x.......x..." },
            { "Ride",       DEFAULT_GENRE, -9.0f,  30, ".o...o...o...o.." },
            { "Shaker",     DEFAULT_GENRE, -9.0f, -30, "oooooooooooooooo" },
            { "Crash",      DEFAULT_GENRE, -6.0f,   0, "x..............." } } } },

        { "House/Deep Night.velmora", "Deep Night", 120, 1, 32, { {
            { "Kick",       HOUSE,          0.0f,   0, "x...x...x...x...x...x...x...x..." },
            { "Snare",      HOUSE,         -4.0f,   0, "....x.......x.......x.......x..o" },
            { "Closed Hat", DEFAULT_GENRE, -5.0f,  10, "..x...x...x...x...x...x...x.x.x." },
            { "Open Hat",   DEFAULT_GENRE, -6.0f, -10, "..............x...............x." },
            { "Clave/Rim",  DEFAULT_GENRE, -7.0f, -25, "...o.....o.....o...o.....o....o." },
            { "Tom",        DEFAULT_GENRE, -5.0f,  20, "...........................o.o.o" },
            { "Shaker",     DEFAULT_GENRE,-10.0f,  35, "o.oxo.oxo.oxo.oxo.oxo.oxo.oxo.ox" },
            { "Others",     DEFAULT_GENRE, -8.0f,   0, "x..............................." } } } },

        { "Hip Hop/Boom Bap.velmora", "Boom Bap", 90, 1, 16, { {
            { "Kick",       HIP_HOP,        0.0f,   0, "x......x..x....." },
            { "Snare",      HIP_HOP,        0.0f,   0, "....x.......x..." },
            { "Closed Hat", DEFAULT_GENRE, -5.0f,  15, "x.x.x.x.x.x.x.xo" },
            { "Open Hat",   DEFAULT_GENRE, -6.0f,  15, "......x........." },
            { "Snap",       DEFAULT_GENRE, -4.0f, -10, "............o..." },
            { "Clave/Rim",  DEFAULT_GENRE, -7.0f, -20, "..o........o...." },
            { "Hand Drum",  DEFAULT_GENRE, -6.0f,  25, ".......o.......o" },
            { "Others",     DEFAULT_GENRE, -9.0f,   0, "o..............." } } } },

        { "Hip Hop/Trap Lab.velmora", "Trap Lab", 140, 1, 16, { {
            { "Kick",       HIP_HOP,        0.0f,   0, "x.....x...x..x.." },
            { "Snare",      HIP_HOP,        0.0f,   0, "........x......." },
            { "Closed Hat", DEFAULT_GENRE, -5.0f,  10, "x.x.3.x.x.x.2x.x" },
            { "Open Hat",   DEFAULT_GENRE, -7.0f, -10, "...............x" },
            { "Clap",       DEFAULT_GENRE, -2.0f,   0, "........x......." },
            { "Snap",       DEFAULT_GENRE, -6.0f,  20, "...o.......o...." },
            { "Tom",        DEFAULT_GENRE, -4.0f, -20, ".............o.o" },
            { "Crash",      DEFAULT_GENRE, -8.0f,   0, "x..............." } } } },

        { "World/Hand Percussion.velmora", "Hand Percussion", 100, 0, 16, { {
            { "Hand Drum",  DEFAULT_GENRE,  0.0f, -15, "x..o.x..x..o.xo." },
            { "Shaker",     DEFAULT_GENRE, -6.0f,  30, "oxoxoxoxoxoxoxox" },
            { "Clave/Rim",  DEFAULT_GENRE, -4.0f,  10, "x..x...x..x.x..." },
            { "Tom",        DEFAULT_GENRE, -3.0f, -25, "......x.......x." },
            { "Snap",       DEFAULT_GENRE, -6.0f,  20, "....o.......o..." },
            { "Others",     DEFAULT_GENRE, -8.0f,   0, "..o.......o....." },
            { "Ride",       DEFAULT_GENRE,-10.0f,  35, "o.o.o.o.o.o.o.o." },
            { "Clap",       DEFAULT_GENRE, -5.0f,   0, "........x......." } } } },
    };

    return kits;
}
