#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

// The window's content: the selection screen or the device page.
class MainComponent : public juce::Component
{
public:
    MainComponent(int width, int height, juce::Array<Device*>& devices);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;

private:
    juce::Array<Device*>& devices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
