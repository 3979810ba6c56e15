#include "Screens/DeviceGeneralComponent.h"
#include "Style/StompdeckLookAndFeel.h"

DeviceGeneralComponent::DeviceGeneralComponent()
{
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setViewedComponent(&options, false);
    addAndMakeVisible(viewport);
}

void DeviceGeneralComponent::setDevice(Device* d)
{
    device = d;
    options.setDevice(d);
    resized();
    repaint();
}

void DeviceGeneralComponent::paint(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(StompdeckLookAndFeel::fillLight, 0.0f, 0.0f,
                                           StompdeckLookAndFeel::pageEdge, 160.0f, 0.0f, false));
    g.fillAll();
    if (device == nullptr || !device->introimg.isValid())
        return;
    const int column = juce::jmin(getWidth(), pictureColumn);
    const juce::Rectangle<int> area(60, 60, juce::jmax(column - 120, 0), juce::jmax(getHeight() - 120, 0));
    g.drawImage(device->introimg.get(), area.toFloat(), juce::RectanglePlacement::centred);
}

void DeviceGeneralComponent::resized()
{
    const int column = juce::jmin(getWidth(), pictureColumn);
    viewport.setBounds(column, 0, juce::jmax(getWidth() - column, 0), getHeight());
    const int width = viewport.getMaximumVisibleWidth();
    options.setSize(juce::jmax(width, 0), juce::jmax(options.totalHeight, getHeight()));
}
