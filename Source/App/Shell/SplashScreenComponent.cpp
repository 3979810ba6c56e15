#include "Shell/SplashScreenComponent.h"

#include "Style/StompdeckLookAndFeel.h"

#include <BinaryData.h>

SplashScreenComponent::SplashScreenComponent(int width, int height, std::function<void()> gone)
    : juce::SplashScreen("Splash Screen Component", width, height, false),
      logo(juce::ImageCache::getFromMemory(BinaryData::StompdeckLogo_big_png,
                                           BinaryData::StompdeckLogo_big_pngSize)),
      onGone(std::move(gone))
{
    // A see-through window needs a compositing manager and is black without one. The base class
    // has already put the window on screen; turning opaque recreates it with an ordinary visual.
    setOpaque(true);
    toFront(false);
    countdown.startTimer(50);
}

void SplashScreenComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The corners outside the rounded rectangle.
    g.fillAll(juce::Colours::black);
    g.setGradientFill(juce::ColourGradient(StompdeckLookAndFeel::fillLight, bounds.getCentre(),
                                           juce::Colours::black, {0.0f, bounds.getHeight() / 2.0f}, true));
    g.fillRoundedRectangle(bounds, 10.0f);

    const juce::Rectangle<float> logoArea((bounds.getWidth() - logoWidth) / 2.0f,
                                          (bounds.getHeight() - logoHeight) / 2.0f, logoWidth, logoHeight);
    g.drawImage(logo, logoArea, juce::RectanglePlacement::stretchToFit);

    if (!hasBeenPainted())
        firstPaintMs = juce::Time::getMillisecondCounterHiRes();
}

void SplashScreenComponent::checkTime()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const bool shownLongEnough = hasBeenPainted() && now - firstPaintMs >= shownForMs;
    if (!shownLongEnough && now - createdMs < longestWaitMs)
        return;
    countdown.stopTimer();
    auto gone = std::move(onGone);
    delete this;
    if (gone)
        gone();
}
