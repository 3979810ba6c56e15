#include "Screens/DevicePatternGridComponent.h"
#include "Style/StompdeckLookAndFeel.h"

DevicePatternGridComponent::DevicePatternGridComponent() = default;

void DevicePatternGridComponent::getPatterns(unsigned char* outSteps, unsigned long long* outPatterns) const
{
    for (int sequence = 0; sequence < rows; ++sequence)
    {
        outSteps[sequence] = steps[sequence];
        outPatterns[sequence] = 0;
    }
    for (const auto& [column, row] : cells)
        outPatterns[rows - 1 - row] |= 1ull << column;
}

void DevicePatternGridComponent::setPatterns(const unsigned char* inSteps,
                                             const unsigned long long* inPatterns)
{
    cells.clear();
    for (int sequence = 0; sequence < rows; ++sequence)
    {
        steps[sequence] =
            static_cast<unsigned char>(juce::jlimit(1, columns, static_cast<int>(inSteps[sequence])));
        for (int column = 0; column < columns; ++column)
            if ((inPatterns[sequence] >> column) & 1ull)
                cells.insert({column, rows - 1 - sequence});
    }
    if (onStepsChanged)
        onStepsChanged();
    repaint();
}

void DevicePatternGridComponent::clear()
{
    cells.clear();
    for (auto& count : steps)
        count = 1;
    if (onStepsChanged)
        onStepsChanged();
    repaint();
}

void DevicePatternGridComponent::paint(juce::Graphics& g)
{
    g.fillAll(StompdeckLookAndFeel::fillDark);
}
