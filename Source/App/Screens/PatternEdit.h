#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <set>
#include <utility>

class DevicePatternGridComponent;

// One step of the pattern page's undo history: the grid (row lengths and active cells) before
// and after one edit: a cell, a row's length, CLEAR, RESET. Nothing reaches the pedal until SEND.
class PatternEdit : public juce::UndoableAction
{
public:
    struct Grid
    {
        std::array<unsigned char, 8> steps{};
        std::set<std::pair<int, int>> cells;

        static Grid of(const DevicePatternGridComponent& grid);
        void putInto(DevicePatternGridComponent& grid) const;
        bool operator==(const Grid& other) const { return steps == other.steps && cells == other.cells; }
    };

    PatternEdit(DevicePatternGridComponent& grid, Grid before, Grid after);

    // The first perform is the edit itself, already made: it does nothing.
    bool perform() override;
    bool undo() override;

private:
    juce::Component::SafePointer<DevicePatternGridComponent> grid;
    Grid before, after;
    bool done = false;
};
