/*
 * Draws a two-position switch with a label on each side and toggles it on a click, Space or Enter.
 * The toggle state is the only record of the position: clicks flip it and notify,
 * setPositionQuietly sets it silently, and the painting and the tooltip read it. When the
 * look-and-feel marks the value as unknown, the painting shows neither position as chosen.
 */
#include "Screens/StompdeckSwitchComponent.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
// Labels keep their font height and are narrowed rather than cut when their room is short.
constexpr float minimumLabelScale = 0.6f;
} // namespace

StompdeckSwitchComponent::StompdeckSwitchComponent(Device::Option* o)
    : juce::Button({}), StompdeckWidget(*this, o)
{
    identify(*this);
    setClickingTogglesState(true);
}

juce::String StompdeckSwitchComponent::offLabel() const
{
    // A single key text cannot name both positions, so both labels fall back to the built-in words
    // together.
    return option->keyarray.size() < 2 ? juce::String("Off") : option->keyarray[0];
}

juce::String StompdeckSwitchComponent::onLabel() const
{
    return option->keyarray.size() < 2 ? juce::String("On") : option->keyarray[1];
}

void StompdeckSwitchComponent::paintButton(juce::Graphics& g, bool, bool)
{
    const float w = static_cast<float>(getWidth());
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float cx = centre.x;
    const float cy = centre.y;
    const bool on = getToggleState();
    const bool unknown = StompdeckLookAndFeel::isValueUnknown(*this);

    g.setFont(juce::Font(14.0f));
    g.setColour(StompdeckLookAndFeel::text);
    g.drawFittedText(getTitle(), juce::Rectangle<float>(0.0f, getCaptionTop(), w, 20.0f).toNearestInt(),
                     juce::Justification::centred, 1, minimumLabelScale);

    g.setColour(StompdeckLookAndFeel::fillDark);
    g.fillRoundedRectangle(cx - 20.0f, cy + 10.0f, 40.0f, 20.0f, 10.0f);
    g.setColour(StompdeckLookAndFeel::amber);
    // The thumb fills one half of the 40-pixel track: from cx when on, from cx - 20 when off. An
    // unknown value gets no thumb.
    if (!unknown)
        g.fillEllipse(on ? cx : cx - 20.0f, cy + 10.0f, 20.0f, 20.0f);

    // Each label keeps 10 pixels clear of the track. A width of 200 leaves 100 - 30 = 70 per side;
    // under 60 the room is 0 rather than negative.
    const float labelWidth = juce::jmax(0.0f, cx - 30.0f);
    g.setColour(on || unknown ? StompdeckLookAndFeel::switchLabelOff : StompdeckLookAndFeel::amber);
    g.drawFittedText(offLabel(), juce::Rectangle<float>(0.0f, cy + 10.0f, labelWidth, 20.0f).toNearestInt(),
                     juce::Justification::centredRight, 1, minimumLabelScale);
    g.setColour(on && !unknown ? StompdeckLookAndFeel::amber : StompdeckLookAndFeel::switchLabelOff);
    g.drawFittedText(onLabel(),
                     juce::Rectangle<float>(cx + 30.0f, cy + 10.0f, labelWidth, 20.0f).toNearestInt(),
                     juce::Justification::centredLeft, 1, minimumLabelScale);

    if (hasKeyboardFocus(true))
        StompdeckLookAndFeel::drawFocusRing(g, getLocalBounds().toFloat());
}

bool StompdeckSwitchComponent::setPositionQuietly(double position)
{
    setToggleState(position == 1.0, juce::dontSendNotification);
    return true;
}

float StompdeckSwitchComponent::naturalCaptionTop() const
{
    // The 20-pixel caption ends 10 above the centre, and the track begins 10 below it.
    return getLocalBounds().toFloat().getCentreY() - 30.0f;
}

bool StompdeckSwitchComponent::keyPressed(const juce::KeyPress& key)
{
    if (isEnabled() && !key.getModifiers().isAnyModifierKeyDown() &&
        (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey))
    {
        // Going through the click gives keys the same toggle and notification as the mouse.
        triggerClick();
        return true;
    }
    return juce::Button::keyPressed(key);
}

void StompdeckSwitchComponent::focusGained(FocusChangeType)
{
    // The focus ring is drawn in paintButton, so it appears or goes only with a repaint.
    repaint();
}

void StompdeckSwitchComponent::focusLost(FocusChangeType)
{
    repaint();
}

juce::String StompdeckSwitchComponent::getTooltip()
{
    return describe(*option, getToggleState() ? onLabel() : offLabel(), offLabel() + " or " + onLabel());
}
