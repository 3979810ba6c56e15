// pattern get N [--out FILE] and pattern put N FILE: a step pattern as a patterns.json entry.
#include "Cli/CliContext.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/JsonReader.h"
#include "Catalogue/PatternEntry.h"
#include "Controller/CoreController.h"

#include <algorithm>
#include <iostream>

namespace Stompdeck::Cli
{
namespace
{
// Checks the word count and returns the number in word 2. wordsNeeded counts "pattern" and its
// subcommand too, so it is 3 for get and 4 for put, and it also picks the usage message.
int patternNumber(const Context& context, int wordsNeeded)
{
    const auto& words = context.options.words;
    if (words.size() != wordsNeeded)
        fail(wordsNeeded == 3 ? juce::String("usage: pattern get N [--out FILE]")
                              : "usage: pattern put N FILE",
             Exit::usage);
    const auto text = words[2].trim();
    const int number = text.getIntValue();
    // getIntValue alone would read "5x" as 5 and "abc" as 0, so the text must be digits only as
    // well. "12" passes the digit test and is left to isPatternNumber.
    if (!text.containsOnly("0123456789") || text.isEmpty() || !Patterns::isPatternNumber(number))
        fail("pattern number " + words[2] + " is not one of 1 to 11 (Bass) or 13 to 23 (Mid)", Exit::usage);
    return number;
}

// The pedal, checked to have patterns.
PortPair patternPedal(Context& context)
{
    // Looks only at the model and the mode and opens nothing; the callers open the pair
    // afterwards.
    const auto pair = context.choosePedal();
    if (!pair.model->pattern)
        fail(pair.model->devicename + " has no step patterns", Exit::usage);
    if (pair.bootLoader)
        fail(pair.input.name + " is in its boot loader: update it first", Exit::failed);
    return pair;
}

// Checks the number and the target first, then asks the pedal, waits for its answer and writes the
// pattern out as one entry.
int getPattern(Context& context)
{
    const int number = patternNumber(context, 3);
    // An empty juce::File stands for standard output in the tests below.
    const auto out = context.options.out.isNotEmpty()
                         ? juce::File::getCurrentWorkingDirectory().getChildFile(context.options.out)
                         : juce::File();
    // Tested before the pedal is asked, so a target that is a folder, or lies in a folder that
    // does not exist, costs no exchange with it.
    if (out != juce::File() && (out.isDirectory() || !out.getParentDirectory().isDirectory()))
        fail(context.options.out + ": cannot be written", Exit::badFile);
    const auto pair = patternPedal(context);
    context.open(pair);
    auto& session = context.session();
    // Has to come before the request: an answer left from earlier would end the wait below at once
    // and be taken for the new one.
    session.patternRead.reset();
    session.controller.readPatternEditData(static_cast<unsigned char>(number));
    // The wait ends when the answer has been stored in patternRead or when the reply time has
    // passed; only the second case gives false.
    if (!session.pumpUntil([&] { return session.patternRead.has_value(); }, session.replyWaitMs()))
        fail(pair.input.name + " did not answer the pattern request", Exit::noAnswer);
    // A copy, so the number can be set below without changing what the session holds.
    auto pattern = session.patternRead->second;
    // A pedal without the pattern answers with an empty record.
    if (std::all_of(pattern.steps.begin(), pattern.steps.end(),
                    [](std::uint8_t count) { return count == 0; }))
        fail("nothing was read for pattern " + juce::String(number) + " from " + pair.input.name,
             Exit::failed);
    // The entry carries the number that was asked for, whatever number the answer held.
    pattern.number = number;
    // The true argument puts the whole entry on one line, and the newline ends it.
    const auto text = juce::JSON::toString(Patterns::toEntry(pattern), true) + "\n";
    if (out == juce::File())
    {
        results() << text << std::flush;
        return Exit::ok;
    }
    // Written whole beside the target first, so a failed write leaves no half file.
    if (const auto why = Files::writeWhole(out, text); why.isNotEmpty())
        fail(context.options.out + ": cannot be written (" + why + ")", Exit::badFile);
    return Exit::ok;
}

// Reads and checks the whole file before a pedal is chosen, so a bad file is reported even with
// nothing plugged in and nothing of it is sent.
int putPattern(Context& context)
{
    PatterAnimationData pattern;
    pattern.number = patternNumber(context, 4);
    const auto& name = context.options.words[3];
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    juce::MemoryBlock bytes;
    // A missing file gets a message of its own; the other problems are described together with the
    // size limit that the reading keeps to.
    if (const auto problem = Files::readUpTo(file, Patterns::maxFileBytes, bytes);
        problem == Files::ReadProblem::missing)
        fail(name + ": no such file", Exit::badFile);
    else if (problem != Files::ReadProblem::none)
        fail(name + ": " + Files::describe(problem, Patterns::maxFileBytes), Exit::badFile);
    // A void value means that the text could not be parsed. Valid JSON of the wrong shape gets
    // past this and is caught by readEntry.
    const auto json = Device::parseJsonText(bytes);
    if (json.isVoid())
        fail(name + ": not valid JSON", Exit::badFile);
    if (const auto problem = Patterns::readEntry(json, pattern); problem.isNotEmpty())
        fail(name + ": not a pattern entry: " + problem, Exit::badFile);

    const auto pair = patternPedal(context);
    context.open(pair);
    auto& session = context.session();
    // Cleared before the write for the same reason as patternRead in getPattern: an old status
    // must not pass for the answer to this write.
    session.patternWriteStatus.reset();
    session.controller.writePatternEditData(pattern);
    if (!session.pumpUntil([&] { return session.patternWriteStatus.has_value(); }, session.replyWaitMs()))
        fail(pair.input.name + " did not answer the pattern write", Exit::noAnswer);
    // Status 0 means accepted; any other value is reported as a refusal, apart from the case of no
    // answer above.
    if (*session.patternWriteStatus != 0)
        fail(pair.input.name + " refused pattern " + juce::String(pattern.number), Exit::failed);
    // This is a message, not a result, so it goes to standard error and standard output stays
    // empty.
    std::cerr << "Pattern " << pattern.number << " written to " << pair.input.name << std::endl;
    return Exit::ok;
}
} // namespace

// With "pattern" alone, words[1] is past the end; JUCE arrays then give an empty string, which
// matches neither subcommand and leads to the usage message.
int patternCommand(Context& context)
{
    const auto& words = context.options.words;
    if (words[1] == "get")
        return getPattern(context);
    if (words[1] == "put")
        return putPattern(context);
    fail("usage: pattern get N [--out FILE] | pattern put N FILE", Exit::usage);
}
} // namespace Stompdeck::Cli
