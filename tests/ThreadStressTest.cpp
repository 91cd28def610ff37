// The audio callback on a thread of its own while the message thread changes everything
// it can and pads generate: no crash, no sound that is not a number, and (in the
// thread-sanitizer build that runs it too) no data race.

#include "HostTransport.h"
#include "PadSamples.h"
#include "ProcessorFixture.h"
#include "TestHome.h"

#include "engine/Model.h"
#include "engine/PadEnvelope.h"
#include "engine/Profile.h"
#include "engine/WavFileWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace
{
    constexpr double RATE = 44100.0;
    constexpr int BLOCK = 256;

    /** Plays blocks with MIDI hits until told to stop, and watches what comes out. */
    class AudioThread
    {
    public:
        // Fills the buffer and the MIDI blocks before the thread starts, since run() uses both
        // without a lock. The processor and the transport must outlive this object.
        explicit AudioThread (VelmoraAudioProcessor& p, HostTransport& t)
            : processor (p), transport (t)
        {
            buffer.setSize (processor.getTotalNumOutputChannels(), BLOCK);

            // Channel 1 plays notes 36 to 43 with velocities from 30 to 114, and channel 2 plays
            // the same eight notes in another order, as k * 3 % 8 visits each once. The remainder
            // by BLOCK keeps each event inside its block: for k = 7, 259 % 256 = 3.
            for (int k = 0; k < 8; ++k)
            {
                midi.emplace_back();
                midi.back().addEvent (juce::MidiMessage::noteOn (1, 36 + k, (juce::uint8) (30 + 12 * k)), (k * 37) % BLOCK);
                midi.back().addEvent (juce::MidiMessage::noteOn (2, 36 + (k * 3) % 8, (juce::uint8) 100), (k * 91) % BLOCK);
            }

            // Started from the constructor's body, when all members, the done flag among them, are
            // already initialised.
            thread = std::thread ([this] { run(); });
        }

        // Destroying a std::thread that is still joinable ends the program, so the join also has
        // to happen when a test leaves early.
        ~AudioThread() { stop(); }

        // May be called twice: after the first join the thread is no longer joinable.
        void stop()
        {
            done.store (true);

            if (thread.joinable())
                thread.join();
        }

        std::atomic<int> blocks { 0 };
        std::atomic<bool> finite { true };
        std::atomic<int> mostVoices { 0 };   ///< the live list's size, read where it lives

    private:
        void run()
        {
            while (! done.load())
            {
                const int b = blocks.load();
                transport.playing.store ((b / 200) % 4 != 3);
                transport.ppq.store (b * BLOCK / RATE * transport.bpm.load() / 60.0);
                processor.processBlock (buffer, midi[(size_t) b % midi.size()]);

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    if (! std::isfinite (buffer.getMagnitude (c, 0, BLOCK)))
                        finite.store (false);

                mostVoices.store (std::max (mostVoices.load(), processor.voices.size()));
                blocks.store (b + 1);
            }
        }

        VelmoraAudioProcessor& processor;
        HostTransport& transport;
        juce::AudioBuffer<float> buffer;
        std::vector<juce::MidiBuffer> midi;
        std::atomic<bool> done { false };
        std::thread thread;
    };
}

