#include "Style/StompdeckLookAndFeel.h"

#include <BinaryData.h>

const juce::Colour StompdeckLookAndFeel::amber(255, 182, 8);
const juce::Colour StompdeckLookAndFeel::amberLight(255, 169, 24);
const juce::Colour StompdeckLookAndFeel::text(240, 240, 240);
const juce::Colour StompdeckLookAndFeel::fillDark(23, 23, 23);
const juce::Colour StompdeckLookAndFeel::fillMid(35, 35, 35);
const juce::Colour StompdeckLookAndFeel::fillLight(45, 45, 45);
const juce::Colour StompdeckLookAndFeel::divider(64, 64, 64);
const juce::Colour StompdeckLookAndFeel::menuLeft(50, 50, 50);
const juce::Colour StompdeckLookAndFeel::menuRight(25, 25, 25);
const juce::Colour StompdeckLookAndFeel::pageEdge(28, 28, 28);
const juce::Colour StompdeckLookAndFeel::carouselCentre(255, 255, 255);
const juce::Colour StompdeckLookAndFeel::carouselCorner(188, 188, 188);
const juce::Colour StompdeckLookAndFeel::dotInactive(0xFF555555);
const juce::Colour StompdeckLookAndFeel::footerText(juce::Colours::lightgrey);

StompdeckLookAndFeel::StompdeckLookAndFeel()
{
    setColour(juce::ResizableWindow::backgroundColourId, fillDark);
    setColour(juce::DocumentWindow::textColourId, text);
    setColour(juce::AlertWindow::backgroundColourId, fillDark);
    setColour(juce::AlertWindow::textColourId, text);
    setColour(juce::TextButton::buttonColourId, fillLight);
    setColour(juce::TextButton::textColourOffId, text);
    setColour(juce::Slider::thumbColourId, amber);
    setColour(juce::Slider::rotarySliderFillColourId, amber);
    setColour(juce::Slider::trackColourId, amber);
}

juce::Typeface::Ptr StompdeckLookAndFeel::regularTypeface()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansRegular_ttf,
                                                                     BinaryData::OpenSansRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr StompdeckLookAndFeel::boldTypeface()
{
    static const auto face = juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansBold_ttf,
                                                                     BinaryData::OpenSansBold_ttfSize);
    return face;
}

juce::Typeface::Ptr StompdeckLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // A font asked for by its own name keeps it.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return LookAndFeel_V4::getTypefaceForFont(font);
    return font.isBold() ? boldTypeface() : regularTypeface();
}
