#pragma once

#include "Catalogue/StompdeckConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What the update engine needs of whoever owns the connection (the core controller in the
// application, a stand-in in tests). The engine reaches it only through this.
class IFirmwareHost
{
public:
    virtual ~IFirmwareHost() = default;

    // Sends one message to the connected pedal.
    virtual void sendMidiMessageNow(const juce::MidiMessage& message) = 0;
    // The connected model's protocol parameters, and the name of the port it is connected on;
    // both may be read from the engine's thread.
    virtual Stompdeck::DeviceConfigParams getCurrentConnectedDeviceConfigParam() const = 0;
    virtual juce::String getCurrentConnectedDeviceName() const = 0;
    // Asks the user for a .syx file on the message thread; empty when cancelled.
    virtual juce::String chooseSyxFile() = 0;
    // The engine's status, delivered on the message thread.
    virtual void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) = 0;
    // How long the pedal may take to show up on new ports after a restart.
    virtual int getBootLoaderWaitMs() const { return 15000; }
    // Whether the pedal's ports are gone and the host waits for it to come back; read from the
    // engine's thread. Meanwhile a missing answer is the unplug's, which the host then reports.
    virtual bool isPedalAway() const { return false; }
    // Whether a long message is still going out to the pedal; read from the engine's thread.
    // Deadlines that follow a message start once its transfer has ended.
    virtual bool isSendingWholeSysEx() const { return false; }

    // A port of the pedal's boot loader carries this in its name.
    static bool isBootLoaderName(const juce::String& portName) { return portName.contains("Bootloader"); }
};
