#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// Starting another program (the browser or the file manager, through xdg-open) without a shell
// and without handing it the cloud service's credentials.
namespace Stompdeck::Launcher
{
// Variables a started program never sees: the cloud settings' (STOMPDECK_CLOUD_*,
// STOMPDECK_MAKER_URL) and any whose name says it holds a secret or a password.
bool isWithheld(const juce::String& name);

// environment ("NAME=value" each, as environ holds it) less the withheld variables.
std::vector<std::string> childEnvironment(const char* const* environment);

// Starts arguments[0], found on PATH, with the arguments as they are (each one argument, never
// parsed by a shell), childEnvironment(environ) and no descriptor of ours beyond 0-2. It is
// reaped at once: the program runs on as a grandchild, so nothing is left to wait for. False
// when it could not be found or started.
bool start(const juce::StringArray& arguments);
} // namespace Stompdeck::Launcher
