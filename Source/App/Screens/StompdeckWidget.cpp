#include "Screens/StompdeckWidget.h"

StompdeckWidget::StompdeckWidget(Device::Option* o) : option(o)
{
    jassert(option != nullptr);
}

juce::String StompdeckWidget::captionOf(const Device::Option& o)
{
    return o.alias.isNotEmpty() ? o.alias : o.name;
}

juce::String StompdeckWidget::describe(const Device::Option& o, const juce::String& shown,
                                       const juce::String& range)
{
    auto text = captionOf(o) + ": " + shown;
    if (o.unit.isNotEmpty())
        text << " " << o.unit;
    if (range.isNotEmpty())
        text << " (" << range << ")";
    return text;
}

void StompdeckWidget::identify(juce::Component& widget) const
{
    widget.setName(option->name);
    widget.setTitle(captionOf(*option));
    widget.setWantsKeyboardFocus(true);
    // Only the keyboard gives a widget the focus: a knob just dragged must not follow the wheel
    // that scrolls the page under the pointer.
    widget.setMouseClickGrabsKeyboardFocus(false);
}
