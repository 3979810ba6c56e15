#include "Catalogue/ModelFolders.h"

namespace Stompdeck::ModelFolders
{
juce::File executableFolder()
{
    // The framework derives its executable path from argv[0] and the working folder, which is
    // wrong for a program started by name from the PATH.
    const auto self = juce::File("/proc/self/exe").getLinkedTarget();
    if (self.existsAsFile())
        return self.getParentDirectory();
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
}

juce::Array<juce::File> searchFolders(const juce::File& exe, const juce::String& xdgDataHome,
                                      const juce::File& home)
{
    // Relative values of XDG_DATA_HOME are invalid and ignored, as the XDG base directory rules say.
    const auto dataHome =
        juce::File::isAbsolutePath(xdgDataHome) ? juce::File(xdgDataHome) : home.getChildFile(".local/share");
    return {exe.getChildFile("devices"), exe.getParentDirectory().getChildFile("share/stompdeck/devices"),
            dataHome.getChildFile("Stompdeck/devices")};
}

juce::Array<juce::File> searchFolders()
{
    return searchFolders(executableFolder(), juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {}),
                         juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}

juce::File dataRootOf(const juce::File& modelFolder)
{
    return modelFolder.getParentDirectory().getParentDirectory();
}
} // namespace Stompdeck::ModelFolders
