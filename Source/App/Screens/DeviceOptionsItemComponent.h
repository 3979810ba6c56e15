#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

// One page of the parameter editor: the item's name at the left and its rows of controls.
class DeviceOptionsItemComponent : public juce::Component
{
public:
    struct Line
    {
        int height = 0;
        juce::Array<int> widths;
        juce::Array<int> heights;
        juce::Array<std::shared_ptr<juce::Component>> components;
    };

    DeviceOptionsItemComponent(Device* device, Device::Item* item);

    // The widget for one option; none for a type without a widget.
    std::shared_ptr<juce::Component> generateComponent(Device::Option* option);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int height = 0;
    juce::String name;
    Device* device = nullptr;
    Device::Item* item = nullptr;
    std::vector<Line> lines;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsItemComponent)
};
