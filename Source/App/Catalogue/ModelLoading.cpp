/*
 * Turns folders of model descriptions into one list of heap-allocated Device objects that the
 * caller must delete. The first overload reads a single folder and appends what it finds; the
 * second runs it on a fresh list per folder and merges that list into the result, so that later
 * folders win. A folder or model that cannot be read is skipped and loading goes on.
 */
#include "Catalogue/ModelLoading.h"
#include "Log/Common.h"

namespace Stompdeck
{
void loadDevices(const juce::File& devicesFolder, juce::Array<Device*>& deviceList)
{
    // Log lines name the start-up step that runs this.
    static constexpr const char* step = "initialise";

    // A hidden folder is only noted in the log and is still read, unlike a missing one.
    if (devicesFolder.isHidden())
        gLogToFile(STOMPDECK_LOG_PREFIX_IN(step) + devicesFolder.getFullPathName() + " is hidden.");

    if (!devicesFolder.isDirectory())
    {
        gLogToFile(STOMPDECK_LOG_PREFIX_IN(step) + devicesFolder.getFullPathName() +
                   " is not exists or not a directory.");
        return;
    }

    for (const auto& entry : juce::RangedDirectoryIterator(
             devicesFolder, false, "*", juce::File::findDirectories, juce::File::FollowSymlinks::yes))
    {
        auto folder = entry.getFile();
        const auto config = folder.getChildFile("config.json");
        if (!config.existsAsFile())
        {
            gLogToFile(STOMPDECK_LOG_PREFIX_IN(step) + config.getFullPathName() +
                       " is not exists or a directory.");
            continue;
        }
        const auto reading = Device::readJsonFile(config);
        if (!reading.ok())
        {
            // One line per skipped model: why, and for bad JSON where.
            gLogToFile(STOMPDECK_LOG_PREFIX_IN(step) + config.getFullPathName() +
                       (reading.line > 0 ? " is not valid JSON, " : " ") + reading.describe() + ".");
            continue;
        }
        auto json = reading.value;
        if (auto* device = Device::parse(json, folder))
            deviceList.add(device);
    }
}

void loadDevices(const juce::Array<juce::File>& folders, juce::Array<Device*>& deviceList)
{
    for (const auto& folder : folders)
    {
        // A separate list keeps this folder's models apart from those already merged, which are
        // the ones that may be replaced.
        juce::Array<Device*> found;
        loadDevices(folder, found);
        // The call above has already logged the missing folder, so the summary line is left out.
        if (!folder.isDirectory())
            continue;
        juce::StringArray names;
        for (auto* device : found)
        {
            names.add(device->devicename);
            // Duplicates within one folder stay as they are; an earlier folder's give way. Ports are
            // matched to names ignoring case, so "kv-20" is the same model as "KV-20".
            int place = -1;
            // Walking down keeps the indexes still to be visited valid after a removal and leaves
            // place at the lowest one freed. With matches at 4 and 1, 4 goes first, then 1, and
            // the new model is inserted at 1.
            for (int i = deviceList.size(); --i >= 0;)
                if (deviceList[i]->devicename.equalsIgnoreCase(device->devicename) &&
                    deviceList[i]->folder.getParentDirectory() != folder)
                {
                    gLogToFile(STOMPDECK_LOG_PREFIX_IN("initialise") + device->folder.getFullPathName() +
                               " replaces " + deviceList[i]->folder.getFullPathName() + ".");
                    // Has to follow the log line, which still reads the old device's folder.
                    delete deviceList.removeAndReturn(i);
                    place = i;
                }
            // When nothing was replaced, place is still -1, and juce::Array appends on a negative
            // index.
            deviceList.insert(place, device);
        }
        gLogToFile(STOMPDECK_LOG_PREFIX_IN("initialise") + "models read from " + folder.getFullPathName() +
                   ": " + (names.isEmpty() ? juce::String("none") : names.joinIntoString(", ")) + ".");
    }
}
} // namespace Stompdeck
