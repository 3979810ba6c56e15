#pragma once

#include "Screens/StompdeckWidget.h"

// A push button (import, export): its text is the option's name, and the look-and-feel shows its
// title, the caption. Not toggleable, so its position is always 0.
class StompdeckButtonComponent : public juce::TextButton, public StompdeckWidget
{
public:
    explicit StompdeckButtonComponent(Device::Option* option);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckButtonComponent)
};
