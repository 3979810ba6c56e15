#pragma once

#include "Screens/StompdeckWidget.h"

// A knob or a vertical slider with its value box below. Values are shown through the option's key
// texts when it has them, else as numbers. Whatever sets the value, NaN and values outside the
// option's range are limited to the range (NaN to its minimum) before listeners hear.
//
// It moves only when the user means it: a drag (up or right for a knob, up for a slider; Shift for
// fine steps) moves it from where it is, and a press without movement changes nothing. A
// double-click sets the option's default (its minimum when it has none). The wheel and the keys
// move it only while it has the keyboard focus: a step per wheel notch or arrow key, ten for Page
// Up and Down, Home and End for the limits, Enter to type a value. Otherwise the wheel goes to the
// page, which scrolls.
class StompdeckSliderComponent : public juce::Slider, public StompdeckWidget
{
public:
    StompdeckSliderComponent(Device::Option* option, juce::Slider::SliderStyle style);

    double getValueFromText(const juce::String& text) override;
    juce::String getTextFromValue(double value) override;

    // An optional minus, digits, and optionally a point followed by digits; nothing else.
    static bool isNumeric(const juce::String& text);

    static constexpr int textBoxWidth = 100;
    static constexpr int textBoxHeight = 20;
    // Pixels of drag for the whole range, and how many times more with Shift held.
    static constexpr int dragPixels = 250;
    static constexpr int fineFactor = 10;
    static constexpr int pageSteps = 10;

    // The option's range made usable: non-finite limits replaced, reversed limits swapped, a step
    // that is not positive meaning "continuous"; its snapping limits NaN and infinities too.
    static juce::NormalisableRange<double> rangeFor(const Device::Option& option);
    // What a double-click sets: the option's default within the range, else the minimum.
    double resetValue() const;
    // One step: the option's step, or a hundredth of the range for a continuous one.
    double stepSize() const;

    // Run when a double-click sets the value it already had, so that it is sent all the same.
    std::function<void()> onResetToSame;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void paint(juce::Graphics& g) override;
    juce::String getTooltip() override;
    float naturalCaptionTop() const override { return 5.0f; }
    double getPosition() const override { return getValue(); }
    bool setPositionQuietly(double position) override;
    std::optional<double> getSentPosition() const override { return getValue(); }
    bool isChoice() const override { return false; }
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    // The framework's own drag (used by the press) never moves the value.
    double snapValue(double attemptedValue, DragMode dragMode) override;

private:
    // Where the drag counts from: re-anchored when Shift changes, so the value never jumps.
    juce::Point<float> anchor;
    double anchorValue = 0.0;
    bool fine = false;
    bool pressed = false;

    void nudge(double steps);
    void knownChanged(bool known) override;
    // The value box is typed into after Enter on the slider; Tab passes it by.
    void keepValueBoxOutOfTabOrder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckSliderComponent)
};
