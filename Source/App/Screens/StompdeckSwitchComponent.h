#pragma once

#include "Screens/StompdeckWidget.h"

// A two-position switch; the toggle state is the position and a click, Space or Enter toggles it.
// The caption sits above a small track, with the off label left of it and the on label right of it.
class StompdeckSwitchComponent : public juce::Button, public StompdeckWidget
{
public:
    explicit StompdeckSwitchComponent(Device::Option* option);

    // The labels of the two positions: the first two key texts, or "Off" and "On".
    juce::String offLabel() const;
    juce::String onLabel() const;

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckSwitchComponent)
};
