#pragma once

#include "Midi/PedalIdentity.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The platform's MIDI service as the transport sees it. The application uses the framework's
// MIDI (ALSA on Linux); tests and the pedal simulator use an in-process virtual system.
class MidiPlatform
{
public:
    // The SysEx bytes one sequencer event carries, as the sequencer's own MIDI bridges encode
    // them. A bigger single event outgrows the sending client's event pool or the receiving
    // framework's decode buffer and is lost, so longer messages go out paced in chunks of this.
    static constexpr int wholeSysExChunkSize = 256;

    class InputPort
    {
    public:
        virtual ~InputPort() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual juce::String getName() const = 0;
    };

    class OutputPort
    {
    public:
        virtual ~OutputPort() = default;
        virtual void sendMessageNow(const juce::MidiMessage& message) = 0;
        virtual void stopBackgroundThread() = 0;
        virtual juce::String getName() const = 0;
    };

    // Keeps a device-list registration alive; the callback stops when it is destroyed.
    class ListConnection
    {
    public:
        virtual ~ListConnection() = default;
    };

    // The device a port belongs to: on ALSA its sequencer client, which a USB device's driver
    // names after the product string. Ports of one device share the id. identity is the pedal
    // behind the port: the USB device behind the client, or else the owner and the port's name.
    struct PortOwner
    {
        juce::String id;
        juce::String name;
        PedalIdentity identity;
    };

    virtual ~MidiPlatform() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    // Null when no present port has this identifier. The callback is called on the platform's
    // MIDI thread once the port is started, never after the port is destroyed.
    virtual std::unique_ptr<InputPort> openInput(const juce::String& identifier,
                                                 juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<OutputPort> openOutput(const juce::String& identifier) = 0;

    // The callback runs on the message thread after the list of ports changed.
    virtual std::unique_ptr<ListConnection> addDeviceListListener(std::function<void()> callback) = 0;

    // Empty when no present port has this identifier.
    virtual PortOwner getPortOwner(const juce::String& identifier) = 0;

    // Sends one complete SysEx message to the output port destination.identifier, whole and in
    // order, without blocking the caller. A port that is gone is reported through
    // reportMissingDestination with destination.name. finished (when set) is called once the
    // transfer is over, delivered or given up, on the platform's thread or, when nothing was
    // sent, at once on the caller's; what is sent to the destination after that arrives after
    // the message. A platform destroyed first may drop it uncalled.
    virtual void sendWholeSysEx(std::vector<std::uint8_t> bytes, const juce::MidiDeviceInfo& destination,
                                std::function<void()> finished) = 0;

    // Empty while the platform's MIDI service can be used; otherwise one line saying that MIDI
    // is not available, and why.
    virtual juce::String describeUnavailable() { return {}; }

    // What carries a whole SysEx message, for the log ("ALSA sequencer").
    virtual juce::String wholeSysExPath() const = 0;

    // The platform in use: the framework's MIDI, created on first use, unless another was set.
    static MidiPlatform& getDefault();
    // Makes platform (not owned, or null for the framework's) the default from now on.
    static void setDefault(MidiPlatform* platform);

    // "❌ MIDI device '<name>' not found!" in the system log, or on standard error without one.
    static void reportMissingDestination(const juce::String& destinationName);
};
