#pragma once

#include "Midi/MidiPlatform.h"

// The framework's MIDI. On Linux the device-list notification comes from the ALSA sequencer's
// announcements and long SysEx messages go out through the sequencer directly.
class JuceMidiPlatform : public MidiPlatform
{
public:
    JuceMidiPlatform();
    ~JuceMidiPlatform() override;

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<InputPort> openInput(const juce::String& identifier,
                                         juce::MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput(const juce::String& identifier) override;
    std::unique_ptr<ListConnection> addDeviceListListener(std::function<void()> callback) override;
    PortOwner getPortOwner(const juce::String& identifier) override;
    void sendWholeSysEx(std::vector<std::uint8_t> bytes, const juce::MidiDeviceInfo& destination,
                        std::function<void()> finished) override;
    // The ALSA sequencer, through which all of the framework's MIDI goes, cannot be opened.
    juce::String describeUnavailable() override;
#if JUCE_LINUX
    juce::String wholeSysExPath() const override
    {
        return "ALSA sequencer";
    }
#elif JUCE_MAC
    juce::String wholeSysExPath() const override
    {
        return "CoreMIDI";
    }
#else
    juce::String wholeSysExPath() const override
    {
        return "the system's MIDI output";
    }
#endif

    // The framework's ALSA identifier of a port, "<client>-<port>"; false for any other text.
    static bool parseIdentifier(const juce::String& identifier, int& client, int& port);

private:
    class AnnouncementWatcher;
    class SysExWorker;
    class Queries;
    std::unique_ptr<AnnouncementWatcher> watcher;
    std::unique_ptr<SysExWorker> sysExWorker;
    std::unique_ptr<Queries> queries;
};
