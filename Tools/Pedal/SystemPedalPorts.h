#pragma once

#include "Demo/SimulatedPedal.h"

// Ports on the platform's own MIDI service (ALSA virtual ports on Linux).
class SystemPedalPorts : public PedalPorts, private juce::MidiInputCallback
{
public:
    ~SystemPedalPorts() override;
    void plug(const juce::String& name, Receiver receiver) override;
    void unplug() override;
    void send(const juce::MidiMessage& message) override;

private:
    std::recursive_mutex lock;
    Receiver receiver;
    std::unique_ptr<juce::MidiInput> input;
    std::unique_ptr<juce::MidiOutput> output;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;
};
