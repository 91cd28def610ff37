/*
 * Drives the processor's step sequencer one sample at a time and checks when steps fire, which
 * repeats they queue and how pattern edits, tempo and the host transport change its state. The
 * first fixture fixes 44100 Hz and 120 bpm, so one beat lasts 22050 samples and expected sample
 * numbers can be worked out by hand. Its tests call the sequencer directly, under its lock, and
 * read its step counter, beat position and list of pending repeats. The second fixture adds loaded
 * pads and a hand-moved host transport, and looks at the voices that result, mostly by running
 * whole audio blocks. In both, the step counter holds the next step to fire and keeps counting
 * past the pattern's end, so (step - 1) % length is the pattern step that fired last.
 */
#include "PadSamples.h"
#include "ProcessorFixture.h"

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace
{
    constexpr double RATE = 44100.0;

    // Without a ppq the position stays unset, which is not the same as a position of 0.0.
    juce::AudioPlayHead::PositionInfo hostPosition (bool playing, std::optional<double> ppq, double bpm = 120.0)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);

        if (ppq.has_value())
            info.setPpqPosition (*ppq);

        return info;
    }

    Sequencer::StepNote cellOn (int velocity = 90)
    {
        Sequencer::StepNote cell;
        cell.on = true;
        cell.velocity = velocity;
        return cell;
    }

    /** The 1-based sample at which a step falling due at this beat fires, at 120 bpm. */
    int sampleOfBeat (double beat)
    {
        // Beat 0.25 is 5512.5 samples, so the step fires in sample 5513, the first whose end has
        // reached it. Beat 0 gives 0 and is raised to 1, because a step due at the start fires in
        // the first sample.
        return std::max (1, (int) std::ceil (beat * 60.0 / 120.0 * RATE));
    }
}

class SequencerTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Every sample number expected below rests on these two values: 60 / 120 * 44100 = 22050
        // samples per beat.
        processor->parameters.sampleRate.store (RATE);
        processor->parameters.current.bpm = 120;
    }

    Sequencer& sequencer() { return processor->sequencer; }

    /** One sample of stepping, under the lock as the audio callback does it, and as it
        does, with the triggers held until the lock is let go; they are then handed
        over as any other thread's are. */
    void step()
    {
        std::vector<Core::HeldTrigger> held;
        // Room for all pending repeats plus one hit per pad is reserved before the lock is taken,
        // so that collecting triggers under the lock need not allocate.
        held.reserve (Sequencer::MAX_PENDING + velmora::NUM_PADS);
        processor->holdTriggers (&held);

        {
            std::lock_guard<std::mutex> guard (sequencer().lock);
            sequencer().processSample();
        }

        // The processor holds a pointer to the local list, so it has to be taken back before the
        // list is read and goes out of scope.
        processor->holdTriggers (nullptr);

        for (const auto& trigger : held)
            processor->noteOn (processor->getPad (trigger.pad), trigger.velocity, false);
    }

    /** Runs samples as the audio callback does while the sequencer plays. */
    void runSamples (int count)
    {
        // The flag is read again before each sample, so once the sequencer is off the remaining
        // samples do nothing.
        for (int i = 0; i < count; ++i)
            if (sequencer().on.load())
                step();
    }

    /** The 1-based samples at which the next firings happen, counted from now. */
    std::vector<int> firingSamples (int firings, int limit = 200000)
    {
        // A firing is seen as a change of the step counter, so steps without any cell on count
        // too. Unlike runSamples() this does not look at the on flag. The default limit is about 9
        // beats at 120 bpm, which covers 33 sixteenth steps (8 beats, 176400 samples); if it runs
        // out, the list is shorter than asked for, so callers check its size before indexing.
        std::vector<int> samples;
        int last = sequencer().step.load();

        for (int i = 1; i <= limit && (int) samples.size() < firings; ++i)
        {
            step();

            if (sequencer().step.load() != last)
            {
                samples.push_back (i);
                last = sequencer().step.load();
            }
        }

        return samples;
    }
};

//==============================================================================
TEST_F (SequencerTest, StartsWithTheDefaultPattern)
{
    // All 64 steps exist from the start, although only the first 16 belong to the pattern.
    ASSERT_EQ (sequencer().steps.size(), 64u);

    for (auto& step : sequencer().steps)
    {
        ASSERT_EQ (step.size(), 8u);

        for (auto& cell : step)
        {
            EXPECT_FALSE (cell.on);
            EXPECT_EQ (cell.velocity, 90);
            EXPECT_EQ (cell.repeatTimes, 1);
            EXPECT_EQ (cell.repeatVelocity, 0);
            EXPECT_EQ (cell.repeatRate, 0);
        }
    }

    EXPECT_EQ (sequencer().numSteps.load(), 16);
    EXPECT_EQ (sequencer().rate.load(), 1);
    // Step lengths are in beats of a quarter note, so a sixteenth is 0.25.
    EXPECT_DOUBLE_EQ (sequencer().stepLength, 0.25);
    EXPECT_EQ (Sequencer::RATE_TEXTS, juce::StringArray ({ "1/8", "1/16" }));
    EXPECT_EQ (Sequencer::MODE_TEXTS, juce::StringArray ({ "Step On/Off", "Velocity", "Note Repeat" }));
    EXPECT_EQ (Sequencer::StepNote::REPEAT_VELOCITY_TEXTS, juce::StringArray ({ "Constant", "Rising", "Fading" }));
    EXPECT_EQ (Sequencer::StepNote::REPEAT_RATE_TEXTS, juce::StringArray ({ "Sync", "1/8", "1/16" }));
}

