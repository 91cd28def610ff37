#include "Sequencer.h"

#include "Constants.h"
#include "Core.h"
#include "PatternFiles.h"
#include "WavFileWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

const juce::StringArray Sequencer::MODE_TEXTS { "Step On/Off", "Velocity", "Note Repeat" };
const juce::StringArray Sequencer::RATE_TEXTS { "1/8", "1/16" };
const juce::StringArray Sequencer::StepNote::REPEAT_VELOCITY_TEXTS { "Constant", "Rising", "Fading" };
const juce::StringArray Sequencer::StepNote::REPEAT_RATE_TEXTS { "Sync", "1/8", "1/16" };
const int Sequencer::NUM_STEPS[3] = { 16, 32, 64 };

namespace
{
    // Step length in beats: an eighth is half a quarter note, a sixteenth a quarter of one. Any
    // rate other than 0 counts as sixteenths.
    double stepLengthOfRate (int rate)
    {
        return rate == 0 ? 0.5 : 0.25;
    }
}

Sequencer::Sequencer (Core& owner)
    : core (owner),
      steps ((size_t) MAX_STEPS, std::vector<StepNote> ((size_t) velmora::NUM_PADS))
{
    // Reserved here so that the push_back in fireStep never has to allocate on the audio thread.
    pending.reserve ((size_t) MAX_PENDING);
}

Sequencer::~Sequencer() = default;

//==============================================================================
void Sequencer::turnOn (bool fromStart)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        startLocked (fromStart);
    }

    announceChange();
}

void Sequencer::turnOff()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopLocked();
    }

    announceChange();
}

void Sequencer::startLocked (bool fromStart)
{
    position = 0.0;
    step.store (fromStart ? 0 : 1);
    pending.clear();
    on.store (true);
}

void Sequencer::stopLocked()
{
    // Still under the lock, so that a stop never comes between a step and its voices:
    // the callback steps a whole block under it, and the fade reaches the voices in
    // order with everything triggered before it. Off the callback the fade is handed
    // over without Core::voiceLock, so that the callback never waits through this lock
    // for whoever holds that one.
    on.store (false);
    core.fadeAllLiveVoices();
}

void Sequencer::setHostSync (bool sync)
{
    // Only the change from off to on acts. Switching sync off, or on again when it is on, leaves
    // playback as it is.
    if (sync && ! hostSync.load())
    {
        if (core.parameters.hostPlaying.load())
            turnOn (false);
        else if (on.load())
            turnOff();
    }

    hostSync.store (sync);
}

void Sequencer::setNumSteps (int n)
{
    // Everything that walks the pattern relies on 1 <= numSteps <= 64: a length the
    // panel cannot set comes only from a broken state, and the old length is kept.
    if (std::find (std::begin (NUM_STEPS), std::end (NUM_STEPS), n) == std::end (NUM_STEPS))
        return;

    {
        std::lock_guard<std::mutex> guard (lock);
        const int c = numSteps.load();

        // A longer pattern repeats the old one rather than bringing back hidden cells.
        if (c < n && c > 0)
            for (int i = 0; i < c; ++i)
                for (int j = 1; j < n / c && c * j + i < MAX_STEPS; ++j)
                    steps[(size_t) (c * j + i)] = steps[(size_t) i];

        numSteps.store (n);
    }

    sendChangeMessage();
}

void Sequencer::setRate (int r)
{
    std::lock_guard<std::mutex> guard (lock);
    rate.store (r);
    stepLength = stepLengthOfRate (r);

    // Due times are multiples of stepLength, so the position must be rescaled with it. With step 5
    // next, going from sixteenths to eighths puts the position at 2.5 beats, where that step is
    // due apart from swing.
    if (on.load())
        position = step.load() * stepLength;
}

void Sequencer::clear()
{
    {
        std::lock_guard<std::mutex> guard (lock);

        for (int s = 0; s < numSteps.load(); ++s)
            for (auto& cell : steps[(size_t) s])
                cell = StepNote {};
    }

    sendChangeMessage();
}

void Sequencer::setEditMode (int mode)
{
    editMode.store (mode);
    sendChangeMessage();
}

// Accepts cells beyond the current length too, up to step 63, and posts no change message.
void Sequencer::setNote (int s, int pad, const StepNote& note)
{
    if (s < 0 || s >= MAX_STEPS || pad < 0 || pad >= velmora::NUM_PADS)
        return;

    std::lock_guard<std::mutex> guard (lock);
    steps[(size_t) s][(size_t) pad] = note;
}

