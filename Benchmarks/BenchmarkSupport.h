#pragma once

#include "Controller/CoreController.h"
#include "Support/CoreControllerProbe.h"
#include "Midi/MidiPortMatch.h"
#include "Protocol/MidiMessageBuild.h"
#include "Catalogue/ModelLoading.h"

#include <functional>

namespace juce
{
// The framework's own wait for the next message, as the application's loop uses it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// The shipped models, loaded once as the application loads them.
inline juce::Array<Device*>& shippedModels()
{
    static juce::OwnedArray<Device> owned;
    static juce::Array<Device*> devices;
    if (devices.isEmpty())
    {
        Stompdeck::loadDevices(juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices"), devices);
        for (auto* device : devices)
            owned.add(device);
    }
    return devices;
}

// The identifier of the port of this name, or empty text.
// The port of that model in the list, by the application's matching rule ("KV-20 MIDI 1" is a KV-20's).
inline juce::String portIdentifier(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name,
                                   MidiPlatform& platform)
{
    for (const auto& port : MidiPortMatch::describe(list, platform))
        if (MidiPortMatch::belongsTo(port, name))
            return port.info.identifier;
    return {};
}

// An image of packets that the pedal answers at once, in its normal mode.
inline juce::File writeImage(int packets, int bytesPerPacket)
{
    juce::MemoryOutputStream out;
    const std::vector<std::uint8_t> payload(static_cast<size_t>(bytesPerPacket - 11), 0x55);
    for (int i = 0; i < packets; ++i)
    {
        const auto m = MidiMessageBuild::getInstance()->buildSysexMessageWithSubtype(
            0x00, 0x01, 0x57, Stompdeck::byteOf(Stompdeck::PacketType::applicationData), 0, payload, 0);
        out.write(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
    }
    auto file = juce::File::createTempFile(".syx");
    file.replaceWithData(out.getData(), out.getDataSize());
    return file;
}

// Runs the message loop until condition holds or the time is up; returns whether it holds.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::dispatchNextMessageOnSystemQueue(false);
    return condition();
}

// Connects the controller to the pedal of this name once the port watcher lists both its ports.
inline bool connectToPedal(CoreController& controller, const juce::String& name = "KV-20")
{
    // The watcher's lists fill on the message thread; the pedal's ports are found as the
    // application finds them ("KV-20 MIDI 1" is a KV-20's).
    juce::MidiDeviceInfo input, output;
    const bool listed = pumpUntil(
        [&]
        {
            for (const auto& pair : CoreControllerProbe::ports(controller)->getCurrentPairs())
                if (CoreControllerProbe::ports(controller)->portBelongsTo(pair.input.info.identifier, name))
                {
                    input = pair.input.info;
                    output = pair.output.info;
                    return true;
                }
            return false;
        },
        5000);
    if (!listed)
        return false;
    Stompdeck::DeviceConfigParams params;
    params.deviceName = name;
    params.dfuName = name + " Bootloader";
    params.modelIds = {0x00, 0x01, 0x57};
    return controller.setCurrentConnectedDeviceByIdentifier(input.identifier, output.identifier, params);
}
