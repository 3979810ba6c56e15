/*
 * Declares the tab column, whose owner calls resetMenu for each pedal and learns of clicks through
 * onSelect.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The device page's tab column: GENERAL, PATTERN, UPDATE (one radio group) and BACK.
class DeviceMenuComponent : public juce::Component, public juce::Button::Listener
{
public:
    DeviceMenuComponent();
    ~DeviceMenuComponent() override;

    void initialButton(juce::ImageButton* button, const char* normalImageData, int normalImageSize,
                       const char* selectedImageData, int selectedImageSize);
    void resetMenu(bool updateMode, bool showPattern, bool showUpdate);

    void buttonClicked(juce::Button* button) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Receives the clicked button's name. DeviceComponent::menuSelected compares that text, so the
    // names given to the buttons below must match the ones it tests.
    std::function<void(const juce::String&)> onSelect;

    juce::ImageButton general{"GENERAL"};
    juce::ImageButton pattern{"PATTERN"};
    juce::ImageButton update{"UPDATE"};
    juce::ImageButton back{"BACK"};

    // Any value but 0 would do, as 0 means no group in JUCE.
    static constexpr int radioGroup = 1234;
    static constexpr int buttonWidth = 140;
    static constexpr int buttonHeight = 160;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceMenuComponent)
};
