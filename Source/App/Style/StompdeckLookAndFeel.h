#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's dark, amber-accented look.
class StompdeckLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StompdeckLookAndFeel();

    static const juce::Colour amber;
    static const juce::Colour amberLight;
    static const juce::Colour text;
    static const juce::Colour fillDark;
    static const juce::Colour fillMid;
    static const juce::Colour fillLight;
    static const juce::Colour divider;
};
