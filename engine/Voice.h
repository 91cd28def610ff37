#pragma once

#include "ProcessedSampleStream.h"

#include <limits>

/**
    One sounding hit: a pad's processed sample, rendered as it plays from the pad's
    sample as it was at the trigger (held, never copied), or read from the pad's build
    ahead when that fitted the trigger exactly; with its gain, pan, output pair and
    fade state. The mixer plays it to the end of its processed sample, or until its
    fade has reached silence.

    Live voices belong to the audio thread (Core::voices, a VoicePool); a voice made on
    another thread travels there whole through Core's hand-over. The pattern render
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

    // Making room at the cap: the voice ramps linearly to exactly zero and then ends.
    bool evicting = false;
    int evictRemaining = 0;     ///< samples of the ramp still to play; the last one plays at 0
    float evictStep = 0.0f;     ///< 1 / the ramp's length

    // Where things happen to the voice in the block being made (VoicePool, audio
    // thread): it starts at blockStart, has been mixed up to renderedTo, fades from
    // chokeAt and ramps out from evictAt. Between blocks: 0, 0, NONE, and 0 or NONE.
    static constexpr int NONE = std::numeric_limits<int>::max();
    int blockStart = 0;
    int renderedTo = 0;
    int chokeAt = NONE;
    int evictAt = NONE;
};
