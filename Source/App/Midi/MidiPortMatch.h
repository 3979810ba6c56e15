#pragma once

#include "Midi/MidiPlatform.h"

// The one rule that says which MIDI ports are a pedal's. A port belongs to a model name when its
// own name is that name (a software port, as a simulated pedal names it), or when it is the first
// port of a device of that name: the kernel names a USB pedal's client after the product string
// and its ports "<product> MIDI 1", "<product> MIDI 2", ... Both ignore case.
class MidiPortMatch
{
public:
    struct Port
    {
        juce::MidiDeviceInfo info;
        MidiPlatform::PortOwner owner;
        bool firstOfOwner = true;
    };

    struct Pair
    {
        Port input;
        Port output;
    };

    static bool belongsTo(const Port& port, const juce::String& modelName);

    // The ports with their devices, in list order; the first port of each device is marked.
    static juce::Array<Port> describe(const juce::Array<juce::MidiDeviceInfo>& ports, MidiPlatform& platform);

    // Inputs and outputs of one device: the same port (one identifier, as an ALSA port that is
    // both readable and writable), or else the same device and the same port name. Never by
    // position. A port without a partner is left out.
    static juce::Array<Pair> pairByDevice(const juce::Array<Port>& inputs, const juce::Array<Port>& outputs);
};
