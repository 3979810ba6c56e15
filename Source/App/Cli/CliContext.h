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
    bool quiet = false;      // -q: errors only on standard error
    bool verbose = false;    // -v: every step and packet on standard error
    bool yes = false;        // --yes: update without asking on a terminal
    bool dryRun = false;     // --dry-run: check and say what would be sent, send nothing
    bool allowOlder = false; // --allow-older: flash a version lower than the pedal's
    bool resume = false;     // update --resume: from the kept image
    bool refresh = false;    // --refresh: ask the cloud service, whatever the cache holds
    int jobs = 1;            // --jobs N: pedals updated at once, each by a process of its own
    juce::String pedal;      // --pedal NAME|PORT-ID
    juce::String out;        // --out FILE
    juce::StringArray words; // the command and its arguments
};

// Takes the shared options off the arguments; the rest, in order, are the words. Ends the command
// (by fail) on an unknown option, a flag given a value, or an option without its value.
Options parseOptions(const juce::ArgumentList& args);

// Ends the command: the message on standard error and the status as the exit status; with --json
// also the error object on standard output. reason: a word for scripts, the status's own when empty.
[[noreturn]] void fail(const juce::String& message, int status, const juce::String& reason = {});

// The MIDI system is not available (why): the message and status, which name the audio group when
// the sequencer's device refused access (accessError: errno of that check, 0 when it passed).
inline constexpr const char* sequencerDevice = "/dev/snd/seq";
std::pair<juce::String, int> describeNoSequencer(const juce::String& why, int accessError);

// The word each exit status carries in the error object ("usage", "no-such-pedal", ...).
juce::String reasonForStatus(int status);
// {"format": 1, "error": {"code", "reason", "message"}}, added to result when it is an object.
juce::var withError(juce::var result, int status, const juce::String& reason, const juce::String& message);

// Messages on standard error: said unless -q; detail only with -v.
std::ostream& said();
std::ostream& detail();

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

// Writes one result to standard output: the JSON text (with "format": 1 first and "\n" line
// ends), or the plain text.
void printResult(const Options& options, const juce::var& json, const juce::String& text);
// The JSON text as printed.
juce::String jsonText(const juce::var& json);

// Updates the opened pedal (before: its version, empty in the boot loader) by start (false when it
// started nothing), showing the progress, and lets go of it afterwards. expected: the version the update
// should leave, when known; without it, only a pedal back on before counts as not updated.
UpdateOutcome runUpdate(Context& context, const PortPair& pair, const juce::String& before,
                        const juce::String& expected, const juce::String& source,
                        const std::function<bool()>& start);
// What --dry-run says instead of updating: per pedal (its version read when not given), what would
// be sent of the image.
struct DryRun
{
    juce::Array<juce::var> results;
    juce::String text;
    void add(Context& context, const PortPair& pair, const juce::MemoryBlock& image,
             const juce::String& source, juce::String versionBefore = {});
    void print(const Options& options) const;
};
// On a terminal without --yes, asks before the pedals are written to, and ends the command when
// the answer is not yes; without a terminal nobody is asked.
void confirmUpdate(Context& context, const juce::Array<PortPair>& pairs, const juce::String& source);

// Both for one image: with --dry-run prints what would be sent and returns false; else asks (when
// it should) and returns true.
bool approveUpdates(Context& context, const juce::Array<PortPair>& pairs, const juce::MemoryBlock& image,
                    const juce::String& source, const juce::String& versionBefore = {});
bool approveUpdates(Context& context, const juce::Array<PortPair>& pairs, const juce::File& image,
                    const juce::String& source);

// Prints the results of updates and returns the status of the first that failed (0 when none did).
struct PedalJob;
// The jobs of update --jobs for the pedals, each by its id; ends the command when one has none.
juce::Array<PedalJob> pedalJobs(Context& context, const juce::Array<PortPair>& pairs,
                                const juce::StringArray& words);

// skipped: pedals left as they were (already up to date), listed as "upToDate".
int reportUpdates(Context& context, const juce::Array<std::pair<PortPair, UpdateOutcome>>& outcomes,
                  const juce::Array<juce::var>& skipped = {}, const juce::String& skippedText = {});

// The commands.
int listCommand(Context& context);
int versionCommand(Context& context);
int updateCommand(Context& context);
int checkCommand(Context& context);
int cloudUpdateCommand(Context& context);
int patternCommand(Context& context);
int settingsCommand(Context& context);
int historyCommand(Context& context);
int refreshCommand(Context& context);
int downloadCommand(Context& context);
} // namespace Stompdeck::Cli
