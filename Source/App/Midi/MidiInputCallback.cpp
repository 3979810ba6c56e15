#include "Midi/MidiInputCallback.h"

#include "Midi/MidiStreamSplitter.h"

MidiInputCallback::MidiInputCallback(ISysexMessageHandler& c, LogFunction logFunction)
    : controller(c), log(std::move(logFunction))
{
}

MidiInputCallback::~MidiInputCallback()
{
    alive->store(false);
    cancelPendingUpdate();
}

void MidiInputCallback::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Real-time messages (clock, active sensing, start, stop) are neither logged nor queued: a
    // clock alone would add megabytes to the log an hour, and no reply is one.
    const auto status = message.getRawDataSize() > 0 ? message.getRawData()[0] : 0;
    if (status >= 0xF8)
        return;
    if (log)
        log("received: " + describeForLog(message));

    // Stamped on arrival: a reply that came before a packet left cannot answer it.
    auto stamped = message;
    stamped.setTimeStamp(juce::Time::getMillisecondCounterHiRes());
    const juce::ScopedLock guard(lock);
    incomingMessages.push_back(stamped);
    triggerAsyncUpdate();
}

void MidiInputCallback::handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* data, int size, double)
{
    if (!log || size + 1 < static_cast<int>(MidiStreamSplitter::maxSysExBytes))
        return;
    log("received: a SysEx longer than " + juce::String(static_cast<int>(MidiStreamSplitter::maxSysExBytes)) +
        " bytes without its end, dropped (" + juce::String::toHexString(data, juce::jmin(size, 12)) +
        " ...)");
}

void MidiInputCallback::handleAsyncUpdate()
{
    // One message at a time from the shared queue, the rest announced first: a handler that runs
    // a modal loop (a box shown for a reply) lets later messages through in arrival order while
    // it is open, instead of handling them before the earlier ones it still holds.
    const auto stillAlive = alive;
    int waiting = 0;
    {
        const juce::ScopedLock guard(lock);
        waiting = static_cast<int>(incomingMessages.size());
    }
    if (waiting == 0)
        return;
    if (log)
        log("incomingMessages size: " + juce::String(waiting));
    // Only what was there at the start: a pedal that never stops sending never holds the loop.
    for (int i = 0; i < waiting; ++i)
    {
        juce::MidiMessage message;
        {
            const juce::ScopedLock guard(lock);
            if (incomingMessages.empty())
                return;
            message = std::move(incomingMessages.front());
            incomingMessages.pop_front();
            if (!incomingMessages.empty())
                triggerAsyncUpdate();
        }
        const auto* raw = message.getRawData();
        const int size = message.getRawDataSize();
        if (message.isSysEx() && size >= 2 && raw[0] == 0xF0 && raw[size - 1] == 0xF7)
            controller.handleSysexMessage(message);
        else if (message.isController())
            controller.handleControlChange(message);
        // The connection may have been replaced meanwhile: what it had queued goes with it.
        if (!stillAlive->load())
            return;
    }
}
