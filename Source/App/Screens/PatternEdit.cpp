/*
 * Holds a pattern grid as it was before and after one edit and writes either state back, for as
 * long as the grid component still exists.
 */
#include "Screens/PatternEdit.h"
#include "Screens/DevicePatternGridComponent.h"

#include <algorithm>

PatternEdit::Grid PatternEdit::Grid::of(const DevicePatternGridComponent& grid)
{
    Grid state;
    std::copy(std::begin(grid.steps), std::end(grid.steps), state.steps.begin());
    state.cells = grid.cells;
    return state;
}

void PatternEdit::Grid::putInto(DevicePatternGridComponent& grid) const
{
    // Both parts are in place before onStepsChanged runs, so a listener that reads the grid sees
    // one consistent state.
    grid.cells = cells;
    std::copy(steps.begin(), steps.end(), std::begin(grid.steps));
    if (grid.onStepsChanged)
        grid.onStepsChanged();
    grid.repaint();
}

PatternEdit::PatternEdit(DevicePatternGridComponent& g, Grid b, Grid a)
    : grid(&g), before(std::move(b)), after(std::move(a))
{
}

bool PatternEdit::perform()
{
    if (done && grid != nullptr)
        after.putInto(*grid);
    done = true;
    return true;
}

bool PatternEdit::undo()
{
    if (grid != nullptr)
        before.putInto(*grid);
    return true;
}