TEST_F (SequencerTest, StepOneFires5512SamplesAfterStepZero)
{
    sequencer().turnOn (true);
    const auto fired = firingSamples (2);

    ASSERT_EQ (fired.size(), 2u);
    EXPECT_EQ (fired[0], 1);            // step 0 sounds in the first sample
    // Step 0 fires in sample 1 and step 1 in sample 5513, the half sample of 5512.5 being rounded
    // up.
    EXPECT_EQ (fired[1] - fired[0], 5512);
}

TEST_F (SequencerTest, SwingDelaysOddSteps)
{
    struct Case { int rate; float swing; std::vector<double> beats; };

    // Full swing delays an odd step by a third of a step and smaller values do so in proportion:
    // 60 % of 0.25 / 3 is 0.05, so step 1 moves from 0.25 to 0.3 and step 3 from 0.75 to 0.8. Even
    // steps stay on the grid.
    const Case cases[] = {
        { 1,   0.0f, { 0.0, 0.25, 0.5, 0.75 } },
        { 1, 100.0f, { 0.0, 0.25 * (1.0 + 1.0 / 3.0), 0.5, 0.75 + 0.25 / 3.0 } },
        { 1,  60.0f, { 0.0, 0.3, 0.5, 0.8 } },
        { 0,   0.0f, { 0.0, 0.5, 1.0 } },
        { 0, 100.0f, { 0.0, 0.5 * (1.0 + 1.0 / 3.0), 1.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", swing " + juce::String (c.swing));
        setParameter (Parameters::SEQ_SWING, c.swing);
        sequencer().setRate (c.rate);
        // Each case starts again from step 0 at position 0, so the beats count from here.
        sequencer().turnOn (true);

        const auto fired = firingSamples ((int) c.beats.size());
        ASSERT_EQ (fired.size(), c.beats.size());

        // The position is a running sum, so a step exactly on a sample may land one later.
        for (size_t i = 0; i < fired.size(); ++i)
            EXPECT_NEAR (fired[i], sampleOfBeat (c.beats[i]), 1) << "step " << i;
    }
}

TEST_F (SequencerTest, StartingFromStepOneSkipsStepZeroInTheFirstPass)
{
    // The argument chooses the first step: true starts with step 0, false with step 1. The
    // position starts at 0 either way, so step 1 still has to wait its quarter beat.
    sequencer().turnOn (false);
    EXPECT_EQ (sequencer().step.load(), 1);

    const auto fired = firingSamples (1);
    ASSERT_EQ (fired.size(), 1u);
    EXPECT_EQ (fired[0], sampleOfBeat (0.25));
    EXPECT_EQ ((sequencer().step.load() - 1) % 16, 1);
}

TEST_F (SequencerTest, PatternWrapsAtItsLength)
{
    sequencer().turnOn (true);
    // Steps 0 to 16; the last one is pattern step 0 again, 16 * 0.25 = 4 beats in.
    const auto fired = firingSamples (17);

    ASSERT_EQ (fired.size(), 17u);
    EXPECT_NEAR (fired[16], sampleOfBeat (4.0), 1);
    // The counter itself does not wrap, only the pattern index taken from it does.
    EXPECT_EQ (sequencer().step.load(), 17);
    EXPECT_EQ ((sequencer().step.load() - 1) % sequencer().numSteps.load(), 0);
}

//==============================================================================
TEST_F (SequencerTest, RepeatsSpreadOverTheStepOrTheRepeatRate)
{
    struct Case { int rate; int repeatRate; float swing; std::vector<double> targets; };

    // Three times means the hit and two repeats, at one and two thirds of the span. Sync takes the
    // step's own length, so 0.25 / 3 and 0.5 / 3 beat at 1/16. In the last case full swing makes
    // step 0 last 0.25 * 4 / 3 = 1/3 beat, which puts the repeats at 1/9 and 2/9.
    const Case cases[] = {
        { 1, 0,   0.0f, { 0.25 / 3, 0.5 / 3 } },                          // "Sync" at 1/16
        { 1, 1,   0.0f, { 0.5 / 3, 1.0 / 3 } },                           // 1/8 repeats: two steps
        { 0, 1,   0.0f, { 0.5 / 3, 1.0 / 3 } },                           // 1/8 at 1/8: one step
        { 0, 2,   0.0f, { 0.25 / 3, 0.5 / 3 } },                          // 1/16 at 1/8: half a step
        { 1, 2,   0.0f, { 0.25 / 3, 0.5 / 3 } },                          // 1/16 at 1/16: one step
        { 1, 0, 100.0f, { 0.25 * 4 / 3 / 3, 0.25 * 4 / 3 * 2 / 3 } },     // step 0 stretched by swing
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", repeat rate " + juce::String (c.repeatRate));
        setParameter (Parameters::SEQ_SWING, c.swing);
        sequencer().setRate (c.rate);

        auto cell = cellOn();
        cell.repeatTimes = 3;
        cell.repeatRate = c.repeatRate;
        sequencer().setNote (0, 2, cell);

        sequencer().turnOn (true);
        // One sample fires step 0 and queues its repeats, with none of their time run yet.
        runSamples (1);

        // Has to stop the test on a mismatch, since the loop below indexes the targets by the
        // number of pending repeats.
        ASSERT_EQ (sequencer().pending.size(), c.targets.size());
        size_t i = 0;

        for (auto& repeat : sequencer().pending)
        {
            EXPECT_EQ (repeat.pad, 2);
            EXPECT_DOUBLE_EQ (repeat.elapsed, 0.0);
            EXPECT_NEAR (repeat.target, c.targets[i++], 1.0e-6);
        }

        sequencer().turnOff();
    }
}

