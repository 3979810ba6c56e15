/*
 * Offers a virtual MIDI output and input under one name from plug to unplug, with one lock
 * guarding the receiver and both ports.
 */
#include "Pedal/SystemPedalPorts.h"

SystemPedalPorts::~SystemPedalPorts()
{
    unplug();
}

void SystemPedalPorts::plug(const juce::String& name, Receiver r)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    receiver = std::move(r);
    output = juce::MidiOutput::createNewDevice(name);
    input = juce::MidiInput::createNewDevice(name, this);
    if (input != nullptr)
        input->start();
}

void SystemPedalPorts::unplug()
{
    // Declared outside the locked block because stopping the input under the lock could deadlock
    // with a callback waiting for that lock.
    std::unique_ptr<juce::MidiInput> oldInput;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        receiver = nullptr;
        oldInput = std::move(input);
        output.reset();
    }
    oldInput.reset(); // stops its thread; never from that thread itself
}

void SystemPedalPorts::send(const juce::MidiMessage& message)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (output != nullptr)
        output->sendMessageNow(message);
}

void SystemPedalPorts::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // The copy is called with the lock released, so a slow receiver does not hold up send.
    Receiver current;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        current = receiver;
    }
    if (current)
        current(message);
}
