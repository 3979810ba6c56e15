// history [--pedal ID]: every update that ended, from the history file.
#include "Cli/CliContext.h"

#include "Firmware/UpdateHistory.h"

namespace Stompdeck::Cli
{
namespace
{
// Keeps what stands before the first "#": "usb-1-1.2#A7" gives "usb-1-1.2". An id without "#"
// comes back whole.
juce::String locationOf(const juce::String& id)
{
    return id.upToFirstOccurrenceOf("#", false, false);
}

// The id as list shows it, or its place on the bus alone: a boot loader may give another serial.
bool isOfPedal(const UpdateHistory::Entry& entry, const juce::String& wanted)
{
    // An empty filter takes every entry. Two ids with the same place match whatever follows "#",
    // and the isNotEmpty test keeps entries without an id from matching a filter whose place is
    // empty, such as "#A7".
    return wanted.isEmpty() || entry.pedal == wanted ||
           (entry.pedal.isNotEmpty() && locationOf(entry.pedal) == locationOf(wanted));
}

juce::String describe(const UpdateHistory::Entry& entry)
{
    juce::String text;
    text << entry.time << "  " << entry.model << "  "
         << (entry.pedal.isNotEmpty() ? entry.pedal : juce::String("(no id)")) << "  "
         << (entry.versionBefore.isNotEmpty() ? entry.versionBefore : juce::String("boot loader")) << " -> "
         << (entry.versionAfter.isNotEmpty() ? entry.versionAfter : juce::String("?")) << "  "
         << entry.result;
    if (entry.reason.isNotEmpty() && entry.reason != "none")
        text << " (" << entry.reason << ")";
    // Reads for example "118/120 packets in 8.3 s  cloud"; a source other than "cloud" is shown as
    // "file".
    text << "  " << entry.packets << "/" << entry.total << " packets in " << juce::String(entry.seconds, 1)
         << " s  " << (entry.source == "cloud" ? juce::String("cloud") : juce::String("file"));
    if (entry.file.isNotEmpty())
        text << " " << entry.file;
    if (entry.sha256.isNotEmpty())
        text << " sha256 " << entry.sha256;
    return text + "\n";
}
} // namespace

int historyCommand(Context& context)
{
    if (context.options.words.size() > 1)
        fail("history takes no arguments", Exit::usage);
    const auto file = UpdateHistory::defaultFile();
    const auto reading = UpdateHistory::read(file);
    // An error ends the command, while the warnings below only tell of skipped parts and let the
    // rest be shown.
    if (reading.error.isNotEmpty())
        fail(reading.error, Exit::badFile);
    for (const auto& warning : reading.warnings)
        said() << "stompdeck-cli: warning: " << file.getFullPathName() << ", " << warning << ": skipped"
               << std::endl;

    juce::Array<juce::var> entries;
    juce::String text;
    // The filter is applied once for both outputs, so the text and the JSON hold the same entries
    // in the order they were read.
    for (const auto& entry : reading.entries)
        if (isOfPedal(entry, context.options.pedal))
        {
            entries.add(UpdateHistory::toJson(entry));
            text << describe(entry);
        }
    // An empty history is no failure: the text says so, the JSON keeps an empty "entries" array
    // and the status stays ok.
    if (entries.isEmpty())
        text = "No updates" +
               (context.options.pedal.isNotEmpty() ? " of " + context.options.pedal : juce::String()) +
               " in " + file.getFullPathName() + ".\n";
    auto* result = new juce::DynamicObject();
    result->setProperty("entries", entries);
    juce::Array<juce::var> warnings;
    // Repeated in the result, so a script reading the JSON learns of the skipped parts without
    // reading the messages.
    for (const auto& warning : reading.warnings)
        warnings.add(warning);
    result->setProperty("warnings", warnings);
    printResult(context.options, result, text);
    return Exit::ok;
}
} // namespace Stompdeck::Cli
