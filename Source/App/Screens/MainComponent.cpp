#include "Screens/MainComponent.h"

MainComponent::MainComponent(int width, int height, juce::Array<Device*>& deviceList) : devices(deviceList)
{
    setSize(width, height);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(23, 23, 23));
}
