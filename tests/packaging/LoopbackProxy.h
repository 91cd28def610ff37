#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/**
    A web proxy on the loopback address that refuses every request and remembers
    each one's first line. The host test points the process's proxy settings at it,
    which the plug-in's web requests honour, so a plug-in window's update check
    reaches this listener and nothing beyond the machine.

    Its own thread accepts and answers; requestLines, forgetRequests and the port
    may be called from any thread.
*/
class LoopbackProxy : private juce::Thread
{
public:
    LoopbackProxy();
    ~LoopbackProxy() override;

    /** The port it listens on, or 0 when it could not listen. */
    int port() const noexcept { return boundPort; }

    /** "http://127.0.0.1:<port>", the value for the proxy settings. */
    juce::String address() const;

    /** The first line of each request since the last forgetRequests(), in order. */
    juce::StringArray requestLines() const;

    /** Forgets the requests so far: a test case sees only the ones it made. */
    void forgetRequests();

private:
    void run() override;
    void answer (juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int boundPort = 0;
    mutable std::mutex lock;
    juce::StringArray lines;
};
