#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Taking a file name without ever replacing a file. Two processes (two hosts, or
    the standalone beside a host) share the user folders: a name checked as free can
    be taken by the other before it is used, and a rename over it would silently
    replace the other's file. Here the check and the taking are one step of the file
    system, so a name is either claimed while no file holds it or refused.

    Names are claimed by the first way the file system supports: a rename that refuses
    an existing target; a hard link, then removing the old name; or, where there are no
    hard links either, an exclusive create of the target followed by a rename over that
    empty file, which is ours.

    Threads: any. Every function touches only the files it is given and hidden files
    of its own beside them.
*/
class FileClaim
{
public:
    enum class Outcome
    {
        claimed,  ///< the file now has the new name
        taken,    ///< a file holds the name; nothing was moved
        gone,     ///< the file to move does not exist
        failed    ///< anything else; nothing was moved
    };

    /** The ways of claiming a name, in the order they are tried. */
    enum class Method
    {
        renameNoReplace,
        hardLink,
        exclusiveCreate
    };

    /** Moves a file to a name that no file holds at that moment. The ways of claiming
        are tried from first on (tests start later to try the fallbacks). */
    static Outcome moveWithoutReplacing (const juce::File& from, const juce::File& to,
                                         Method first = Method::renameNoReplace);

    /** Moves a file to the first name that nameFor gives (attempt 0, 1, ...) that it can
        claim; the file it became, or File() when it could not be moved and stays. */
    static juce::File moveToFreeName (const juce::File& from, const std::function<juce::File (int attempt)>& nameFor,
                                      Method first = Method::renameNoReplace);

    /** Moves a file to a hidden name of its own in its folder, so that what is done with
        it next is done to this file, whatever another process puts under the old name.
        aside is set to the hidden file when the move was claimed. */
    static Outcome moveAside (const juce::File& file, juce::File& aside);

    /** Writes bytes to a new hidden file beside target, created exclusively under a name
        no other writer can share. The hidden file, or File() when it could not be
        written whole (nothing is then left behind). */
    static juce::File writeHiddenFileBeside (const juce::File& target, const juce::MemoryBlock& content);

    /** Writes bytes to a hidden file beside target and renames it over target only when
        the whole content was written: the target holds either its old content or the new,
        never a part. For a file that is meant to be replaced, such as a preset's own file
        on saving it again. False when anything failed; the target is then left as it was. */
    static bool replaceContent (const juce::File& target, const juce::MemoryBlock& content);

    /** More attempts than moveToFreeName makes before it gives up. */
    static constexpr int MAX_ATTEMPTS = 10000;
};
