/*
 * Converts between the three forms a control's setting takes: the text a user gives, the position
 * the control stands at, and the number sent to the pedal. kindOf() decides first whether an
 * option is a setting at all, and the range checks and mappings branch on its answer. sentValue()
 * maps a position forward; positionOfSent() inverts that and has to follow the same order of
 * cases, "valuearray" first, then the slider's ratio and constant, then the plain position. The
 * functions keep no state and only read the descriptions.
 */
#include "Catalogue/OptionValue.h"
#include "Catalogue/ControlType.h"

#include <cmath>
#include <cstdlib>

namespace Stompdeck::OptionValue
{
Kind kindOf(const Device::Option& option)
{
    if (option.controlvalue.isEmpty())
        return Kind::none;
    const auto* type = ControlType::find(option.type);
    if (type == nullptr)
        return Kind::none;
    // A list of ready-made presets is no setting of the pedal.
    if (type->kind == Kind::list && option.event.equalsIgnoreCase("preset"))
        return Kind::none;
    return type->kind;
}

// With "valuearray" {0, 64, 127}, position 2.9 is cut to index 2 and sends 127, while position 3
// sends 0.
double sentValue(const Device::Option& option, double position)
{
    if (!option.valuearray.isEmpty())
    {
        const double index = std::trunc(position);
        // Written as a negated test so that NaN, which fails every comparison, also ends here and
        // never reaches the cast to int.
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
// A switch with fewer than two names of its own is given this pair, so "on" is found at index 1,
// which is also its position.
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

// Names are tried before numbers: in a list named "1", "2", "3", the text "2" means position 1,
// not 2. On failure the result is 0, which can also be a valid position, so callers have to look
// at problem.
double parsePosition(const Device::Option& option, const juce::String& text, juce::String& problem)
{
    const auto kind = kindOf(option);
    const auto names = namesOf(option);
    double low = 0.0, high = 0.0, step = 1.0;
    if (kind == Kind::slider)
    {
        // The slider's own range and steps.
        low = std::isfinite(option.min) ? option.min : 0.0;
        // A maximum below the minimum collapses the range to the minimum alone.
        high = std::isfinite(option.max) ? juce::jmax(low, option.max) : low;
        step = std::isfinite(option.step) && option.step > 0.0 ? option.step : 0.0;
    }
    else
        high = kind == Kind::toggle ? 1.0 : static_cast<double>(juce::jmax(0, names.size() - 1));

    const int named = names.indexOf(text.trim(), true);
    double position = named;
    if (named < 0)
    {
        const auto number = text.trim().toStdString();
        char* end = nullptr;
        const double parsed = number.empty() ? 0.0 : std::strtod(number.c_str(), &end);
        // The end pointer has to reach the end of the text, so "12abc" is refused instead of being
        // read as 12; "inf" and "nan" parse but fail the finite test.
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(parsed))
        {
            problem =
                "\"" + text + "\" is not a value of " + option.name + ": " + describeRange(option, low, high);
            return 0.0;
        }
        position = parsed;
    }
    // The remainder is measured from the minimum, not from 0: with minimum 5 and step 10, 25 is on
    // a step and 20 is not. The tolerance absorbs binary rounding, as for 0.3 in steps of 0.1.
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

namespace
{
struct Range
{
    double low = 0.0, high = 0.0, step = 1.0; // step 0: continuous
};

// Non-finite limits count as 0 for the minimum and as the minimum for the maximum, so low <= high
// holds for every option, as the clamping in startingPosition() and positionOfSent() needs.
Range rangeOf(const Device::Option& option)
{
    Range range;
    const auto kind = kindOf(option);
    if (kind == Kind::slider)
    {
        range.low = std::isfinite(option.min) ? option.min : 0.0;
        range.high = std::isfinite(option.max) ? juce::jmax(range.low, option.max) : range.low;
        range.step = std::isfinite(option.step) && option.step > 0.0 ? option.step : 0.0;
    }
    else
        range.high =
            kind == Kind::toggle ? 1.0 : static_cast<double>(juce::jmax(0, option.keyarray.size() - 1));
    return range;
}

bool onStep(const Range& range, double position)
{
    return range.step <= 0.0 || std::abs(std::remainder(position - range.low, range.step)) < 1e-9;
}
} // namespace

bool isValidPosition(const Device::Option& option, double position)
{
    const auto kind = kindOf(option);
    if (kind == Kind::none || !std::isfinite(position))
        return false;
    // Without entries the range would still be 0 to 0 and position 0 would pass.
    if (kind == Kind::list && option.keyarray.isEmpty())
        return false;
    const auto range = rangeOf(option);
    if (position < range.low || position > range.high)
        return false;
    return kind == Kind::slider ? onStep(range, position) : position == std::trunc(position);
}

// A slider from 20 to 250 starts at 20, but one from -15 to 15 starts at 0, not at its minimum.
double startingPosition(const Device::Option& option)
{
    const auto range = rangeOf(option);
    return juce::jlimit(range.low, range.high, 0.0);
}

std::optional<double> positionOfSent(const Device::Option& option, int sent)
{
    const auto kind = kindOf(option);
    if (kind == Kind::none)
        return std::nullopt;
    if (!option.valuearray.isEmpty())
    {
        // The first match wins when a value is listed twice: in {0, 5, 5} a received 5 gives
        // position 1.
        const int index = option.valuearray.indexOf(sent);
        if (index < 0 || !isValidPosition(option, index))
            return std::nullopt;
        return static_cast<double>(index);
    }
    const bool scaled = kind == Kind::slider && (option.valueratio > 0.0 || option.valueconstant > 0.0);
    if (!scaled)
    {
        if (!isValidPosition(option, sent))
            return std::nullopt;
        return static_cast<double>(sent);
    }
    if (option.valueratio <= 0.0)
        return std::nullopt; // every position sends the constant
    // The controller sends the mapped value truncated: the step nearest the inverse's guess whose
    // truncated value is the one received.
    const auto range = rangeOf(option);
    const double guess = (sent - option.valueconstant) / option.valueratio;
    const auto sends = [&](double position)
    { return static_cast<int>(std::trunc(option.valueratio * position + option.valueconstant)) == sent; };
    if (range.step <= 0.0)
    {
        // Clamping can still find an answer: with ratio 1, constant 0 and a range starting at
        // 10.5, a received 10 is guessed as 10 and moved to 10.5, which sends 10.
        const double position = juce::jlimit(range.low, range.high, guess);
        return sends(position) ? std::optional<double>(position) : std::nullopt;
    }
    // The small addition keeps the last step when the division falls just short: 0.3 / 0.1 comes
    // out slightly below 3 and would otherwise be cut to 2.
    const double steps = std::floor((range.high - range.low) / range.step + 1e-9);
    const double middle = std::round((guess - range.low) / range.step);
    // Very large doubles no longer change when 1.0 is added, so a loop counting from there would
    // not advance.
    if (!std::isfinite(middle) || std::abs(middle) > 1.0e12)
        return std::nullopt; // beyond any step counted one by one
    // About 1 / (ratio * step) neighbouring steps can share one truncated value, on either side of
    // the guess because truncation goes towards zero. The cap bounds the loop for tiny ratios.
    const double reach = juce::jmin(1.0e4, std::ceil(1.0 / (option.valueratio * range.step)) + 2.0);
    std::optional<double> best;
    // With ratio 0.3, constant 0 and step 1 from 0, a received 1 gives the guess 3.33. Step 3
    // sends 0, steps 4 to 6 send 1, and 4 is kept as the nearest.
    for (double k = juce::jmax(0.0, middle - reach); k <= juce::jmin(steps, middle + reach); k += 1.0)
    {
        const double position = range.low + k * range.step;
        if (sends(position) && (!best || std::abs(position - guess) < std::abs(*best - guess)))
            best = position;
    }
    return best;
}

// The result refers to an option of item or to the argument itself, so it must not outlive them.
const Device::Option& settingOf(const Device::Item& item, const Device::Option& option)
{
    for (const auto* line : item.lines)
        for (const auto* each : line->options)
            if (each->name.equalsIgnoreCase(option.name))
                return *each;
    return option;
}

// Options that are no setting are passed over, so a lamp of the same name does not hide the
// control. The first match in description order wins, whether by name or by alias.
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
