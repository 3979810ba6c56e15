#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Stompdeck::CommandLine
{
// What a valid command line asks the application to do.
struct Request
{
    bool demo = false;
    // The models named after "--demo"; empty for every one.
    juce::StringArray demoModels;
    // A firmware file to offer on the UPDATE page of a pedal of its model ("stompdeck FILE.syx",
    // as the desktop's file manager starts it); none when empty.
    juce::File firmwareFile;
};

// Whether an argument names a firmware file rather than a model: it ends in ".syx", whatever the case.
bool isFirmwareFileArgument(const juce::String& argument);
// The firmware file among the arguments (after the program's name), resolved against the working
// folder; none when there is none.
juce::File firmwareFileIn(const juce::StringArray& arguments);

// Reads the arguments with the framework's console helpers. At most one firmware file may be given,
// anywhere among them. "--help" and "--version" print to
// standard output; an unknown option, or a "--demo" model not among knownModels() (asked only
// then), prints its reason and the help hint to standard error. Returns the exit status when the
// process ends here, or -1 when the application should start with request.
int handle(const juce::ArgumentList& arguments, const std::function<juce::StringArray()>& knownModels,
           Request& request);

inline constexpr int usageError = 2;
} // namespace Stompdeck::CommandLine
