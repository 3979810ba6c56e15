/*
 * Holds, draws and edits a grid of steps. Lit cells are stored by column and screen row, while
 * step counts and masks are indexed by sequence, with sequence 0 in the bottom row; rows - 1 - row
 * converts between them. A mouse press is turned into a cell, changes cells or steps, and then
 * notifies the owner through callbacks and repaints the area it touched. Cells past a row's step
 * count stay stored, but are neither drawn nor exported until the count grows again.
 */
#include "Screens/DevicePatternGridComponent.h"
#include "Style/StompdeckLookAndFeel.h"

namespace
{
// The area in which the mouse counts, relative to the grid.
constexpr int countedLeft = DevicePatternGridComponent::margin + 1;
// The last counted pixel divided by pitch gives columns - 1, so cellAt never returns a column past
// the grid. countedBottom does the same for rows.
constexpr int countedRight = DevicePatternGridComponent::pitch * DevicePatternGridComponent::columns - 1;
constexpr int countedTop = DevicePatternGridComponent::margin + 1;
constexpr int countedBottom = DevicePatternGridComponent::pitch * DevicePatternGridComponent::rows - 1;
} // namespace

DevicePatternGridComponent::DevicePatternGridComponent()
{
    setSize(minimumWidth, numbersTop + numbersHeight);
}

juce::Rectangle<int> DevicePatternGridComponent::cellBounds(int column, int row)
{
    return {margin + pitch * column, margin + pitch * row, cellSize, cellSize};
}

juce::Point<int> DevicePatternGridComponent::cellAt(juce::Point<int> position)
{
    if (position.x < countedLeft || position.x > countedRight || position.y < countedTop ||
        position.y > countedBottom)
        return {-1, -1};
    return {position.x / pitch, position.y / pitch};
}

void DevicePatternGridComponent::getPatterns(unsigned char* outSteps, unsigned long long* outPatterns) const
{
    for (int sequence = 0; sequence < rows; ++sequence)
    {
        outSteps[sequence] = steps[sequence];
        outPatterns[sequence] = 0;
    }
    // Bit 0 is the first step. A row with 4 steps and cells in columns 0, 2 and 5 gives 1 + 4 = 5,
    // as column 5 lies past the count.
    for (const auto& [column, row] : cells)
        if (column < stepsOfRow(row))
            outPatterns[rows - 1 - row] |= 1ull << column;
}

void DevicePatternGridComponent::setPatterns(const unsigned char* inSteps,
                                             const unsigned long long* inPatterns)
{
    cells.clear();
    for (int sequence = rows - 1; sequence >= 0; --sequence)
        for (int column = 0; column < columns; ++column)
            if ((inPatterns[sequence] >> column) & 1ull)
                cells.insert({column, rows - 1 - sequence});
    // The counts must be in place before onStepsChanged, because the owner reads steps in that
    // callback.
    for (int sequence = 0; sequence < rows; ++sequence)
        steps[sequence] = inSteps[sequence];
    if (onStepsChanged)
        onStepsChanged();
    repaint();
}

void DevicePatternGridComponent::clear()
{
    cells.clear();
    // One is also the lowest count a right click can set. A cleared grid therefore never looks
    // like the all-zero record that setPattern takes for an empty read.
    for (auto& count : steps)
        count = 1;
    if (onStepsChanged)
        onStepsChanged();
    repaint();
}

void DevicePatternGridComponent::resetSize(int width, int height)
{
    // The width can shrink again down to minimumWidth, but the height only grows.
    setSize(juce::jmax(width, minimumWidth), juce::jmax(getHeight(), height));
}

