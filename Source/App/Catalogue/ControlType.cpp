/*
 * Keeps one fixed table that pairs each control type's name with the way it is set and its default
 * size. A lookup scans it row by row, and both functions return views into static data, so callers
 * may keep the results and must not free them.
 */
#include "Catalogue/ControlType.h"

namespace Stompdeck::ControlType
{
namespace
{
using OptionValue::Kind;

// A foot-switch toggles like a switch; only its lamp shows where it stands.
const Type types[] = {
    {"RotarySlider", Kind::slider, defaultWidth, defaultHeight},
    {"VerticalSlider", Kind::slider, 70, defaultHeight},
    {"Switch", Kind::toggle, defaultWidth, defaultHeight},
    {"KickButton", Kind::toggle, defaultWidth, defaultHeight},
    {"ComboBox", Kind::list, 260, 30},
    {"TextButton", Kind::none, defaultWidth, defaultHeight},
    {"LED", Kind::none, defaultWidth, defaultHeight},
    {"Space", Kind::none, defaultWidth, defaultHeight},
};
} // namespace

const Type* find(const juce::String& name)
{
    for (const auto& type : types)
        if (name.equalsIgnoreCase(type.name))
            return &type;
    return nullptr;
}

std::span<const Type> all()
{
    return types;
}
} // namespace Stompdeck::ControlType
