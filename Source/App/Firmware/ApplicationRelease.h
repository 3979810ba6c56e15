#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Stompdeck
{
// The rules of the application's own update: which offered version counts, the name its installer
// is stored under, and how it is written.
namespace ApplicationRelease
{
#if JUCE_MAC
constexpr const char* defaultExtension = ".dmg";
#else
constexpr const char* defaultExtension = ".tar.gz";
#endif

// True only for a dotted decimal text (three or four parts of at most nine ASCII digits) newer
// than the application's version. The text comes from the network and ends up in a file name.
bool isNewerThanCurrent(const juce::String& latest);
// "Stompdeck_" + version + the extension of the served file's name (a plain extension, or
// ".tar." and one), else the platform's installer extension. Never a path: for a version that
// passed the check above the name stays in the folder it is put in.
juce::String installerFileName(const juce::String& version, const juce::String& url);
// Writes the block to a hidden temporary file beside the target and moves it over the target
// only once every byte is on disk; true when the target now holds the block. A failure, or the
// calling thread being asked to exit, leaves the folder as it was; why it failed in problem.
bool saveAtomically(const juce::MemoryBlock* data, const juce::File& file, juce::String* problem = nullptr);

// What the package manager says owns a file: dpkg-query -S's answer ("stompdeck: /usr/bin/stompdeck"),
// empty when no package does or the query cannot run.
using PackageOwnerQuery = std::function<juce::String(const juce::File&)>;
juce::String dpkgOwnerOf(const juce::File& file);
// Whether the program at executable came from the system's package manager: it is in /usr/bin and
// the "stompdeck" package owns it. Such a program is updated by the package manager, never by a
// download of its own beside it.
bool isInstalledByPackageManager(const juce::File& executable,
                                 const PackageOwnerQuery& ownerOf = dpkgOwnerOf);
// The same for the running program.
bool runningFromPackageManager();
} // namespace ApplicationRelease
} // namespace Stompdeck
