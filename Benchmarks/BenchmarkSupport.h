#pragma once

#include "Controller/CoreController.h"
#include "Shell/Main.h"

// The shipped models, loaded once as the application loads them.
inline juce::Array<Device*>& shippedModels()
{
    static juce::OwnedArray<Device> owned;
    static juce::Array<Device*> devices;
    if (devices.isEmpty())
    {
        StompdeckApplication::loadDevices(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices"), devices);
        for (auto* device : devices)
            owned.add(device);
    }
    return devices;
}

// The identifier of the port of this name, or empty text.
inline juce::String portIdentifier(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
{
    juce::MidiDeviceInfo found;
    return CoreController::findInputDeviceInfoByName(name, list, found) ? found.identifier : juce::String();
}
