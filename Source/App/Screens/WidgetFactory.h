#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"

#include <memory>

class DeviceOptionsItemComponent;

// The one table from a description's control "type" to the widget that shows it. A new kind of
// control is its widget (a StompdeckWidget) and a row here, and, when it sets the pedal or has a
// size of its own, a row of Catalogue/ControlType.cpp.
namespace WidgetFactory
{
// The widget for option's type, heard by page; none for a type without a widget.
std::shared_ptr<juce::Component> make(Device::Option* option, DeviceOptionsItemComponent& page);
} // namespace WidgetFactory
