#pragma once

#include "Midi/MidiPlatform.h"
#include "Midi/MidiStreamSplitter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// An in-process MIDI system: named ports that can be plugged in, unplugged and renamed while the
// application runs. Every port belongs to a device, as every ALSA port belongs to a client: one
// added with addDevice, or else the system's own software device. Messages are delivered in order
// on a thread of the system's own, as a platform's MIDI thread does.
class VirtualMidiPlatform : public MidiPlatform
{
public:
    using Receiver = std::function<void(const juce::MidiMessage&)>;

    VirtualMidiPlatform();
    ~VirtualMidiPlatform() override;

    // The name of the device ports without one of their own belong to.
    static constexpr const char* softwareDeviceName = "Virtual MIDI";

    // A new device named name, as a USB device appears as a client named after its product;
    // returns its identifier. It shows only through its ports. identity is the pedal behind it, as
    // a USB device's place on the bus; without one its ports are known as software ports.
    juce::String addDevice(const juce::String& name, const PedalIdentity& identity = {});
    // A USB-like place on the bus of its own for each caller ("usb-9-<n>"), as each socket is.
    PedalIdentity newUsbIdentity();
    // A port the application can open as an input; returns its identifier.
    juce::String plugSource(const juce::String& name, const juce::String& device = {});
    // A port the application can open as an output; what is sent to it reaches receiver on the
    // delivery thread. Returns its identifier.
    juce::String plugDestination(const juce::String& name, Receiver receiver,
                                 const juce::String& device = {});
    // Removes a port; its receiver is not running and never runs again once this returns
    // (unless called from that receiver itself).
    void unplug(const juce::String& identifier);
    void rename(const juce::String& identifier, const juce::String& newName);
    // Queues a message from a source to the inputs opened on it.
    void sendFromSource(const juce::String& identifier, const juce::MidiMessage& message);
    // Queues bytes of a MIDI stream from a source, as an interface hands them on in pieces: each
    // input splits them into messages (MidiStreamSplitter), so a SysEx that never ends is dropped
    // past the limit and the input's callback hears of it through handlePartialSysexMessage.
    void sendBytesFromSource(const juce::String& identifier, const std::vector<std::uint8_t>& bytes);

    // Waits until everything queued so far has been delivered, whole SysEx messages included.
    void flush();

    std::atomic<int> wholeSysExSends{0};

    // A whole SysEx takes this long per chunk before it arrives, as on a sequencer that paces
    // its chunks, so that what is sent behind it has to wait for it; larger for a slow link.
    std::atomic<int> wholeSysExChunkPauseUs{100};

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<InputPort> openInput(const juce::String& identifier,
                                         juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput(const juce::String& identifier) override;
    std::unique_ptr<ListConnection> addDeviceListListener(std::function<void()> callback) override;
    PortOwner getPortOwner(const juce::String& identifier) override;
    juce::String wholeSysExPath() const override { return "the virtual MIDI system"; }
    void sendWholeSysEx(std::vector<std::uint8_t> bytes, const juce::MidiDeviceInfo& destination,
                        std::function<void()> finished) override;

    struct Port;
    struct Listener;
    struct OpenInput;

private:
    struct Delivery
    {
        std::shared_ptr<Port> port;
        juce::MidiMessage message;
        bool stream = false; // bytes, not message, are a piece of a stream
        std::vector<std::uint8_t> bytes;
    };

    struct PacedSend
    {
        std::shared_ptr<Port> port;
        juce::MidiMessage message;
        std::function<void()> finished;
    };

    std::recursive_mutex lock;
    std::vector<std::shared_ptr<Port>> ports;
    std::vector<std::weak_ptr<Listener>> listeners;
    std::map<juce::String, juce::String> deviceNames; // by device identifier
    std::map<juce::String, PedalIdentity> deviceIdentities;
    int nextSocket = 1;
    int nextId = 1;

    std::mutex queueLock;
    std::condition_variable queueChanged;
    // The pacer's own: sharing queueChanged woke it for every delivered message.
    std::condition_variable pacedChanged;
    std::deque<Delivery> queue;
    size_t inFlight = 0;
    bool stopping = false;
    std::deque<PacedSend> paced;
    bool pacing = false;
    std::thread worker;
    std::thread pacer;

    juce::String plug(const juce::String& name, bool isSource, Receiver receiver, const juce::String& device);
    std::shared_ptr<Port> find(const juce::String& identifier);
    juce::Array<juce::MidiDeviceInfo> list(bool sources);
    void enqueue(std::shared_ptr<Port> port, const juce::MidiMessage& message);
    void notifyListChanged();
    void run();
    void pace();
};