//==============================================================================
double Sequencer::getTempo() const
{
    return hostSync.load() ? core.parameters.bpm.load()
                           : (double) (int) core.parameters.current.bpm;
}

float Sequencer::getSwingAmount() const
{
    auto* swing = core.getParam (Parameters::SEQ_SWING);
    // Full swing of 100 gives 1/3: the odd step comes a third of a step late, so a pair of steps
    // divides 2 to 1.
    return swing != nullptr ? swing->load() / 100.0f / 3.0f : 0.0f;
}

int Sequencer::clampedRepeatTimes (const StepNote& cell)
{
    // A stored count outside 1 to 6 would flood the pending list on the audio thread.
    return juce::jlimit (1, MAX_REPEAT_TIMES, cell.repeatTimes);
}

float Sequencer::repeatSpan (int repeatRate, int stepRate)
{
    if (repeatRate == 1 && stepRate == 1)
        return 2.0f;

    if (repeatRate == 2 && stepRate == 0)
        return 0.5f;

    return 1.0f;
}

int Sequencer::repeatVelocityOf (const StepNote& cell, int k, int n)
{
    // 64-bit so that a velocity from a broken state cannot overflow the product.
    const juce::int64 v = cell.velocity;
    juce::int64 velocity;

    // With velocity 90 and 3 hits, the two repeats get 60 and 30 when fading, 30 and 60 when
    // rising. The hit itself keeps 90 in either case.
    if (cell.repeatVelocity == 0)
        velocity = v;
    else if (cell.repeatVelocity == 2)
        velocity = v * (n - k) / n;
    else
        velocity = v * k / n;

    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) 127, velocity);
}

//==============================================================================
void Sequencer::followHost (const juce::AudioPlayHead::PositionInfo& info)
{
    bool startedOrStopped;

    {
        std::unique_lock<std::mutex> guard (lock, std::defer_lock);

        if (hostSync.load())
            guard.lock();

        startedOrStopped = followHostWith (info, guard.owns_lock());
    }

    if (startedOrStopped)
        announceChange();
}

void Sequencer::followHost (const juce::AudioPlayHead::PositionInfo& info, bool callerHoldsLock)
{
    // Inside the callback the change is only counted, so it may be announced under the lock.
    if (followHostWith (info, callerHoldsLock))
        announceChange();
}

bool Sequencer::followHostWith (const juce::AudioPlayHead::PositionInfo& info, bool holdingLock)
{
    auto& parameters = core.parameters;

    // A tempo that no beat can follow would time the steps and be saved with the kit.
    if (auto hostTempo = info.getBpm(); hostTempo && std::isfinite (*hostTempo) && *hostTempo > 0.0)
        parameters.bpm.store (*hostTempo);

    const bool playing = info.getIsPlaying() || info.getIsRecording();

    // Only what the sync does needs the lock; without it, this block follows the host
    // as a sequencer that is not synced does.
    const bool synced = holdingLock && hostSync.load();

    if (playing)
    {
        bool started = false;

        if (! parameters.hostPlaying.load())
        {
            parameters.hostPlaying.store (true);

            if (synced && ! on.load())
            {
                startLocked (true);
                started = true;
            }
        }

        if (auto ppq = info.getPpqPosition())
            if (synced && on.load())
                realignTo (*ppq);

        return started;
    }

    if (parameters.hostPlaying.load())
    {
        parameters.hostPlaying.store (false);

        if (synced && on.load())
        {
            stopLocked();
            return true;
        }
    }

    return false;
}

void Sequencer::realignTo (double ppq)
{
    // Differences up to 0.1 beats only correct the position and leave the step counter alone, so
    // small drift neither skips nor repeats a step. After a jump to 3.1 beats at sixteenths, 12.4
    // rounds to step 12, due at 3.0.
    if (std::abs (position - ppq) > 0.1)
    {
        // A jump, or a start: the step nearest the host's position, or the one after it
        // when the step before it has only just fired.
        double s = std::round (ppq / stepLength);

        // position still holds the time before the jump here, so it tells how long ago the
        // previous step was due.
        if (position - (step.load() - 1) * stepLength < 0.1)
            s += 1.0;

        // The host's position is outside input: keep the step count in range.
        step.store ((int) juce::jlimit (0.0, (double) (std::numeric_limits<int>::max() / 2), s));
    }

    position = ppq;
}

