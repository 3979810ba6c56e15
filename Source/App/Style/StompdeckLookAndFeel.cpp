#include "Style/StompdeckLookAndFeel.h"

const juce::Colour StompdeckLookAndFeel::amber(255, 182, 8);
const juce::Colour StompdeckLookAndFeel::amberLight(255, 169, 24);
const juce::Colour StompdeckLookAndFeel::text(240, 240, 240);
const juce::Colour StompdeckLookAndFeel::fillDark(23, 23, 23);
const juce::Colour StompdeckLookAndFeel::fillMid(35, 35, 35);
const juce::Colour StompdeckLookAndFeel::fillLight(45, 45, 45);
const juce::Colour StompdeckLookAndFeel::divider(64, 64, 64);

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
