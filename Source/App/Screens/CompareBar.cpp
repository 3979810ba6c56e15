/*
 * Lays out the A/B bar and turns its clicks into callbacks without keeping any settings itself. A
 * click only calls onSlot or onCopy; the underline moves when the owner answers with show(), so a
 * click that changes nothing leaves the bar as it was.
 */
#include "Screens/CompareBar.h"
#include "Style/StompdeckLookAndFeel.h"

CompareBar::CompareBar()
{
    slotA.setButtonText("A");
    slotB.setButtonText("B");
    copy.setButtonText("Copy A to B");
    slotA.setTooltip("Slot A: the settings to compare with B");
    slotB.setTooltip("Slot B: the settings to compare with A");
    copy.setTooltip("Copy A to B: slot B takes slot A's settings");
    for (auto* button : {&slotA, &slotB, &copy})
    {
        button->addListener(this);
        StompdeckLookAndFeel::showFocusRing(*button);
    }
    preset.setColour(juce::Label::textColourId, StompdeckLookAndFeel::text);
    preset.setJustificationType(juce::Justification::centredRight);
    preset.setMinimumHorizontalScale(0.6f);
    for (auto* each : std::initializer_list<juce::Component*>{&preset, &slotA, &slotB, &copy})
        addAndMakeVisible(each);
}

CompareBar::~CompareBar()
{
    for (auto* button : {&slotA, &slotB, &copy})
        button->removeListener(this);
}

void CompareBar::buttonClicked(juce::Button* button)
{
    if (button == &copy)
    {
        if (onCopy)
            onCopy();
    }
    else if (onSlot)
        onSlot(button == &slotA ? 0 : 1);
}

void CompareBar::show(int liveSlot, const juce::String& presetName, bool modified)
{
    // Any value other than 0 underlines B.
    live = liveSlot;
    auto text = presetName;
    if (modified)
        text << "  (" << modifiedMark << ")";
    preset.setText(text, juce::dontSendNotification);
    // The underline is drawn by the bar itself, so a new label text alone would not move it.
    repaint();
}

void CompareBar::paint(juce::Graphics& g)
{
    // The live slot is underlined in the accent colour.
    const auto& button = live == 0 ? slotA : slotB;
    g.setColour(StompdeckLookAndFeel::amber);
    g.fillRect(button.getX(), button.getBottom() + 3, button.getWidth(), 3);
}

void CompareBar::resized()
{
    // The row is at most 30 high and centred; the underline reaches 6 pixels below the buttons, so
    // the bar must be at least 42 high to show all of it.
    auto area = getLocalBounds().withSizeKeepingCentre(getWidth(), juce::jmin(getHeight(), 30));
    copy.setBounds(area.removeFromRight(copyWidth));
    area.removeFromRight(20);
    slotB.setBounds(area.removeFromRight(buttonWidth));
    area.removeFromRight(10);
    slotA.setBounds(area.removeFromRight(buttonWidth));
    area.removeFromRight(20);
    // The buttons and gaps take 240 from the right; a bar 400 wide leaves the label 160 of its
    // 260.
    preset.setBounds(area.removeFromRight(juce::jmin(presetWidth, area.getWidth())));
}
