#include "Screens/StompdeckSliderComponent.h"
#include "Style/StompdeckLookAndFeel.h"

#include <charconv>
#include <cmath>

StompdeckSliderComponent::StompdeckSliderComponent(Device::Option* o, juce::Slider::SliderStyle style)
    : juce::Slider(style, juce::Slider::TextBoxBelow), StompdeckWidget(o)
{
    identify(*this);
    setTextBoxStyle(juce::Slider::TextBoxBelow, !option->editable, textBoxWidth, textBoxHeight);
    setNormalisableRange(rangeFor(*option));
    setColour(juce::Slider::textBoxTextColourId, StompdeckLookAndFeel::amber);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

juce::NormalisableRange<double> StompdeckSliderComponent::rangeFor(const Device::Option& o)
{
    double low = std::isfinite(o.min) ? o.min : 0.0;
    double high = std::isfinite(o.max) ? o.max : low;
    if (high < low)
        std::swap(low, high);
    const double interval = std::isfinite(o.step) && o.step > 0.0 ? o.step : 0.0;

    // The framework's snapping, except that NaN goes to the start instead of passing through.
    const auto snap = [interval](double start, double end, double v)
    {
        if (std::isnan(v))
            return start;
        if (interval > 0.0)
            v = start + interval * std::floor((v - start) / interval + 0.5);
        return (v <= start || end <= start) ? start : (v >= end ? end : v);
    };
    juce::NormalisableRange<double> range(low, high, nullptr, nullptr, snap);
    range.interval = interval;
    return range;
}

juce::String StompdeckSliderComponent::getTextFromValue(double value)
{
    if (StompdeckLookAndFeel::isValueUnknown(*this))
        return StompdeckLookAndFeel::unknownValueText();
    if (!option->keyarray.isEmpty() && value >= 0.0 && value < static_cast<double>(option->keyarray.size()))
        return option->keyarray[static_cast<int>(value)];

    // General notation, six significant digits, the same on every locale.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return juce::String(buffer, static_cast<size_t>(result.ptr - buffer));
}

double StompdeckSliderComponent::getValueFromText(const juce::String& text)
{
    if (option->keyarray.isEmpty())
        return isNumeric(text) ? text.getDoubleValue() : getValue();

    for (int i = 0; i < option->keyarray.size(); ++i)
        if (option->keyarray[i].equalsIgnoreCase(text))
            return static_cast<double>(i);
    return getValue();
}

bool StompdeckSliderComponent::isNumeric(const juce::String& text)
{
    // By hand rather than with std::regex, whose matcher recurses once per character and so can
    // overflow the stack on a long pasted text.
    auto p = text.getCharPointer();
    const auto digits = [&p]
    {
        int count = 0;
        while (*p >= '0' && *p <= '9')
        {
            ++p;
            ++count;
        }
        return count;
    };

    if (*p == '-')
        ++p;
    if (digits() == 0)
        return false;
    if (*p == '.')
    {
        ++p;
        if (digits() == 0)
            return false;
    }
    return p.isEmpty();
}
