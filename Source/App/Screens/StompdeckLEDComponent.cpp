/*
 * Draws a lamp whose colour comes from colourCode. The code starts as the first entry of the
 * option's value list, and follow replaces it later. Painting looks the colour up afresh each
 * time, so a change of code needs nothing but a repaint.
 */
#include "Screens/StompdeckLEDComponent.h"
#include "Style/StompdeckLookAndFeel.h"

StompdeckLEDComponent::StompdeckLEDComponent(Device::Option* o) : StompdeckWidget(*this, o)
{
    identify(*this);
    // A lamp only shows; the keyboard passes it by.
    setWantsKeyboardFocus(false);
    // An option without values starts at 0, the grey lamp.
    colourCode = option->valuearray.isEmpty() ? 0 : option->valuearray.getFirst();
}

std::optional<juce::Colour> StompdeckLEDComponent::colourFor(int code)
{
    switch (code)
    {
    case 0:
        return StompdeckLookAndFeel::lampGrey;
    case 1:
        return StompdeckLookAndFeel::lampWhite;
    case 2:
        return StompdeckLookAndFeel::lampRed;
    case 3:
        return StompdeckLookAndFeel::lampOrange;
    case 4:
        return StompdeckLookAndFeel::lampBlue;
    case 5:
        return StompdeckLookAndFeel::lampGreen;
    default:
        return std::nullopt;
    }
}

void StompdeckLEDComponent::paint(juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    if (const auto colour = colourFor(colourCode))
        g.setColour(*colour);
    g.fillEllipse(juce::Rectangle<float>(20.0f, 20.0f).withCentre(centre));

    g.setFont(juce::Font(14.0f));
    g.setColour(StompdeckLookAndFeel::white);
    g.drawFittedText(
        getTitle(),
        juce::Rectangle<float>(0.0f, getCaptionTop(), static_cast<float>(getWidth()), 20.0f).toNearestInt(),
        juce::Justification::centred, 1, 0.6f);
}

void StompdeckLEDComponent::follow(int code)
{
    colourCode = code;
    repaint();
}

float StompdeckLEDComponent::naturalCaptionTop() const
{
    // The 20-pixel caption starts 60 above the centre and so ends 30 above the disc, whose radius
    // is 10. A height of 140 gives 70 - 60 = 10.
    return getLocalBounds().toFloat().getCentreY() - 60.0f;
}