// Gives the processor factory presets, live samples, a file to import and a saved state, so that
// the operations in change() have material to work on.
class ThreadStress : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        ASSERT_TRUE (TestHome::installFactoryPresets());
        // Needs the installed files, so it follows the installation; change() takes a remainder by
        // the size of this list, which must not be zero.
        processor->parameters.refreshPresets (true);
        ASSERT_FALSE (processor->parameters.factoryPresets.empty());

        transport.bpm.store (128.0);
        transport.playing.store (true);
        processor->setPlayHead (&transport);
        processor->prepareToPlay (RATE, BLOCK);

        for (int i = 0; i < velmora::NUM_PADS; ++i)
            PadSamples::makeLive (processor->getPad (i), PadSamples::hit (4000 + 1500 * i));

        juce::AudioBuffer<float> hit (1, 20000);
        const auto samples = PadSamples::hit (20000);
        hit.copyFrom (0, 0, samples.data(), (int) samples.size());
        ASSERT_TRUE (WavFileWriter::write (importFile, hit, RATE, 16));

        // Taken last, so that restoring it brings back pads that already have samples.
        processor->getStateInformation (savedState);
    }

    void TearDown() override
    {
        // Generations started by the last rounds may still be running and must finish before the
        // processor goes.
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            waitUntil ([&] { return ! processor->getPad (i).isBusy(); });

        // The transport is a member of this fixture, so the processor lets go of it before
        // teardown. The bypass setting lives in the profile outside the processor and would
        // otherwise carry over into later cases.
        processor->setPlayHead (nullptr);
        Core::getProfile().removeValue (Profile::BYPASS);
        ProcessorFixture::TearDown();
    }

    // Wraps the index, so callers can pass p + 1 for the last pad.
    Pad& pad (int i) { return processor->getPad (i % velmora::NUM_PADS); }

    /** One of the message thread's engine operations, chosen by the round. */
    void change (int round)
    {
        auto& sequencer = processor->sequencer;
        auto& parameters = processor->parameters;
        const int p = round % velmora::NUM_PADS;

        const std::function<void()> operations[] = {
            [&] { parameters.loadStateFromPreset (parameters.factoryPresets[(size_t) round % parameters.factoryPresets.size()],
                                                  *processor, processor->apvts); },
            [&] { processor->setStateInformation (savedState.getData(), (int) savedState.getSize()); },
            [&] { pad (p).setEnvelope (Pad::SAMPLE_END, 0.5f + 0.05f * (float) (round % 10));
                  pad (p).setEnvelope (Pad::FADE_OUT, 0.02f * (float) (round % 5));
                  pad (p).setBus (round % 9); },
            [&] { setParameter (Parameters::forPad (Parameters::PAD1_PITCH, p), (float) (round % 13) - 6.0f);
                  setParameter (Parameters::forPad (Parameters::PAD1_LOW, p), 20.0f + 30.0f * (float) (round % 4));
                  setParameter (Parameters::forPad (Parameters::PAD1_CHOKE, p), (float) (round % 3));
                  setParameter (Parameters::forPad (Parameters::PAD1_MUTE, p), (float) (round % 5 == 0)); },
            [&] { sequencer.setNote (round % 16, p, { true, 60 + round % 60, 1 + round % 6, round % 3, round % 3 });
                  sequencer.setNumSteps (Sequencer::NUM_STEPS[round % 3]);
                  sequencer.setRate (round % 2); },
            [&] { if (round % 2 == 0) sequencer.turnOn (true); else sequencer.turnOff();
                  sequencer.setHostSync (round % 3 == 0); },
            [&] { pad (p).importSampleFile (importFile, round % 2 == 0); },
            [&] { processor->copyPad (p, (p + 3) % velmora::NUM_PADS); },
            [&] { processor->swapPads (p, (p + 5) % velmora::NUM_PADS); },
            [&] { pad (p).generate (round % 2 == 0); },
            [&] { pad (p).selectInstrument (round % 13, round % 3); },
            [&] { pad (p).previousSample(); pad (p + 1).nextSample(); },
            [&] { Core::getProfile().setValue (Profile::BYPASS, round % 2 == 0); },
            [&] { parameters.saveSample (pad (p));
                  pad (p).createSampleFile (round % 2); },
            [&] { parameters.saveState (*processor, processor->apvts, false, false);
                  processor->announcePendingChanges(); },
        };

        // The table's own size is the divisor, so a new operation joins the rotation by being
        // added. With 15 entries, the 240 rounds run each one 16 times.
        operations[(size_t) round % std::size (operations)]();
    }

    HostTransport transport;
    juce::MemoryBlock savedState;
    const juce::File importFile = TestHome::root().getChildFile ("hit.wav");
};

TEST_F (ThreadStress, TheAudioThreadPlaysOnWhileEverythingElseChanges)
{
    AudioThread audio (*processor, transport);

    for (int round = 0; round < 240; ++round)
    {
        change (round);
        // Delivers messages that the operation posted, so asynchronous work also overlaps with the
        // audio thread.
        pumpMessages (1);
    }

    // The pattern render shares the pads' samples with the playing voices.
    processor->sequencer.generateFiles (0);

    // Joins first, so that the two results below are final.
    audio.stop();
    // Guards the check after it: finite starts as true and would pass if no block had been played.
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_TRUE (audio.finite.load());
}

