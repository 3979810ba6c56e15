#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

// The step grid: eight sequences (sequence 7 in the top row) of up to 64 steps each.
class DevicePatternGridComponent : public juce::Component
{
public:
    DevicePatternGridComponent();

    void getPatterns(unsigned char* steps, unsigned long long* patterns) const;
    void setPatterns(const unsigned char* steps, const unsigned long long* patterns);
    void clear();

    void paint(juce::Graphics& g) override;

    std::function<void()> onStepsChanged;
    std::function<void(int, int)> onHover;
    int hoverColumn = -1;
    int hoverRow = -1;
    unsigned char steps[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::set<std::pair<int, int>> cells;

    static constexpr int columns = 64;
    static constexpr int rows = 8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicePatternGridComponent)
};