TEST_F (SequencerTest, OddStepsShortenTheirRepeatsBySwing)
{
    setParameter (Parameters::SEQ_SWING, 100.0f);

    auto cell = cellOn();
    cell.repeatTimes = 2;
    sequencer().setNote (1, 0, cell);
    // Starting with step 1 makes it the first to fire, so the list holds its repeat alone.
    sequencer().turnOn (false);

    firingSamples (1);
    ASSERT_EQ (sequencer().pending.size(), 1u);
    // An odd step starts a third of a step late while the next even step stays on the grid, so two
    // thirds of 0.25 remain. Half of that is about 0.0833 beat.
    EXPECT_NEAR (sequencer().pending.front().target, 0.25 * (1.0 - 1.0 / 3.0) / 2, 1.0e-6);
}

TEST_F (SequencerTest, RepeatVelocitiesFollowTheirMode)
{
    struct Case { int velocity; int mode; int times; std::vector<int> expected; };

    // Only the repeats are listed, not the hit itself. Rising gives repeat k the share k / times,
    // so 100 with 4 times yields 25, 50 and 75; Fading runs the same shares backwards. Velocity 1
    // over 6 times would round down to 0 and is raised to 1.
    const Case cases[] = {
        { 100,  0, 4, { 100, 100, 100 } },    // Constant
        { 100,  1, 4, { 25, 50, 75 } },       // Rising
        { 100,  2, 4, { 75, 50, 25 } },       // Fading
        {   1,  1, 6, { 1, 1, 1, 1, 1 } },    // never below 1
        { 100, -1, 4, { 25, 50, 75 } },       // a stored text not in the table rises
        {  90,  0, 1, {} },                   // no repeat
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", velocity " + juce::String (c.velocity));
        auto cell = cellOn (c.velocity);
        cell.repeatVelocity = c.mode;
        cell.repeatTimes = c.times;
        sequencer().setNote (0, 0, cell);
        sequencer().turnOn (true);
        runSamples (1);

        std::vector<int> velocities;

        for (auto& repeat : sequencer().pending)
            velocities.push_back (repeat.velocity);

        EXPECT_EQ (velocities, c.expected);
        sequencer().turnOff();
    }
}

TEST_F (SequencerTest, RepeatFiresOnceItsStepHasRunItsTarget)
{
    auto cell = cellOn();
    cell.repeatTimes = 2;   // one repeat at half a step: 0.125 beat
    sequencer().setNote (0, 0, cell);
    sequencer().turnOn (true);
    runSamples (1);
    ASSERT_EQ (sequencer().pending.size(), 1u);

    // Created in sample 1, first advanced in sample 2: due once 0.125 beat has run.
    const int due = 1 + sampleOfBeat (0.125);
    // Together with the sample already run this makes 2757, one short of the due sample. The two
    // samples after it leave one spare for rounding in the running sum.
    runSamples (due - 2);
    EXPECT_EQ (sequencer().pending.size(), 1u);
    runSamples (2);
    EXPECT_TRUE (sequencer().pending.empty());
}

TEST_F (SequencerTest, StoredRepeatCountsOutsideTheTableAreBounded)
{
    // Counts far above the limit must not flood the list, and zero or negative counts must not be
    // taken for huge ones.
    for (int times : { 1000000, std::numeric_limits<int>::max(), 0, -5 })
    {
        SCOPED_TRACE (times);
        auto cell = cellOn();
        cell.repeatTimes = times;
        // The rising mode scales the velocity by the repeat number, and the largest int times 2 no
        // longer fits an int, so the velocity has to be brought into range before the scaling.
        cell.velocity = std::numeric_limits<int>::max();
        cell.repeatVelocity = 1;
        sequencer().setNote (0, 0, cell);
        sequencer().turnOn (true);
        runSamples (1);

        EXPECT_LE ((int) sequencer().pending.size(), Sequencer::MAX_REPEAT_TIMES - 1);

        for (auto& repeat : sequencer().pending)
        {
            EXPECT_GE (repeat.velocity, 1);
            EXPECT_LE (repeat.velocity, 127);
        }

        sequencer().turnOff();
    }
}

TEST_F (SequencerTest, TurningOnEmptiesPendingRepeatsButTurningOffKeepsThem)
{
    auto cell = cellOn();
    cell.repeatTimes = 4;
    sequencer().setNote (0, 0, cell);
    sequencer().turnOn (true);
    runSamples (1);
    ASSERT_EQ (sequencer().pending.size(), 3u);

    sequencer().turnOff();
    EXPECT_EQ (sequencer().pending.size(), 3u);

    // Nothing plays while off, not even a sample that was already under way.
    step();
    // step() was called directly here, past the on check in runSamples(), so processSample()
    // itself has to leave the repeats alone.
    EXPECT_EQ (sequencer().pending.size(), 3u);

    sequencer().turnOn (false);
    EXPECT_TRUE (sequencer().pending.empty());
}

