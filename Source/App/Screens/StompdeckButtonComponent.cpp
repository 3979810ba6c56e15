/*
 * Takes the button text from the option, then labels the component.
 */
#include "Screens/StompdeckButtonComponent.h"

StompdeckButtonComponent::StompdeckButtonComponent(Device::Option* o)
    : juce::TextButton(o->name), StompdeckWidget(o)
{
    identify(*this);
}
