#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Screens/DeviceOptionsComponent.h"

// The GENERAL page: the model's picture at the left, the parameter editor scrolling beside it.
// The editor scrolls to the control that takes the keyboard focus.
class DeviceGeneralComponent : public juce::Component, private juce::FocusChangeListener
{
public:
    DeviceGeneralComponent();
    ~DeviceGeneralComponent() override;

    void setDevice(Device* device);

    void paint(juce::Graphics& g) override;
    void resized() override;

    DeviceOptionsComponent& getOptions() { return options; }

    Device* device = nullptr;
    juce::Viewport viewport;

    static constexpr int pictureColumn = 360;

private:
    DeviceOptionsComponent options;

    void globalFocusChanged(juce::Component* focused) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceGeneralComponent)
};
