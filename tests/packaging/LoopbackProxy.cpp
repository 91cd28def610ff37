/*
 * Listens on a loopback port and serves one connection after another on its own thread: read the
 * head, record its first line, answer 403, close. The recorded lines are shared with the callers
 * under the lock. The port is set before the thread starts and stays fixed, so it is read without
 * one.
 */
#include "LoopbackProxy.h"

namespace
{
    constexpr int POLL_MS = 50;
    constexpr int READ_TIMEOUT_MS = 2000;
    constexpr int MAX_REQUEST_BYTES = 16384;
}

LoopbackProxy::LoopbackProxy()
    : juce::Thread ("loopback proxy")
{
    // Port 0 lets the system pick a free port. If listening fails, boundPort stays 0 and no thread
    // is started.
    if (listener.createListener (0, "127.0.0.1"))
    {
        boundPort = listener.getBoundPort();
        startThread();
    }
}

LoopbackProxy::~LoopbackProxy()
{
    // The thread uses the listener, so it is stopped before the listener closes.
    stopThread (5000);
    listener.close();
}

juce::String LoopbackProxy::address() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

juce::StringArray LoopbackProxy::requestLines() const
{
    std::lock_guard<std::mutex> guard (lock);
    return lines;
}

void LoopbackProxy::forgetRequests()
{
    std::lock_guard<std::mutex> guard (lock);
    lines.clear();
}

void LoopbackProxy::run()
{
    while (! threadShouldExit())
    {
        // The short wait lets the loop notice a stop request even when nobody connects.
        if (listener.waitUntilReady (true, POLL_MS) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            answer (*connection);
    }
}

void LoopbackProxy::answer (juce::StreamingSocket& connection)
{
    // Read the request head (bounded in size and time), keep its first line, refuse it.
    juce::String head;
    char buffer[1024];

    while (head.length() < MAX_REQUEST_BYTES && ! head.contains ("\r\n\r\n")
           && connection.waitUntilReady (true, READ_TIMEOUT_MS) == 1)
    {
        // Not blocking for a full buffer: a short head would otherwise wait for bytes that never
        // come.
        const int got = connection.read (buffer, (int) sizeof (buffer), false);

        if (got <= 0)
            break;

        head += juce::String::fromUTF8 (buffer, got);
    }

    {
        // Recorded before the refusal is sent, so a client that has its answer finds its line
        // already listed. A connection that sends nothing adds an empty line.
        std::lock_guard<std::mutex> guard (lock);
        lines.add (head.upToFirstOccurrenceOf ("\r\n", false, false));
    }

    const juce::String refusal ("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    connection.write (refusal.toRawUTF8(), (int) refusal.getNumBytesAsUTF8());
    connection.close();
}
