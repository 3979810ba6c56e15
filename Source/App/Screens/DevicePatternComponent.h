#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Screens/DevicePatternGridComponent.h"

// The PATTERN page: chooses a pattern by bank and number, and shows it on the grid.
class DevicePatternComponent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener
{
public:
    DevicePatternComponent();
    ~DevicePatternComponent() override;

    void setPattern(int number, const unsigned char* steps, const unsigned long long* patterns);
    // The number chosen by the two selectors: 1 to 11 (Bass) and 13 to 23 (Mid).
    int getPatternNumber() const;

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::OwnedArray<juce::Label> bandLabels;
    juce::OwnedArray<juce::Label> stepLabels;
    juce::Label freqLabel{"Freq", "Freq"};
    juce::Label patternLabel{"Pattern", "Pattern"};
    juce::TextButton resetButton{"FACTORY RESET"};
    juce::TextButton clearButton{"CLEAR"};
    juce::TextButton sendButton{"SEND"};
    juce::ComboBox freq{"Freq"};
    juce::ComboBox pattern{"Pattern"};
    juce::Viewport viewport;
    DevicePatternGridComponent grid;
    Device* device = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicePatternComponent)
};
