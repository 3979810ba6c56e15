#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's dark, amber-accented look.
class StompdeckLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StompdeckLookAndFeel();

    // The embedded Open Sans faces, made once; other look-and-feels use them too.
    static juce::Typeface::Ptr regularTypeface();
    static juce::Typeface::Ptr boldTypeface();

    // The default sans-serif font is the embedded one, so text looks the same on every system.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    static const juce::Colour amber;
    static const juce::Colour amberLight;
    static const juce::Colour text;
    static const juce::Colour fillDark;
    static const juce::Colour fillMid;
    static const juce::Colour fillLight;
    static const juce::Colour divider;
    // Gradients and marks of particular screens.
    static const juce::Colour menuLeft;
    static const juce::Colour menuRight;
    static const juce::Colour pageEdge;
    static const juce::Colour carouselCentre;
    static const juce::Colour carouselCorner;
    static const juce::Colour dotInactive;
    static const juce::Colour footerText;
};
