#include "Screens/StompdeckButtonComponent.h"
#include "Style/StompdeckLookAndFeel.h"

StompdeckButtonComponent::StompdeckButtonComponent(Device::Option* o)
    : juce::TextButton(o->name), StompdeckWidget(o)
{
    identify(*this);
    StompdeckLookAndFeel::showFocusRing(*this);
}