//==============================================================================
TEST_F (SequencerTest, GrowingTheLengthRepeatsThePattern)
{
    // Step s gets one cell on pad s % 8 with velocity s + 1, so each copy can be traced to its
    // source.
    for (int s = 0; s < 16; ++s)
        sequencer().setNote (s, s % 8, cellOn (s + 1));

    // Each growth copies what was visible before it: the first 16 steps into 16 to 31, then those
    // 32 into 32 to 63.
    sequencer().setNumSteps (32);
    sequencer().setNumSteps (64);
    EXPECT_EQ (sequencer().numSteps.load(), 64);

    for (int s = 0; s < 64; ++s)
    {
        SCOPED_TRACE (s);
        // Step 37, for example, mirrors step 5: pad 5, velocity 6.
        const auto& cell = sequencer().steps[(size_t) s][(size_t) (s % 16 % 8)];
        EXPECT_TRUE (cell.on);
        EXPECT_EQ (cell.velocity, s % 16 + 1);
    }
}

TEST_F (SequencerTest, ShrinkingAndGrowingAgainReplacesHiddenCellsWithCopies)
{
    sequencer().setNumSteps (64);
    sequencer().setNote (0, 0, cellOn (10));
    sequencer().setNote (40, 3, cellOn (20));

    sequencer().setNumSteps (16);
    EXPECT_TRUE (sequencer().steps[40][3].on);   // hidden, not gone

    // Growing from 16 straight to 64 writes the 16 visible steps three more times, over whatever
    // the hidden steps held.
    sequencer().setNumSteps (64);

    for (int s : { 0, 16, 32, 48 })
        EXPECT_EQ (sequencer().steps[(size_t) s][0].velocity, 10) << s;

    // Step 40 is now a copy of step 8 (40 % 16), which was off.
    EXPECT_FALSE (sequencer().steps[40][3].on);
}

TEST_F (SequencerTest, ThirtyTwoToSixtyFourCopiesOnce)
{
    sequencer().setNumSteps (32);
    // Step 20 lies in the second half of the 32 steps, so a copy of the first 16 alone would miss
    // it. Its copy belongs at 20 + 32 = 52.
    sequencer().setNote (20, 1, cellOn (33));
    sequencer().setNumSteps (64);

    EXPECT_TRUE (sequencer().steps[20][1].on);
    EXPECT_TRUE (sequencer().steps[52][1].on);
    EXPECT_EQ (sequencer().steps[52][1].velocity, 33);
}

TEST_F (SequencerTest, LengthsOutsideTheTableKeepTheOldLength)
{
    sequencer().setNumSteps (32);

    // Being a multiple of 16 is not enough: 48 is refused as well.
    for (int n : { 0, -16, 1, 15, 48, 65, 128, std::numeric_limits<int>::max() })
    {
        sequencer().setNumSteps (n);
        EXPECT_EQ (sequencer().numSteps.load(), 32) << n;
    }

    // Playing on after a refused length walks only the 32 steps.
    sequencer().turnOn (true);
    // The 33rd firing is step 32, which must be pattern step 0 again.
    EXPECT_EQ (firingSamples (33).size(), 33u);
    EXPECT_EQ ((sequencer().step.load() - 1) % sequencer().numSteps.load(), 0);
}

TEST_F (SequencerTest, ClearResetsOnlyTheVisibleSteps)
{
    sequencer().setNumSteps (64);
    auto cell = cellOn (70);
    cell.repeatTimes = 3;
    cell.repeatRate = 2;
    cell.repeatVelocity = 1;
    sequencer().setNote (3, 4, cell);
    sequencer().setNote (20, 4, cell);
    // Puts step 20 outside the visible pattern while its cell stays stored, so clear() must pass
    // it by.
    sequencer().setNumSteps (16);

    sequencer().clear();

    const auto& cleared = sequencer().steps[3][4];
    EXPECT_FALSE (cleared.on);
    EXPECT_EQ (cleared.velocity, 90);
    EXPECT_EQ (cleared.repeatTimes, 1);
    EXPECT_EQ (cleared.repeatRate, 0);
    EXPECT_EQ (cleared.repeatVelocity, 0);
    EXPECT_TRUE (sequencer().steps[20][4].on);
}

TEST_F (SequencerTest, SetNoteIgnoresCellsOutsideThePattern)
{
    // One below and one past the end of each index: steps run from 0 to 63 whatever the length,
    // pads from 0 to 7.
    for (auto [s, pad] : { std::pair { -1, 0 }, { 64, 0 }, { 0, -1 }, { 0, 8 } })
        sequencer().setNote (s, pad, cellOn());

    for (auto& step : sequencer().steps)
        for (auto& cell : step)
            EXPECT_FALSE (cell.on);
}

//==============================================================================
TEST_F (SequencerTest, ChangingTheRateWhilePlayingFiresTheNextStepAtOnce)
{
    sequencer().turnOn (true);
    // Steps 0 to 4 have fired and the position is about 1 beat, where step 4 was due.
    firingSamples (5);
    ASSERT_EQ (sequencer().step.load(), 5);

    sequencer().setRate (0);
    EXPECT_DOUBLE_EQ (sequencer().stepLength, 0.5);
    // The step counter is kept and the position moved to match it: 5 * 0.5 = 2.5 beats, exactly
    // where step 5 is due under the new rate.
    EXPECT_DOUBLE_EQ (sequencer().position, 2.5);

    step();
    EXPECT_EQ (sequencer().step.load(), 6);
}

