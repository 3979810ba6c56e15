#pragma once

#include "Cli/CliContext.h"

#include <map>
#include <string>

namespace Stompdeck::Cli
{
// update --all --jobs N: each pedal updated by a process of its own (the controller is one per
// process), up to N at once, each chosen by its id; their progress lines on standard error, each
// led by the pedal's id, and their results gathered into one.
struct PedalJob
{
    PortPair pair;
    juce::StringArray arguments; // the command line for that pedal, without the program
};

// Runs the jobs and prints their results as reportUpdates does (skipped: the pedals left as they
// were); returns the status of the first that failed.
int runParallelUpdates(Context& context, const juce::Array<PedalJob>& jobs,
                       const juce::Array<juce::var>& skipped = {}, const juce::String& skippedText = {});

// The command line of one pedal's process: the command's own, less --all and --jobs, with the
// pedal's id, --json and --yes (the question, if any, was asked once before).
juce::StringArray jobArguments(const Context& context, const PortPair& pair, const juce::StringArray& words);
} // namespace Stompdeck::Cli
