#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Protocol/PacketType.h"

#include <array>
#include <map>
#include <mutex>

// Where a simulated pedal's ports live: one input and one output of the same name.
class PedalPorts
{
public:
    using Receiver = std::function<void(const juce::MidiMessage&)>;
    virtual ~PedalPorts() = default;
    // Shows a port pair under name; what the host sends reaches receiver on the MIDI thread.
    virtual void plug(const juce::String& name, Receiver receiver) = 0;
    // Both ports go away; the receiver is not running once this returns (unless it called it).
    virtual void unplug() = 0;
    virtual void send(const juce::MidiMessage& message) = 0;
};

// Ports on the in-process virtual MIDI system.
class VirtualPedalPorts : public PedalPorts
{
public:
    enum class Naming
    {
        Kernel, // a device named name with the port "<name> MIDI 1", as Linux shows a USB pedal
        Bare    // one port named name, as a software port
    };

    // A kernel-named pedal sits in a USB-like socket of its own, which it keeps when it restarts.
    explicit VirtualPedalPorts(VirtualMidiPlatform& platform, Naming naming = Naming::Kernel);
    // The port name a pedal named name shows under.
    static juce::String portName(const juce::String& name, Naming naming = Naming::Kernel);
    ~VirtualPedalPorts() override;
    void plug(const juce::String& name, Receiver receiver) override;
    void unplug() override;
    void send(const juce::MidiMessage& message) override;
    // Where the pedal shows from its next plug on: another socket, or another pedal in this one.
    void setIdentity(const PedalIdentity& identity);
    PedalIdentity getIdentity() const;

private:
    VirtualMidiPlatform& platform;
    const Naming naming;
    mutable std::mutex lock;
    juce::String sourceId, destinationId;
    PedalIdentity identity;
};

// A pedal that answers the way the real ones do: version query, patterns and firmware updates in
// reply or no-reply mode, with switches for the faults tests need.
class SimulatedPedal : private juce::Thread
{
public:
    struct Options
    {
        juce::String deviceName = "KV-20";
        juce::String dfuName = "KV-20 Bootloader";
        int protocol = 0;
        std::array<std::uint8_t, 3> address{0x00, 0x01, 0x57};
        std::array<std::uint8_t, 4> version{0x00, 1, 2, 3};
        std::array<std::uint8_t, 4> versionAfterUpdate{0x00, 1, 3, 0};
        bool replyMode = true;          // false: sits in its boot loader and answers nothing
        bool startInBootLoader = false; // plugged in while in its boot loader (an update cut short)
        std::vector<Stompdeck::PatterAnimationData> storedPatterns; // held from the start
        int restartDelayMs = 1000;
        int bootLoaderDelayMs =
            -1;                   // from leaving into the boot loader appearing; restartDelayMs when negative
        bool halfWritten = false; // its boot loader was cut off writing: it starts there
        int goneAfterMs = 50;     // from a restarting reply to the ports going away

        int replyLatencyMs = 0;
        // Every reply is sent again this long after the first (0: right behind it), as a pedal or
        // a link that answers twice does; negative: once. A restart in between drops the repeat.
        int repeatRepliesAfterMs = -1;
        int dropReplyToPacket = -1; // 0-based count of firmware packets received
        bool neverLeaveBootLoader = false;
        bool bootLoaderNeverAppears = false;
        bool wrongAddress = false;
        int floodMessagesPerReply = 0;    // clock and active sensing around each reply
        int controlChangeChatter = 0;     // control changes around each reply
        bool refusePatternWrites = false; // answers every pattern write with a failure
        // 0-based boot-loader packet at which the pedal drops off the bus unanswered, to come back
        // in its boot loader after restartDelayMs, as a pedal unplugged mid-update does.
        int unplugAtBootLoaderPacket = -1;
        // 0-based boot-loader packet from which the pedal answers nothing more, as a hung one.
        int silentFromBootLoaderPacket = -1;
        // 0-based boot-loader packet the pedal answers with a failure code (its answer, then refusedCode).
        int failAtBootLoaderPacket = -1;
        // The .syx the pedal expects: its boot loader boots the new version only when exactly
        // this image's boot-loader packets arrived since it started or since the image's first
        // packet last came (a new write), each once and in order.
        // Empty: any run that ends with a bootLoaderEnd packet boots.
        juce::MemoryBlock image;
    };

    static Options optionsFor(const class Device& description);

    SimulatedPedal(PedalPorts& ports, Options options);
    ~SimulatedPedal() override;

    // Plugs the pedal in: into its boot loader when its boot loader had started writing an
    // image it has not booted (a half-written pedal starts there), otherwise as its mode says.
    void plugIn();
    void unplug();
    // The image its boot loader compares what it receives with (see Options::image).
    void expectImage(const juce::MemoryBlock& image);

    enum class Mode
    {
        Off,
        Normal,
        BootLoader
    };
    Mode getMode() const;
    int getFirmwarePacketCount() const;
    // The boot-loader packets received since the pedal last entered its boot loader, in order,
    // each stamped with the millisecond counter of its arrival.
    juce::Array<juce::MidiMessage> getBootLoaderPackets() const;
    std::array<std::uint8_t, 4> getVersion() const;
    // Times the boot loader booted a whole image, and times it found what it received was not the
    // image and came back in its boot loader, half-written.
    int getBootCount() const;
    int getHalfWrittenCount() const;
    bool hasPattern(int number) const;
    juce::Array<juce::MidiMessage> getReceived() const;
    // Runs everything scheduled (replies, restarts) at once, in order, as if its time had come:
    // a driver with a clock of its own.
    void runScheduledNow();

private:
    PedalPorts& ports;
    Options options;
    mutable std::recursive_mutex lock;
    std::mutex portsLock; // one plug or unplug at a time; never taken inside receive()
    Mode mode = Mode::Off;
    std::array<std::uint8_t, 4> version;
    std::map<int, Stompdeck::PatterAnimationData> patterns;
    juce::Array<juce::MidiMessage> received;
    int firmwarePackets = 0;
    int bootLoaderPacketsSeen = 0;
    juce::Array<juce::MidiMessage> bootLoaderPackets;
    std::vector<std::vector<std::uint8_t>> expected; // boot-loader packets of Options::image
    int boots = 0;
    int halfWritten = 0;
    int plugs = 0; // restarts so far, so that a repeat never leaves from the ports of the next run
    bool flashHalfWritten = false;

    struct Scheduled
    {
        juce::uint32 due;
        std::function<void()> action;
    };
    std::vector<Scheduled> scheduled;
    juce::WaitableEvent wake;

    void receive(const juce::MidiMessage& message);
    // The body after the header: the type, then what follows it.
    void reply(Stompdeck::PacketType type, std::vector<std::uint8_t> rest = {});
    void restartInto(Mode next);
    void restartLater(Mode next);
    // At a bootLoaderEnd packet: boots, waits for more of the image, or comes back half-written.
    void endOfBootLoaderRun();
    void schedule(int delayMs, std::function<void()> action);
    void run() override;
};
