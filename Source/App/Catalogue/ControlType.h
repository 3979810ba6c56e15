#pragma once

#include "Catalogue/OptionValue.h"

#include <span>

// What a description's control "type" means below the screens: how the control is set and its
// size when the description gives none. The screens' widget table (Screens/WidgetFactory.cpp)
// names the widget of each type; a type in neither is no control.
namespace Stompdeck::ControlType
{
struct Type
{
    const char* name;
    OptionValue::Kind kind;
    int width;
    int height;
};

// The size of a control of a type not listed, or whose description gives none.
constexpr int defaultWidth = 160;
constexpr int defaultHeight = 180;

// The type of that name, without regard to case; null for a type not listed.
const Type* find(const juce::String& name);
// Every type listed.
std::span<const Type> all();
} // namespace Stompdeck::ControlType
