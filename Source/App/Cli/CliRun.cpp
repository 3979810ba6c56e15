#include "Cli/CliContext.h"

#include "Catalogue/ModelFolders.h"
#include "Catalogue/StompdeckConstants.h"
#include "Catalogue/ModelLoading.h"

#include <iostream>

namespace Stompdeck::Cli
{
namespace
{
struct CommandHelp
{
    const char* usage;
    const char* description;
};

const CommandHelp commandHelp[] = {
    {"list [--json]",
     "Every MIDI port pair: the model it is recognised as, normal or boot-loader mode and its "
     "identifiers; then the known models and the folders they were read from."},
    {"version [--json]", "The firmware version of the pedal."},
    {"check [--refresh] [--json]",
     "The newest firmware the cloud service offers for the pedal, against the version it runs; from the "
     "stored description when it is younger than a day, unless --refresh."},
    {"update FILE.syx [--all] [--yes] [--dry-run] [--json]",
     "Updates the pedal from a firmware file as the UPDATE page does: into its boot loader and back, then "
     "reads the new version. A pedal found in its boot loader is updated there. A file for another model is "
     "refused before anything is sent. --all updates every plugged-in pedal of the file's model, one after "
     "another. On a terminal it asks before it writes, unless given --yes; without a terminal it never "
     "asks."},
    {"update --all --jobs N ...",
     "With --all, file or --cloud: up to N pedals updated at the same time, each by a process of its own "
     "chosen by its id, its progress lines led by that id; the results are gathered as one. Every pedal "
     "needs "
     "an id (a place on the USB bus)."},
    {"update --resume [--yes] [--dry-run] [--json]",
     "Finishes an update cut short: the pedal, found in its boot loader, is updated from the image kept for "
     "it when the update began, as \"Resume update\" on the UPDATE page does."},
    {"pattern get N [--out FILE]", "Reads step pattern N (1 to 11: Bass, 13 to 23: Mid) from the pedal and "
                                   "writes it as JSON in the shape of "
                                   "an entry of the model's patterns.json, to standard output or FILE."},
    {"pattern put N FILE", "Sends the pattern in FILE (a patterns.json entry) to the pedal as pattern N."},
    {"set NAME VALUE",
     "Sets one control of the pedal, by the name it has in the model's description, to a value in its range "
     "or one of its value names, sent with the description's value mapping."},
    {"preset apply FILE",
     "Applies a preset file (as the editor's import reads and its export writes them) to the pedal; every "
     "value is checked before the first is sent."},
    {"update --cloud [--all] [--refresh] [--allow-older] [--yes] [--dry-run] [--json]",
     "Updates the pedal with the newest firmware the cloud service offers for it when it is newer than the "
     "version it runs (an older one only with --allow-older); --all: every plugged-in pedal of a model the "
     "service has firmware for, each model's image fetched once. The image is checked against its SHA-256 "
     "checksum, downloaded or as stored by \"refresh\"."},
    {"refresh [MODEL...] [--json]",
     "Stores the service's newest firmware description and files for the models named, or for those of the "
     "pedals plugged in, in $XDG_CACHE_HOME/Stompdeck/firmware; \"check\" and \"update --cloud\" use what is "
     "stored there for a day, offline too."},
    {"download [MODEL] [--out FILE] [--json]",
     "Saves the newest firmware of the model (or of the pedal plugged in) as FILE (MODEL-VERSION.syx by "
     "default), with its description, version and SHA-256 in a .json file beside it."},
    {"history [--pedal ID] [--json]",
     "Every firmware update that ended, by the application or the command line, oldest first: when, which "
     "pedal and model, the versions before and after, the image's source and SHA-256, the result and the "
     "engine's reason, packets sent of total and how long it took. A damaged line is skipped with a "
     "warning."},
};

const char* const exitHelp =
    "Exit status:\n"
    "  0  success\n"
    "  1  the pedal refused, the update did not complete, or the pedal came back on "
    "another version than the one asked for\n"
    "  2  bad usage: unknown command or option, missing or bad value\n"
    "  3  no such pedal: none plugged in, or none matches --pedal\n"
    "  4  the pedal stopped answering, or did not come back after an update\n"
    "  5  checksum refusal: a download or a stored file that does not match its checksum\n"
    "  6  the cloud service cannot be reached or is not configured\n"
    "  7  a file that is missing, unreadable, of the wrong shape or for another "
    "model\n"
    "  8  no permission to use the MIDI sequencer (/dev/snd/seq): the user is not in "
    "the audio group\n"
    "  9  not done: the update was not confirmed, or there is nothing to resume (no kept "
    "image, or the pedal is not in its boot loader)\n"
    "  130  interrupted (Ctrl-C): an update cut short leaves the pedal in its boot "
    "loader, where \"update --resume\" finishes it\n";

const char* const jsonHelp =
    "JSON output:\n"
    "  With --json every command prints one JSON object on standard output, lines ended by \"\\n\" alone. "
    "Its first key is \"format\": 1; a later format number means keys changed meaning. A pedal is "
    "described by \"name\" (its port's), \"input\" and \"output\" (port identifiers), \"id\" (its place "
    "on the USB bus and serial, as \"usb-1-1.2#A1B2\"; null when it has none), \"model\" and \"mode\" "
    "(\"normal\" or \"bootloader\"; null for a port of no known model).\n"
    "  list: \"ports\" (pedals as above) and \"models\" (\"name\", \"bootLoaderName\", \"folder\").\n"
    "  version: the pedal and \"version\", \"versionCode\" (four numbers).\n"
    "  check: the pedal and \"version\" (null in the boot loader), \"latest\", \"updateAvailable\", "
    "\"older\", \"releaseNote\", \"cached\" (from the stored description) and \"fetched\" (when it was "
    "asked for).\n"
    "  refresh: \"folder\" and \"models\", each with \"model\", \"family\", \"cloudModel\", \"version\", "
    "\"releaseNote\", \"fetchedAt\" (seconds since 1970) and \"files\" (\"name\", \"url\", \"sha256\", "
    "\"size\").\n"
    "  download: the same description, with \"file\", \"metadata\", \"sha256\" and \"size\" of the saved "
    "image.\n"
    "  update: \"results\", one per pedal: the pedal and \"result\" (\"updated\", \"failed\", \"no answer\", "
    "\"other version\"), \"reason\" (the engine's: \"none\", \"no-answer\", \"unplugged\", "
    "\"no-boot-loader\", \"not-booted\", \"pedal-left\", \"too-many-restarts\", \"nothing-sent\", "
    "\"refused\", \"answered-twice\", \"cancelled\"), \"versionBefore\", \"versionAfter\", \"packets\" "
    "sent of \"total\", \"seconds\", \"exitCode\", \"toldApart\", and on failure \"message\" and "
    "\"stage\"; with --cloud --all also \"upToDate\", the pedals left as they were (as \"check\" describes "
    "them). With --dry-run: \"dryRun\": true and \"packets\", \"bytes\" and \"file\" instead.\n"
    "  history: \"entries\", each with \"time\" (UTC), \"pedal\", \"model\", \"versionBefore\", "
    "\"versionAfter\", \"source\" (\"file\" or \"cloud\"), \"file\", \"sha256\", \"result\", \"reason\", "
    "\"message\", \"packets\", \"total\", \"seconds\"; and \"warnings\", the lines skipped.\n"
    "  On failure: \"error\": {\"code\": the exit status, \"reason\": a word (\"usage\", \"no-such-pedal\", "
    "\"no-answer\", \"checksum\", \"cloud-unreachable\", \"bad-file\", \"permission\", \"not-done\", "
    "\"interrupted\", \"failed\", or the engine's reason of a failed update), \"message\": what standard "
    "error says}, beside the results when there are some.\n";

bool isNumber(const juce::String& text)
{
    return text.length() > 1 && text.substring(1).containsOnly("0123456789.") &&
           text.containsAnyOf("0123456789");
}

// Exactly one of these words; "-1" is no short option of "-h".
bool has(const juce::ArgumentList& arguments, std::initializer_list<const char*> words)
{
    for (const auto& argument : arguments.arguments)
        for (const auto* word : words)
            if (argument.text == word)
                return true;
    return false;
}

// Far more pedals than a hub holds.
constexpr int maxJobs = 64;

[[noreturn]] void usage(const juce::String& message)
{
    fail(message + "\nRun \"stompdeck-cli --help\" for the options.", Exit::usage);
}

Options readOptions(const juce::ArgumentList& args)
{
    Options options;
    const std::pair<const char*, bool Options::*> flags[] = {
        {"--json", &Options::json},
        {"--all", &Options::all},
        {"--cloud", &Options::cloud},
        {"-q", &Options::quiet},
        {"--quiet", &Options::quiet},
        {"-v", &Options::verbose},
        {"--verbose", &Options::verbose},
        {"--yes", &Options::yes},
        {"-y", &Options::yes},
        {"--dry-run", &Options::dryRun},
        {"--allow-older", &Options::allowOlder},
        {"--resume", &Options::resume},
        {"--refresh", &Options::refresh},
    };
    juce::String jobs;
    const std::pair<const char*, juce::String*> values[] = {
        {"--pedal", &options.pedal}, {"--out", &options.out}, {"--jobs", &jobs}};
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& text = args[i].text;
        const auto name = text.upToFirstOccurrenceOf("=", false, false);
        const bool joined = text.contains("=");
        bool known = false;
        for (const auto& [flag, member] : flags)
            if (name == flag)
            {
                // "--json=yes" is no "--json": a script that wrote it meant something else.
                if (joined)
                    usage(juce::String(flag) + " takes no value");
                options.*member = true;
                known = true;
            }
        for (const auto& [option, member] : values)
            if (name == option)
            {
                juce::String value;
                if (joined)
                    value = text.fromFirstOccurrenceOf("=", false, false);
                else if (i + 1 < args.size() && !args[i + 1].isOption())
                    value = args[++i].text;
                if (value.isEmpty())
                    usage(juce::String(option) + " needs a value.");
                *member = value;
                known = true;
            }
        if (known)
            continue;
        // A negative number is a value, not an option.
        if (args[i].isOption() && !isNumber(text))
            usage("Unknown option: " + text);
        options.words.add(text);
    }
    if (options.quiet && options.verbose)
        usage("-q and -v do not go together");
    if (jobs.isNotEmpty())
    {
        options.jobs = jobs.getIntValue();
        if (!jobs.containsOnly("0123456789") || options.jobs < 1 || options.jobs > maxJobs)
            usage("--jobs needs a number from 1 to " + juce::String(maxJobs));
        if (!options.all)
            usage("--jobs goes with update --all");
    }
    return options;
}

bool jsonErrors = false;
bool quietMessages = false;
bool verboseMessages = false;
std::ostream nowhere(nullptr);

std::ostream* resultStream = &std::cout;

// Gives standard output to the results alone for the run.
class ResultsOnly
{
public:
    ResultsOnly() : stream(std::cout.rdbuf()), previous(std::cout.rdbuf(std::cerr.rdbuf()))
    {
        resultStream = &stream;
    }
    ~ResultsOnly()
    {
        stream.flush();
        std::cout.rdbuf(previous);
        resultStream = &std::cout;
    }

private:
    std::ostream stream;
    std::streambuf* previous;
};
} // namespace

