/*
 * Crashes child processes on purpose and checks the backtraces that the crash handler appends to a
 * log. Each child is a fork of the test process, so it inherits the handler and the folders while
 * the parent survives to read the file.
 */
#include "ProcessorFixture.h"

#include "engine/Constants.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    /** Runs crash in a child process and returns how the child ended. */
    int crashInChild (void (*crash)())
    {
        const pid_t child = fork();

        if (child == 0)
        {
            crash();
            _exit (0); // not reached: the crash handler ends the process
        }

        int status = 0;
        // Returns after the child has ended, so its block is complete before the next crash or the
        // reading begins.
        waitpid (child, &status, 0);
        return status;
    }

    void segmentationFault() { std::raise (SIGSEGV); }
    void abortion() { std::abort(); }
}

TEST_F (ProcessorFixture, CrashesAppendBacktracesToTheCrashLog)
{
    const auto log = velmora::USER_DIRECTORY.getChildFile ("crash.dmp");
    // An older log would add blocks and spoil the count of two below.
    ASSERT_FALSE (log.exists());

    for (auto* crash : { &segmentationFault, &abortion })
    {
        const int status = crashInChild (crash);
        ASSERT_TRUE (WIFSIGNALED (status));
        // An unhandled crash would end with SIGSEGV or SIGABRT, so SIGKILL shows that the handler
        // ran to its end.
        EXPECT_EQ (WTERMSIG (status), SIGKILL) << "the framework ends a crashed process";
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    const juce::String text ((const char*) bytes.getData(), bytes.getSize());
    ASSERT_EQ (bytes[bytes.getSize() - 1], 0) << "every block ends with a zero byte";

    // Two blocks, one per crash, each of text lines ended by "\r\n".
    juce::StringArray blocks;
    const char* data = (const char*) bytes.getData();

    for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == 0)
        {
            blocks.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
            start = i + 1;
        }
    }

    ASSERT_EQ (blocks.size(), 2);

    for (auto& block : blocks)
    {
        EXPECT_TRUE (block.endsWith ("\r\n"));
        // With the pairs removed, a match can only be a lone "\r" or "\n".
        EXPECT_EQ (block.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "no bare line ends";

        // The text is split at either character, so each "\r\n" also yields an empty token, which
        // the loop below drops.
        const auto lines = juce::StringArray::fromTokens (block.trimEnd(), "\r\n", "");
        juce::StringArray frames;

        for (auto& line : lines)
            if (line.isNotEmpty())
                frames.add (line);

        EXPECT_GE (frames.size(), 3);

        for (auto& frame : frames)
            EXPECT_TRUE (frame.contains ("[0x")) << frame;
    }
}
