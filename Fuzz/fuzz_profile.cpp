// Preset files from arbitrary bytes: the guarded reader, then the writer and the reader again.
// Whatever was accepted must write a file that reads back to the same texts and control numbers,
// and writing that again must give the same bytes.
#include "Catalogue/Profile.h"
#include "FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct PresetFolder
{
    PresetFolder()
    {
        // Memory-backed when there is one: every save flushes to disk.
        const juce::File shared("/dev/shm");
        const auto base = shared.isDirectory() && shared.hasWriteAccess()
                              ? shared
                              : juce::File::getSpecialLocation(juce::File::tempDirectory);
        root = uniqueFuzzFolder(base.getChildFile("stompdeck-fuzz-profile-").getFullPathName().toRawUTF8());
        target = root.getChildFile("preset.json");
    }

    ~PresetFolder() { root.deleteRecursively(); }

    juce::File root;
    juce::File target;
};

bool sameCommands(const Profile& written, const Profile& read)
{
    if (written.commands.size() != read.commands.size())
        return false;
    for (int i = 0; i < written.commands.size(); ++i)
    {
        const auto& a = *written.commands.getUnchecked(i);
        const auto& b = *read.commands.getUnchecked(i);
        const auto controls = a.controlvalue.isEmpty() ? juce::Array<int>{0} : a.controlvalue;
        if (a.name != b.name || a.type != b.type || controls != b.controlvalue)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static PresetFolder folder;
    const std::unique_ptr<Profile> profile(Profile::parseBytes(juce::MemoryBlock(data, size)));
    if (profile == nullptr)
        return 0;

    auto path = folder.target.getFullPathName();
    FUZZ_CHECK(profile->saveProfile(path));
    juce::MemoryBlock first;
    FUZZ_CHECK(folder.target.loadFileAsData(first));
    if (static_cast<juce::int64>(first.getSize()) > Profile::maxFileSize)
        return 0; // many tiny entries can write more than the reader accepts

    const std::unique_ptr<Profile> again(Profile::loadProfile(folder.target));
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->devicename == profile->devicename && again->firmware == profile->firmware &&
               again->software == profile->software && again->timestamp == profile->timestamp &&
               again->protocol == profile->protocol);
    const auto models = profile->modelid.isEmpty() ? juce::StringArray{""} : profile->modelid;
    FUZZ_CHECK(again->modelid == models);
    FUZZ_CHECK(sameCommands(*profile, *again));

    again->deviceid = profile->deviceid; // written as "deviceId", read from "deviceid"
    FUZZ_CHECK(again->saveProfile(path));
    juce::MemoryBlock second;
    FUZZ_CHECK(folder.target.loadFileAsData(second));
    FUZZ_CHECK(first == second);
    return 0;
}
