#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Stompdeck::Files
{
// Why a file the program reads was refused.
enum class ReadProblem
{
    none,
    missing,   // nothing at that path
    notAFile,  // a folder, a pipe, a device or a socket: reading it could block or never end
    tooLarge,  // more bytes than the kind of file may hold
    unreadable // it cannot be opened or read
};

// The file's bytes when it is a regular file of at most limit bytes. Opened without blocking and
// judged on what was opened, so a pipe put in its place is refused rather than waited on; read
// one byte past limit rather than trusting its size, which can change under us.
ReadProblem readUpTo(const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes);

// "is not a regular file", "is larger than 65536 bytes", ...: said after the file's path.
juce::String describe(ReadProblem problem, juce::int64 limit);

// Writes the bytes to a hidden file beside target, checks that every byte went out, syncs it and
// renames it over target, so target is either as it was or whole. Empty when written, else why
// ("No space left on device"); the temporary file is gone either way. stop, when given, is asked
// between chunks and ends the write early ("stopped"), leaving target as it was.
juce::String writeWhole(const juce::File& target, const void* data, size_t size,
                        const std::function<bool()>& stop = {});
juce::String writeWhole(const juce::File& target, const juce::String& text);
} // namespace Stompdeck::Files
