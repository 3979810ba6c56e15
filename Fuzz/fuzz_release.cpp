// The application's release rules from arbitrary text: the offered version (first line), the
// served file's address (second line) and the package manager's answer (the rest). A version
// that counts as newer gives an installer name that stays in its folder, and only an answer
// naming the stompdeck package for the program's own path counts as installed by it.
#include "Firmware/ApplicationRelease.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto lines = fuzzLines(data, size, 3);
    const auto& version = lines[0];
    const auto& url = lines[1];
    const auto& owners = lines[2];
    namespace Release = Stompdeck::ApplicationRelease;

    if (Release::isNewerThanCurrent(version))
    {
        FUZZ_CHECK(version.containsOnly("0123456789.") && version.length() <= 39);
        const auto name = Release::installerFileName(version, url);
        FUZZ_CHECK(name.startsWith("Stompdeck_" + version));
        FUZZ_CHECK(!name.containsAnyOf("/\\") && name != "." && name != "..");
        for (const auto c : name)
            FUZZ_CHECK(c > 0x20 && c < 0x7F);
        const juce::File folder("/tmp/stompdeck-fuzz-release");
        FUZZ_CHECK(folder.getChildFile(name).getParentDirectory() == folder);
    }

    const juce::File program("/usr/bin/stompdeck");
    const auto installed =
        Release::isInstalledByPackageManager(program, [&](const juce::File&) { return owners; });
    FUZZ_CHECK(!installed || (owners.contains("stompdeck") && owners.contains(": /usr/bin/stompdeck")));
    FUZZ_CHECK(!Release::isInstalledByPackageManager(juce::File("/opt/stompdeck/stompdeck"),
                                                     [&](const juce::File&) { return owners; }));
    return 0;
}
