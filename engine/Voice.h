#pragma once

#include "ProcessedSampleStream.h"

/**
    One sounding hit: a pad's processed sample, rendered as it plays from the pad's
    sample as it was at the trigger (held, never copied), or read from the pad's build
    ahead when that fitted the trigger exactly; with its gain, pan, output pair and
    fade state. The mixer plays it to the end of its processed sample.

    Live voices are owned by Core::voices under Core::voiceLock; the pattern render
    uses Core::offlineVoices on the message thread alone.
*/
struct Voice
{
    ProcessedSampleStream sound;    ///< the processed sample, mono, at the host rate
    Pad::SharedProcessedAhead built;    ///< when set, the finished processed sample, played instead of sound
    int length = 0;             ///< samples of the processed sample
    float gain = 1.0f;          ///< velocity gain
    float panAngle = 0.0f;      ///< radians, 0 (left) to pi/2 (right)
    float fadeGain = 1.0f;
    int bus = 0;                ///< 0 is "Master", 1 to 8 the other buses
    int position = 0;           ///< next sample of the processed sample to play
    int chokeGroup = 0;         ///< 0 is none, 1 to 4
    bool fadingOut = false;
    float fadeFactor = 1.0f;    ///< per-sample decay once fading, a 3 ms time constant

    // cos and sin of panAngle, taken once at the trigger: the mixer would otherwise
    // compute the same two values for every voice at every sample.
    float leftGain = 1.0f;
    float rightGain = 0.0f;
};
