#include "FileClaim.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
    using Outcome = FileClaim::Outcome;

    std::string pathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    Outcome outcomeOf (int error, const juce::File& from)
    {
        if (error == 0)
            return Outcome::claimed;

        if (error == EEXIST)
            return Outcome::taken;

        // ENOENT also names a missing folder of the target.
        if (error == ENOENT && ! from.exists())
            return Outcome::gone;

        return Outcome::failed;
    }

    /** A hidden name beside the file, not shared with any other writer's. Hidden, so
        that no listing shows it while it is in use or if a crash leaves it behind. */
    juce::File hiddenFileBeside (const juce::File& file, const char* purpose)
    {
        juce::Random random; // seeded afresh for each name, from any thread

        return file.getSiblingFile ("." + file.getFileNameWithoutExtension() + purpose
                                    + juce::String::toHexString (random.nextInt64()) + file.getFileExtension());
    }

    /** 0 or the error. Refuses an existing target in the same step as the rename. */
    int renameNoReplace (const std::string& from, const std::string& to)
    {
       #ifdef RENAME_NOREPLACE
        return ::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
       #else
        juce::ignoreUnused (from, to);
        return ENOSYS;
       #endif
    }

    bool renameUnsupported (int error)
    {
        return error == EINVAL || error == ENOSYS;
    }

    /** 0 or the error. A link, like the rename above, never replaces its target. */
    int linkThenUnlink (const std::string& from, const std::string& to)
    {
        if (::link (from.c_str(), to.c_str()) != 0)
            return errno;

        if (::unlink (from.c_str()) == 0)
            return 0;

        // The file keeps only its old name, as if it had never been moved.
        const int error = errno;
        ::unlink (to.c_str());
        return error;
    }

    bool linkUnsupported (int error)
    {
        return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK || error == ENOSYS;
    }

    /** 0 or the error. The rename replaces only the empty file made here a moment before,
        which no other writer can have made, since the create was exclusive. */
    int createThenRename (const std::string& from, const std::string& to)
    {
        const int descriptor = ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor < 0)
            return errno;

        ::close (descriptor);

        if (::rename (from.c_str(), to.c_str()) == 0)
            return 0;

        const int error = errno;
        ::unlink (to.c_str());
        return error;
    }

    bool writeAll (int descriptor, const juce::MemoryBlock& content)
    {
        auto* data = static_cast<const char*> (content.getData());
        size_t left = content.getSize();

        while (left > 0)
        {
            const auto written = ::write (descriptor, data, left);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            left -= (size_t) written;
        }

        return true;
    }

    /** The first name from nameFor that from can be moved to, in claimed. */
    Outcome claimFirstFree (const juce::File& from, const std::function<juce::File (int)>& nameFor,
                            FileClaim::Method first, juce::File& claimed)
    {
        for (int attempt = 0; attempt < FileClaim::MAX_ATTEMPTS; ++attempt)
        {
            const auto candidate = nameFor (attempt);
            const auto outcome = FileClaim::moveWithoutReplacing (from, candidate, first);

            if (outcome == Outcome::claimed)
                claimed = candidate;

            if (outcome != Outcome::taken)
                return outcome;
        }

        return Outcome::failed;
    }
}

FileClaim::Outcome FileClaim::moveWithoutReplacing (const juce::File& from, const juce::File& to, Method first)
{
    const auto fromPath = pathOf (from);
    const auto toPath = pathOf (to);

    if (first == Method::renameNoReplace)
    {
        const int error = renameNoReplace (fromPath, toPath);

        if (! renameUnsupported (error))
            return outcomeOf (error, from);
    }

    if (first != Method::exclusiveCreate)
    {
        const int error = linkThenUnlink (fromPath, toPath);

        if (! linkUnsupported (error))
            return outcomeOf (error, from);
    }

    return outcomeOf (createThenRename (fromPath, toPath), from);
}

juce::File FileClaim::moveToFreeName (const juce::File& from, const std::function<juce::File (int attempt)>& nameFor,
                                      Method first)
{
    juce::File claimed;
    claimFirstFree (from, nameFor, first, claimed);
    return claimed;
}

FileClaim::Outcome FileClaim::moveAside (const juce::File& file, juce::File& aside)
{
    return claimFirstFree (file, [&file] (int) { return hiddenFileBeside (file, "_aside"); },
                           Method::renameNoReplace, aside);
}

juce::File FileClaim::writeHiddenFileBeside (const juce::File& target, const juce::MemoryBlock& content)
{
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt)
    {
        const auto file = hiddenFileBeside (target, "_temp");
        const auto path = pathOf (file);
        const int descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor < 0 && errno == EEXIST)
            continue;

        if (descriptor < 0)
            return {};

        const bool written = writeAll (descriptor, content);

        if (::close (descriptor) == 0 && written)
            return file;

        ::unlink (path.c_str());
        return {};
    }

    return {};
}

bool FileClaim::replaceContent (const juce::File& target, const juce::MemoryBlock& content)
{
    const auto temporary = writeHiddenFileBeside (target, content);

    if (temporary == juce::File())
        return false;

    if (::rename (pathOf (temporary).c_str(), pathOf (target).c_str()) == 0)
        return true;

    ::unlink (pathOf (temporary).c_str());
    return false;
}
