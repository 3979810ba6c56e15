#include "Shell/SplashScreenComponent.h"

#include <BinaryData.h>

SplashScreenComponent::SplashScreenComponent(int width, int height)
    : juce::SplashScreen("Splash Screen Component", width, height, false),
      logo(juce::ImageCache::getFromMemory(BinaryData::StompdeckLogo_big_png,
                                           BinaryData::StompdeckLogo_big_pngSize))
{
}

void SplashScreenComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(45, 45, 45), bounds.getCentre(),
                                           juce::Colour(0, 0, 0), {0.0f, bounds.getHeight() / 2.0f}, true));
    g.fillRoundedRectangle(bounds, 10.0f);

    const juce::Rectangle<float> logoArea((bounds.getWidth() - logoWidth) / 2.0f,
                                          (bounds.getHeight() - logoHeight) / 2.0f, logoWidth, logoHeight);
    g.drawImage(logo, logoArea, juce::RectanglePlacement::stretchToFit);
}
