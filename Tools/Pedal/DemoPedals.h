#pragma once

#include "Pedal/SimulatedPedal.h"
#include "Shell/Main.h"

// The demo: an in-process MIDI system with one simulated pedal per chosen model.
class DemoPedals : public StompdeckApplication::DemoSession
{
public:
    // models empty: every model with a port name.
    DemoPedals(const juce::StringArray& models, const juce::Array<Device*>& devices);
    ~DemoPedals() override;

    MidiPlatform& getPlatform() override { return platform; }
    void plugIn() override;

    static std::unique_ptr<StompdeckApplication::DemoSession> create(const juce::StringArray& models,
                                                                     const juce::Array<Device*>& devices);

private:
    VirtualMidiPlatform platform;
    std::vector<std::unique_ptr<VirtualPedalPorts>> ports;
    std::vector<std::unique_ptr<SimulatedPedal>> pedals;
};
