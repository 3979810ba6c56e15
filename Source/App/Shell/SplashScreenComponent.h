#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The splash counts its two seconds from its first paint, not from its creation: on a busy machine
// the message loop may start later than that, and a splash that goes before it was drawn was never
// seen. It deletes itself when it goes and then calls onGone.
class SplashScreenComponent : public juce::SplashScreen
{
public:
    SplashScreenComponent(int width, int height, std::function<void()> onGone = {});
    void paint(juce::Graphics& g) override;

    bool hasBeenPainted() const { return firstPaintMs > 0.0; }

    static constexpr float logoWidth = 536.44f;
    static constexpr float logoHeight = 117.48f;
    static constexpr int shownForMs = 2000;
    // A display that never asks for a paint must not keep the main window away for ever.
    static constexpr int longestWaitMs = 20000;

private:
    struct Countdown : juce::Timer
    {
        explicit Countdown(SplashScreenComponent& s) : splash(s) {}
        void timerCallback() override { splash.checkTime(); }
        SplashScreenComponent& splash;
    };

    void checkTime();

    juce::Image logo;
    std::function<void()> onGone;
    const double createdMs = juce::Time::getMillisecondCounterHiRes();
    double firstPaintMs = 0.0;
    Countdown countdown{*this};
};
