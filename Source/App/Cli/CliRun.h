#pragma once

#include "Cli/PedalSession.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace Stompdeck::Cli
{
// What the entry point hands in: which MIDI system, and (in the test build) shorter waits.
struct Environment
{
    MidiPlatform* platform = nullptr; // null: the framework's
    std::function<void(PedalSession&)> tune;
    bool progressOnTerminal = false; // standard error is a terminal that takes control codes
    bool canAsk = false;             // standard input and standard error are terminals
    // What a pedal's own process of update --jobs gets in its environment besides this one's.
    std::function<void(const PortPair&, int index, std::map<std::string, std::string>&)> jobEnvironment;
};

// Runs one command line of stompdeck-cli: results on standard output, messages on standard
// error. Returns the exit status (see Cli/ExitCodes.h).
int run(const juce::ArgumentList& arguments, const Environment& environment);

// Whether progress may be rewritten in place: on a terminal whose TERM is set and not "dumb".
bool rewritesInPlace(bool terminal, const juce::String& term);

// The text of --help: every command, option and exit status.
juce::String helpText();
} // namespace Stompdeck::Cli
