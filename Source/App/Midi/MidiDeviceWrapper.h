#pragma once

#include "Log/Common.h"
#include "Midi/MidiPlatform.h"

// A message as a log line shows it: the framework's description, but a SysEx longer than
// maxLoggedSysExBytes by its size and its first and last bytes, so a firmware image of megabytes
// takes one short line.
juce::String describeForLog(const juce::MidiMessage& message);
inline constexpr int maxLoggedSysExBytes = 32;

// An open connection: what the controller sends through.
class IMidiDeviceWrapper
{
public:
    virtual ~IMidiDeviceWrapper() = default;
    virtual void sendMidiMessage(const juce::MidiMessage& message) = 0;
    virtual bool startMidiDevice() = 0;
    // A whole SysEx is going out, or waits to.
    virtual bool isSendingWholeSysEx() const { return false; }
};

// Receives the input port's messages on the platform's MIDI thread.
class IMidiInputCallback : public juce::MidiInputCallback
{
public:
    ~IMidiInputCallback() override = default;
};

// Sends one complete SysEx message whole to one output port, without waiting for the transfer;
// finished is called once it is over.
class SysExFullSender
{
public:
    explicit SysExFullSender(MidiPlatform& platform);
    void sendSysExMessage(std::vector<std::uint8_t> bytes, const juce::MidiDeviceInfo& destination,
                          std::function<void()> finished = {});

private:
    MidiPlatform& platform;
};

// One pedal's input and output port, opened together. Every send goes out in call order: while a
// whole SysEx is still going out, later messages wait behind it rather than land inside it.
class MidiDeviceWrapper : public IMidiDeviceWrapper
{
public:
    using LogFunction = Stompdeck::LogFunction;

    MidiDeviceWrapper(const juce::String& inputIdentifier, const juce::String& outputIdentifier,
                      std::shared_ptr<IMidiInputCallback> callback, MidiPlatform& platform,
                      LogFunction log = {});
    ~MidiDeviceWrapper() override;

    void sendMidiMessage(const juce::MidiMessage& message) override;
    bool startMidiDevice() override;
    bool isSendingWholeSysEx() const override;

    // Messages longer than this go through the whole-SysEx sender.
#if JUCE_LINUX
    static constexpr int maxOutputPortMessageSize = MidiPlatform::wholeSysExChunkSize;
#else
    static constexpr int maxOutputPortMessageSize = 65536; // what CoreMIDI's output path takes at once
#endif

    bool deviceOpened = false;

private:
    class SendQueue;

    std::shared_ptr<MidiPlatform::InputPort> inputPort;
    std::shared_ptr<MidiPlatform::OutputPort> outputPort;
    std::shared_ptr<IMidiInputCallback> inputCallback;
    MidiPlatform& platform;
    LogFunction log;
    std::shared_ptr<SendQueue> sendQueue;
};
