#include "Screens/DevicePatternComponent.h"
#include "Controller/CoreController.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
const char* const bands[] = {"100Hz", "160Hz", "240Hz", "350Hz", "525Hz", "725Hz", "1.2kHz", "1.8kHz"};
} // namespace

DevicePatternComponent::DevicePatternComponent()
{
    for (int i = 0; i < 8; ++i)
    {
        auto* band = bandLabels.add(new juce::Label(bands[i], bands[i]));
        band->setJustificationType(juce::Justification::centredRight);
        addAndMakeVisible(band);
        auto* count = stepLabels.add(new juce::Label("seq" + juce::String(i + 1) + "steps", "1"));
        count->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(count);
    }
    freqLabel.attachToComponent(&freq, true);
    patternLabel.attachToComponent(&pattern, true);
    freqLabel.setJustificationType(juce::Justification::centredRight);
    patternLabel.setJustificationType(juce::Justification::centredRight);

    resetButton.setButtonText("RESET");
    for (auto* button : {&resetButton, &clearButton, &sendButton})
    {
        button->addListener(this);
        addAndMakeVisible(button);
    }

    freq.addItem("Bass", 1);
    freq.addItem("Mid", 2);
    for (int number = 2; number <= 12; ++number)
        pattern.addItem(juce::String(number), number);
    addAndMakeVisible(freq);
    addAndMakeVisible(pattern);
    freq.setSelectedItemIndex(0, juce::sendNotificationAsync);
    pattern.setSelectedItemIndex(0, juce::sendNotificationAsync);
    freq.addListener(this);
    pattern.addListener(this);

    grid.onStepsChanged = [this]
    {
        for (int i = 0; i < 8; ++i)
            stepLabels[i]->setText(juce::String(grid.steps[i]), juce::dontSendNotification);
    };
    viewport.setScrollBarsShown(false, true, false, true);
    viewport.setViewedComponent(&grid, false);
    addAndMakeVisible(viewport);
}

DevicePatternComponent::~DevicePatternComponent()
{
    freq.removeListener(this);
    pattern.removeListener(this);
    for (auto* button : {&resetButton, &clearButton, &sendButton})
        button->removeListener(this);
}

int DevicePatternComponent::getPatternNumber() const
{
    return freq.getSelectedItemIndex() * 12 + pattern.getSelectedItemIndex() + 1;
}

void DevicePatternComponent::setPattern(int number, const unsigned char* steps,
                                        const unsigned long long* patterns)
{
    freq.setSelectedItemIndex(number / 12, juce::dontSendNotification);
    pattern.setSelectedItemIndex(number % 12 - 1, juce::dontSendNotification);
    grid.setPatterns(steps, patterns);
}

void DevicePatternComponent::buttonClicked(juce::Button*)
{
    // Sending, clearing and the factory patterns arrive with the pattern editor.
}

void DevicePatternComponent::comboBoxChanged(juce::ComboBox*)
{
    const int number = getPatternNumber();
    if (number > 0)
        CoreController::getInstance()->readPatternEditData(static_cast<unsigned char>(number));
}

void DevicePatternComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillMid);
}

void DevicePatternComponent::resized()
{
    auto area = getLocalBounds().reduced(20);
    auto top = area.removeFromTop(40);
    top.removeFromLeft(60);
    freq.setBounds(top.removeFromLeft(120).reduced(0, 5));
    top.removeFromLeft(80);
    pattern.setBounds(top.removeFromLeft(120).reduced(0, 5));
    sendButton.setBounds(top.removeFromRight(100).reduced(5));
    clearButton.setBounds(top.removeFromRight(100).reduced(5));
    resetButton.setBounds(top.removeFromRight(100).reduced(5));

    const int rowHeight = juce::jmax(juce::jmin(area.getHeight() / 9, 48), 0);
    auto labels = area.removeFromLeft(70);
    auto counts = area.removeFromRight(40);
    for (int row = 0; row < 8; ++row)
    {
        bandLabels[7 - row]->setBounds(labels.getX(), area.getY() + row * rowHeight, labels.getWidth(),
                                       rowHeight);
        stepLabels[7 - row]->setBounds(counts.getX(), area.getY() + row * rowHeight, counts.getWidth(),
                                       rowHeight);
    }
    viewport.setBounds(area.withHeight(rowHeight * 8 + 12));
    grid.setSize(juce::jmax(area.getWidth(), 64 * 12), rowHeight * 8);
}
