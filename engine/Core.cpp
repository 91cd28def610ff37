#include "Core.h"

#include "Constants.h"
#include "Model.h"
#include "Profile.h"
#include "SampleGenerator.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // The sound parameters that travel with a pad's sound on copy and swap:
    // gain, velocity sensitivity, pan, pitch, low cut, high cut, variation.
    constexpr Parameters::ParamID SOUND_PARAMETER_BLOCKS[] = {
        Parameters::PAD1_GAIN, Parameters::PAD1_VELSENS, Parameters::PAD1_PAN, Parameters::PAD1_PITCH,
        Parameters::PAD1_LOW,  Parameters::PAD1_HIGH,    Parameters::PAD1_VAR
    };

    bool isNonZero (const std::atomic<float>* value)
    {
        return value != nullptr && value->load() != 0.0f;
    }

    bool isValidPadIndex (int i)
    {
        return i >= 0 && i < velmora::NUM_PADS;
    }
}

Core::Core()
    : model (&Model::getInstance()),
      sequencer (*this)
{
    // The settings store reads its file now, on this thread, rather than at a first
    // trigger on the audio thread.
    getProfile();

    parameters.sampleFileMoved = [this] (const juce::File& from, const juce::String& to) { repointSampleFiles (from, to); };
    parameters.startOverviewScan();

    for (int i = 0; i < velmora::NUM_PADS; ++i)
        pads[(size_t) i] = std::make_unique<Pad> (*this, i);

    registerAudioFormats();
    installCrashHandler();

    builder.start();
}

Core::~Core()
{
    stopEngineThreads();
}

void Core::stopEngineThreads()
{
    builder.stop();

    for (auto& pad : pads)
        if (pad != nullptr)
            pad->waitForGeneration();

    parameters.stopOverviewScan();

    // A failing load posts its warning to the message queue; when the last instance
    // goes, the framework takes that queue down right after this destructor.
    if (model != nullptr)
        model->waitForThreadToExit (-1);
}

void Core::registerAudioFormats()
{
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #if JUCE_MAC || JUCE_IOS
    formatManager.registerFormat (new juce::CoreAudioFormat(), false);
   #endif
    formatManager.registerFormat (new juce::MP3AudioFormat(), false);
}

void Core::listenTo (juce::AudioProcessorValueTreeState& tree)
{
    for (auto& id : Parameters::PARAM_IDS)
        tree.addParameterListener (id, this);
}

//==============================================================================
void Core::parameterChanged (const juce::String& parameterID, float)
{
    parameters.dirty.store (true);

    if (! (parameterID.endsWith ("_SOLO") || parameterID.endsWith ("_MUTE")))
        return;

    bool wasMuted[velmora::NUM_PADS];
    bool anySolo = false;

    for (int i = 0; i < velmora::NUM_PADS; ++i)
    {
        wasMuted[i] = pads[(size_t) i]->muted.load();
        pads[(size_t) i]->muted.store (isNonZero (getParam (Parameters::forPad (Parameters::PAD1_MUTE, i))));
        anySolo = anySolo || isNonZero (getParam (Parameters::forPad (Parameters::PAD1_SOLO, i)));
    }

    if (anySolo)
        for (int i = 0; i < velmora::NUM_PADS; ++i)
            if (! isNonZero (getParam (Parameters::forPad (Parameters::PAD1_SOLO, i))))
                pads[(size_t) i]->muted.store (true);

    // Hosts automate from their audio thread too: announced, not posted from there.
    for (int i = 0; i < velmora::NUM_PADS; ++i)
        if (pads[(size_t) i]->muted.load() != wasMuted[i])
            pads[(size_t) i]->announceChange();
}

//==============================================================================
bool Core::generateSample (Pad& pad)
{
    return SampleGenerator::generate (*this, pad);
}

bool Core::copyPad (int from, int to)
{
    if (from == to || ! isValidPadIndex (from) || ! isValidPadIndex (to))
        return false;

    auto& source = getPad (from);
    auto& target = getPad (to);

    // A busy pad's buffers and latent belong to its generation: refuse rather than wait.
    if (source.isBusy() || target.isBusy())
        return false;

    target.generating.store (true);
    target.backSample().makeCopyOf (source.liveSample());
    target.flip();
    target.generating.store (false);

    target.imported.makeCopyOf (source.imported);
    target.latent = source.latent;
    target.instrument = source.instrument.load();

    // The file holds the sound of the source; two pads naming it would let one
    // un-starring delete the other's favourite.
    target.sampleFile.clear();

    target.setEnvelope (source.getEnvelope());

    for (auto block : SOUND_PARAMETER_BLOCKS)
    {
        const float value = getParameter (Parameters::forPad (block, from))->getValue();
        getParameter (Parameters::forPad (block, to))->setValueNotifyingHost (value);
    }

    for (int s = 0; s < sequencer.numSteps.load(); ++s)
        sequencer.setNote (s, to, sequencer.steps[(size_t) s][(size_t) from]);

    return true;
}

