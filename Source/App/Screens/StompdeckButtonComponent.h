#pragma once

#include "Screens/StompdeckWidget.h"

// A push button (import, export): its text is the option's name, and the look-and-feel shows its
// title, the caption. Not toggleable, so its position is always 0.
class StompdeckButtonComponent : public juce::TextButton, public StompdeckWidget
{
public:
    explicit StompdeckButtonComponent(Device::Option* option);

    bool setPositionQuietly(double position) override;
    std::optional<double> getSentPosition() const override { return getToggleState() ? 1.0 : 0.0; }
    // "import" or "export"; any other event is none.
    Event getEvent() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckButtonComponent)
};
