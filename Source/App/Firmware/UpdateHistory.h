#pragma once

#include "Firmware/UpdateOutcome.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The history of firmware updates: one JSON line per update that ended, by the application or the
// command line, appended to history.jsonl in the user's state folder. Appends are whole lines
// written at once, so two programs updating two pedals never mix their lines.
namespace Stompdeck::UpdateHistory
{
struct Entry
{
    juce::String time;  // UTC, ISO 8601 ("2026-12-31T02:00:00Z")
    juce::String pedal; // the pedal's id; empty when it has none that lasts
    juce::String model;
    juce::String versionBefore; // empty: in its boot loader
    juce::String versionAfter;  // empty: it did not come back
    juce::String source;        // "file" or "cloud"
    juce::String file;          // the file's name, or the downloaded file's
    juce::String sha256;        // of the image sent
    juce::String result;        // "updated", "other version" or "failed"
    juce::String reason;        // the engine's reason (reasonName); "none" when it succeeded
    juce::String message;       // the engine's words for it, as its box shows them
    int packets = 0;            // sent, of total
    int total = 0;
    double seconds = 0;

    bool operator==(const Entry&) const = default;
};

// A line takes some hundred bytes; a longer one is damaged.
constexpr size_t maxLineBytes = 16 * 1024;
// The file read whole: some hundred thousand updates.
constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

// The engine's reason as a word for scripts ("no-answer", "not-booted", ...).
juce::String reasonName(::UpdateOutcome::Reason reason);
// The result's word for an ended update.
juce::String resultName(bool succeeded, const ::UpdateOutcome& outcome);

// The entry of an ended update, stamped now.
Entry describe(bool succeeded, const ::UpdateOutcome& outcome, const juce::String& pedal,
               const juce::String& model, double seconds);

// One line of JSON, without its line end.
juce::String toLine(const Entry& entry);
// The entry a line holds: nothing when it is not a JSON object with a text time, model and result
// (read by the depth-limited reader), with why in problem.
std::optional<Entry> readLine(const void* data, size_t size, juce::String& problem);
juce::var toJson(const Entry& entry);

// $XDG_STATE_HOME/Stompdeck/history.jsonl (UserFolders).
juce::File defaultFile();

// Appends the entry as one line in one write to a file opened for appending; empty when written,
// else why.
juce::String append(const juce::File& file, const Entry& entry);

struct Reading
{
    std::vector<Entry> entries; // in the file's order
    juce::StringArray warnings; // "line 3: not JSON, ..." for each line skipped
    juce::String error;         // the file could not be read at all; empty when absent or read
};
Reading read(const juce::File& file);
// The lines of a file's bytes.
Reading readBytes(const void* data, size_t size);
} // namespace Stompdeck::UpdateHistory