TEST_F (SequencerTest, AnUnknownRateHasSixteenthSteps)
{
    sequencer().setRate (-1);
    EXPECT_EQ (sequencer().rate.load(), -1);
    EXPECT_DOUBLE_EQ (sequencer().stepLength, 0.25);
}

TEST_F (SequencerTest, TempoWithoutSenseStandsStillWithoutHanging)
{
    struct Case { int presetBpm; double sampleRate; };

    // No tempo, a backward tempo, and a sample rate of 0, which would make the advance per sample
    // a division by zero.
    for (auto c : { Case { 0, RATE }, Case { -120, RATE }, Case { 120, 0.0 } })
    {
        SCOPED_TRACE (juce::String (c.presetBpm) + " bpm at " + juce::String (c.sampleRate));
        processor->parameters.current.bpm = c.presetBpm;
        processor->parameters.sampleRate.store (c.sampleRate);
        sequencer().turnOn (true);

        runSamples (100000);
        EXPECT_LE (sequencer().step.load(), 1);   // at most step 0, at position 0
        // An infinite or NaN position would persist through later additions, so it must not arise
        // at all.
        EXPECT_TRUE (std::isfinite (sequencer().position));
        sequencer().turnOff();
    }
}

//==============================================================================
TEST_F (SequencerTest, HostStartAtQuarterSeventeenPointThreeFiresPatternStepFive)
{
    sequencer().setRate (1);
    sequencer().setHostSync (true);
    // With the host not playing, switching sync on starts nothing.
    EXPECT_FALSE (sequencer().on.load());

    sequencer().followHost (hostPosition (true, 17.3));
    EXPECT_TRUE (sequencer().on.load());
    EXPECT_TRUE (processor->parameters.hostPlaying.load());
    // 17.3 / 0.25 = 69.2, so the host is just past step 69. That step is taken as the next one,
    // and being due already at 17.25 it fires in the first sample.
    EXPECT_EQ (sequencer().step.load(), 69);
    EXPECT_DOUBLE_EQ (sequencer().position, 17.3);

    step();
    EXPECT_EQ (sequencer().step.load(), 70);
    EXPECT_EQ ((sequencer().step.load() - 1) % 16, 5);
}

TEST_F (SequencerTest, SyncedSequencerFollowsTheHostTempo)
{
    sequencer().setHostSync (true);
    sequencer().followHost (hostPosition (true, 0.0, 60.0));
    EXPECT_DOUBLE_EQ (processor->parameters.bpm.load(), 60.0);

    const auto fired = firingSamples (2);
    ASSERT_EQ (fired.size(), 2u);
    // A sixteenth at 60 bpm lasts 0.25 second or 11025 samples; the preset's 120 bpm would give
    // about half of that.
    EXPECT_NEAR (fired[1] - fired[0], (int) (0.25 * RATE), 1);
}

TEST_F (SequencerTest, HostJumpRealignsTheStep)
{
    sequencer().setHostSync (true);
    // Set by hand so that the positions below are taken as jumps during playback and not as a host
    // start.
    processor->parameters.hostPlaying.store (true);

    // Right after a step fired, the step nearest the new place counts as fired too.
    sequencer().turnOn (true);
    step();
    ASSERT_EQ (sequencer().step.load(), 1);
    sequencer().followHost (hostPosition (true, 8.0));
    // 8.0 / 0.25 is step 32. It counts as fired, so 33 comes next and the step is not sounded
    // twice around the jump.
    EXPECT_EQ (sequencer().step.load(), 33);
    EXPECT_DOUBLE_EQ (sequencer().position, 8.0);

    // Well after the last step, the nearest step is the next one and fires at once.
    sequencer().turnOn (true);
    // At 0.2 beat the position is closer to step 1 at 0.25, still to come, than to step 0 behind
    // it.
    runSamples (sampleOfBeat (0.2));
    ASSERT_EQ (sequencer().step.load(), 1);
    sequencer().followHost (hostPosition (true, 4.0));
    // 4.0 / 0.25 is step 16, this time left to fire, which the next sample does.
    EXPECT_EQ (sequencer().step.load(), 16);
    step();
    EXPECT_EQ (sequencer().step.load(), 17);

    // Small drift only moves the position.
    sequencer().followHost (hostPosition (true, 4.05));
    // 0.05 beat is a fifth of a step, too little to choose another step.
    EXPECT_EQ (sequencer().step.load(), 17);
    EXPECT_DOUBLE_EQ (sequencer().position, 4.05);
}

TEST_F (SequencerTest, HostPositionsOutOfRangeKeepTheStepCountValid)
{
    sequencer().setHostSync (true);

    // -8.0 would be step -32, and 1.0e300 / 0.25 is far beyond what an int can hold, where a plain
    // conversion is undefined. The first value arrives as a host start, the others while the host
    // already plays.
    for (double ppq : { -8.0, 1.0e300, -1.0e300 })
    {
        sequencer().followHost (hostPosition (true, ppq));
        EXPECT_GE (sequencer().step.load(), 0) << ppq;
        step();
    }
}

