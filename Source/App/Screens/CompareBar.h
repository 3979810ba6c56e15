#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The A/B bar above the editor: the two slots (the live one underlined), "Copy A to B", and the
// live slot's preset with a "modified" mark when the settings left it.
class CompareBar : public juce::Component, private juce::Button::Listener
{
public:
    CompareBar();
    ~CompareBar() override;

    // Shows which slot is live (0 for A, 1 for B) and the preset line.
    void show(int liveSlot, const juce::String& presetName, bool modified);
    juce::String getPresetText() const { return preset.getText(); }
    int getLiveSlot() const { return live; }

    std::function<void(int)> onSlot;
    std::function<void()> onCopy;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextButton slotA{"slotA"};
    juce::TextButton slotB{"slotB"};
    juce::TextButton copy{"copyAToB"};
    juce::Label preset{"preset", {}};

    static constexpr const char* modifiedMark = "modified";
    static constexpr int buttonWidth = 40;
    static constexpr int copyWidth = 110;
    static constexpr int presetWidth = 260;

private:
    int live = 0;

    void buttonClicked(juce::Button* button) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompareBar)
};
