/*
 * Answers the command line and tells the caller whether to exit or to open the window. handle()
 * first has every argument checked, then notes the firmware file, then lets JUCE's
 * ConsoleApplication run the matching command. A failure at any step is thrown by fail() and
 * turned into a printed reason and a status by invokeCatchingFailures(). What the window needs to
 * know travels in the request.
 */
#include "Shell/CommandLine.h"
#include "Catalogue/StompdeckConstants.h"

namespace Stompdeck::CommandLine
{
namespace
{
juce::String programName(const juce::ArgumentList& arguments)
{
    // A name without a slash is kept whole; the fallback serves an empty name or one ending in a
    // slash.
    const auto name = arguments.executableName.fromLastOccurrenceOf("/", false, false);
    return name.isNotEmpty() ? name : juce::String("stompdeck");
}

void failWithHint(const juce::ArgumentList& arguments, const juce::String& reason)
{
    // Throws, so it does not return and the first bad argument ends the check.
    juce::ConsoleApplication::fail(
        reason + "\nRun \"" + programName(arguments) + " --help\" for the options.", usageError);
}

// Options must be known; plain words are only allowed as one firmware file and as the models after
// "--demo".
void checkOptions(const juce::ArgumentList& arguments)
{
    // Stays set once seen: "--demo A one.syx B" passes, while "A --demo" fails at A.
    bool afterDemo = false;
    int files = 0;
    for (const auto& argument : arguments.arguments)
    {
        if (argument == "--demo")
            afterDemo = true;
        else if (argument.isOption() && !(argument == "--help|-h" || argument == "--version"))
            failWithHint(arguments, "Unknown option: " + argument.text);
        else if (!argument.isOption() && isFirmwareFileArgument(argument.text) && ++files > 1)
            failWithHint(arguments, "Only one firmware file can be opened: " + argument.text);
        else if (!argument.isOption() && !isFirmwareFileArgument(argument.text) && !afterDemo)
            failWithHint(arguments, "Unexpected argument: " + argument.text);
    }
}
} // namespace

bool isFirmwareFileArgument(const juce::String& argument)
{
    // A leading dash makes it an option even with this ending; "ONE.SYX" counts as a file.
    return argument.endsWithIgnoreCase(".syx") && !argument.startsWith("-");
}

juce::File firmwareFileIn(const juce::StringArray& arguments)
{
    // The first match wins. A relative path is resolved against the current folder, an absolute
    // one is taken as it is.
    for (const auto& argument : arguments)
        if (isFirmwareFileArgument(argument))
            return juce::File::getCurrentWorkingDirectory().getChildFile(argument);
    return {};
}

int handle(const juce::ArgumentList& arguments, const std::function<juce::StringArray()>& knownModels,
           Request& request)
{
    // Tells a command that wants the window from one that is done, such as --help, since both give
    // status 0.
    bool start = false;
    juce::ConsoleApplication app;
    app.addHelpCommand(
        "--help|-h",
        "Stompdeck " + juce::String(Stompdeck::appVersion) +
            ": editor and firmware updater for Aldmere's USB-MIDI effect pedals.\n"
            "Without options it opens its window (a graphical display is needed).\n"
            "Given a FILE.syx, the window offers it on the UPDATE page of a pedal of its model.\n",
        false);
    app.addVersionCommand("--version", "Stompdeck " + juce::String(Stompdeck::appVersion));
    app.addCommand(
        {"--demo",
         "--demo [MODEL...]",
         "Simulated pedals of every model, or of the named ones, instead of the real MIDI ports",
         {},
         [&](const juce::ArgumentList& args)
         {
             request.demo = true;
             for (int i = args.indexOfOption("--demo") + 1; i < args.size(); ++i)
                 if (!isFirmwareFileArgument(args[i].text))
                     request.demoModels.add(args[i].text);
             // No names means every model, so the known ones need not be looked up.
             if (request.demoModels.isEmpty())
             {
                 start = true;
                 return;
             }
             // Compared without regard to case; the first unknown name fails and leaves start
             // false.
             const auto known = knownModels();
             for (const auto& model : request.demoModels)
                 if (!known.contains(model, true))
                     juce::ConsoleApplication::fail(
                         "Unknown model: " + model + ". Known models: " +
                             (known.isEmpty() ? juce::String("none") : known.joinIntoString(", ")) + ".",
                         usageError);
             start = true;
         }});

    const int status = juce::ConsoleApplication::invokeCatchingFailures(
        [&]
        {
            // Before any command runs, so "--help --wrong" reports the unknown option.
            checkOptions(arguments);
            juce::StringArray texts;
            for (const auto& argument : arguments.arguments)
                texts.add(argument.text);
            request.firmwareFile = firmwareFileIn(texts);
            // No option at all: the window opens.
            if (app.findCommand(arguments, false) == nullptr)
            {
                start = true;
                return 0;
            }
            return app.findAndRunCommand(arguments);
        });
    // -1 opens the window: no arguments give -1, "--version" gives 0, and a failure keeps its own
    // status.
    return status == 0 && start ? -1 : status;
}
} // namespace Stompdeck::CommandLine
