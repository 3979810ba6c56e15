#pragma once

#include <juce_core/juce_core.h>

namespace Stompdeck
{
// Whether an address taken from the cloud service or the settings may be opened: a well-formed
// https address, or http to this computer. Nothing else is ever handed to the system.
bool isOpenableLink(const juce::String& url);

// The program and its arguments that open an address without a shell.
juce::StringArray linkOpenCommand(const juce::String& url);

// The address as a log line may show it: no user part, control characters dropped, at most 200
// characters.
juce::String linkForLog(const juce::String& url);
} // namespace Stompdeck
