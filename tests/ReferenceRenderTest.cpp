// The reference render: fixed scenarios played through the processor as a host plays
// it (MIDI, parameters, the sequencer's own operations, blocks of many sizes), with
// each scenario's whole output kept as a hash. The engine's output is meant to stay bit
// for bit what these hashes say while its inner workings change; a scenario whose hash
// moves names the behaviour that changed. Scenarios that differ only in how the host
// cuts the blocks, or in whether the hits play the build ahead or render their own
// samples, must give the same output, and expect one hash.
//
// The sounds are made from fixed constants, but the engine's own maths (pan law, filter
// coefficients, pitch ratios) goes through the C library: the hashes belong to this
// platform (Debian 12, x86_64). The release and the thread-sanitizer builds agree.
//
// Re-recording, only after a change that is meant to move the output:
//   VELMORA_RECORD_REFERENCE=1 tests/run-isolated.sh build/tests/ReferenceRenderTest
// prints the table of hashes instead of checking it; paste it over EXPECTED below.

#include "HostTransport.h"
#include "PadSamples.h"
#include "ProcessorFixture.h"

#include "engine/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    struct Recorded
    {
        const char* scenario;
        std::uint64_t hash;
    };

    // Scenarios that name another in sameAs expect that one's hash and are not listed.
    const std::vector<Recorded> EXPECTED = {
        { "DefaultKitAt44k", 0x41a7a40dc0b78e35ull },
        { "ShapedKitAt44k", 0x9c2f1a562cb0d060ull },
        { "ShapedKitAt48k", 0x2d5625a08e3e6ef1ull },
        { "ShapedKitAt96k", 0xcdda2ccbfea84f63ull },
        { "MasterPitchUpAndLouderAt96k", 0x2826142c90d0ba41ull },
        { "MasterPitchDownAndSofterAt44k", 0x7850bd107e706290ull },
        { "ExtremePitchUpAt44k", 0xb56cd7e2bb47e222ull },
        { "ExtremePitchDownAt96k", 0xe44c0512c504f41bull },
        { "EnvelopesAt48k", 0xe9fbe150a7cdcd82ull },
        { "BypassAt48k", 0x31d3f7fe28fd486dull },
        { "MainPairOnlyAt48k", 0xfd7080b185e85fdeull },
        { "ChokeGroupsAt44k", 0x68ba0fd459f6c596ull },
        { "BuiltAndSelfRenderedTogetherAt48k", 0x791ffafa15616c6eull },
        { "HostAutomationAt44k", 0x4bac5d787a46f2b3ull },
        { "VoiceCapAt44k", 0xf24ee0f1c371a06dull },
        { "VoiceCapAfterAnEndInTheBlockAt44k", 0x58ad1a5e46b355b9ull },
        { "VoiceCapFloodAt44k", 0x2e9fbd9fa9540fc2ull },
        { "SequencerWithRepeatsAndSwingAt44k", 0x251f0dfe99941554ull },
        { "SequencerEighthsFullSwingAt96k", 0xb2448fd1397167f9ull },
        { "SequencerFollowingTheHostAt48k", 0x272b5527c9f5fc7cull },
    };

    bool recording()
    {
        const char* value = std::getenv ("VELMORA_RECORD_REFERENCE");
        return value != nullptr && std::strcmp (value, "1") == 0;
    }

    //==============================================================================
    /** A drum-like hit of pad p at 44100 Hz: a decaying resonance with a short burst of
        noise at its start. Made with plain arithmetic from fixed constants, so it is the
        same on every machine. */
    std::vector<float> drum (int p)
    {
        const int length = 2500 + 1500 * p;
        const double feedback = 1.9990 - 0.0011 * p;   // the resonance's pitch
        const double damping = 0.99990 - 0.00005 * p;  // and its decay
        std::vector<double> raw ((size_t) length);
        double previous = 0.0, current = 1.0;
        std::uint32_t noise = 12345u + 977u * (std::uint32_t) p;
        double peak = 0.0;

        for (int i = 0; i < length; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const double burst = i < 400 ? (400 - i) / 400.0 * ((double) (noise >> 8) / 8388608.0 - 1.0) : 0.0;
            raw[(size_t) i] = current + 4.0 * burst;
            const double next = feedback * current - damping * previous;
            previous = current;
            current = next;
            peak = std::max (peak, std::abs (raw[(size_t) i]));
        }

        return PadSamples::make (length, [&] (int i) { return (float) (0.9 * raw[(size_t) i] / peak); });
    }

    //==============================================================================
    /** A processor as a host holds it, with the eight drums on its pads. */
    struct Rig
    {
        Rig()
        {
            // The settings store is process-wide: no earlier case's "bypass" stays.
            Core::getProfile().removeValue (Profile::BYPASS);
            processor = std::make_unique<VelmoraAudioProcessor>();

            for (int p = 0; p < velmora::NUM_PADS; ++p)
                PadSamples::makeLive (pad (p), drum (p));
        }

        ~Rig()
        {
            processor->setPlayHead (nullptr);
            processor.reset();
            Core::getProfile().removeValue (Profile::BYPASS);
        }

        Pad& pad (int p) { return processor->getPad (p); }

        /** As a host sets a parameter. */
        void set (Parameters::ParamID id, float plainValue)
        {
            setHostParameter (*processor, id, plainValue);
        }

        void setForPad (Parameters::ParamID firstOfBlock, int p, float plainValue)
        {
            set (Parameters::forPad (firstOfBlock, p), plainValue);
        }

        std::unique_ptr<VelmoraAudioProcessor> processor;
        HostTransport transport;
    };

    //==============================================================================
    struct Hit
    {
        int sample;
        int note;
        int velocity;
        int channel = 1;
    };

    /** Which form of a processed sample the hits play. Whether a hit finds the pad's
        build ahead depends on the builder's timing, so each scenario fixes it: with
        SelfRendered the engine's threads are stopped before any hit, so no build ever
        exists; with Built every pad is hit once beforehand, the render waits until each
        pad's build is in place, and the threads stop before the scenario starts. */
    enum class Path { SelfRendered, Built };

    struct Scenario
    {
        const char* name;
        double rate;
        std::vector<int> blocks;    ///< block sizes, used in turn
        int length;                 ///< samples rendered
        Path path;
        std::function<void (Rig&)> setUp;      ///< parameters, buses, envelopes, pattern
        std::function<std::vector<Hit>()> hits;
        /** Before each block (start sample, block length): the host's automation, the
            sequencer's start and stop. */
        std::function<void (Rig&, int, int)> beforeBlock;
        const char* sameAs = nullptr;   ///< a scenario whose output this one must equal
    };

    /** A failing case names its scenario, not its bytes. */
    [[maybe_unused]] void PrintTo (const Scenario& scenario, std::ostream* stream)
    {
        *stream << scenario.name;
    }

    /** True for the block that holds the sample. */
    bool holds (int start, int length, int sample) { return start <= sample && sample < start + length; }

    //==============================================================================
    // Kits and hits that several scenarios share.

    /** Every pad shaped differently: pitch up and down, pan across, gain, each of the
        filters alone and both together, velocity sensitivity, and five of the buses. */
    void shapedKit (Rig& rig)
    {
        const float pitch[] = { 0.0f, 3.5f, -2.0f, 7.0f, -5.3f, 0.0f, 12.0f, -0.4f };
        const float gain[] = { 0.0f, -3.0f, 2.5f, -6.0f, 0.0f, 4.0f, -1.2f, 0.0f };
        const float lowCut[] = { 20.0f, 80.0f, 20.0f, 150.0f, 300.0f, 20.0f, 60.0f, 20.0f };
        const float highCut[] = { 20000.0f, 20000.0f, 6000.0f, 9000.0f, 20000.0f, 3000.0f, 12000.0f, 20000.0f };
        const float sensitivity[] = { 100.0f, 0.0f, 50.0f, 100.0f, 75.0f, 100.0f, 25.0f, 100.0f };
        const int bus[] = { 0, 1, 2, 3, 0, 5, 8, 0 };

        for (int p = 0; p < velmora::NUM_PADS; ++p)
        {
            rig.setForPad (Parameters::PAD1_PITCH, p, pitch[p]);
            rig.setForPad (Parameters::PAD1_PAN, p, -100.0f + 28.0f * (float) p);
            rig.setForPad (Parameters::PAD1_GAIN, p, gain[p]);
            rig.setForPad (Parameters::PAD1_LOW, p, lowCut[p]);
            rig.setForPad (Parameters::PAD1_HIGH, p, highCut[p]);
            rig.setForPad (Parameters::PAD1_VELSENS, p, sensitivity[p]);
            rig.pad (p).setBus (bus[p]);
        }

        rig.set (Parameters::MASTER_VOLUME, 0.8f);
    }

    std::function<void (Rig&)> shapedKitWith (float masterPitch, float masterVolume)
    {
        return [=] (Rig& rig)
        {
            shapedKit (rig);
            rig.set (Parameters::MASTER_PITCH, masterPitch);
            rig.set (Parameters::MASTER_VOLUME, masterVolume);
        };
    }

    /** Fifty hits across 24500 samples: every pad, velocities 1 to 127, all sixteen MIDI
        channels, at the first and the last sample of a 512-sample block, and two of one
        pad at one sample. */
    std::vector<Hit> kitHits()
    {
        std::vector<Hit> hits;

        for (int k = 0; k < 48; ++k)
            hits.push_back ({ 509 * k + (k % 3) * 2, 36 + (k * 5) % 8, 1 + (k * 41) % 127, 1 + k % 16 });

        hits.push_back ({ 511, 40, 127, 3 });
        hits.push_back ({ 3000, 38, 100, 1 });
        hits.push_back ({ 3000, 38, 100, 2 });
        return hits;
    }

    std::vector<Hit> everyThirdKitHit()
    {
        std::vector<Hit> hits;
        const auto all = kitHits();

        for (size_t k = 0; k < all.size(); k += 3)
            hits.push_back (all[k]);

        return hits;
    }

    /** Pads 1 and 2 in group 1, 3 and 5 in group 2, 6 and 7 in group 3, 4 and 8 in none. */
    void chokeKit (Rig& rig)
    {
        shapedKit (rig);
        const float group[] = { 1, 1, 2, 0, 2, 3, 3, 0 };

        for (int p = 0; p < velmora::NUM_PADS; ++p)
            rig.setForPad (Parameters::PAD1_CHOKE, p, group[p]);
    }

    /** A pad cutting its own hit 10 ms later, another pad of the group cutting it, hits
        of one group at one sample, a pad in no group among them, then a run of hits. */
    std::vector<Hit> chokeHits()
    {
        std::vector<Hit> hits { { 100, 36, 120 }, { 541, 36, 110 }, { 600, 39, 100 }, { 1500, 37, 90 },
                                { 1600, 38, 100 }, { 2000, 40, 100 }, { 2000, 38, 80 }, { 3000, 36, 127 },
                                { 3000, 37, 127 }, { 3100, 41, 100 }, { 3163, 42, 100 }, { 3170, 41, 60 },
                                { 3180, 42, 60 }, { 3181, 43, 100 } };

        for (int k = 0; k < 24; ++k)
            hits.push_back ({ 4000 + 331 * k, 36 + (k * 3) % 8, 40 + (k * 13) % 88 });

        return hits;
    }

    /** Pads 1 to 3 steady: 40000 samples at 0.5 (heard on bus 3), 40000 at 0.25, and
        600 at 0.1. */
    void steadyKit (Rig& rig)
    {
        PadSamples::makeLive (rig.pad (0), std::vector<float> (40000, 0.5f));
        PadSamples::makeLive (rig.pad (1), std::vector<float> (40000, 0.25f));
        PadSamples::makeLive (rig.pad (2), std::vector<float> (600, 0.1f));
        rig.pad (0).setBus (3);
    }

    /** The list full at sample 0 (pad 1's hit first, pad 3's short one last), and one hit
        more at 812, after pad 3's voice has ended at 600. */
    std::vector<Hit> fullListThenOneMore()
    {
        std::vector<Hit> hits { { 0, 36, 127 } };

        for (int k = 0; k < 254; ++k)
            hits.push_back ({ 0, 37, 127 });

        hits.push_back ({ 0, 38, 127 });
        hits.push_back ({ 812, 37, 127 });
        return hits;
    }

    /** The choke kit with pads 4 and 8 trimmed short, so that their voices end while
        others play on. */
    void chokeKitWithShortPads (Rig& rig)
    {
        chokeKit (rig);
        rig.pad (3).setEnvelope (Pad::SAMPLE_END, 0.05f);
        rig.pad (7).setEnvelope (Pad::SAMPLE_END, 0.02f);
    }

    /** Hits every four samples or so for half the case, far over the cap, with two bursts
        of 150 at one sample and a run of 200 at every sample: voices end, are cut and make
        room in the middle of blocks, and the slots run out, with and without voices that
        ended still holding some. */
    std::vector<Hit> floodHits()
    {
        std::vector<Hit> hits;

        for (int k = 0; k < 1500; ++k)
            hits.push_back ({ 4 * k + k % 3, 36 + (k * 3) % 8, 30 + (k * 7) % 98 });

        for (int sample : { 2000, 4711 })
            for (int k = 0; k < 150; ++k)
                hits.push_back ({ sample, 36 + k % 8, 100 });

        for (int k = 0; k < 200; ++k)
            hits.push_back ({ 5200 + k, 36 + k % 8, 90 });

        return hits;
    }

    /** Cells on about two pads in seven, with note repeats of every count, rate and
        velocity form. */
    void patternWithRepeats (Sequencer& sequencer, int numSteps)
    {
        for (int s = 0; s < numSteps; ++s)
            for (int p = 0; p < velmora::NUM_PADS; ++p)
                if ((s * 3 + p * 5) % 7 < 2)
                    sequencer.setNote (s, p, { true, 30 + (s * 11 + p * 7) % 97, 1 + (s + 2 * p) % 6, (s + p) % 3, (s * p + s) % 3 });
    }

    //==============================================================================
    std::vector<Scenario> scenarios()
    {
        using P = Path;
        const auto nothing = [] (Rig&) {};
        const std::vector<int> oddBlocks { 37, 1, 129, 500, 3, 64, 255 };

        return {
            // A default kit at the pads' own rate: samples played as they are.
            { "DefaultKitAt44k", 44100.0, { 512 }, 40000, P::SelfRendered, nothing, kitHits, {} },
            { "DefaultKitAt44kBuilt", 44100.0, { 512 }, 40000, P::Built, nothing, kitHits, {}, "DefaultKitAt44k" },

            // Resampled, pitched, gained, filtered, panned, on several buses; the output
            // is the same however the host cuts it into blocks.
            { "ShapedKitAt44k", 44100.0, { 512 }, 45000, P::SelfRendered, shapedKit, kitHits, {} },
            { "ShapedKitAt44kBuilt", 44100.0, { 512 }, 45000, P::Built, shapedKit, kitHits, {}, "ShapedKitAt44k" },
            { "ShapedKitAt48k", 48000.0, { 512 }, 48000, P::SelfRendered, shapedKit, kitHits, {} },
            { "ShapedKitAt48kInSingleSamples", 48000.0, { 1 }, 48000, P::SelfRendered, shapedKit, kitHits, {}, "ShapedKitAt48k" },
            { "ShapedKitAt48kInBlocksOf64", 48000.0, { 64 }, 48000, P::SelfRendered, shapedKit, kitHits, {}, "ShapedKitAt48k" },
            { "ShapedKitAt48kInOddBlocks", 48000.0, oddBlocks, 48000, P::SelfRendered, shapedKit, kitHits, {}, "ShapedKitAt48k" },
            { "ShapedKitAt48kBuilt", 48000.0, oddBlocks, 48000, P::Built, shapedKit, kitHits, {}, "ShapedKitAt48k" },
            { "ShapedKitAt96k", 96000.0, { 64 }, 64000, P::SelfRendered, shapedKit, kitHits, {} },
            { "ShapedKitAt96kBuilt", 96000.0, { 64 }, 64000, P::Built, shapedKit, kitHits, {}, "ShapedKitAt96k" },

            // Master pitch and volume, up and down, on top of the pads' own.
            { "MasterPitchUpAndLouderAt96k", 96000.0, { 256 }, 50000, P::SelfRendered, shapedKitWith (1.7f, 1.3f), kitHits, {} },
            { "MasterPitchDownAndSofterAt44k", 44100.0, { 256 }, 50000, P::SelfRendered, shapedKitWith (-3.1f, 0.5f), kitHits, {} },

            // The ends of the pitch range, pad and master together.
            { "ExtremePitchUpAt44k", 44100.0, { 128 }, 30000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.set (Parameters::MASTER_PITCH, 24.0f);

                  for (int p = 0; p < velmora::NUM_PADS; ++p)
                      rig.setForPad (Parameters::PAD1_PITCH, p, p % 2 == 0 ? 24.0f : 11.0f - (float) p);
              },
              kitHits, {} },
            { "ExtremePitchDownAt96k", 96000.0, { 128 }, 60000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.set (Parameters::MASTER_PITCH, -24.0f);

                  for (int p = 0; p < velmora::NUM_PADS; ++p)
                      rig.setForPad (Parameters::PAD1_PITCH, p, p % 2 == 0 ? -24.0f : 3.0f * (float) p);
              },
              kitHits, {} },

            // Trims and fades, also ones that do not fit their segment, a segment
            // shorter than the click guard, and one of negative length.
            { "EnvelopesAt48k", 48000.0, { 512 }, 40000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);

                  for (int p = 0; p < 5; ++p)
                  {
                      rig.pad (p).setEnvelope (Pad::SAMPLE_START, 0.05f * (float) p);
                      rig.pad (p).setEnvelope (Pad::FADE_IN, 0.02f + 0.03f * (float) p);
                      rig.pad (p).setEnvelope (Pad::FADE_OUT, 0.1f + 0.05f * (float) p);
                      rig.pad (p).setEnvelope (Pad::SAMPLE_END, 1.0f - 0.04f * (float) p);
                  }

                  rig.pad (5).setEnvelope (Pad::SAMPLE_START, 0.6f);
                  rig.pad (5).setEnvelope (Pad::SAMPLE_END, 0.4f);
                  rig.pad (6).setEnvelope (Pad::SAMPLE_START, 0.5f);
                  rig.pad (6).setEnvelope (Pad::SAMPLE_END, 0.504f);
                  rig.pad (7).setEnvelope (Pad::SAMPLE_START, 0.4f);
                  rig.pad (7).setEnvelope (Pad::FADE_IN, 0.3f);
                  rig.pad (7).setEnvelope (Pad::FADE_OUT, 0.3f);
                  rig.pad (7).setEnvelope (Pad::SAMPLE_END, 0.5f);
              },
              kitHits, {} },

            // "bypass": only trim, fades and the rate remain, in the centre.
            { "BypassAt48k", 48000.0, { 512 }, 40000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.set (Parameters::MASTER_PITCH, 2.0f);
                  Core::getProfile().setValue (Profile::BYPASS, true);
              },
              kitHits, {} },

            // Only the "Master" pair: the pads of other buses are heard on it.
            { "MainPairOnlyAt48k", 48000.0, { 512 }, 48000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.processor->disableNonMainBuses();
              },
              kitHits, {} },

            // Pads of one group cut each other and their own earlier hits, also at one
            // sample; a pad in no group is never cut.
            { "ChokeGroupsAt44k", 44100.0, { 64 }, 20000, P::SelfRendered, chokeKit, chokeHits, {} },
            { "ChokeGroupsAt44kBuilt", 44100.0, { 64 }, 20000, P::Built, chokeKit, chokeHits, {}, "ChokeGroupsAt44k" },

            // Pads 0 to 3 play their builds while pads 4 to 7, changed since, render
            // their own, in one voice list.
            { "BuiltAndSelfRenderedTogetherAt48k", 48000.0, { 512 }, 48000, P::Built, shapedKit, kitHits,
              [] (Rig& rig, int start, int)
              {
                  if (start == 0)
                      for (int p = 4; p < velmora::NUM_PADS; ++p)
                          rig.setForPad (Parameters::PAD1_PITCH, p, 0.5f * (float) p);
              } },

            // A host automating a pad's pitch every block and the master volume every
            // eighth, muting a pad and soloing another for a while, with hits throughout.
            { "HostAutomationAt44k", 44100.0, { 64 }, 12800, P::SelfRendered, shapedKit,
              []
              {
                  std::vector<Hit> hits;

                  for (int b = 0; b < 200; ++b)
                      for (int p : { 0, 2, 4, 5, 6 })
                          if (b % (p + 2) == 0)
                              hits.push_back ({ 64 * b + (b * 17 + p * 5) % 64, 36 + p, 70 + (b + p) % 58 });

                  return hits;
              },
              [] (Rig& rig, int start, int)
              {
                  const int b = start / 64;
                  rig.set (Parameters::PAD1_PITCH, -3.0f + 0.5f * (float) (b % 13));

                  if (b % 8 == 0)
                      rig.set (Parameters::MASTER_VOLUME, 0.6f + 0.05f * (float) (b % 9));

                  rig.set (Parameters::PAD3_MUTE, b >= 20 && b < 40 ? 1.0f : 0.0f);
                  rig.set (Parameters::PAD6_SOLO, b >= 50 && b < 60 ? 1.0f : 0.0f);
              } },

            // Beyond MAX_VOICES live voices at once, the oldest make room. Kept apart: a
            // change of how they make room moves this reference alone.
            { "VoiceCapAt44k", 44100.0, { 256 }, 16000, P::SelfRendered, shapedKit,
              []
              {
                  std::vector<Hit> hits;

                  for (int k = 0; k < 320; ++k)
                      hits.push_back ({ 3 * k, 36 + k % 8, 60 + k % 60 });

                  return hits;
              },
              {} },

            // At the cap only voices that can still be heard at a hit count: the one that
            // ended earlier in the block leaves room, so pad 1's voice, the oldest, plays
            // on (as the engine before the voice pool played it, which removed ended voices
            // as it went; recorded there). What is heard at the cap does not depend on how
            // the host cuts the blocks.
            { "VoiceCapAfterAnEndInTheBlockAt44k", 44100.0, { 512 }, 2048, P::SelfRendered, steadyKit, fullListThenOneMore, {} },
            { "VoiceCapAfterAnEndInTheBlockAt44kInSingleSamples", 44100.0, { 1 }, 2048, P::SelfRendered, steadyKit,
              fullListThenOneMore, {}, "VoiceCapAfterAnEndInTheBlockAt44k" },
            { "VoiceCapFloodAt44k", 44100.0, { 512 }, 12000, P::SelfRendered, chokeKitWithShortPads, floodHits, {} },
            { "VoiceCapFloodAt44kInSingleSamples", 44100.0, { 1 }, 12000, P::SelfRendered, chokeKitWithShortPads, floodHits, {}, "VoiceCapFloodAt44k" },
            { "VoiceCapFloodAt44kInOddBlocks", 44100.0, oddBlocks, 12000, P::SelfRendered, chokeKitWithShortPads, floodHits, {}, "VoiceCapFloodAt44k" },

            // The sequencer at its own tempo: note repeats of every kind, swing, choke,
            // MIDI hits on top, and a stop that fades everything.
            { "SequencerWithRepeatsAndSwingAt44k", 44100.0, { 256 }, 100000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.setForPad (Parameters::PAD1_CHOKE, 0, 1.0f);
                  rig.setForPad (Parameters::PAD1_CHOKE, 1, 1.0f);
                  rig.set (Parameters::SEQ_SWING, 40.0f);
                  rig.processor->parameters.current.bpm = 140;
                  patternWithRepeats (rig.processor->sequencer, 16);
              },
              everyThirdKitHit,
              [] (Rig& rig, int start, int length)
              {
                  if (start == 0)
                      rig.processor->sequencer.turnOn (true);

                  if (holds (start, length, 80000))
                      rig.processor->sequencer.turnOff();
              } },
            { "SequencerEighthsFullSwingAt96k", 96000.0, oddBlocks, 200000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  auto& sequencer = rig.processor->sequencer;
                  rig.set (Parameters::SEQ_SWING, 100.0f);
                  rig.processor->parameters.current.bpm = 175;
                  sequencer.setRate (0);
                  patternWithRepeats (sequencer, 16);
                  sequencer.setNumSteps (32);
                  sequencer.setNote (1, 3, { true, 127, 6, 1, 1 });
                  sequencer.setNote (2, 5, { true, 64, 4, 2, 2 });
              },
              [] { return std::vector<Hit>(); },
              [] (Rig& rig, int start, int)
              {
                  if (start == 0)
                      rig.processor->sequencer.turnOn (false);
              } },

            // The sequencer following a host that starts mid-bar and stops again.
            { "SequencerFollowingTheHostAt48k", 48000.0, { 128 }, 120000, P::SelfRendered,
              [] (Rig& rig)
              {
                  shapedKit (rig);
                  rig.set (Parameters::SEQ_SWING, 20.0f);
                  patternWithRepeats (rig.processor->sequencer, 16);
                  rig.transport.bpm = 128.0;
                  rig.processor->setPlayHead (&rig.transport);
                  rig.processor->sequencer.setHostSync (true);
              },
              [] { return std::vector<Hit>(); },
              [] (Rig& rig, int start, int)
              {
                  rig.transport.playing = start < 100000;
                  rig.transport.ppq = 3.7 + start / 48000.0 * 128.0 / 60.0;
              } },
        };
    }

    //==============================================================================
    /** FNV-1a, 64 bits, over each channel's length and the bits of its samples. A zero
        counts as +0: its sign is not heard. */
    std::uint64_t hashOf (const std::vector<std::vector<float>>& channels)
    {
        std::uint64_t hash = 14695981039346656037ull;

        const auto add = [&hash] (std::uint32_t word)
        {
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (word >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        };

        for (const auto& channel : channels)
        {
            add ((std::uint32_t) channel.size());

            for (float sample : channel)
            {
                const float value = sample == 0.0f ? 0.0f : sample;
                std::uint32_t bits;
                std::memcpy (&bits, &value, sizeof (bits));
                add (bits);
            }
        }

        return hash;
    }

    /** The scenario's MIDI, in sample order: its note-ons, and around them what the
        callback must ignore (note-offs, note-ons of velocity 0, other notes,
        controllers, channel pressure). */
    std::vector<std::pair<int, juce::MidiMessage>> midiOf (const Scenario& scenario)
    {
        std::vector<std::pair<int, juce::MidiMessage>> events;

        for (const auto& hit : scenario.hits())
        {
            events.push_back ({ hit.sample, juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) hit.velocity) });
            events.push_back ({ hit.sample + 23, juce::MidiMessage::noteOff (hit.channel, hit.note, (juce::uint8) 64) });
            events.push_back ({ hit.sample + 41, juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) 0) });
        }

        for (int sample = 150; sample < scenario.length; sample += 300)
            events.push_back ({ sample, juce::MidiMessage::controllerEvent (1 + sample % 16, 7, sample % 128) });

        for (int sample = 275; sample < scenario.length; sample += 1000)
        {
            events.push_back ({ sample, juce::MidiMessage::noteOn (1, 35, (juce::uint8) 100) });
            events.push_back ({ sample, juce::MidiMessage::noteOn (1, 44, (juce::uint8) 100) });
            events.push_back ({ sample + 1, juce::MidiMessage::channelPressureChange (1, 90) });
        }

        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
        return events;
    }

    /** Every output channel of the scenario, whole. */
    std::vector<std::vector<float>> render (const Scenario& scenario)
    {
        Rig rig;
        auto& processor = *rig.processor;
        processor.prepareToPlay (scenario.rate, scenario.blocks.front());
        scenario.setUp (rig);

        if (scenario.path == Path::Built)
        {
            // One hit of every pad asks for its build; its sound has ended before the
            // scenario starts, and nothing the scenario plays depends on the blocks here.
            int longest = 0;

            for (int p = 0; p < velmora::NUM_PADS; ++p)
                longest = std::max (longest, rig.pad (p).getProcessedSample (false).getNumSamples());

            juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), 512);
            juce::MidiBuffer all, none;

            for (int p = 0; p < velmora::NUM_PADS; ++p)
                all.addEvent (juce::MidiMessage::noteOn (1, velmora::FIRST_PAD_NOTE + p, (juce::uint8) 100), 0);

            processor.processBlock (block, all);

            for (int played = 512; played <= longest; played += 512)
                processor.processBlock (block, none);

            const bool built = waitUntil ([&]
            {
                processor.processBlock (block, none);

                for (int p = 0; p < velmora::NUM_PADS; ++p)
                    if (! rig.pad (p).hasProcessedAheadForNow())
                        return false;

                return true;
            });

            EXPECT_TRUE (built) << "the builds of " << scenario.name << " never came";
        }

        // From here on no build can appear or change.
        processor.stopEngineThreads();

        const auto events = midiOf (scenario);
        auto event = events.begin();
        const int numChannels = processor.getTotalNumOutputChannels();
        std::vector<std::vector<float>> output ((size_t) numChannels);
        size_t blockIndex = 0;

        for (int start = 0; start < scenario.length;)
        {
            const int length = std::min (scenario.blocks[blockIndex++ % scenario.blocks.size()], scenario.length - start);

            if (scenario.beforeBlock)
                scenario.beforeBlock (rig, start, length);

            juce::MidiBuffer midi;

            for (; event != events.end() && event->first < start + length; ++event)
                midi.addEvent (event->second, event->first - start);

            // Whatever the host left in the buffer is replaced.
            juce::AudioBuffer<float> buffer (numChannels, length);

            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, length);

            processor.processBlock (buffer, midi);

            for (int c = 0; c < numChannels; ++c)
                output[(size_t) c].insert (output[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + length);

            start += length;
        }

        return output;
    }

    std::optional<std::uint64_t> expectedHash (const std::string& name)
    {
        for (const auto& entry : EXPECTED)
            if (name == entry.scenario)
                return entry.hash;

        return std::nullopt;
    }
}

