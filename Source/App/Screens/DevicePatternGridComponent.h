#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

// The step grid: eight sequences (sequence 7 in the top row) of up to 64 steps each. A left click
// toggles a step, a right click sets the row's length; steps beyond a length stay, hidden.
class DevicePatternGridComponent : public juce::Component
{
public:
    DevicePatternGridComponent();

    // Eight step counts and eight masks; steps beyond a row's length are left out.
    void getPatterns(unsigned char* steps, unsigned long long* patterns) const;
    void setPatterns(const unsigned char* steps, const unsigned long long* patterns);
    // No active steps, every row one step long.
    void clear();
    // At least as wide as all 64 columns, never shorter than before.
    void resetSize(int width, int height);

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    // The outline square of a cell; its fill area is this reduced by 2.
    static juce::Rectangle<int> cellBounds(int column, int row);
    // The cell under a position, or (-1, -1) outside the counted area.
    static juce::Point<int> cellAt(juce::Point<int> position);

    std::function<void()> onStepsChanged;
    std::function<void(int, int)> onHover;
    // Run when the user changes a cell or a row's length with the mouse.
    std::function<void()> onEdited;
    int hoverColumn = -1;
    int hoverRow = -1;
    unsigned char steps[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // (column, row) of every active cell.
    std::set<std::pair<int, int>> cells;

    static constexpr int columns = 64;
    static constexpr int rows = 8;
    static constexpr int pitch = 46;
    static constexpr int margin = 6;
    static constexpr int cellSize = 40;
    static constexpr int numbersTop = margin + pitch * rows;
    static constexpr int numbersHeight = 20;
    static constexpr int minimumWidth = 2984;

private:
    int stepsOfRow(int row) const { return steps[rows - 1 - row]; }
    void setHover(int column, int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DevicePatternGridComponent)
};