Options parseOptions(const juce::ArgumentList& args)
{
    return readOptions(args);
}

std::ostream& results()
{
    return *resultStream;
}

std::ostream& said()
{
    return quietMessages ? nowhere : std::cerr;
}

std::ostream& detail()
{
    return verboseMessages ? std::cerr : nowhere;
}

void fail(const juce::String& message, int status, const juce::String& reason)
{
    if (jsonErrors)
        results() << jsonText(withError({}, status, reason, message)) << "\n" << std::flush;
    juce::ConsoleApplication::fail("stompdeck-cli: " + message, status);
    std::abort(); // not reached: fail throws
}

bool rewritesInPlace(bool terminal, const juce::String& term)
{
    return terminal && term.isNotEmpty() && term != "dumb";
}

juce::String helpText()
{
    juce::String text;
    text << "Usage: stompdeck-cli COMMAND [ARGUMENTS] [OPTIONS]\n"
         << "Every pedal task of Stompdeck " << Stompdeck::appVersion
         << " from a terminal, for scripts, repair shops and labs.\n\n"
         << "Commands:\n";
    for (const auto& command : commandHelp)
        text << "  " << command.usage << "\n      " << command.description << "\n";
    text
        << "\nOptions:\n"
        << "  --pedal NAME|PORT-ID|ID\n"
           "      The pedal to use when more than one is plugged in: a model name, a port name, a port "
           "identifier or a pedal's id (its place on the USB bus, as \"usb-1-1.2\") as \"list\" shows them.\n"
        << "  --json\n      Machine-readable results on standard output (see JSON output).\n"
        << "  -q, --quiet\n      Only errors on standard error: no progress, no steps.\n"
        << "  -v, --verbose\n      Every step and every packet on standard error.\n"
        << "  -y, --yes\n      With \"update\": write without asking, on a terminal too.\n"
        << "  --dry-run\n      With \"update\": check the file and the pedal (its version is read) and say "
           "what would be sent; no firmware is sent.\n"
        << "  --allow-older\n      With \"update --cloud\": flash a version lower than the pedal's.\n"
        << "  --resume\n      With \"update\": from the image kept for the pedal in its boot loader.\n"
        << "  --jobs N\n      With \"update --all\": update up to N pedals at the same time.\n"
        << "  --refresh\n      With \"check\" and \"update --cloud\": ask the service, whatever is stored.\n"
        << "  --all\n      With \"update\": every plugged-in pedal of the file's model; with \"update "
           "--cloud\", of "
           "every model the service has firmware for.\n"
        << "  --out FILE\n      With \"pattern get\": the file to write instead of standard output; with "
           "\"download\": the image's file.\n"
        << "  --cloud\n      With \"update\": the firmware from the cloud service instead of a file.\n"
        << "  -h, --help\n      Show this help and exit.\n"
        << "  --version\n      Show the program's version and exit.\n\n"
        << "Results go to standard output, messages and progress to standard error. Progress is rewritten "
           "in place only on a terminal whose TERM is set and not \"dumb\".\n\n"
        << jsonHelp << "\n"
        << exitHelp << "\n"
        << "Files:\n"
           "  $XDG_CONFIG_HOME/Stompdeck/cloud.json (~/.config/Stompdeck/cloud.json)\n"
           "      The cloud service's settings.\n"
           "  $XDG_STATE_HOME/Stompdeck/history.jsonl (~/.local/state/Stompdeck/history.jsonl)\n"
           "      The history of updates, one JSON object a line, as \"history --json\" shows them.\n"
           "  $XDG_CACHE_HOME/Stompdeck/firmware/ (~/.cache/Stompdeck/firmware/)\n"
           "      The cloud service's firmware descriptions and files, as \"refresh\" stores them.\n"
           "  $XDG_STATE_HOME/Stompdeck/*.syx\n"
           "      The image of each running update, one per pedal, kept until it succeeds.\n"
           "  $XDG_STATE_HOME/Stompdeck/stompdeck.log\n"
           "      The log, shared with the application.\n\n"
        << "Environment:\n"
           "  STOMPDECK_CLOUD_BASE_URL, STOMPDECK_CLOUD_CLIENT_ID, STOMPDECK_CLOUD_CLIENT_SECRET\n"
           "      The cloud service's settings, over cloud.json.\n"
           "  XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME, XDG_DATA_HOME\n"
           "      The user's folders; models are also read from $XDG_DATA_HOME/Stompdeck/devices.\n"
           "  TERM\n      \"dumb\" or unset: no terminal control codes.\n\n"
        << "Examples:\n"
           "  stompdeck-cli list --json\n"
           "  stompdeck-cli update KV-20-1.3.0.syx --pedal usb-1-1.2 --yes\n"
           "  stompdeck-cli update --cloud --dry-run\n"
           "  stompdeck-cli refresh KV-20 && stompdeck-cli update --cloud --all --yes\n"
           "  stompdeck-cli update --resume --pedal usb-1-1.2\n"
           "  stompdeck-cli history --pedal usb-1-1.2 --json\n";
    return text;
}

