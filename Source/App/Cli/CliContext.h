#pragma once

#include "Cli/CliRun.h"
#include "Cli/ExitCodes.h"

#include <memory>
#include <ostream>

namespace Stompdeck::Cli
{
// The options every command shares, taken off the command line.
struct Options
{
    bool json = false;
    bool all = false;
    bool cloud = false;
    juce::String pedal;      // --pedal NAME|PORT-ID
    juce::String out;        // --out FILE
    juce::StringArray words; // the command and its arguments
};

// Takes the shared options off the arguments; the rest, in order, are the words. Ends the command
// (by fail) on an unknown option or one without its value.
Options parseOptions(juce::ArgumentList args);

// Ends the command: the message on standard error and the status as the exit status.
[[noreturn]] void fail(const juce::String& message, int status);

// One command's run: the options, the models, and the controller once a command needs a pedal.
class Context
{
public:
    Context(const Environment& environment, Options options);
    ~Context();

    const Environment& environment;
    const Options options;
    juce::Array<Device*> devices; // owned

    // The controller on the MIDI system, once its first port list is in.
    PedalSession& session();
    // The pedal --pedal names, or the only one plugged in; ends the command when there is none or
    // the choice is ambiguous.
    PortPair choosePedal();
    // Opens the pedal's ports; for a pedal in normal mode also reads its version (empty in the
    // boot loader). Ends the command when it does not open or does not answer.
    juce::String open(const PortPair& pair);

    static juce::String modeName(const PortPair& pair) { return pair.bootLoader ? "bootloader" : "normal"; }
    static juce::var describe(const PortPair& pair);

private:
    std::unique_ptr<PedalSession> pedals;
};

// Standard output, for results only: while a command runs, whatever else the program writes to
// std::cout goes to standard error.
std::ostream& results();

// Writes one result to standard output: the JSON text, or the plain text.
void printResult(const Options& options, const juce::var& json, const juce::String& text);

// Updates the opened pedal (before: its version, empty in the boot loader) by start, showing the
// progress, and lets go of it afterwards. expected: the version the update should leave, when
// known; without it, only a pedal back on before counts as not updated.
UpdateOutcome runUpdate(Context& context, const PortPair& pair, const juce::String& before,
                        const juce::String& expected, const juce::String& source,
                        const std::function<void()>& start);
// Prints the results of updates and returns the status of the first that failed (0 when none did).
int reportUpdates(Context& context, const juce::Array<std::pair<PortPair, UpdateOutcome>>& outcomes);

// The commands.
int listCommand(Context& context);
int versionCommand(Context& context);
int updateCommand(Context& context);
int checkCommand(Context& context);
int cloudUpdateCommand(Context& context);
int patternCommand(Context& context);
int settingsCommand(Context& context);
} // namespace Stompdeck::Cli