TEST_F (SequencerTest, HostStopTurnsASyncedSequencerOff)
{
    sequencer().setHostSync (true);
    sequencer().followHost (hostPosition (true, 0.0));
    ASSERT_TRUE (sequencer().on.load());

    sequencer().followHost (hostPosition (false, 0.5));
    EXPECT_FALSE (sequencer().on.load());
    EXPECT_FALSE (processor->parameters.hostPlaying.load());
}

TEST_F (SequencerTest, UnsyncedSequencerIgnoresTheTransport)
{
    sequencer().turnOn (true);
    sequencer().followHost (hostPosition (true, 30.0, 60.0));
    sequencer().followHost (hostPosition (false, 31.0, 60.0));

    EXPECT_TRUE (sequencer().on.load());
    EXPECT_EQ (sequencer().step.load(), 0);
    // The host's tempo is stored even without sync; it just does not drive the steps.
    EXPECT_DOUBLE_EQ (processor->parameters.bpm.load(), 60.0);

    // The preset's tempo still drives it.
    const auto fired = firingSamples (2);
    ASSERT_EQ (fired.size(), 2u);
    // 60 bpm would have given about 11025 samples.
    EXPECT_EQ (fired[1] - fired[0], 5512);
}

TEST_F (SequencerTest, RecordingCountsAsPlaying)
{
    sequencer().setHostSync (true);
    juce::AudioPlayHead::PositionInfo info;
    info.setIsRecording (true);
    // The position carries neither play flag, tempo nor ppq, so recording alone has to start the
    // sequencer, and the missing values must not prevent it.
    sequencer().followHost (info);

    EXPECT_TRUE (processor->parameters.hostPlaying.load());
    EXPECT_TRUE (sequencer().on.load());
}

TEST_F (SequencerTest, SwitchingSyncOnFollowsTheHostsPlayState)
{
    // The host plays: restart from step 1.
    processor->parameters.hostPlaying.store (true);
    sequencer().setHostSync (true);
    EXPECT_TRUE (sequencer().on.load());
    // No host position has come in yet, so the start is the same as with turnOn (false).
    EXPECT_EQ (sequencer().step.load(), 1);

    // Sync off changes nothing else.
    sequencer().setHostSync (false);
    EXPECT_TRUE (sequencer().on.load());
    EXPECT_FALSE (sequencer().hostSync.load());

    // The host is stopped: a playing sequencer stops.
    processor->parameters.hostPlaying.store (false);
    // The sequencer still runs from the first part, which gives this call something to stop.
    sequencer().setHostSync (true);
    EXPECT_FALSE (sequencer().on.load());
    EXPECT_TRUE (sequencer().hostSync.load());
}

//==============================================================================
TEST_F (SequencerTest, ChangeMessagesGoOutForWhatTheUserInterfaceShows)
{
    struct Case { const char* name; std::function<void (Sequencer&)> operation; bool sends; };

    // The cases run in this order on one sequencer: turnOff finds it on, and the refused length
    // meets a pattern of 32 steps.
    const Case cases[] = {
        { "turnOn",      [] (Sequencer& s) { s.turnOn (true); },              true },
        { "turnOff",     [] (Sequencer& s) { s.turnOff(); },                  true },
        { "setNumSteps", [] (Sequencer& s) { s.setNumSteps (32); },           true },
        { "clear",       [] (Sequencer& s) { s.clear(); },                    true },
        { "setEditMode", [] (Sequencer& s) { s.setEditMode (2); },            true },
        { "setRate",     [] (Sequencer& s) { s.setRate (0); },                false },
        { "setNote",     [] (Sequencer& s) { s.setNote (0, 0, cellOn()); },   false },
        { "bad length",  [] (Sequencer& s) { s.setNumSteps (0); },            false },
    };

    for (auto& c : cases)
    {
        // A new counter for each case keeps the messages of earlier cases out of the count.
        ChangeCounter counter (sequencer());
        c.operation (sequencer());
        EXPECT_EQ (counter.delivered(), c.sends ? 1 : 0) << c.name;
    }
}

TEST_F (SequencerTest, EveryFiredStepSendsAChangeMessage)
{
    sequencer().turnOn (true);
    // Made only after turnOn(), which sends a message of its own.
    ChangeCounter counter (sequencer());

    // Counted under the lock, and sent by the editor's tick.
    runSamples (1);   // step 0, with no cell on
    // processSample() runs under the lock and only notes that a message is due; this call sends
    // it.
    processor->announcePendingChanges();
    EXPECT_EQ (counter.delivered(), 1);

    // Step 1 is more than 5000 samples away, so nothing fires and the total has to stay at 1.
    runSamples (100);
    processor->announcePendingChanges();
    EXPECT_EQ (counter.delivered(), 1);
}

TEST_F (SequencerTest, EditingThePatternDoesNotMarkTheStateModified)
{
    processor->parameters.dirty.store (false);

    sequencer().setNote (0, 0, cellOn());
    sequencer().setRate (0);
    sequencer().setNumSteps (64);
    sequencer().setEditMode (1);
    sequencer().setHostSync (true);
    sequencer().clear();

    EXPECT_FALSE (processor->parameters.dirty.load());
}

