// What every update does before it writes: --dry-run's account, and the question on a terminal.
#include "Cli/CliContext.h"

#include "Catalogue/FileAccess.h"
#include "Controller/CoreController.h"
#include "Protocol/MidiMessageBuild.h"

#include <iostream>
#include <string>

namespace Stompdeck::Cli
{
namespace
{
// Both the dry-run account and the question name a pedal this way; the identity in brackets tells
// apart pedals whose input ports share a name.
juce::String whoIs(const PortPair& pair)
{
    return pair.input.name +
           (pair.identity.isKnown() ? " (" + pair.identity.toString() + ")" : juce::String());
}

// Only "y" or "yes" counts, after trimming and lower-casing, so " YES " agrees. An empty line, any
// other word and the end of the input all mean no, as the [y/N] prompt promises.
bool answeredYes()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    const auto answer = juce::String(line).trim().toLowerCase();
    return answer == "y" || answer == "yes";
}
} // namespace

void DryRun::add(Context& context, const PortPair& pair, const juce::MemoryBlock& image,
                 const juce::String& source, juce::String before)
{
    const auto packets = static_cast<int>(
        MidiMessageBuild::getInstance()->parseSysExMessages(image.getData(), image.getSize()).size());
    // The pedal is checked as the update would find it: it must open and tell its version.
    if (before.isEmpty())
        before = context.open(pair);
    // Runs even when the caller gave the version and nothing was opened here, so no pedal stays
    // connected after its entry.
    context.session().disconnect();
    auto json = Context::describe(pair);
    auto* object = json.getDynamicObject();
    object->setProperty("dryRun", true);
    // Null means the boot loader: open() returns an empty version only there and ends the command
    // when a pedal in normal mode does not answer.
    object->setProperty("versionBefore", before.isNotEmpty() ? juce::var(before) : juce::var());
    object->setProperty("file", source);
    object->setProperty("packets", packets);
    object->setProperty("bytes", static_cast<juce::int64>(image.getSize()));
    results.add(json);
    text << whoIs(pair) << ": would be sent " << packets << " packets ("
         << static_cast<juce::int64>(image.getSize()) << " bytes) of " << source
         << (pair.bootLoader ? juce::String(" in its boot loader")
                             : ", from version " + before + " into its boot loader and back")
         << "; nothing was sent\n";
}

void DryRun::print(const Options& options) const
{
    auto* result = new juce::DynamicObject();
    result->setProperty("dryRun", true);
    result->setProperty("results", results);
    // The text is empty when add() was never called, as when update --cloud --all finds nothing to
    // write.
    printResult(options, result, text.isNotEmpty() ? text : juce::String("Nothing would be sent.\n"));
}

// Returning means go ahead, since fail() does not come back. The question goes to standard error,
// which keeps standard output for results.
void confirmUpdate(Context& context, const juce::Array<PortPair>& pairs, const juce::String& source)
{
    // Without a terminal nobody could answer: a script has already chosen.
    if (context.options.yes || !context.environment.canAsk || pairs.isEmpty())
        return;
    juce::StringArray names;
    for (const auto& pair : pairs)
        names.add(whoIs(pair));
    std::cerr << "Update " << names.joinIntoString(", ") << " with " << source
              << "? The pedal's firmware is rewritten; do not unplug it meanwhile. [y/N] " << std::flush;
    if (!answeredYes())
        fail("not updated: the update was not confirmed (--yes updates without asking)", Exit::notDone);
}

// False is not a refusal: it says the dry run has been printed and nothing may be written. The one
// versionBefore is used for each pair, so give it only with a single pedal.
bool approveUpdates(Context& context, const juce::Array<PortPair>& pairs, const juce::MemoryBlock& image,
                    const juce::String& source, const juce::String& versionBefore)
{
    if (context.options.dryRun)
    {
        DryRun dryRun;
        for (const auto& pair : pairs)
            dryRun.add(context, pair, image, source, versionBefore);
        dryRun.print(context.options);
        return false;
    }
    confirmUpdate(context, pairs, source);
    return true;
}

bool approveUpdates(Context& context, const juce::Array<PortPair>& pairs, const juce::File& image,
                    const juce::String& source)
{
    // The image is read here only for a dry run or before a question, so an unreadable file ends
    // the command before anyone is asked about it.
    if (!context.options.dryRun && (context.options.yes || !context.environment.canAsk))
        return true;
    juce::MemoryBlock bytes;
    if (const auto problem = Files::readUpTo(image, MidiMessageBuild::maxImageFileBytes, bytes);
        problem != Files::ReadProblem::none)
        fail(image.getFullPathName() + " " + Files::describe(problem, MidiMessageBuild::maxImageFileBytes),
             Exit::badFile);
    return approveUpdates(context, pairs, bytes, source);
}
} // namespace Stompdeck::Cli