bool Core::swapPads (int a, int b)
{
    if (a == b || ! isValidPadIndex (a) || ! isValidPadIndex (b))
        return false;

    auto& first = getPad (a);
    auto& second = getPad (b);

    if (first.isBusy() || second.isBusy())
        return false;

    first.generating.store (true);
    second.generating.store (true);
    first.backSample().makeCopyOf (second.liveSample());
    second.backSample().makeCopyOf (first.liveSample());
    first.flip();
    second.flip();
    first.generating.store (false);
    second.generating.store (false);

    std::swap (first.imported, second.imported);
    std::swap (first.latent, second.latent);
    first.instrument = second.instrument.exchange (first.instrument.load());
    first.bus = second.bus.exchange (first.bus.load());
    std::swap (first.sampleFile, second.sampleFile); // each library file goes with its sound

    const auto envelopeOfFirst = first.getEnvelope();
    first.setEnvelope (second.getEnvelope());
    second.setEnvelope (envelopeOfFirst);

    for (auto block : SOUND_PARAMETER_BLOCKS)
    {
        auto* parameterOfA = getParameter (Parameters::forPad (block, a));
        auto* parameterOfB = getParameter (Parameters::forPad (block, b));
        const float valueOfA = parameterOfA->getValue();
        const float valueOfB = parameterOfB->getValue();
        parameterOfA->setValueNotifyingHost (valueOfB);
        parameterOfB->setValueNotifyingHost (valueOfA);
    }

    for (int s = 0; s < sequencer.numSteps.load(); ++s)
    {
        const auto cellOfA = sequencer.steps[(size_t) s][(size_t) a];
        sequencer.setNote (s, a, sequencer.steps[(size_t) s][(size_t) b]);
        sequencer.setNote (s, b, cellOfA);
    }

    return true;
}

void Core::repointSampleFiles (const juce::File& from, const juce::String& to)
{
    for (auto& pad : pads)
    {
        if (pad->isBusy())
            pad->waitForGeneration();

        pad->repointSampleFile (from, to);
    }
}

//==============================================================================
namespace
{
    /** The triggers the audio callback holds back on its own thread, and for which core. */
    struct TriggerHold
    {
        const Core* core = nullptr;
        std::vector<Core::HeldTrigger>* held = nullptr;
    };

    // Initial-exec, not the shared objects' default: a dynamic thread-local is allocated
    // on its first touch on each thread, and a host's audio threads are new whenever it
    // restarts its engine. One such variable makes the whole plug-in library static-TLS,
    // so the framework's own thread-locals in it need no allocation either.
    [[gnu::tls_model ("initial-exec")]] thread_local TriggerHold triggerHold;
    [[gnu::tls_model ("initial-exec")]] thread_local bool inAudioCallback = false;

    bool isPlayable (const Pad::SharedSample& sample) noexcept
    {
        return sample != nullptr && sample->getNumSamples() > 0;
    }
}

bool Core::isInAudioCallback() noexcept
{
    return inAudioCallback;
}

Core::AudioCallbackScope::AudioCallbackScope() noexcept
    : wasInside (inAudioCallback)
{
    inAudioCallback = true;
}

Core::AudioCallbackScope::~AudioCallbackScope()
{
    inAudioCallback = wasInside;
}

void Core::holdTriggers (std::vector<HeldTrigger>* held) noexcept
{
    triggerHold = { held != nullptr ? this : nullptr, held };
}

void Core::noteOn (Pad& pad, int velocity, bool offline)
{
    if (! offline && triggerHold.core == this)
    {
        // The list was reserved; a flood beyond it is dropped rather than allocated for.
        if (triggerHold.held->size() < triggerHold.held->capacity())
            triggerHold.held->push_back ({ pad.index, velocity });

        return;
    }

    if (offline)
    {
        Pad::SharedSample sample;
        Pad::SharedProcessedAhead ahead;

        {
            std::lock_guard<std::mutex> guard (voiceLock);
            sample = pad.live;
            ahead = pad.processedAhead;
        }

        if (isPlayable (sample) && ! pad.muted.load())
        {
            Voice voice;
            makeVoice (pad, velocity, sample, ahead, voice);

            // A pad in a choke group also cuts its own earlier hits.
            if (voice.chokeGroup >= 1)
                for (auto& other : offlineVoices)
                    if (other.chokeGroup == voice.chokeGroup)
                        other.fadingOut = true;

            if (voice.length > 0)
                offlineVoices.push_back (std::move (voice));
        }

        return;
    }

    {
        // The callback never takes this lock, so it is never kept waiting for it; a
        // trigger made inside the callback outside the hold (which nothing does) only
        // tries it.
        std::unique_lock<std::mutex> guard (voiceLock, std::defer_lock);

        if (isInAudioCallback())
            guard.try_lock();
        else
            guard.lock();

        if (guard.owns_lock() && isPlayable (pad.live) && ! pad.muted.load())
        {
            Voice voice;
            makeVoice (pad, velocity, pad.live, pad.processedAhead, voice);
            handOver.handOverTrigger (std::move (voice));
        }
    }

    // The tile flashes on every live trigger, also one that makes no sound.
    pad.announceChange();
}

