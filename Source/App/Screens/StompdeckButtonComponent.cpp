/*
 * Presents an option as a text button and turns its event text, in either letter case, into an
 * import or export event.
 */
#include "Screens/StompdeckButtonComponent.h"
#include "Style/StompdeckLookAndFeel.h"

StompdeckButtonComponent::StompdeckButtonComponent(Device::Option* o)
    : juce::TextButton(o->name), StompdeckWidget(*this, o)
{
    identify(*this);
    StompdeckLookAndFeel::showFocusRing(*this);
}

bool StompdeckButtonComponent::setPositionQuietly(double position)
{
    // The comparison is exact, so 0.99 counts as off.
    setToggleState(position == 1.0, juce::dontSendNotification);
    return true;
}

StompdeckWidget::Event StompdeckButtonComponent::getEvent() const
{
    if (getSetting().event.equalsIgnoreCase("import"))
        return Event::importPreset;
    if (getSetting().event.equalsIgnoreCase("export"))
        return Event::exportPreset;
    return Event::none;
}
