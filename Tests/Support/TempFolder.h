#pragma once

#include <juce_core/juce_core.h>

// This test process's own temporary folder: made under /tmp with a unique name on first use and
// removed when the run ends (TestMain). Parallel test processes never share it or anything in it.
juce::File testTempRoot();

// A new, empty folder inside testTempRoot() whose name starts with prefix; every call makes its own.
juce::File uniqueTempFolder(const juce::String& prefix);

// Removes testTempRoot() with everything in it, if it was made.
void removeTestTempRoot();
