/*
 * Shows the logo, centred at a fixed size, on a rounded gradient panel while the application
 * starts.
 */
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class SplashScreenComponent : public juce::SplashScreen
{
public:
    SplashScreenComponent(int width, int height);
    void paint(juce::Graphics& g) override;

    static constexpr float logoWidth = 536.44f;
    static constexpr float logoHeight = 117.48f;

private:
    juce::Image logo;
};
