/*
 * Builds a simulated pedal on its own virtual ports for each named device that the model list
 * admits, and plugs them all in on request.
 */
#include "Demo/DemoPedals.h"
#include "Catalogue/Device.h"

DemoPedals::DemoPedals(const juce::StringArray& models, const juce::Array<Device*>& devices)
{
    for (auto* device : devices)
    {
        if (device->devicename.isEmpty())
            continue;
        // An empty list admits every model; names match regardless of case.
        if (!models.isEmpty() && !models.contains(device->devicename, true))
            continue;
        auto options = SimulatedPedal::optionsFor(*device);
        options.restartDelayMs = 1500;
        ports.push_back(std::make_unique<VirtualPedalPorts>(platform));
        pedals.push_back(std::make_unique<SimulatedPedal>(*ports.back(), options));
    }
}

DemoPedals::~DemoPedals()
{
    // Pedals go first, since each was built on its ports.
    pedals.clear();
    ports.clear();
}

void DemoPedals::plugIn()
{
    for (auto& pedal : pedals)
        pedal->plugIn();
}