void Sequencer::processSample()
{
    // The caller holds lock. turnOff may have won it after the caller looked at on.
    if (! on.load())
        return;

    const double beats = beatsPerSample();
    // Repeats advance before a step can fire, so those queued by fireStep start counting on the
    // next sample.
    advancePending (beats);
    position += beats;

    const int next = step.load();
    const float swing = (next % 2 != 0) ? getSwingAmount() : 0.0f;

    // Only odd steps are moved by swing. At sixteenths and full swing, step 1 is due at 0.25 *
    // 4/3, about 0.333 beats.
    if (position >= stepLength * (next + swing))
        fireStep();
}

double Sequencer::beatsPerSample() const
{
    const double sampleRate = core.parameters.sampleRate.load();
    // At 120 beats per minute and 48000 Hz this is 2 / 48000 beats, so a sixteenth lasts 6000
    // samples. A sample rate of 0 gives infinity or NaN, caught below.
    const double beats = getTempo() / 60.0 / sampleRate;

    // A tempo or rate from outside that makes no sense stands the sequencer still.
    return std::isfinite (beats) ? beats : 0.0;
}

void Sequencer::advancePending (double beats)
{
    for (auto it = pending.begin(); it != pending.end();)
    {
        it->elapsed += beats;

        if (it->elapsed >= it->target)
        {
            core.noteOn (core.getPad (it->pad), it->velocity, false);
            // erase returns the element after the removed one, so the loop must not step forward
            // as well.
            it = pending.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void Sequencer::fireStep()
{
    const int patternStep = step.load() % numSteps.load();
    step.store (step.load() + 1);

    const float sign = (patternStep % 2 == 0) ? 1.0f : -1.0f;
    const float swingStretch = 1.0f + sign * getSwingAmount();
    const double span = stepLength * swingStretch;
    const int stepRate = rate.load();

    for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
    {
        const auto& cell = steps[(size_t) patternStep][(size_t) pad];

        if (! cell.on)
            continue;

        core.noteOn (core.getPad (pad), cell.velocity, false);

        const int n = clampedRepeatTimes (cell);
        const double factor = repeatSpan (cell.repeatRate, stepRate);

        for (int k = 1; k < n && pending.size() < pending.capacity(); ++k)
            pending.push_back ({ 0.0, factor * span * k / n, pad, repeatVelocityOf (cell, k, n) });
    }

    // Under lock, where posting a message would take the queue's lock and write to it.
    countChange();
}

//==============================================================================
juce::StringArray Sequencer::generateFiles (int mode)
{
    const double tempo = getTempo();

    // No file has a length at a standing or backward tempo.
    if (! (tempo > 0.0) || ! std::isfinite (tempo))
        return {};

    const auto sequence = PatternFiles::createNoteSequence (*this, tempo);
    const auto file = PatternFiles::createExportFile (core.parameters.current.name, mode == 0 ? ".wav" : ".mid");
    bool written = false;

    if (mode != 0)
    {
        written = PatternFiles::writeMidiFile (sequence, file);
    }
    else if (const auto loop = PatternFiles::renderLoop (*this, sequence, tempo))
    {
        written = WavFileWriter::write (file, *loop, core.parameters.sampleRate.load(),
                                        WavFileWriter::bitDepthFromProfile());
    }

    // A failed write hands nothing to the drag: a partial file is no pattern.
    if (! written)
        return {};

    return { file.getFullPathName() };
}

void Sequencer::convertFromMidi (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // The file is read before the lock is taken, so the audio thread never waits for the disk. 2
    // or 4 is the number of steps in a quarter note at the current rate.
    const auto hits = PatternFiles::readHits (file, rate.load() == 0 ? 2 : 4, numSteps.load());

    // A file that cannot be read leaves the user's pattern as it was.
    if (! hits.has_value())
        return;

    {
        std::lock_guard<std::mutex> guard (lock);

        for (int s = 0; s < numSteps.load(); ++s)
            for (auto& cell : steps[(size_t) s])
                cell = StepNote {};

        // Hits on the same step and pad overwrite each other, so the last one's velocity stays.
        // Repeat settings go back to their defaults.
        for (auto& hit : *hits)
        {
            StepNote cell;
            cell.on = true;
            cell.velocity = hit.velocity;
            steps[(size_t) hit.step][(size_t) hit.pad] = cell;
        }
    }

    sendChangeMessage();
}
