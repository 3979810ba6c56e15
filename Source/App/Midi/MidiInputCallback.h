#pragma once

#include "Log/Common.h"
#include "Midi/MidiDeviceWrapper.h"

#include <atomic>
#include <deque>
#include <memory>

// Whoever interprets the pedal's SysEx replies and control changes on the message thread (the core
// controller).
class ISysexMessageHandler
{
public:
    virtual ~ISysexMessageHandler() = default;
    virtual void handleSysexMessage(const juce::MidiMessage& message) = 0;
    virtual void handleControlChange(const juce::MidiMessage& message) { juce::ignoreUnused(message); }
};

// Queues what arrives on the MIDI thread and hands complete SysEx messages, in arrival order, to
// the handler on the message thread, and its control changes.
class MidiInputCallback : public juce::AsyncUpdater, public IMidiInputCallback
{
public:
    using LogFunction = Stompdeck::LogFunction;

    explicit MidiInputCallback(ISysexMessageHandler& controller, LogFunction log = {});
    ~MidiInputCallback() override;

    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    // The platforms' splitter calls this once when it drops a SysEx past its limit: logged with its
    // size so far and first bytes. Pieces of a SysEx still growing are not logged.
    void handlePartialSysexMessage(juce::MidiInput* source, const juce::uint8* data, int size,
                                   double time) override;
    void handleAsyncUpdate() override;

private:
    ISysexMessageHandler& controller;
    LogFunction log;
    juce::CriticalSection lock;
    std::deque<juce::MidiMessage> incomingMessages;
    // Cleared when this is destroyed, which a handler may cause while this is handing on messages.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};
