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

    // Builds the pages for device, each control at the position the open pedal's memory holds.
    void setDevice(Device* device);
    // Moves the control of that option on whichever page holds it, with its lamp, sending nothing.
    void showPosition(const juce::String& optionName, double position);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int totalHeight = 60;
    juce::String firmware;
    Device* device = nullptr;
    OptionTitle title;
    // Sends every control, after one question.
    juce::TextButton sendAllButton{"Send all"};
    static constexpr const char* sendAllQuestion =
        "Send every control of this page to the pedal, in order? Controls showing \u2013 are sent at their "
        "starting values.";
    juce::Array<std::shared_ptr<DeviceOptionsItemComponent>> items;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsComponent)
};