//==============================================================================
class ReferenceRender : public testing::TestWithParam<Scenario>
{
};

TEST_P (ReferenceRender, SoundsAsRecorded)
{
    const auto& scenario = GetParam();
    const auto output = render (scenario);

    // A hash of silence, or of a NaN, must not pass for a sound.
    float loudest = 0.0f;
    bool finite = true;

    for (const auto& channel : output)
        for (float sample : channel)
        {
            finite = finite && std::isfinite (sample);
            loudest = std::max (loudest, std::abs (sample));
        }

    EXPECT_TRUE (finite);
    EXPECT_GT (loudest, 0.01f);

    const auto hash = hashOf (output);
    const std::string reference = scenario.sameAs != nullptr ? scenario.sameAs : scenario.name;

    if (recording())
    {
        if (scenario.sameAs == nullptr)
            std::printf ("        { \"%s\", 0x%016llxull },\n", scenario.name, (unsigned long long) hash);
        else
            for (const auto& other : scenarios())
            {
                if (reference == other.name)
                {
                    EXPECT_EQ (hash, hashOf (render (other))) << "differs from " << reference;
                }
            }

        return;
    }

    const auto expected = expectedHash (reference);
    ASSERT_TRUE (expected.has_value()) << "no reference recorded for " << reference << ": run with VELMORA_RECORD_REFERENCE=1";
    EXPECT_EQ (hash, *expected) << (scenario.sameAs != nullptr ? "differs from " + reference : "moved from its recording");
}

INSTANTIATE_TEST_SUITE_P (Scenarios, ReferenceRender, testing::ValuesIn (scenarios()),
                          [] (const testing::TestParamInfo<Scenario>& row) { return std::string (row.param.name); });
