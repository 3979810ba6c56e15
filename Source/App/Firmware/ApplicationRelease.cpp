/*
 * Decides whether an offered release is newer than the running program, builds the file name for
 * its installer and saves the download, and tells whether the program was installed from its
 * Debian package. The functions share no state. Version text and address extensions are held to
 * short runs of ASCII characters, and text that does not fit gives an empty result, which the
 * callers turn into "not newer" or the default extension.
 */
#include "Firmware/ApplicationRelease.h"

#include "Catalogue/FileAccess.h"
#include "Catalogue/StompdeckConstants.h"

namespace Stompdeck::ApplicationRelease
{
namespace
{
constexpr int maxExtensionLength = 10;
constexpr int packageQueryTimeoutMs = 5000;

const char* const asciiDigits = "0123456789";
const char* const asciiLettersAndDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The parts of a dotted decimal version of at most four parts, each of one to nine ASCII digits;
// empty for anything else.
juce::StringArray versionParts(const juce::String& text)
{
    if (text.isEmpty())
        return {};
    // "1.4.2" gives three parts. "1..2" has an empty part and "1.4-beta" a part with other
    // characters, so both give nothing.
    const auto parts = juce::StringArray::fromTokens(text, ".", "");
    if (parts.size() > 4)
        return {};
    // Nine digits at most keep a part within a 32-bit int.
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 9 || !part.containsOnly(asciiDigits))
            return {};
    return parts;
}

bool isPlainExtension(const juce::String& text)
{
    // All digits is no extension: a name ending in "-1.4.2" would otherwise yield ".2".
    return text.isNotEmpty() && text.length() <= maxExtensionLength &&
           text.containsOnly(asciiLettersAndDigits) && !text.containsOnly(asciiDigits);
}

// The extension of the last path segment of an address, empty when it has none that is safe.
juce::String extensionOf(const juce::String& url)
{
    // Query and fragment go first, so that a slash or dot in them is not taken for part of the
    // path.
    auto path = url.upToFirstOccurrenceOf("?", false, false).upToFirstOccurrenceOf("#", false, false);
    if (path.contains("://"))
    {
        // Drops the host, whose dots would otherwise look like an extension when no path follows.
        const auto afterScheme = path.fromFirstOccurrenceOf("://", false, false);
        path = afterScheme.containsChar('/') ? afterScheme.fromFirstOccurrenceOf("/", true, false)
                                             : juce::String();
    }
    const auto parts = juce::StringArray::fromTokens(path.fromLastOccurrenceOf("/", false, false), ".", "");
    // There must be a name before the first dot, so ".deb" alone has no extension.
    if (parts.size() < 2 || parts[0].isEmpty() || !isPlainExtension(parts[parts.size() - 1]))
        return {};
    const auto last = parts[parts.size() - 1];
    // "app.tar.gz" gives ".tar.gz", while "tar.gz" has only two parts and gives ".gz".
    if (parts.size() >= 3 && parts[parts.size() - 2].equalsIgnoreCase("tar"))
        return "." + parts[parts.size() - 2] + "." + last;
    return "." + last;
}

} // namespace

// Both versions need at least three parts. A malformed one comes back empty, so it counts as not
// newer.
bool isNewerThanCurrent(const juce::String& latest)
{
    const auto current = versionParts(appVersion);
    const auto offered = versionParts(latest);
    return current.size() >= 3 && offered.size() >= 3 && isNewerVersion(current, offered);
}

// An empty text means success, and problem, when given, is set either way. Null data or an empty
// file leaves the first text standing. The write is handed a check that tells it when the current
// thread has been asked to stop.
bool saveAtomically(const juce::MemoryBlock* data, const juce::File& file, juce::String* problem)
{
    juce::String why = "nothing to write";
    if (data != nullptr && file != juce::File())
        why = file.isDirectory() ? juce::String("a folder of that name is there")
                                 : Files::writeWhole(file, data->getData(), data->getSize(),
                                                     [] { return juce::Thread::currentThreadShouldExit(); });
    if (problem != nullptr)
        *problem = why;
    return why.isEmpty();
}

// Version 1.4.2 with an address ending in "/app.deb" gives "Stompdeck_1.4.2.deb".
juce::String installerFileName(const juce::String& version, const juce::String& url)
{
    const auto extension = extensionOf(url);
    return "Stompdeck_" + version + (extension.isNotEmpty() ? extension : juce::String(defaultExtension));
}
// Gives an empty text when dpkg-query cannot be started, fails, or has not exited within the
// timeout once its output has been read.
juce::String dpkgOwnerOf(const juce::File& file)
{
    juce::ChildProcess query;
    if (!query.start(juce::StringArray{"dpkg-query", "-S", file.getFullPathName()},
                     juce::ChildProcess::wantStdOut))
        return {};
    const auto answer = query.readAllProcessOutput();
    return query.waitForProcessToFinish(packageQueryTimeoutMs) && query.getExitCode() == 0 ? answer
                                                                                           : juce::String();
}

// The folder is checked first, so a program outside /usr/bin never starts a query.
bool isInstalledByPackageManager(const juce::File& executable, const PackageOwnerQuery& ownerOf)
{
    if (executable.getParentDirectory() != juce::File("/usr/bin") || !ownerOf)
        return false;
    // "package[, package...]: path" per line; "stompdeck:amd64" for a package of several architectures.
    for (const auto& line : juce::StringArray::fromLines(ownerOf(executable)))
    {
        // The separator is a colon with a space, so in "stompdeck:amd64: /usr/bin/stompdeck" the
        // architecture stays with the package name. The whole path has to match.
        if (line.fromFirstOccurrenceOf(": ", false, false) != executable.getFullPathName())
            continue;
        for (auto package :
             juce::StringArray::fromTokens(line.upToFirstOccurrenceOf(": ", false, false), ",", ""))
        {
            package = package.trim();
            if (package == "stompdeck" || package.startsWith("stompdeck:"))
                return true;
        }
    }
    return false;
}

bool runningFromPackageManager()
{
    // Linux keeps this link to the binary that is running, so the answer does not depend on how
    // the program was started.
    const auto self = juce::File("/proc/self/exe").getLinkedTarget();
    return isInstalledByPackageManager(self);
}
} // namespace Stompdeck::ApplicationRelease
