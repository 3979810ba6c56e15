/*
 * Paints buttons off screen and compares single pixels with the expected colours, so no window or
 * mouse is needed. Each test walks a table of button states; render gives the picture, and
 * stateName labels the row in a failure message. A component needs its size and state before it is
 * rendered.
 */
#include "Style/DialogLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The component as it would appear on screen, painted off screen.
juce::Image render(juce::Component& component)
{
    // The last argument clears the image, so an unpainted pixel keeps alpha 0, which the corner
    // checks rely on.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

const char* stateName(juce::Button::ButtonState state)
{
    switch (state)
    {
    case juce::Button::buttonNormal:
        return "normal";
    case juce::Button::buttonOver:
        return "mouse over";
    case juce::Button::buttonDown:
        return "pressed";
    }
    return "?";
}
} // namespace

TEST(CloseButton, ShowsItsCrossOnlyWhileTheMouseIsOverIt)
{
    const juce::Colour red(255, 69, 0);
    const struct
    {
        juce::Button::ButtonState state;
        bool cross;
    } rows[] = {
        {juce::Button::buttonNormal, false},
        {juce::Button::buttonOver, true},
        {juce::Button::buttonDown, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(stateName(row.state));
        Stompdeck::CloseButton button;
        button.setSize(12, 12);
        button.setState(row.state);
        const auto image = render(button);

        // This is the middle of the 12 by 12 button. The dot's red channel is 255, so a value
        // below 80 means the dark cross covers it.
        const auto centre = image.getPixelAt(6, 6);
        if (row.cross)
            EXPECT_LT(centre.getRed(), 80) << centre.toDisplayString(true);
        else
            EXPECT_EQ(centre, red) << centre.toDisplayString(true);
        // Away from the cross the dot stays red; outside the circle nothing is drawn.
        EXPECT_EQ(image.getPixelAt(6, 2), red) << image.getPixelAt(6, 2).toDisplayString(true);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    }
}

TEST(DialogLookAndFeel, ButtonsAreAmberAndLighterWhileHoveredOrPressed)
{
    const struct
    {
        juce::Button::ButtonState state;
        juce::Colour fill;
    } rows[] = {
        {juce::Button::buttonNormal, juce::Colour(255, 182, 8)},
        {juce::Button::buttonOver, juce::Colour(255, 169, 24)},
        {juce::Button::buttonDown, juce::Colour(255, 169, 24)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(stateName(row.state));
        Stompdeck::DialogLookAndFeel lookAndFeel;
        // The button has no text, so the sample at its middle (50, 15) hits the fill and not a
        // letter.
        juce::TextButton button;
        button.setLookAndFeel(&lookAndFeel);
        // The button's own colour must not show through.
        button.setColour(juce::TextButton::buttonColourId, juce::Colours::blue);
        button.setSize(100, 30);
        button.setState(row.state);
        const auto image = render(button);
        // The button only points to the look and feel, so it lets go before that object is
        // destroyed.
        button.setLookAndFeel(nullptr);

        EXPECT_EQ(image.getPixelAt(50, 15), row.fill) << image.getPixelAt(50, 15).toDisplayString(true);
        // A smoothed edge may leave a trace in the corner pixel, so mostly transparent is enough.
        EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 128) << "corners are rounded";
    }
}