TEST (PadEnvelopeRace, AReaderNeverSeesPointsOfTwoWrites)
{
    // Every write sets all four points to one value, so that a read that mixes two
    // writes has points that differ. Two writers (writers are serialised) and two
    // readers, as the audio thread and the builder read while the message thread writes.
    // The writers go on until the readers have seen many writes go by.
    constexpr int WRITES = 100000, CHANGES_SEEN = 1000;
    PadEnvelope envelope;
    envelope.store ({ 0.0f, 0.0f, 0.0f, 0.0f });

    std::atomic<int> readersStarted { 0 };
    std::atomic<bool> writing { true };
    std::atomic<int> mixed { 0 }, distinct { 0 }; // reads that mix writes; changes the readers saw

    const auto read = [&]
    {
        float last = -1.0f;
        ++readersStarted;

        while (writing.load())
        {
            const auto points = envelope.load();

            if (points[1] != points[0] || points[2] != points[0] || points[3] != points[0])
                ++mixed;

            if (points[0] != last)
                ++distinct;

            last = points[0];
        }
    };

    const auto write = [&] (float offset)
    {
        while (readersStarted.load() < 2)
            std::this_thread::yield();

        for (int i = 1; i <= WRITES || distinct.load() < CHANGES_SEEN; ++i)
        {
            const float value = offset + (float) i / (float) WRITES;
            envelope.store ({ value, value, value, value });
        }
    };

    std::thread firstReader (read), secondReader (read);
    std::thread otherWriter (write, 2.0f);
    write (0.0f);
    otherWriter.join();
    writing.store (false);
    firstReader.join();
    secondReader.join();

    EXPECT_EQ (mixed.load(), 0) << "reads that mix two writes";
}

TEST (TriggerHandOverRace, EntriesFromSeveralThreadsArriveOnceEachInTheirThreadsOrder)
{
    // Two threads hand triggers over and a third hands stops, with no lock between
    // them, while the taker takes: every trigger arrives once, and each thread's in the
    // order it handed them over. A trigger that finds the queue full is tried again,
    // up to a bound, so that a queue that loses places fails the case instead of
    // hanging it.
    constexpr int PER_THREAD = 20000;
    TriggerHandOver handOver;
    std::atomic<int> producing { 2 };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    const auto handOverInTime = [&] (int thread, int k)
    {
        for (;;)
        {
            Voice voice;
            voice.bus = thread;
            voice.position = k;

            if (handOver.handOverTrigger (std::move (voice)))
                return true;

            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::yield();
        }
    };

    const auto produce = [&] (int thread)
    {
        for (int k = 0; k < PER_THREAD; ++k)
            if (! handOverInTime (thread, k))
                break;

        --producing;
    };

    std::thread first (produce, 0), second (produce, 1);
    std::thread stopper ([&]
    {
        do
            handOver.handOverStop();
        while (producing.load() > 0);
    });

    int next[2] = { 0, 0 };
    int outOfOrder = 0, stops = 0;

    const auto takeAll = [&]
    {
        handOver.take (std::numeric_limits<std::int64_t>::max(), [&] (TriggerHandOver::Entry& entry, bool)
        {
            if (entry.stop)
            {
                ++stops;
                return;
            }

            auto& expected = next[entry.voice.bus];
            outOfOrder += entry.voice.position != expected;
            expected = entry.voice.position + 1;
        });
    };

    while (producing.load() > 0)
        takeAll();

    first.join();
    second.join();
    stopper.join();
    takeAll();

    EXPECT_EQ (next[0], PER_THREAD);
    EXPECT_EQ (next[1], PER_THREAD);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_GT (stops, 0);
    EXPECT_EQ (handOver.waiting(), 0);
}

TEST_F (ThreadStress, TriggersAndStopsFromSeveralThreadsRaceTheCallbackWhileSamplesFlipAndBuild)
{
    AudioThread audio (*processor, transport);

    // Three threads hit the pads as fast as they can, and two of them also stop and
    // start the sequencer: all of it is handed over, in a full queue most of the time.
    std::vector<std::thread> others;

    for (int t = 0; t < 3; ++t)
        others.emplace_back ([this, t]
        {
            for (int k = 0; k < 3000; ++k)
            {
                processor->noteOn (pad (t + 3 * k), 30 + (k * 7) % 97, false);

                if (t == 0 && k % 50 == 0)
                    processor->sequencer.turnOff();

                if (t == 1 && k % 70 == 0)
                    processor->sequencer.turnOn (k % 140 == 0);
            }
        });

    // Meanwhile the message thread makes new samples live and changes what the builds
    // depend on, and hits too; the builder builds for every trigger that missed.
    for (int round = 0; round < 300; ++round)
    {
        auto& p = pad (round);

        if (! p.isBusy())
            PadSamples::makeLive (p, PadSamples::hit (2000 + 37 * (round % 50)));

        setParameter (Parameters::forPad (Parameters::PAD1_PITCH, round % 8), (float) (round % 5) - 2.0f);
        processor->noteOn (pad (round + 1), 100, false);
        pumpMessages (1);
    }

    for (auto& thread : others)
        thread.join();

    // What was handed over reaches the callback.
    EXPECT_TRUE (waitUntil ([this] { return processor->handedOverWaiting() == 0; }));

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_TRUE (audio.finite.load());
    EXPECT_LE (audio.mostVoices.load(), VoicePool::CAPACITY);
}
