#include "Screens/StompdeckWidget.h"
#include "Style/StompdeckLookAndFeel.h"

#include <cmath>
#include <limits>

StompdeckWidget::StompdeckWidget(juce::Component& s, Device::Option* o) : option(o), self(s), setting(o)
{
    jassert(option != nullptr);
}

StompdeckWidget* StompdeckWidget::of(juce::Component& component)
{
    return dynamic_cast<StompdeckWidget*>(&component);
}

const StompdeckWidget* StompdeckWidget::of(const juce::Component& component)
{
    return dynamic_cast<const StompdeckWidget*>(&component);
}

double StompdeckWidget::getPosition() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

bool StompdeckWidget::setPositionQuietly(double)
{
    return false;
}

bool StompdeckWidget::isInPresets() const
{
    return !std::isnan(getPosition());
}

void StompdeckWidget::showKnown(bool known)
{
    if (StompdeckLookAndFeel::isValueUnknown(self) == !known)
        return;
    self.getProperties().set(StompdeckLookAndFeel::valueUnknownProperty, !known);
    knownChanged(known);
    self.repaint();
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
