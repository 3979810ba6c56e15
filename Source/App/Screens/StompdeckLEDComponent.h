#pragma once

#include "Screens/StompdeckWidget.h"

#include <optional>

// A lamp: a small disc whose colour follows colourCode, with the caption above it. A linked
// control's move sets colourCode through follow, which repaints.
class StompdeckLEDComponent : public juce::Component, public StompdeckWidget
{
public:
    explicit StompdeckLEDComponent(Device::Option* option);

    // Grey, white, red, orange, blue, green for 0 to 5; none for other codes, which draw in
    // whatever colour the graphics context holds.
    static std::optional<juce::Colour> colourFor(int code);

    void paint(juce::Graphics& g) override;
    float naturalCaptionTop() const override;
    void follow(int code) override;

    juce::int32 colourCode = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckLEDComponent)
};
