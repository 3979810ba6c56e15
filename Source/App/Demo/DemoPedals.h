#pragma once

#include "Catalogue/Device.h"
#include "Demo/SimulatedPedal.h"

// The demo: an in-process MIDI system with one simulated pedal per chosen model.
class DemoPedals
{
public:
    // models empty: every model with a port name.
    DemoPedals(const juce::StringArray& models, const juce::Array<Device*>& devices);
    ~DemoPedals();

    MidiPlatform& getPlatform() { return platform; }
    // Plugs every simulated pedal in.
    void plugIn();

private:
    VirtualMidiPlatform platform;
    std::vector<std::unique_ptr<VirtualPedalPorts>> ports;
    std::vector<std::unique_ptr<SimulatedPedal>> pedals;

    JUCE_DECLARE_NON_COPYABLE(DemoPedals)
};
