/*
 * Draws a round foot-switch and turns clicks, Space and Enter into toggles. User input takes the
 * button's own click path, which flips the toggle state and tells listeners; setPositionQuietly
 * writes the same state without telling them. The painting ignores that state and shows only
 * whether the button is held, so of the two it is the tooltip that names the position.
 */
#include "Screens/StompdeckKickComponent.h"
#include "Style/StompdeckLookAndFeel.h"

StompdeckKickComponent::StompdeckKickComponent(Device::Option* o)
    : juce::Button({}), StompdeckWidget(*this, o)
{
    identify(*this);
    setClickingTogglesState(true);
}

void StompdeckKickComponent::paintButton(juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float cx = centre.x;
    const float cy = centre.y;

    const auto caption = getTitle();
    if (caption.isNotEmpty())
    {
        g.setFont(juce::Font(14.0f));
        g.setColour(StompdeckLookAndFeel::white);
        const float top = getCaptionTop();
        g.drawFittedText(
            caption, juce::Rectangle<float>(0.0f, top, static_cast<float>(getWidth()), 20.0f).toNearestInt(),
            juce::Justification::centred, 1, 0.6f);
    }

    // The light end lies up and left of the centre and the dark end down and right, so the rim
    // looks lit from above.
    g.setGradientFill(juce::ColourGradient(StompdeckLookAndFeel::kickRimLight, cx - 24.0f, cy - 24.0f,
                                           StompdeckLookAndFeel::kickRimDark, cx + 40.0f, cy + 40.0f, false));
    g.fillEllipse(juce::Rectangle<float>(60.0f, 60.0f).withCentre(centre));

    const bool down = shouldDrawButtonAsDown;
    const float cap = down ? 34.0f : 36.0f;
    const float middle = down ? 28.0f : 30.0f;
    // Soft shadow below the cap; a held cap sits lower, so its shadow is shorter.
    const float drop = down ? 0.5f : 1.0f;
    g.setColour(StompdeckLookAndFeel::kickShadow);
    // The widest ring comes first and lies lowest: a released cap of 36 gets discs of 42, 40 and
    // 38, shifted down by 3, 2 and 1.
    for (int ring = 3; ring >= 1; --ring)
    {
        const float size = cap + 2.0f * static_cast<float>(ring);
        g.fillEllipse(juce::Rectangle<float>(size, size)
                          .withCentre(centre.translated(0.0f, drop * static_cast<float>(ring))));
    }

    g.setColour(StompdeckLookAndFeel::kickCap);
    g.fillEllipse(juce::Rectangle<float>(cap, cap).withCentre(centre));

    g.setGradientFill(juce::ColourGradient(
        down ? StompdeckLookAndFeel::kickCentreInnerDown : StompdeckLookAndFeel::kickCentreInner, cx, cy,
        down ? StompdeckLookAndFeel::kickCentreOuterDown : StompdeckLookAndFeel::kickCentreOuter,
        cx + middle / 2.0f, cy, true));
    g.fillEllipse(juce::Rectangle<float>(middle, middle).withCentre(centre));

    if (hasKeyboardFocus(true))
        StompdeckLookAndFeel::drawFocusRing(g, getLocalBounds().toFloat());
}

bool StompdeckKickComponent::setPositionQuietly(double position)
{
    setToggleState(position == 1.0, juce::dontSendNotification);
    return true;
}

float StompdeckKickComponent::naturalCaptionTop() const
{
    const float cy = getLocalBounds().toFloat().getCentreY();
    // The caption starts 70 above the centre: a height of 160 gives 80 - 70 = 10. Nearer the top
    // edge it is pinned to 0 so that it stays inside the component.
    return cy < 71.0f ? 0.0f : cy - 70.0f;
}

bool StompdeckKickComponent::keyPressed(const juce::KeyPress& key)
{
    // A key with a modifier goes on to the base class, which leaves combinations free for
    // shortcuts. triggerClick posts the click, so the state flips only after this method has
    // returned.
    if (isEnabled() && !key.getModifiers().isAnyModifierKeyDown() &&
        (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey))
    {
        triggerClick();
        return true;
    }
    return juce::Button::keyPressed(key);
}

void StompdeckKickComponent::focusGained(FocusChangeType)
{
    repaint();
}

void StompdeckKickComponent::focusLost(FocusChangeType)
{
    repaint();
}

juce::String StompdeckKickComponent::getTooltip()
{
    return describe(*option, getToggleState() ? "pressed" : "released", "pressed or released");
}
