// What the audio callback may not do: allocate, free or post a message. This program
// links the allocation counter, which replaces the heap functions for the whole process
// (except in a sanitizer build, where the heap case skips).

#include "AllocationCounter.h"
#include "EditorFixture.h"
#include "HostTransport.h"
#include "PadSamples.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    constexpr double RATE = 48000.0;
    constexpr int BLOCK = 128;

    /** A kit that exercises every path of the callback: pads of several lengths, choke
        groups, pans and filters, and a pattern with note repeats at a fast tempo. */
    void setUpBusyKit (VelmoraAudioProcessor& processor)
    {
        for (int i = 0; i < velmora::NUM_PADS; ++i)
        {
            PadSamples::makeLive (processor.getPad (i), PadSamples::hit (3000 + 2500 * i));
            processor.getPad (i).setBus (i % 3);
            setHostParameter (processor, Parameters::forPad (Parameters::PAD1_CHOKE, i), (float) (i % 3));
            setHostParameter (processor, Parameters::forPad (Parameters::PAD1_PAN, i), -60.0f + 15.0f * i);
            setHostParameter (processor, Parameters::forPad (Parameters::PAD1_LOW, i), i % 2 == 0 ? 80.0f : 20.0f);
            setHostParameter (processor, Parameters::forPad (Parameters::PAD1_HIGH, i), i % 3 == 0 ? 9000.0f : 20000.0f);
        }

        processor.parameters.current.bpm = 600;

        for (int step = 0; step < 16; ++step)
            for (int pad = 0; pad < velmora::NUM_PADS; ++pad)
                if ((step + pad) % 3 == 0)
                    processor.sequencer.setNote (step, pad, { true, 50 + 5 * pad, 1 + step % 6, step % 3, step % 3 });
    }

    /** Runs blocks on a thread of its own, as a device or host would, counting the heap
        calls made inside processBlock; MIDI hits in every block, Master Pitch changed by
        automation from this thread (so that no trigger finds its sound as before), and
        the host's transport started and stopped. */
    class AudioThread
    {
    public:
        AudioThread (VelmoraAudioProcessor& p, HostTransport& t, int blocks)
            : processor (p), transport (t), numBlocks (blocks)
        {
            // Everything this thread needs is made before it starts.
            buffer.setSize (processor.getTotalNumOutputChannels(), BLOCK);

            for (int b = 0; b < numBlocks; ++b)
            {
                midi.emplace_back();

                for (int k = 0; k < 3; ++k)
                    midi.back().addEvent (juce::MidiMessage::noteOn (1 + k, 36 + (b * 3 + k * 5) % 8, (juce::uint8) (40 + k * 30)),
                                          (b * 17 + k * 41) % BLOCK);
            }

            thread = std::thread ([this] { run(); });
        }

        ~AudioThread() { join(); }

        void join()
        {
            if (thread.joinable())
                thread.join();
        }

        std::atomic<long long> heapCalls { 0 };
        std::atomic<bool> silentOrFinite { true };

    private:
        void run()
        {
            auto* masterPitch = processor.getParameter (Parameters::MASTER_PITCH);

            for (int b = 0; b < numBlocks; ++b)
            {
                transport.playing.store ((b / 60) % 2 == 0);
                transport.ppq.store (b * BLOCK / RATE * transport.bpm.load() / 60.0);
                masterPitch->setValueNotifyingHost (masterPitch->convertTo0to1 ((float) (b % 9) - 4.0f));

                AllocationCounter::reset();
                {
                    AllocationCounter::Scope counting;
                    processor.processBlock (buffer, midi[(size_t) b]);
                }
                heapCalls += AllocationCounter::count();

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < BLOCK; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            silentOrFinite.store (false);
            }
        }

        VelmoraAudioProcessor& processor;
        HostTransport& transport;
        const int numBlocks;
        juce::AudioBuffer<float> buffer;
        std::vector<juce::MidiBuffer> midi;
        std::thread thread;
    };
}

class AudioThreadTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        transport.bpm.store (140.0);
        processor->setPlayHead (&transport);
        processor->prepareToPlay (RATE, BLOCK);
        setUpBusyKit (*processor);
        processor->sequencer.setHostSync (true);
    }

    void TearDown() override
    {
        processor->setPlayHead (nullptr);
        EditorFixture::TearDown();
    }

    HostTransport transport;
};

TEST_F (AudioThreadTest, BlocksAllocateAndFreeNothingWhileTheWindowListens)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << AllocationCounter::whyNotCounting();

    // The window is open and its tiles and step grid listen; the message thread runs
    // its loop (the editor's tick among it) the whole time.
    AudioThread audio (*processor, transport, 600);

    for (int round = 0; round < 400 && audio.heapCalls.load() == 0; ++round)
    {
        setParameter (Parameters::forPad (Parameters::PAD1_PITCH, round % 8), (float) (round % 7) - 3.0f);
        pumpMessages (2);
    }

    audio.join();
    EXPECT_EQ (audio.heapCalls.load(), 0);
    EXPECT_TRUE (audio.silentOrFinite.load());
}

TEST_F (AudioThreadTest, HitsAndStepsReachTheWindowThroughItsTickOnly)
{
    editor.reset();
    ChangeCounter padChanges (processor->getPad (0));
    ChangeCounter sequencerChanges (processor->sequencer);

    AudioThread audio (*processor, transport, 200);
    audio.join();

    // Nothing was posted from the audio thread...
    pumpMessages (20);
    EXPECT_EQ (padChanges.delivered(), 0);
    EXPECT_EQ (sequencerChanges.delivered(), 0);

    // ...the window's tick announces what it counted.
    openEditor();
    editor->timerCallback();
    EXPECT_EQ (padChanges.delivered(), 1);
    EXPECT_EQ (sequencerChanges.delivered(), 1);
}
