/*
 * Reads whole files under a size limit and replaces whole files through a temporary one. Reading
 * checks the path, opens it, then checks the descriptor again before copying bytes into the
 * caller's block, which is left empty on refusal. Writing fills and syncs the temporary file
 * before renaming it, so the order of those steps is what protects the target. System failures
 * reach the caller as a ReadProblem or as text taken from errno.
 */
#include "Catalogue/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Stompdeck::Files
{
namespace
{
// Must run before another system call can change errno.
juce::String lastError()
{
    return juce::String(std::strerror(errno));
}

// A descriptor closed when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor number twice, perhaps after it had been given to
    // another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};
} // namespace

ReadProblem readUpTo(const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();
    struct stat info = {};
    // An empty path skips stat, so errno says nothing about it and the path is tested again when
    // choosing the result.
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR || path.isEmpty() ? ReadProblem::missing
                                                                     : ReadProblem::unreadable;
    if (!S_ISREG(info.st_mode))
        return ReadProblem::notAFile;
    // Without blocking: the path may have become a pipe since.
    const Descriptor in(::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        return ReadProblem::unreadable;
    if (::fstat(in.fd, &info) != 0)
        return ReadProblem::unreadable;
    if (!S_ISREG(info.st_mode))
        return ReadProblem::notAFile;
    if (info.st_size > limit)
        return ReadProblem::tooLarge;

    const auto capacity = static_cast<size_t>(limit) + 1;
    // The extra byte lets an unchanged file reach its end without growing the buffer: 4 bytes get
    // a buffer of 5, the first read can fill 4 and the next returns 0.
    bytes.setSize(std::min(capacity, static_cast<size_t>(info.st_size) + 1));
    size_t got = 0;
    for (;;)
    {
        // A full buffer means the file grew after fstat. Growth stops at limit + 1 bytes, which is
        // enough to prove the file too large.
        if (got == bytes.getSize())
        {
            if (got >= capacity)
                break;
            bytes.setSize(std::min(capacity, got * 2 + 4096));
        }
        const auto n = ::read(in.fd, static_cast<char*>(bytes.getData()) + got, bytes.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            bytes.reset();
            return ReadProblem::unreadable;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.setSize(got);
    if (static_cast<juce::int64>(got) > limit)
    {
        bytes.reset();
        return ReadProblem::tooLarge;
    }
    return ReadProblem::none;
}

juce::String describe(ReadProblem problem, juce::int64 limit)
{
    switch (problem)
    {
    case ReadProblem::none:
        return {};
    case ReadProblem::missing:
        return "does not exist";
    case ReadProblem::notAFile:
        return "is not a regular file";
    case ReadProblem::tooLarge:
        return "is larger than " + juce::String(limit) + " bytes";
    case ReadProblem::unreadable:
        break;
    }
    return "cannot be read";
}

juce::String writeWhole(const juce::File& target, const void* data, size_t size,
                        const std::function<bool()>& stop)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return folder.getFullPathName() + " is not a folder";
    // Hidden and unique beside the target: the rename stays on one file system.
    auto pattern =
        folder.getChildFile("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const Descriptor out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.fd < 0)
        return lastError();
    // mkostemp has replaced the X characters inside pattern, so the real name can only be copied
    // after the call.
    const juce::String temporary(pattern);
    // The reason is passed in as finished text, so lastError() has read errno before unlink can
    // overwrite it.
    const auto fail = [&temporary](const juce::String& why)
    {
        ::unlink(temporary.toRawUTF8());
        return why;
    };

    size_t written = 0;
    // Chunks, so that a stop is heard within one.
    constexpr size_t chunk = 256 * 1024;
    // A short write only advances written, and the next pass sends the rest. With size 0 the loop
    // is skipped, stop is not asked and an empty file results.
    while (written < size)
    {
        if (stop && stop())
            return fail("stopped");
        const auto n =
            ::write(out.fd, static_cast<const char*>(data) + written, std::min(chunk, size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(lastError());
        if (n == 0)
            return fail("written short");
        written += static_cast<size_t>(n);
    }
    // mkostemp makes it 0600: the file keeps the mode it had, or gets the usual one.
    struct stat info = {};
    (void)::fchmod(out.fd,
                   ::stat(target.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0644);
    // Syncing comes before the rename, so that the target's name does not come to point at data
    // still waiting to reach the disk.
    if (::fsync(out.fd) != 0)
        return fail(lastError());
    if (::fstat(out.fd, &info) != 0 || static_cast<size_t>(info.st_size) != size)
        return fail("written short");
    if (::rename(temporary.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail(lastError());
    // The rename itself is kept across a power loss once the folder is synced.
    if (const Descriptor dir(
            ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dir.fd >= 0)
        ::fsync(dir.fd);
    // Failing to open or sync the folder does not change the result, since the target already has
    // its new content.
    return {};
}

juce::String writeWhole(const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return writeWhole(target, utf8, std::strlen(utf8));
}
} // namespace Stompdeck::Files
