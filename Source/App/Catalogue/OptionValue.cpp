/*
 * Decides which options of a device are settings with a value, finds one by name, checks a typed
 * value against it and computes the number that a position stands for. kindOf is the shared gate:
 * findSetting skips whatever it calls none, and the other functions choose their range, names or
 * scaling by it. Positions are slider values, or indexes for toggles and lists, and sentValue maps
 * them through the option's table or its linear formula.
 */
#include "Catalogue/OptionValue.h"

#include <cmath>
#include <cstdlib>

namespace Stompdeck::OptionValue
{
// An option without controlvalue is none whatever its type, and so is a combo box whose event is
// "preset".
Kind kindOf(const Device::Option& option)
{
    const auto& type = option.type;
    if (option.controlvalue.isEmpty())
        return Kind::none;
    if (type.equalsIgnoreCase("RotarySlider") || type.equalsIgnoreCase("VerticalSlider"))
        return Kind::slider;
    if (type.equalsIgnoreCase("Switch"))
        return Kind::toggle;
    if (type.equalsIgnoreCase("ComboBox") && !option.event.equalsIgnoreCase("preset"))
        return Kind::list;
    return Kind::none;
}

// A value table takes precedence over the formula. With ratio 2 and constant 1, slider position 3
// gives 7.
double sentValue(const Device::Option& option, double position)
{
    if (!option.valuearray.isEmpty())
    {
        const double index = std::trunc(position);
        // Written as a negated range test so that NaN also ends up here, before the cast to int.
        if (!(index >= 0.0 && index < static_cast<double>(option.valuearray.size())))
            return 0.0;
        return option.valuearray[static_cast<int>(index)];
    }
    if (kindOf(option) == Kind::slider && (option.valueratio > 0.0 || option.valueconstant > 0.0))
        return option.valueratio * position + option.valueconstant;
    return position;
}

namespace
{
juce::StringArray namesOf(const Device::Option& option)
{
    if (kindOf(option) == Kind::toggle && option.keyarray.size() < 2)
        return {"Off", "On"};
    return option.keyarray;
}

juce::String describeRange(const Device::Option& option, double low, double high)
{
    const auto names = namesOf(option);
    juce::String text = juce::String(low) + " to " + juce::String(high);
    if (!names.isEmpty())
        text << " (or one of: " << names.joinIntoString(", ") << ")";
    return text;
}
} // namespace

// Returns 0.0 on failure, which is also a valid position for many options, so callers must look at
// problem: it is empty on success.
double parsePosition(const Device::Option& option, const juce::String& text, juce::String& problem)
{
    const auto kind = kindOf(option);
    const auto names = namesOf(option);
    double low = 0.0, high = 0.0, step = 1.0;
    if (kind == Kind::slider)
    {
        // The slider's own range and steps.
        low = std::isfinite(option.min) ? option.min : 0.0;
        high = std::isfinite(option.max) ? juce::jmax(low, option.max) : low;
        step = std::isfinite(option.step) && option.step > 0.0 ? option.step : 0.0;
    }
    else
        high = kind == Kind::toggle ? 1.0 : static_cast<double>(juce::jmax(0, names.size() - 1));

    // Names are tried before numbers, ignoring case: in a list named "10", "20", the text "10"
    // means position 0. A name's index must still pass the range check below.
    const int named = names.indexOf(text.trim(), true);
    double position = named;
    if (named < 0)
    {
        const auto number = text.trim().toStdString();
        char* end = nullptr;
        const double parsed = number.empty() ? 0.0 : std::strtod(number.c_str(), &end);
        // The whole text must be a finite number, so "5x", "inf" and "nan" are refused.
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(parsed))
        {
            problem =
                "\"" + text + "\" is not a value of " + option.name + ": " + describeRange(option, low, high);
            return 0.0;
        }
        position = parsed;
    }
    // remainder measures to the nearest step on either side, so 0.3 with step 0.1 passes despite
    // rounding, where fmod would leave almost a full step.
    const bool onStep = step <= 0.0 || std::abs(std::remainder(position - low, step)) < 1e-9;
    if (position < low || position > high || (kind != Kind::slider && position != std::trunc(position)) ||
        !onStep)
    {
        problem = text + " is out of range for " + option.name + ": " + describeRange(option, low, high) +
                  (step > 0.0 && step != 1.0 ? " in steps of " + juce::String(step) : juce::String());
        return 0.0;
    }
    problem = {};
    return position;
}

// The first match in page order wins. The pointer belongs to the device, and the alias test keeps
// an empty name from matching options without an alias.
const Device::Option* findSetting(const Device& device, const juce::String& name)
{
    for (const auto* item : device.general)
        for (const auto* line : item->lines)
            for (const auto* option : line->options)
                if (kindOf(*option) != Kind::none &&
                    (option->name.equalsIgnoreCase(name) ||
                     (option->alias.isNotEmpty() && option->alias.equalsIgnoreCase(name))))
                    return option;
    return nullptr;
}
} // namespace Stompdeck::OptionValue