void Core::makeVoice (Pad& pad, int velocity, const Pad::SharedSample& sample, const Pad::SharedProcessedAhead& ahead, Voice& voice)
{
    const auto settings = pad.getProcessingSettings (false);
    const int clampedVelocity = juce::jlimit (1, 127, velocity);
    const float sensitivity = getParam (Parameters::forPad (Parameters::PAD1_VELSENS, pad.index))->load();
    voice.chokeGroup = (int) getParam (Parameters::forPad (Parameters::PAD1_CHOKE, pad.index))->load();

    // The build ahead is played only when it is exactly what this trigger would render.
    if (ahead != nullptr && ahead->source == sample && ahead->settings == settings)
    {
        voice.built = ahead;
        voice.length = voice.built->samples.getNumSamples();
    }
    else
    {
        voice.built = nullptr;
        voice.sound.start (sample, settings);
        voice.length = voice.sound.getLength();

        // One wake per wish: further misses before the build find the flag set.
        if (! pad.processedAheadWanted.exchange (true))
            builder.wake();
    }

    const double pan = getParam (Parameters::forPad (Parameters::PAD1_PAN, pad.index))->load();
    voice.panAngle = settings.bypass ? (float) (juce::MathConstants<double>::pi / 4.0)
                                     : (float) ((pan + 100.0) * (juce::MathConstants<double>::pi / 2.0) / 200.0);
    voice.leftGain = std::cos (voice.panAngle);
    voice.rightGain = std::sin (voice.panAngle);
    voice.gain = (1.0f - sensitivity / 100.0f) + (sensitivity / 100.0f) * (float) clampedVelocity / 127.0f;
    voice.fadeGain = 1.0f;
    voice.bus = pad.bus.load();
    voice.position = 0;
    voice.fadingOut = false;
    voice.fadeFactor = (float) std::exp (-1.0 / (settings.sampleRate * 0.003));
}

int Core::evictionLength() const noexcept
{
    const double samples = parameters.sampleRate.load() * 0.001;
    return samples >= 1.0 && samples < 1.0e6 ? (int) samples : 1;
}

void Core::mixVoices (std::vector<Voice>& list, float& left, float& right) noexcept
{
    // The audio callback's floating-point mode, so that the render sounds as playback does.
    const juce::ScopedNoDenormals noDenormals;
    left = 0.0f;
    right = 0.0f;

    // The list only shrinks, so nothing is allocated; an ended voice lets go of its
    // pad's sample, which its pad still holds, so nothing is freed either.
    size_t kept = 0;

    for (size_t i = 0; i < list.size(); ++i)
    {
        VoicePool::mix (list[i], &left, &right, 1, false);

        if (VoicePool::hasEnded (list[i]))
            continue;

        if (kept != i)
            list[kept] = std::move (list[i]);

        ++kept;
    }

    list.erase (list.begin() + (std::ptrdiff_t) kept, list.end());
}

//==============================================================================
void Core::beginLiveBlock (const BusPairs& pairOfBus, float* const* pairChannels, int numSamples) noexcept
{
    voices.beginBlock (pairOfBus, pairChannels);

    // A trigger may wait up to a block for the callback, plus the host's jitter; one
    // that waited far longer was made while the host did not call: dropped, not
    // played late in a burst.
    const double rate = parameters.sampleRate.load();
    const double twoBlocks = rate > 0.0 ? 2.0e6 * numSamples / rate : 0.0;
    takeHandedOver ((std::int64_t) HAND_OVER_MAX_WAIT_MS * 1000 + (std::int64_t) juce::jmin (twoBlocks, 1.0e12));
}

void Core::applyHandedOver() noexcept
{
    takeHandedOver (std::numeric_limits<std::int64_t>::max());
}

