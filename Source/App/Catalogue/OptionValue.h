#pragma once

#include "Catalogue/Device.h"

#include <optional>

namespace Stompdeck::OptionValue
{
// How a control of the description is set: a slider's position, a switch's or a foot-switch's
// off/on, a list's entry.
enum class Kind
{
    slider,
    toggle,
    list,
    none // not a setting of the pedal (a lamp, a button, a list of ready-made presets)
};
Kind kindOf(const Device::Option& option);

// The value sent to the pedal for a control at this position: the position's entry of "valuearray"
// (0 past its end), else for a slider "valueratio" * position + "valueconstant" when either is set,
// else the position itself.
double sentValue(const Device::Option& option, double position);

// The position text stands for: a number, or one of the control's names ("keyarray"; a switch
// without two names has "Off" and "On"), checked against its range and steps. Empty problem when
// it is valid.
double parsePosition(const Device::Option& option, const juce::String& text, juce::String& problem);

// Whether a control can stand at this position: a slider's within its range (and on its steps when
// it has any), a switch's 0 or 1, a list's one of its entries.
bool isValidPosition(const Device::Option& option, double position);

// Where a control stands when it has never been set: a slider's minimum (the framework's 0
// limited to the range), a switch off, a list's first entry.
double startingPosition(const Device::Option& option);

// The position whose sent value is this one, the nearest to where the mapping puts it; none when
// no position sends it (a value the control's list lacks, a slider whose every position sends one
// constant, a number outside the range).
std::optional<double> positionOfSent(const Device::Option& option, int sent);

// The option a control of the item is set and sent as: the item's first of its name, without
// regard to case (two options of one name are one setting); itself when none comes before it.
const Device::Option& settingOf(const Device::Item& item, const Device::Option& option);

// The settable control of that name (its "name", or its "alias"), ignoring case; null when none.
const Device::Option* findSetting(const Device& device, const juce::String& name);
} // namespace Stompdeck::OptionValue
