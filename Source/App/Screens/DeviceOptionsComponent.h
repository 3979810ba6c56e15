/*
 * Declares the editor that holds the option pages and the handlers' shared state.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Screens/DeviceOptionsItemComponent.h"

// The parameter editor: the model's name, then one page per description item.
class DeviceOptionsComponent : public juce::Component
{
public:
    class OptionTitle : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
        Device* device = nullptr;
    };

    DeviceOptionsComponent();

    void setDevice(Device* device);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Read by DeviceGeneralComponent::resized to size the scrolled content.
    int totalHeight = 60;
    // Copied into each exported profile; setDevice leaves it unchanged.
    juce::String firmware;
    Device* device = nullptr;
    OptionTitle title;
    juce::Array<std::shared_ptr<DeviceOptionsItemComponent>> items;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsComponent)
};