int run(const juce::ArgumentList& arguments, const Environment& environment)
{
    const ResultsOnly resultsOnly;
    return juce::ConsoleApplication::invokeCatchingFailures(
        [&]
        {
            if (has(arguments, {"--help", "-h"}))
            {
                results() << helpText() << std::flush;
                return Exit::ok;
            }
            if (has(arguments, {"--version"}))
            {
                results() << "stompdeck-cli " << Stompdeck::appVersion << std::endl;
                return Exit::ok;
            }
            // Known before the options are read, so that their own errors come as JSON too.
            jsonErrors = has(arguments, {"--json"});
            auto options = parseOptions(arguments);
            jsonErrors = options.json;
            quietMessages = options.quiet;
            verboseMessages = options.verbose;
            if (options.words.isEmpty())
                fail("No command given.\nRun \"stompdeck-cli --help\" for the commands.", Exit::usage);

            PedalSession::catchInterrupts();
            Context context(environment, options);
            const auto& command = options.words[0];
            if (command == "list")
                return listCommand(context);
            if (command == "version")
                return versionCommand(context);
            if (command == "update")
                return updateCommand(context);
            if (command == "check")
                return checkCommand(context);
            if (command == "pattern")
                return patternCommand(context);
            if (command == "set" || command == "preset")
                return settingsCommand(context);
            if (command == "history")
                return historyCommand(context);
            if (command == "refresh")
                return refreshCommand(context);
            if (command == "download")
                return downloadCommand(context);
            fail("Unknown command: " + command + "\nRun \"stompdeck-cli --help\" for the commands.",
                 Exit::usage);
        });
}
} // namespace Stompdeck::Cli
