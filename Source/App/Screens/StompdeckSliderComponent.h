#pragma once

#include "Screens/StompdeckWidget.h"

// A knob (rotary style) or a vertical slider with its value box below. Values are shown through the
// option's key texts when it has them, else as numbers. Whatever sets the value, NaN and values
// outside the option's range are limited to the range (NaN to its minimum) before listeners hear.
class StompdeckSliderComponent : public juce::Slider, public StompdeckWidget
{
public:
    StompdeckSliderComponent(Device::Option* option, juce::Slider::SliderStyle style);

    double getValueFromText(const juce::String& text) override;
    juce::String getTextFromValue(double value) override;

    // An optional minus, digits, and optionally a point followed by digits; nothing else.
    static bool isNumeric(const juce::String& text);

    static constexpr int textBoxWidth = 100;
    static constexpr int textBoxHeight = 20;

    // The option's range made usable: non-finite limits replaced, reversed limits swapped, a step
    // that is not positive meaning "continuous"; its snapping limits NaN and infinities too.
    static juce::NormalisableRange<double> rangeFor(const Device::Option& option);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckSliderComponent)
};