void Core::takeHandedOver (std::int64_t maxWait) noexcept
{
    const int rampLength = evictionLength();

    handOver.take (maxWait, [this, rampLength] (TriggerHandOver::Entry& entry, bool stale)
    {
        if (entry.stop)
        {
            voices.fadeAll (0);
            return;
        }

        // Late for good: the host stopped calling the callback while it waited.
        if (stale)
            return;

        voices.chokeGroup (entry.voice.chokeGroup, 0);

        if (entry.voice.length > 0)
        {
            voices.spare() = std::move (entry.voice);
            voices.addSpare (0, rampLength);
        }
    });
}

void Core::triggerInBlock (Pad& pad, int velocity, int offset) noexcept
{
    const auto& playable = pad.playableOnAudioThread();

    if (isPlayable (playable.sample) && ! pad.muted.load())
    {
        auto& voice = voices.spare();
        makeVoice (pad, velocity, playable.sample, playable.ahead, voice);
        voices.chokeGroup (voice.chokeGroup, offset);

        if (voice.length > 0)
            voices.addSpare (offset, evictionLength());
        else
            voices.releaseSpare();
    }

    // Counted only: the window's tick announces it.
    pad.announceChange();
}

void Core::finishLiveBlock (int numSamples) noexcept
{
    voices.render (numSamples);
}

void Core::fadeAllLiveVoices()
{
    if (isInAudioCallback())
    {
        voices.fadeAll (0);
        return;
    }

    // Without voiceLock: the stop comes from under the sequencer's lock, which the
    // callback takes, and whoever holds voiceLock may be preempted there.
    handOver.handOverStop();
}

void Core::announcePendingChanges()
{
    for (auto& pad : pads)
    {
        pad->releaseRetiredSamples();
        pad->sendPendingChange();
    }

    sequencer.sendPendingChange();
}

//==============================================================================
juce::StringArray Core::generateFiles (int mode)
{
    juce::StringArray paths;

    for (auto& pad : pads)
        paths.add (pad->createSampleFile (mode));

    return paths;
}

//==============================================================================
Profile& Core::getProfile()
{
    static Profile profile;
    return profile;
}

//==============================================================================
namespace
{
    // Filled before any crash, so that the handler needs no allocation.
    char crashLogPath[4096] = {};

    constexpr int MAX_CRASH_FRAMES = 128;

    void writeAll (int fd, const char* data, size_t size) noexcept
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written <= 0)
                return;

            data += written;
            size -= (size_t) written;
        }
    }

    /** Writes text with every line end as "\r\n", the log's line end. */
    void writeWithCrLf (int fd, const char* text, size_t size) noexcept
    {
        size_t lineStart = 0;

        for (size_t i = 0; i < size; ++i)
        {
            if (text[i] != '\n')
                continue;

            writeAll (fd, text + lineStart, i - lineStart);
            writeAll (fd, "\r\n", 2);
            lineStart = i + 1;
        }

        writeAll (fd, text + lineStart, size - lineStart);
    }
}

void Core::installCrashHandler()
{
    const auto path = velmora::USER_DIRECTORY.getChildFile ("crash.dmp").getFullPathName();
    const auto* utf8 = path.toRawUTF8();

    if (std::strlen (utf8) < sizeof (crashLogPath))
        std::strcpy (crashLogPath, utf8);

    // The first backtrace loads the unwinder, which allocates: do it now, not in a signal handler.
    void* frame[1];
    ::backtrace (frame, 1);

    juce::SystemStats::setApplicationCrashHandler (crashHandler);
}

void Core::crashHandler (void*)
{
    if (crashLogPath[0] == 0)
        return;

    const int log = ::open (crashLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    if (log < 0)
        return;

    void* frames[MAX_CRASH_FRAMES];
    const int numFrames = ::backtrace (frames, MAX_CRASH_FRAMES);

    // The symbol writer ends its lines with "\n": pass each frame's line through a pipe
    // and write it with the log's own line end.
    int symbols[2];

    if (::pipe (symbols) == 0)
    {
        ::fcntl (symbols[0], F_SETFL, O_NONBLOCK);
        ::fcntl (symbols[1], F_SETFL, O_NONBLOCK);

        for (int i = 0; i < numFrames; ++i)
        {
            ::backtrace_symbols_fd (frames + i, 1, symbols[1]);

            char line[1024];
            ssize_t got;

            while ((got = ::read (symbols[0], line, sizeof (line))) > 0)
                writeWithCrLf (log, line, (size_t) got);
        }

        ::close (symbols[0]);
        ::close (symbols[1]);
    }
    else
    {
        ::backtrace_symbols_fd (frames, numFrames, log);
    }

    // Each crash's block ends with a zero byte.
    writeAll (log, "", 1);
    ::close (log);
}
