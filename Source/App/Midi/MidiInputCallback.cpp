#include "Midi/MidiInputCallback.h"

MidiInputCallback::MidiInputCallback(ISysexMessageHandler& c, LogFunction logFunction)
    : controller(c), log(std::move(logFunction))
{
}

MidiInputCallback::~MidiInputCallback()
{
    cancelPendingUpdate();
}

void MidiInputCallback::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    if (log)
        log("received: " + message.getDescription());

    const juce::ScopedLock guard(lock);
    const auto status = message.getRawDataSize() > 0 ? message.getRawData()[0] : 0;
    if (status != 0xF8 && status != 0xFE) // clock and active sensing never queue
    {
        // Stamped on arrival: a reply that came before a packet left cannot answer it.
        auto stamped = message;
        stamped.setTimeStamp(juce::Time::getMillisecondCounterHiRes());
        incomingMessages.add(stamped);
        triggerAsyncUpdate();
    }
}

void MidiInputCallback::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> taken;
    {
        const juce::ScopedLock guard(lock);
        taken.swapWith(incomingMessages);
    }
    if (log)
        log("incomingMessages size: " + juce::String(taken.size()));

    for (const auto& message : taken)
    {
        const auto* raw = message.getRawData();
        const int size = message.getRawDataSize();
        if (message.isSysEx() && size >= 2 && raw[0] == 0xF0 && raw[size - 1] == 0xF7)
            controller.handleSysexMessage(message);
    }
}