TEST_F (SequencerTest, PlaysWhileTheMessageThreadEditsAndToggles)
{
    for (int s = 0; s < 16; ++s)
        sequencer().setNote (s, s % 8, cellOn());

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        // The flag is read without the lock, so a stop can fall between this check and the sample;
        // processSample() has to cope with having been turned off meanwhile.
        while (! done.load())
            if (sequencer().on.load())
                step();
    });

    for (int round = 0; round < 2000; ++round)
    {
        sequencer().turnOn (round % 2 == 0);
        auto cell = cellOn (round % 127 + 1);
        cell.repeatTimes = 1 + round % 6;
        // Covers all 64 steps, so hidden cells are written too while the length changes between
        // rounds.
        sequencer().setNote (round % 64, round % 8, cell);
        sequencer().setNumSteps (Sequencer::NUM_STEPS[round % 3]);
        sequencer().setRate (round % 2);
        sequencer().turnOff();
    }

    // Must come before the join, since the thread's loop ends on nothing else.
    done.store (true);
    audio.join();
    // The last call of each round is turnOff(), and no sample played after it may turn the
    // sequencer on again.
    EXPECT_FALSE (sequencer().on.load());
}

//==============================================================================
// What the sequencer triggers: voices in the engine core, through the audio callback.

namespace
{
    /** A host transport that the test moves by hand. */
    class StubPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return info; }

        PositionInfo info;
    };
}

class SequencerVoicesTest : public SequencerTest
{
protected:
    void SetUp() override
    {
        // Has to run first, as it prepares the processor used below.
        SequencerTest::SetUp();

        // Each pad gets a sample that is ready to play, so that a missing voice can be put down to
        // the sequencer or the mute and not to an empty pad.
        for (int p = 0; p < velmora::NUM_PADS; ++p)
            PadSamples::makeLive (processor->getPad (p), PadSamples::hit());

        processor->setPlayConfigDetails (0, 2, RATE, 512);
        processor->prepareToPlay (RATE, 512);
    }

    /** Voices the next block starts with: also those the test's own stepping handed over. */
    size_t voiceCount()
    {
        return (size_t) liveVoices (*processor).size();
    }

    /** The sequencer follows a host that plays at 120 bpm from this position. */
    void followAPlayingHost (double ppq)
    {
        // Sync goes on before the host reports playing, so the sequencer is still off here. The
        // first block reads the play head and starts it.
        sequencer().setHostSync (true);
        processor->setPlayHead (&host);
        host.info.setIsPlaying (true);
        host.info.setBpm (120.0);
        host.info.setPpqPosition (ppq);
    }

    /** One block of the audio callback. */
    void runBlock (int numSamples)
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), numSamples);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // The processor keeps only a pointer to this, and as a member of the derived class it is
    // destroyed before the base fixture's members. Tests that set it therefore end by setting the
    // play head back to null.
    StubPlayHead host;
};

TEST_F (SequencerVoicesTest, AStepSoundsItsCellsThroughTheAudioCallback)
{
    sequencer().setNote (1, 3, cellOn());
    sequencer().turnOn (true);

    // Step 1 is due at 0.25 beat: the sample 5512 after step 0's.
    runBlock (5512);
    EXPECT_EQ (voiceCount(), 0u);
    runBlock (1);
    EXPECT_EQ (voiceCount(), 1u);
}

TEST_F (SequencerVoicesTest, RepeatsTriggerTheirVoicesOnTime)
{
    auto cell = cellOn (100);
    cell.repeatTimes = 4;
    cell.repeatVelocity = 1;
    sequencer().setNote (0, 0, cell);
    sequencer().turnOn (true);

    // The hit in sample 1, then repeats every sixteenth of a beat (1378.125 samples).
    std::vector<int> voiceStarts;
    size_t last = 0;

    // The last repeat starts near sample 4136 and step 1, at 5513, has no cell on, so 6000 samples
    // see exactly these four voices.
    for (int i = 1; i <= 6000; ++i)
    {
        step();

        // step() runs the sequencer without rendering a block, so started voices do not play out
        // and a change in the count marks a new one.
        if (voiceCount() != last)
        {
            voiceStarts.push_back (i);
            last = voiceCount();
        }
    }

    ASSERT_EQ (voiceStarts.size(), 4u);
    EXPECT_EQ (voiceStarts[0], 1);

    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR (voiceStarts[(size_t) k], 1 + std::ceil (k * 0.0625 * 22050.0), 1) << k;

    auto& voices = liveVoices (*processor);
    ASSERT_EQ (voices.size(), 4);
    // Voice 0 is the hit, voices 1 to 3 are the repeats with velocities 25, 50 and 75.
    EXPECT_LT (voices[1].gain, voices[3].gain);   // rising
}

TEST_F (SequencerVoicesTest, AMutedPadGetsNoVoiceButItsStepsAdvance)
{
    // The parameter's name counts pads from 1, so this mutes the pad with index 1.
    setParameter (Parameters::PAD2_MUTE, 1.0f);
    auto cell = cellOn();
    cell.repeatTimes = 3;
    sequencer().setNote (0, 1, cell);
    sequencer().setNote (1, 1, cell);
    sequencer().turnOn (true);

    runSamples (sampleOfBeat (0.5));
    EXPECT_EQ (voiceCount(), 0u);
    // Steps 0, 1 and 2 are due at 0, 0.25 and 0.5 beat, all within these 11025 samples.
    EXPECT_EQ (sequencer().step.load(), 3);
}

