/*
 * Ties a widget to one option and names it after that option; a null option is caught in debug
 * builds only.
 */
#include "Screens/StompdeckWidget.h"

StompdeckWidget::StompdeckWidget(Device::Option* o) : option(o)
{
    jassert(option != nullptr);
}

juce::String StompdeckWidget::captionOf(const Device::Option& o)
{
    return o.alias.isNotEmpty() ? o.alias : o.name;
}

void StompdeckWidget::identify(juce::Component& widget) const
{
    widget.setName(option->name);
    widget.setTitle(captionOf(*option));
}
