#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <string>

namespace Aldmere::Common
{
// Local time as "YYYY-MM-DD HH:MM:SS.mmm".
std::string getCurrentTimeMilli();

// "file-line-function-time-current threadID-id-" as one text, for prefixed log lines.
juce::String makeLogPrefix(const char* file, int line, const char* function);
} // namespace Aldmere::Common

namespace Stompdeck
{
// What every layer that logs is handed: one line at a time, from any thread.
using LogFunction = std::function<void(const juce::String&)>;
} // namespace Stompdeck

namespace Stompdeck::Log
{
inline constexpr const char* fileName = "stompdeck.log";
inline constexpr const char* welcomeText = "Stompdeck";
inline constexpr juce::int64 maxInitialSize = 131072;

// $XDG_STATE_HOME/Stompdeck/stompdeck.log (~/.local/state/Stompdeck/stompdeck.log).
juce::File getLogFile();
// The one older log kept: "stompdeck.old.log" beside it.
juce::File getOlderLogFile();

// While the program runs the log grows to at most about this, then becomes the older log and a
// new one starts: the log and its older one together stay within twice this.
inline juce::int64 maxRunningSize = 4 * 1024 * 1024;

// Opens a fresh logger on the log file (trim and banner included), bounded by maxRunningSize; each
// line is one appending write. The first one of the process first moves the old log and kept
// images to their places (UserFolders).
juce::FileLogger* openLogger();
} // namespace Stompdeck::Log

// Opens a logger for this one line, writes it and closes the logger again; the framework's current
// logger is left as it is.
void gLogToFile(const juce::String& message);

#define STOMPDECK_LOG_PREFIX_IN(function) ::Aldmere::Common::makeLogPrefix(__FILE__, __LINE__, function)
#define STOMPDECK_LOG_PREFIX STOMPDECK_LOG_PREFIX_IN(__func__)
