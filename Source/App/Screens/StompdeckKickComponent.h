#pragma once

#include "Screens/StompdeckWidget.h"

// A foot-switch: toggles on each click (or Space or Enter) like the switch, but looks the same in
// both positions; only a held mouse button shows, as a pressed cap.
class StompdeckKickComponent : public juce::Button, public StompdeckWidget
{
public:
    explicit StompdeckKickComponent(Device::Option* option);

    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    juce::String getTooltip() override;
    float naturalCaptionTop() const override;
    double getPosition() const override { return getToggleState() ? 1.0 : 0.0; }
    bool setPositionQuietly(double position) override;
    std::optional<double> getSentPosition() const override { return getPosition(); }
    // It stands for a press, which no preset makes.
    bool isInPresets() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckKickComponent)
};
