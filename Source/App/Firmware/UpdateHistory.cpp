/*
 * Turns the end of a firmware update into one line of JSON in an append-only file, and turns such
 * a file back into entries. On the way out, describe builds an entry from the outcome, toLine
 * prints it through toJson, and append writes it. On the way in, read loads the whole file,
 * readBytes splits it into lines and readLine judges each one alone, so a damaged line costs a
 * warning and not the rest of the history. Nothing is kept in memory between calls, so the file is
 * the only shared state.
 */
#include "Firmware/UpdateHistory.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
#include "Log/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Stompdeck::UpdateHistory
{
// These words are stored in the history file and passed through unchanged when it is read, so
// changing one makes old and new lines disagree. The switch has no default: a value outside the
// enum falls through to "unknown".
juce::String reasonName(::UpdateOutcome::Reason reason)
{
    using Reason = ::UpdateOutcome::Reason;
    switch (reason)
    {
    case Reason::none:
        return "none";
    case Reason::cancelled:
        return "cancelled";
    case Reason::unplugged:
        return "unplugged";
    case Reason::noAnswer:
        return "no-answer";
    case Reason::noBootLoader:
        return "no-boot-loader";
    case Reason::notBooted:
        return "not-booted";
    case Reason::pedalLeft:
        return "pedal-left";
    case Reason::tooManyRestarts:
        return "too-many-restarts";
    case Reason::nothingSent:
        return "nothing-sent";
    case Reason::refused:
        return "refused";
    case Reason::answeredTwice:
        return "answered-twice";
    }
    return "unknown";
}

// Failure is decided first, so a failed update is "failed" whatever version the pedal reports. The
// versions are compared only for one that succeeded.
juce::String resultName(bool succeeded, const ::UpdateOutcome& outcome)
{
    if (!succeeded)
        return "failed";
    return outcome.versionDiffers() ? "other version" : "updated";
}

// Leaves source, file and sha256 empty, since the outcome does not hold them. Unless they are set
// before the entry is written, they appear as null in the line.
Entry describe(bool succeeded, const ::UpdateOutcome& outcome, const juce::String& pedal,
               const juce::String& model, double seconds)
{
    Entry entry;
    // UTC to the second, the same on every machine.
    const auto now = std::time(nullptr);
    std::tm utc{};
    // Fills the local struct, unlike gmtime, whose shared result another thread could overwrite.
    gmtime_r(&now, &utc);
    // The text takes 20 characters and its terminator, so 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    entry.time = text;
    entry.pedal = pedal;
    entry.model = model;
    entry.versionBefore = outcome.versionBefore;
    // A failed update records no version after it, even when the outcome carries one.
    entry.versionAfter = succeeded ? outcome.version : juce::String();
    entry.result = resultName(succeeded, outcome);
    entry.reason = reasonName(outcome.reason);
    // A plain success gets no message. Only a failure or an unexpected version has something to
    // explain.
    if (!succeeded)
        entry.message = outcome.failureText();
    else if (outcome.versionDiffers())
        entry.message = outcome.successText();
    entry.packets = outcome.packet;
    entry.total = outcome.total;
    // Keeps three decimals: 12.34567 becomes 12345.67, rounds to 12346 and is stored as 12.346.
    entry.seconds = std::round(seconds * 1000.0) / 1000.0;
    return entry;
}

namespace
{
// An empty text becomes JSON null, so a script can tell an unknown value from a text.
juce::var textOrNull(const juce::String& text)
{
    return text.isNotEmpty() ? juce::var(text) : juce::var();
}
} // namespace

juce::var toJson(const Entry& entry)
{
    // Reference counted: the var made from the pointer on return takes it over, so nothing here
    // deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty("time", entry.time);
    object->setProperty("pedal", textOrNull(entry.pedal));
    object->setProperty("model", entry.model);
    object->setProperty("versionBefore", textOrNull(entry.versionBefore));
    object->setProperty("versionAfter", textOrNull(entry.versionAfter));
    object->setProperty("source", textOrNull(entry.source));
    object->setProperty("file", textOrNull(entry.file));
    object->setProperty("sha256", textOrNull(entry.sha256));
    object->setProperty("result", entry.result);
    object->setProperty("reason", entry.reason);
    object->setProperty("message", textOrNull(entry.message));
    object->setProperty("packets", entry.packets);
    object->setProperty("total", entry.total);
    object->setProperty("seconds", entry.seconds);
    return object;
}

juce::String toLine(const Entry& entry)
{
    // All on one line: the framework's line ends never appear, and texts have their control
    // characters escaped.
    return juce::JSON::toString(toJson(entry), true);
}

// On success problem is cleared, on failure it says why, without the line number, which readBytes
// puts in front.
std::optional<Entry> readLine(const void* data, size_t size, juce::String& problem)
{
    // Tested before parsing, so an overlong line costs no parse. Exactly maxLineBytes is still
    // accepted.
    if (size > maxLineBytes)
    {
        problem = "longer than " + juce::String(static_cast<juce::int64>(maxLineBytes)) + " bytes";
        return std::nullopt;
    }
    // An entry is flat: anything nested deeper is no entry.
    const auto reading = Json::read(data, size, 4);
    if (!reading.ok())
    {
        problem = "not JSON, " + reading.describe();
        return std::nullopt;
    }
    const auto& value = reading.value;
    // Only these three must be texts. The other fields are not checked, so an entry lacking them
    // is still read.
    if (!value.isObject() || !Convert::get(value, "time").isString() ||
        !Convert::get(value, "model").isString() || !Convert::get(value, "result").isString())
    {
        problem = "not an update's entry";
        return std::nullopt;
    }
    Entry entry;
    entry.time = Convert::textOf(value, "time");
    entry.pedal = Convert::textOf(value, "pedal");
    entry.model = Convert::textOf(value, "model");
    entry.versionBefore = Convert::textOf(value, "versionBefore");
    entry.versionAfter = Convert::textOf(value, "versionAfter");
    entry.source = Convert::textOf(value, "source");
    entry.file = Convert::textOf(value, "file");
    entry.sha256 = Convert::textOf(value, "sha256");
    entry.result = Convert::textOf(value, "result");
    entry.reason = Convert::textOf(value, "reason");
    entry.message = Convert::textOf(value, "message");
    // Counts come from a file that anyone can edit, so a negative one such as -3 is read as 0.
    entry.packets = juce::jmax(0, Convert::toInt(Convert::get(value, "packets")));
    entry.total = juce::jmax(0, Convert::toInt(Convert::get(value, "total")));
    const auto seconds = Convert::toDouble(Convert::get(value, "seconds"));
    // NaN, infinity and negative durations all become 0, so later sums and comparisons meet only
    // finite numbers.
    entry.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    problem = {};
    return entry;
}

juce::File defaultFile()
{
    return UserFolders::places().state.getChildFile("history.jsonl");
}

juce::String append(const juce::File& file, const Entry& entry)
{
    // Another program may make the folder at the same moment.
    const auto folder = file.getParentDirectory();
    if (!folder.createDirectory() && !folder.isDirectory())
        return "cannot make the folder " + file.getParentDirectory().getFullPathName();
    // The line end is part of the text, so it goes out in the same write as the entry. The local
    // must outlive the write, because bytes points into it.
    const auto line = toLine(entry) + "\n";
    const auto* bytes = line.toRawUTF8();
    const auto size = line.getNumBytesAsUTF8();
    // Mode 0600 lets only the owner read a file created here, while an existing file keeps its
    // mode. O_CLOEXEC keeps the descriptor from programs started meanwhile.
    const int fd =
        ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    // One write of the whole line: the kernel appends it at the end as one piece, whoever else
    // appends at the same time.
    ssize_t written;
    // An interrupted write that returns -1 has written nothing, so repeating it cannot double the
    // line.
    do
        written = ::write(fd, bytes, size);
    while (written < 0 && errno == EINTR);
    // Saved before close, which may itself change errno.
    const int error = written < 0 ? errno : 0;
    ::close(fd);
    if (written < 0)
        return std::strerror(error);
    // A short write is reported, not continued: another program's line may already follow the
    // first part.
    if (static_cast<size_t>(written) != size)
        return "only " + juce::String(static_cast<juce::int64>(written)) + " of " +
               juce::String(static_cast<juce::int64>(size)) + " bytes written";
    return {};
}

Reading readBytes(const void* data, size_t size)
{
    Reading reading;
    const auto* begin = static_cast<const char*>(data);
    const auto* end = begin + size;
    int number = 0;
    for (const auto* line = begin; line < end;)
    {
        // The search is bounded by the bytes left, as the data need not end in a null.
        const auto* next = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        const auto* lineEnd = next != nullptr ? next : end;
        ++number;
        const auto length = static_cast<size_t>(lineEnd - line);
        // A blank line is no damage; a last line without its end is one cut short.
        if (length > 0 && !(length == 1 && *line == '\r'))
        {
            juce::String problem;
            if (auto entry = readLine(line, length, problem))
                reading.entries.push_back(std::move(*entry));
            else
                reading.warnings.add("line " + juce::String(number) + ": " + problem);
        }
        line = lineEnd + 1;
    }
    return reading;
}

Reading read(const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto problem = Files::readUpTo(file, maxFileBytes, bytes);
    // No file yet means no update so far: an empty history without an error.
    if (problem == Files::ReadProblem::missing)
        return {};
    if (problem != Files::ReadProblem::none)
    {
        Reading reading;
        reading.error = file.getFullPathName() + " " + Files::describe(problem, maxFileBytes);
        return reading;
    }
    return readBytes(bytes.getData(), bytes.getSize());
}
} // namespace Stompdeck::UpdateHistory
