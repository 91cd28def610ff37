#pragma once

class Core;
class Pad;

/**
    Makes a pad's next sample on the pad's own thread: a new sound from the
    instrument's generator, or a variation of an imported sound.

    Pad thread only; writes the pad's back buffer and latent, nothing else.
*/
class SampleGenerator
{
public:
    /** Fills the pad's back buffer; false when nothing was made. */
    static bool generate (Core& core, Pad& pad);
};
