/*
 * Turns one command line into a call of the matching command and an exit status. run first keeps
 * standard output for results, then answers help and version requests, parses the rest into
 * Options, builds the Context and passes it to the command named by the first word. Errors travel
 * as exceptions: fail throws, and the JUCE wrapper inside run catches them, prints the message and
 * returns the status. Results are written through one shared stream pointer, which is valid for
 * commands only while run's ResultsOnly object lives.
 */
#include "Cli/CliContext.h"

#include "Catalogue/ModelFolders.h"
#include "Catalogue/StompdeckConstants.h"
#include "Catalogue/ModelLoading.h"

#include <iostream>

namespace Stompdeck::Cli
{
namespace
{
// Both pointers refer to string literals, which live as long as the program, so nothing is owned
// or freed here.
struct CommandHelp
{
    const char* usage;
    const char* description;
};

// Feeds helpText alone, in this order. run compares command names by itself, so a new command
// needs an entry here and a branch there.
const CommandHelp commandHelp[] = {
    {"list [--json]",
     "Every MIDI port pair: the model it is recognised as, normal or boot-loader mode and its "
     "identifiers; then the known models and the folders they were read from."},
    {"version [--json]", "The firmware version of the pedal."},
    {"check [--json]",
     "The newest firmware the cloud service offers for the pedal, against the version it runs."},
    {"update FILE.syx [--all] [--json]",
     "Updates the pedal from a firmware file as the UPDATE page does: into its boot loader and back, then "
     "reads the new version. A pedal found in its boot loader is updated there. A file for another model is "
     "refused before anything is sent. --all updates every plugged-in pedal of the file's model, one after "
     "another."},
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
    {"update --cloud [--json]",
     "Downloads the newest firmware the cloud service offers for the pedal, checks it against its SHA-256 "
     "checksum and updates the pedal with it when it is newer than the version it runs."},
};

// These numbers are written out by hand, so they have to be kept in step with the values in Exit.
const char* const exitHelp = "Exit status:\n"
                             "  0  success\n"
                             "  1  the pedal refused, the update did not complete, or the pedal came back on "
                             "another version than the one asked for\n"
                             "  2  bad usage: unknown command or option, missing or bad value\n"
                             "  3  no such pedal: none plugged in, or none matches --pedal\n"
                             "  4  the pedal stopped answering, or did not come back after an update\n"
                             "  5  checksum refusal: a download that does not match its checksum\n"
                             "  6  the cloud service cannot be reached or is not configured\n"
                             "  7  a file that is missing, unreadable, of the wrong shape or for another "
                             "model\n"
                             "  130  interrupted (Ctrl-C): an update cut short leaves the pedal in its boot "
                             "loader, where the same update finishes it\n";

// The first character is taken to be the sign and skipped, so this suits only text already known
// to start with "-". "-1" and "-.5" pass; "-" is too short, "-." has no digit and "-x" has a
// letter.
bool isNumber(const juce::String& text)
{
    return text.length() > 1 && text.substring(1).containsOnly("0123456789.") &&
           text.containsAnyOf("0123456789");
}

// Exactly one of these words; "-1" is no short option of "-h".
bool has(const juce::ArgumentList& arguments, std::initializer_list<const char*> words)
{
    // Compares whole arguments at every position, so "update --help" is found as well as "--help"
    // alone.
    for (const auto& argument : arguments.arguments)
        for (const auto* word : words)
            if (argument.text == word)
                return true;
    return false;
}

// Takes an option and its value out of args, written as "--out=FILE" or "--out FILE". An absent
// option gives an empty string, while one that is present without a value fails, so the caller can
// read empty as not given.
juce::String takeValue(juce::ArgumentList& args, const juce::String& option)
{
    const int i = args.indexOfOption(option);
    if (i < 0)
        return {};
    // Copied before any removal, because removing an argument shifts the ones behind it.
    auto value = args[i].getLongOptionValue();
    // The "=" test catches "--out= a.json": the value is empty, and the next word is left alone
    // instead of being taken for it.
    if (value.isNotEmpty() || args[i].text.contains("="))
        args.arguments.remove(i);
    else if (i + 1 < args.size() && !args[i + 1].isOption())
    {
        // The option and its value leave together; otherwise the value would later be counted
        // among the command's words.
        value = args[i + 1].text;
        args.arguments.removeRange(i, 2);
    }
    else
        args.arguments.remove(i);
    if (value.isEmpty())
        fail(option + " needs a value.\nRun \"stompdeck-cli --help\" for the options.", Exit::usage);
    return value;
}

// Works on its own copy of the arguments and empties it step by step: first the flags, then the
// options with values. What is left must be words, so "pattern get 5 --out a.json --json" ends as
// "pattern", "get" and "5".
Options parseOptions(juce::ArgumentList args)
{
    Options options;
    // Only the first occurrence is removed, so a repeated flag stays behind and is refused as
    // unknown in the loop below.
    options.json = args.removeOptionIfFound("--json");
    options.all = args.removeOptionIfFound("--all");
    options.cloud = args.removeOptionIfFound("--cloud");
    options.pedal = takeValue(args, "--pedal");
    options.out = takeValue(args, "--out");
    for (const auto& argument : args.arguments)
    {
        // A negative number is a value, not an option.
        if (argument.isOption() && !isNumber(argument.text))
            fail("Unknown option: " + argument.text + "\nRun \"stompdeck-cli --help\" for the options.",
                 Exit::usage);
        options.words.add(argument.text);
    }
    return options;
}
// Shared by the whole process and swapped by ResultsOnly, so only one ResultsOnly may live at a
// time.
std::ostream* resultStream = &std::cout;

// Gives standard output to the results alone for the run.
class ResultsOnly
{
public:
    // The order of the members matters: stream is declared first, so it takes the real output
    // buffer before previous swaps std::cout over to the buffer of std::cerr. The other way round,
    // the results would land on standard error. From here on, anything printed to std::cout by
    // other code goes to standard error.
    ResultsOnly() : stream(std::cout.rdbuf()), previous(std::cout.rdbuf(std::cerr.rdbuf()))
    {
        resultStream = &stream;
    }
    ~ResultsOnly()
    {
        // Flushed while the stream still exists and before std::cout gets its buffer back, so
        // results come out ahead of later output.
        stream.flush();
        std::cout.rdbuf(previous);
        resultStream = &std::cout;
    }

private:
    std::ostream stream;
    std::streambuf* previous;
};
} // namespace

// Commands write results here and not to std::cout, which leads to standard error during a run.
std::ostream& results()
{
    return *resultStream;
}

// Throws through JUCE, so it may only be called below the invokeCatchingFailures call in run, and
// destructors run on the way out. Callers rely on it not returning: many use a pointer or an index
// right after a check that ends here.
void fail(const juce::String& message, int status)
{
    juce::ConsoleApplication::fail("stompdeck-cli: " + message, status);
    std::abort(); // not reached: fail throws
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
        << "  --json\n      Machine-readable results on standard output.\n"
        << "  --all\n      With \"update\": every plugged-in pedal of the file's model.\n"
        << "  --out FILE\n      With \"pattern get\": the file to write instead of standard output.\n"
        << "  --cloud\n      With \"update\": the firmware from the cloud service instead of a file.\n"
        << "  -h, --help\n      Show this help and exit.\n"
        << "  --version\n      Show the program's version and exit.\n\n"
        << "Results go to standard output, messages and progress to standard error.\n"
        << "The cloud service's settings come from "
        << "$XDG_CONFIG_HOME/Stompdeck/cloud.json (~/.config/Stompdeck/cloud.json) and the environment "
           "variables STOMPDECK_CLOUD_BASE_URL, STOMPDECK_CLOUD_CLIENT_ID and "
           "STOMPDECK_CLOUD_CLIENT_SECRET.\n\n"
        << exitHelp;
    return text;
}

// Each branch of the lambda returns a status or ends in fail, and the wrapper makes a status of
// both.
int run(const juce::ArgumentList& arguments, const Environment& environment)
{
    // Stands outside the wrapper, so it outlives the command and its Context, whether the command
    // returns or throws.
    const ResultsOnly resultsOnly;
    return juce::ConsoleApplication::invokeCatchingFailures(
        [&]
        {
            // Comes before parsing, so help is shown even when another option on the line is
            // unknown or lacks its value.
            if (has(arguments, {"--help", "-h"}))
            {
                results() << helpText() << std::flush;
                return Exit::ok;
            }
            // This option gives the program's version; the word "version" without dashes is the
            // command that asks the pedal.
            if (has(arguments, {"--version"}))
            {
                results() << "stompdeck-cli " << Stompdeck::appVersion << std::endl;
                return Exit::ok;
            }
            auto options = parseOptions(arguments);
            if (options.words.isEmpty())
                fail("No command given.\nRun \"stompdeck-cli --help\" for the commands.", Exit::usage);

            // Installed before the Context exists, and so before any command can start work on a
            // pedal.
            PedalSession::catchInterrupts();
            Context context(environment, options);
            // Refers into options, which lives until the lambda ends. The index is valid because
            // an empty command line was refused above.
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
            // Both words share one function, which looks at the first word again to tell them
            // apart.
            if (command == "set" || command == "preset")
                return settingsCommand(context);
            fail("Unknown command: " + command + "\nRun \"stompdeck-cli --help\" for the commands.",
                 Exit::usage);
        });
}
} // namespace Stompdeck::Cli