void DevicePatternGridComponent::paint(juce::Graphics& g)
{
    // Only the columns and rows the clip touches: a hover move repaints two cells, not the grid.
    const auto clip = g.getClipBounds();
    // The end indices are exclusive. A clip that starts at margin + 3 * pitch gives first column
    // 3, and one that ends inside that cell gives end column 4.
    const int firstColumn = juce::jlimit(0, columns, (clip.getX() - margin) / pitch);
    const int endColumn = juce::jlimit(0, columns, (clip.getRight() - margin) / pitch + 1);
    const int firstRow = juce::jlimit(0, rows, (clip.getY() - margin) / pitch);
    const int endRow = juce::jlimit(0, rows, (clip.getBottom() - margin) / pitch + 1);

    g.setColour(StompdeckLookAndFeel::fillDark);
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column)
            g.drawRect(cellBounds(column, row), 2);

    if (clip.getBottom() > numbersTop)
    {
        g.setColour(StompdeckLookAndFeel::text);
        g.setFont(14.0f);
        for (int column = firstColumn; column < endColumn; ++column)
            g.drawText(juce::String(column + 1), margin + pitch * column, numbersTop, cellSize, numbersHeight,
                       juce::Justification::centred, false);
    }

    g.setColour(StompdeckLookAndFeel::stepFill);
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < juce::jmin(endColumn, stepsOfRow(row)); ++column)
            g.fillRect(cellBounds(column, row).reduced(2));

    // Drawn after the step fill and before the lit cells, so a lit cell covers the hover mark.
    // Reducing by 2 leaves the outline visible.
    if (hoverColumn >= 0 && hoverRow >= 0)
    {
        const bool inside = hoverColumn < stepsOfRow(hoverRow);
        g.setColour(inside ? StompdeckLookAndFeel::amber.withAlpha(static_cast<juce::uint8>(100))
                           : StompdeckLookAndFeel::stepFill);
        g.fillRect(cellBounds(hoverColumn, hoverRow).reduced(2));
    }

    g.setColour(StompdeckLookAndFeel::amber);
    for (const auto& [column, row] : cells)
        if (column < stepsOfRow(row))
            g.fillRect(cellBounds(column, row).reduced(2));
}

void DevicePatternGridComponent::setHover(int column, int row)
{
    // Moves within one cell stop here, so onHover and the repaints run only when the cell changes.
    if (column == hoverColumn && row == hoverRow)
        return;
    const int oldColumn = hoverColumn;
    const int oldRow = hoverRow;
    hoverColumn = column;
    hoverRow = row;
    if (onHover)
        onHover(column, row);
    if (oldColumn >= 0 && oldRow >= 0)
        repaint(cellBounds(oldColumn, oldRow));
    if (column >= 0 && row >= 0)
        repaint(cellBounds(column, row));
}

void DevicePatternGridComponent::mouseMove(const juce::MouseEvent& e)
{
    const auto cell = cellAt(e.getPosition());
    setHover(cell.x, cell.y);
}

void DevicePatternGridComponent::mouseExit(const juce::MouseEvent&)
{
    setHover(-1, -1);
}

void DevicePatternGridComponent::mouseDown(const juce::MouseEvent& e)
{
    const auto cell = cellAt(e.getPosition());
    if (cell.x < 0)
        return;
    const int column = cell.x;
    const int row = cell.y;
    // A right click in column 5 gives the row 6 steps. It also works past the current count, which
    // is how a row gets longer, and it wins when both buttons are down.
    if (e.mods.isRightButtonDown())
    {
        steps[rows - 1 - row] = static_cast<unsigned char>(column + 1);
        if (onStepsChanged)
            onStepsChanged();
        if (onEdited)
            onEdited();
        // Hidden steps of the row may show again, or hide.
        repaint(0, cellBounds(0, row).getY(), getWidth(), cellSize);
        return;
    }
    if (!e.mods.isLeftButtonDown() || column >= stepsOfRow(row))
        return;
    // erase tells whether the cell was lit, so one click lights a cell and the next puts it out.
    if (!cells.erase({column, row}))
        cells.insert({column, row});
    if (onEdited)
        onEdited();
    repaint(cellBounds(column, row));
}