TEST_F (SequencerVoicesTest, StoppingFadesEverythingThatSounds)
{
    sequencer().setNote (0, 0, cellOn());
    sequencer().setNote (0, 1, cellOn());
    sequencer().turnOn (true);
    runSamples (1);
    ASSERT_EQ (voiceCount(), 2u);

    sequencer().turnOff();

    // Stopping marks the voices as fading and does not remove them, so both are still there to
    // look at.
    for (auto& voice : liveVoices (*processor))
        EXPECT_TRUE (voice.fadingOut);
}

TEST_F (SequencerVoicesTest, HostStartAtQuarterSeventeenPointThreeSoundsStepFiveAtOnce)
{
    sequencer().setNote (5, 2, cellOn());
    followAPlayingHost (17.3);
    // A single sample is enough: the start must be picked up from the play head and step 69, which
    // is pattern step 5, sounded within the same block.
    runBlock (1);
    EXPECT_TRUE (sequencer().on.load());
    EXPECT_EQ (voiceCount(), 1u);
    EXPECT_EQ (sequencer().step.load(), 70);
    processor->setPlayHead (nullptr);
}

TEST_F (SequencerVoicesTest, HostStopTurnsTheSyncedSequencerOffAndFadesItsVoices)
{
    sequencer().setNote (0, 0, cellOn());
    sequencer().setHostSync (true);
    processor->setPlayHead (&host);
    host.info.setIsPlaying (true);
    host.info.setPpqPosition (0.0);
    runBlock (64);
    ASSERT_EQ (voiceCount(), 1u);

    host.info.setIsPlaying (false);
    runBlock (64);
    EXPECT_FALSE (sequencer().on.load());

    {
        auto& voices = liveVoices (*processor);
        // Without this the loop below would pass on an empty list and show nothing about the fade.
        ASSERT_FALSE (voices.empty());

        for (auto& voice : voices)
            EXPECT_TRUE (voice.fadingOut);
    }

    // With sync off the host's stop does not stop the sequencer.
    sequencer().setHostSync (false);
    sequencer().turnOn (true);
    // The host has to be seen playing for one block first, or the block after it would bring no
    // change from playing to stopped.
    host.info.setIsPlaying (true);
    runBlock (64);
    host.info.setIsPlaying (false);
    runBlock (64);
    EXPECT_TRUE (sequencer().on.load());
    processor->setPlayHead (nullptr);
}

TEST_F (SequencerVoicesTest, AStopWhileAnotherThreadHoldsTheVoiceLockNeverHoldsUpTheCallback)
{
    // Following the host, the callback takes the sequencer's lock in every block.
    followAPlayingHost (0.0);
    runBlock (64);
    ASSERT_TRUE (sequencer().on.load());

    // Done before voiceLock is taken below, since a trigger can need that lock itself.
    processor->noteOn (processor->getPad (0), 100, false);

    // The builder, a pad's thread or a trigger holds voiceLock and is preempted there.
    // However the case ends, the lock is let go before the other threads are joined,
    // so that it fails rather than hangs.
    std::unique_lock<std::mutex> voiceLock (processor->voiceLock);
    // Left empty for now, so that the guard below can refer to them before they start.
    std::thread stopper, audio;

    // Declared after the lock and the threads, so it is destroyed before them, also when a failed
    // ASSERT leaves the test early. A std::thread destroyed while still joinable ends the whole
    // program.
    struct LetGoAndJoin
    {
        std::unique_lock<std::mutex>& lock;
        std::thread& first;
        std::thread& second;

        ~LetGoAndJoin()
        {
            // On the normal path the lock is already released and the threads joined by hand.
            // Unlocking a unique_lock that does not own its mutex throws, and so does joining
            // twice, hence the checks.
            if (lock.owns_lock())
                lock.unlock();

            for (auto* thread : { &first, &second })
                if (thread->joinable())
                    thread->join();
        }
    } letGoAndJoin { voiceLock, stopper, audio };

    // Only a limit for the failing case: a call that waits for voiceLock would otherwise block the
    // test for good.
    const auto bound = std::chrono::seconds (10);
    std::promise<void> stopReturned, blockReturned;
    auto stopDone = stopReturned.get_future();
    auto blockDone = blockReturned.get_future();

    // The promise is fulfilled only after turnOff() returns, so its future tells whether the stop
    // got through while voiceLock is held here.
    stopper = std::thread ([&] { sequencer().turnOff(); stopReturned.set_value(); });

    // The stop has begun: the sequencer is off, its fade perhaps still on the way.
    const auto deadline = std::chrono::steady_clock::now() + bound;

    while (sequencer().on.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    ASSERT_FALSE (sequencer().on.load());

    // Started only once the sequencer is seen off, so that the block meets a stop in progress or
    // just finished, with voiceLock still taken.
    audio = std::thread ([&] { runBlock (64); blockReturned.set_value(); });

    // These are EXPECTs so that a timeout still goes on to the unlock and the joins below.
    EXPECT_TRUE (blockDone.wait_for (bound) == std::future_status::ready) << "the block waited for voiceLock";
    EXPECT_TRUE (stopDone.wait_for (bound) == std::future_status::ready) << "the stop waited for voiceLock";

    // Has to come before the joins: a thread that does wait for voiceLock could not end otherwise.
    voiceLock.unlock();
    audio.join();
    stopper.join();

    // The hit handed over before the stop fades.
    ASSERT_EQ (processor->voices.size(), 1);
    EXPECT_TRUE (processor->voices[0].fadingOut);
    processor->setPlayHead (nullptr);
}
