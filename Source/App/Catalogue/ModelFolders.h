#pragma once

#include <juce_core/juce_core.h>

// Where the model descriptions (one folder per model, each with its config.json) are read from.
namespace Stompdeck::ModelFolders
{
// The folder of the running executable, as the system records it (/proc/self/exe on Linux): the
// same wherever the program is started from and whichever link started it.
juce::File executableFolder();

// The folders of model folders, in reading order; a later folder's model replaces an earlier one
// with the same "devicename":
// - "devices" beside the executable (the build tree and the install tree);
// - the installed data folder, "share/stompdeck/devices" under the prefix the executable's "bin" is in;
// - the user's own, "Stompdeck/devices" in $XDG_DATA_HOME (when set to an absolute path), else in
//   home's ".local/share".
juce::Array<juce::File> searchFolders(const juce::File& executableFolder, const juce::String& xdgDataHome,
                                      const juce::File& home);

// The same for the running process and its environment.
juce::Array<juce::File> searchFolders();

// The folder a model's preset paths ("devices/<model>/presets") start from: the one holding the
// devices folder that modelFolder lies in.
juce::File dataRootOf(const juce::File& modelFolder);
} // namespace Stompdeck::ModelFolders
