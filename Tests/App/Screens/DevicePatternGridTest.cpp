/*
 * Mouse events, hover positions and whole patterns are fed to the pattern grid, and its lengths,
 * step masks, callbacks, tooltip text and painted pixels are checked. Rows count from the top and
 * sequences from the bottom, so row r holds sequence 7 - r, and bit n of a sequence's mask is
 * column n. The grid's cells set holds every step switched on, while contentOf reports only those
 * within the row's length. Several tables run against one grid or page, so their rows depend on
 * the state left by the rows before them. The last test puts the grid in a real window, because it
 * measures which areas are repainted.
 */
#include "Support/PatternGrid.h"
#include "Support/ScreenFixture.h"

using namespace PatternGrid;

// The grid on its own: clicks, lengths, painting and hover.
class DevicePatternGridTest : public ScreenFixture
{
};

TEST_F(DevicePatternGridTest, RightClickSetsTheRowLengthAndItsLabel)
{
    DevicePatternComponent page;
    struct Case
    {
        // A right click on column c makes the row c + 1 steps long: column 15 of row 3 gives
        // sequence 7 - 3 = 4 a length of 16.
        int column, row, sequence, steps;
    };
    // Row 0 is sequence 7, row 7 sequence 0.
    const Case cases[] = {{0, 7, 0, 1}, {63, 7, 0, 64}, {63, 0, 7, 64}, {15, 3, 4, 16}, {0, 0, 7, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("column " + std::to_string(c.column) + " row " + std::to_string(c.row));
        // The expected content is the previous one with a single length replaced, so a click that
        // touched another row or a mask would fail too. The page is shared, so row 0 goes to 64
        // and later back to 1.
        auto before = contentOf(page.grid);
        press(page.grid, centreOf(c.column, c.row), true);
        auto expected = before;
        expected.steps[static_cast<size_t>(c.sequence)] = static_cast<unsigned char>(c.steps);
        EXPECT_EQ(contentOf(page.grid), expected) << describe(contentOf(page.grid));
        // Labels are numbered from 1, so sequence 4 is shown by "seq5steps".
        auto* label =
            dynamic_cast<juce::Label*>(findByName(page, "seq" + juce::String(c.sequence + 1) + "steps"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), juce::String(c.steps));
    }
}

// A left click flips one bit if the column is within the length and otherwise does nothing. Steps
// 5, 11 and 16 are bits 4, 10 and 15: 0x10 + 0x400 + 0x8000 = 0x8410. The rows build on one
// another and must keep their order.
TEST_F(DevicePatternGridTest, LeftClicksToggleStepsOnlyWithinTheRowLength)
{
    Grid grid;
    constexpr int row = 2;
    // Row 2 from the top is sequence 7 - 2 = 5.
    constexpr size_t sequence = 5;
    struct Case
    {
        const char* what;
        juce::Point<int> position;
        bool right;
        int steps;
        unsigned long long mask;
        // Counts the steps that are on, hidden ones included. With the length cut to 4 the mask
        // reads 0 but the count stays 3, which is why length 64 brings 0x8410 back.
        size_t cells;
    };
    // The pixel positions near the end mark the edges: x = 6 and x = 2944 are outside and ignored
    // for either button, while 2943 still hits column 63 and sets the top bit.
    const Case cases[] = {
        {"beyond the length of 1", centreOf(4, row), false, 1, 0, 0},
        {"first step on", centreOf(0, row), false, 1, 0x1, 1},
        {"clicked twice: off", centreOf(0, row), false, 1, 0, 0},
        {"length 16", centreOf(15, row), true, 16, 0, 0},
        {"step 5 on", centreOf(4, row), false, 16, 0x10, 1},
        {"step 11 on", centreOf(10, row), false, 16, 0x410, 2},
        {"step 16 on", centreOf(15, row), false, 16, 0x8410, 3},
        {"step 17 is beyond", centreOf(16, row), false, 16, 0x8410, 3},
        {"length 4 hides steps 5 and later", centreOf(3, row), true, 4, 0, 3},
        {"a hidden step is beyond the length", centreOf(4, row), false, 4, 0, 3},
        {"length 64 shows them again", centreOf(63, row), true, 64, 0x8410, 3},
        {"left of the counted area", {6, centreOf(0, row).y}, false, 64, 0x8410, 3},
        {"right edge of the counted area", {2943, centreOf(0, row).y}, false, 64, 0x8000000000008410ull, 4},
        {"right of the counted area", {2944, centreOf(0, row).y}, true, 64, 0x8000000000008410ull, 4},
        {"the column numbers", {centreOf(1, row).x, 380}, false, 64, 0x8000000000008410ull, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        press(grid, c.position, c.right);
        const auto content = contentOf(grid);
        EXPECT_EQ(content.steps[sequence], c.steps);
        EXPECT_EQ(content.masks[sequence], c.mask);
        EXPECT_EQ(grid.cells.size(), c.cells);
        // The clicks all go to one row, so the other seven masks have to stay empty throughout.
        for (size_t other = 0; other < 8; ++other)
            if (other != sequence)
            {
                EXPECT_EQ(content.masks[other], 0u);
            }
    }
}

TEST_F(DevicePatternGridTest, BitsBeyondTheLengthStayHiddenUntilTheRowGrows)
{
    Grid grid;
    int changes = 0;
    // Counts the callbacks: one for a whole pattern, one for a length change and one for a clear.
    grid.onStepsChanged = [&] { ++changes; };
    const Steps steps{4, 1, 1, 1, 1, 1, 1, 64};
    const Masks masks{0xFF, 0x3, 0, 0, 0, 0, 0, 0x8000000000000001ull};
    grid.setPatterns(steps.data(), masks.data());
    EXPECT_EQ(changes, 1);
    // Sequence 0 has eight bits set but a length of 4, so 0xFF reads as 0x0F; sequence 1 with
    // length 1 reads 0x3 as 0x1.
    EXPECT_EQ(contentOf(grid), (Content{steps, {0x0F, 0x1, 0, 0, 0, 0, 0, 0x8000000000000001ull}}));
    // All bits are kept, hidden or not: 8 + 2 + 2 = 12. Step 64 of sequence 7 is cell {63, 0}, and
    // the hidden step 8 of sequence 0 is cell {7, 7}.
    EXPECT_EQ(grid.cells.size(), 12u);
    EXPECT_EQ(grid.cells.count({63, 0}), 1u);
    EXPECT_EQ(grid.cells.count({7, 7}), 1u);

    // Column 7 makes the length 8, which uncovers the remaining four bits of 0xFF without setting
    // them again.
    press(grid, centreOf(7, 7), true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(contentOf(grid).masks[0], 0xFFu);

    grid.clear();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(contentOf(grid), cleared());
    EXPECT_TRUE(grid.cells.empty());
}

// Colour depends on length first: beyond it a cell shows the background even if its step is on, or
// plain grey under the mouse. Within it an active step is amber, hovered or not, and an inactive
// one is grey, tinted when hovered.
TEST_F(DevicePatternGridTest, PaintingShowsLengthsHoverAndActiveSteps)
{
    Grid grid;
    grid.setSize(Grid::minimumWidth, 400);
    // Row 0 (sequence 7) is 4 steps long with step 2 on and step 7 on but hidden.
    const Steps steps{1, 1, 1, 1, 1, 1, 1, 4};
    // 0x42 has bits 1 and 6 set, so columns 1 and 6 are on, and the length of 4 hides the second.
    const Masks masks{0, 0, 0, 0, 0, 0, 0, 0x42};
    grid.setPatterns(steps.data(), masks.data());

    const auto background = StompdeckLookAndFeel::fillLight;
    const auto grey = StompdeckLookAndFeel::stepFill;
    const auto amber = StompdeckLookAndFeel::amber;
    // The tint is amber at an alpha of 100 out of 255, laid over the grey.
    const auto hovered = grey.overlaidWith(amber.withAlpha(static_cast<juce::uint8>(100)));
    struct Case
    {
        const char* what;
        juce::Point<int> hover, cell;
        juce::Colour expected;
    };
    const Case cases[] = {
        {"a step within the length", {-1, -1}, {0, 0}, grey},
        {"an active step", {-1, -1}, {1, 0}, amber},
        {"a hidden active step", {-1, -1}, {6, 0}, background},
        {"beyond the length", {-1, -1}, {4, 0}, background},
        {"the hovered step within the length", {2, 0}, {2, 0}, hovered},
        {"a hovered active step stays amber", {1, 0}, {1, 0}, amber},
        {"the hovered cell beyond the length", {10, 0}, {10, 0}, grey},
        {"another row of length 1", {-1, -1}, {0, 5}, grey},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The hover cell is set directly instead of through a mouse event; -1 in both means that
        // no cell is hovered.
        grid.hoverColumn = c.hover.x;
        grid.hoverRow = c.hover.y;
        // The image is much narrower than the grid, so the cells tested have to be among the
        // leftmost columns.
        juce::Image image(juce::Image::RGB, 600, 400, true);
        juce::Graphics g(image);
        g.fillAll(background);
        // Draws the grid straight into the image, with no window or message loop needed.
        grid.paintEntireComponent(g, false);
        const auto centre = centreOf(c.cell.x, c.cell.y);
        const auto pixel = image.getPixelAt(centre.x, centre.y);
        EXPECT_TRUE(closeTo(pixel, c.expected))
            << pixel.toString() << " instead of " << c.expected.toString();
        // The outline is drawn around every cell.
        const auto edge = Grid::cellBounds(c.cell.x, c.cell.y).getTopLeft();
        EXPECT_TRUE(closeTo(image.getPixelAt(edge.x, edge.y + 20), StompdeckLookAndFeel::fillDark));
    }
}

// The tip counts rows from the top, unlike the sequence index: row 3, column 4 reads
// "Seq:4;Step:5". The callback runs only when the cell changes, so moving within a cell or staying
// outside adds no call, while leaving the counted area adds one that empties the tip.
TEST_F(DevicePatternGridTest, HoverShowsTheCellInTheTips)
{
    DevicePatternComponent page;
    int calls = 0;
    // Copied before the callback is replaced, so that the counting version can still pass on to
    // the page's own, which writes the tips.
    const auto show = page.grid.onHover;
    page.grid.onHover = [&](int column, int row)
    {
        ++calls;
        show(column, row);
    };
    struct Case
    {
        const char* what;
        juce::Point<int> position;
        const char* tips;
        int calls;
    };
    const Case cases[] = {
        {"bottom-left cell", centreOf(0, 7), "Seq:8;Step:1", 1},
        {"same cell elsewhere", centreOf(0, 7) + juce::Point<int>(5, 5), "Seq:8;Step:1", 1},
        {"top-right cell", centreOf(63, 0), "Seq:1;Step:64", 2},
        {"counted area's corner", {7, 7}, "Seq:1;Step:1", 3},
        {"outside the counted area", {3, 3}, "", 4},
        {"still outside", {centreOf(2, 0).x, 390}, "", 4},
        {"back in", centreOf(4, 3), "Seq:4;Step:5", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        moveTo(page.grid, c.position);
        EXPECT_EQ(page.moveTips.getText(), c.tips);
        EXPECT_EQ(calls, c.calls);
    }
    // Leaving the grid altogether clears the tip and resets the hover cell to -1.
    page.grid.mouseExit(mouseAt(page.grid, {}, {}));
    EXPECT_EQ(page.moveTips.getText(), "");
    EXPECT_EQ(page.grid.hoverColumn, -1);
    EXPECT_EQ(page.grid.hoverRow, -1);
}

TEST_F(DevicePatternGridTest, HoverMoveRepaintsOnlyTheTwoCellsItTouches)
{
    // Records which cells each paint of the window reaches.
    struct RecordingGrid : Grid
    {
        std::set<std::pair<int, int>> painted;
        bool numbersPainted = false;
        void paint(juce::Graphics& g) override
        {
            // A cell counts as painted when it meets the clip region, which covers just the area
            // being redrawn. The set gathers cells over several paints until the test clears it.
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    if (g.clipRegionIntersects(cellBounds(column, row)))
                        painted.insert({column, row});
            // Stays true once any paint has reached the column numbers, until it is reset below.
            numbersPainted =
                numbersPainted || g.clipRegionIntersects({0, numbersTop, getWidth(), numbersHeight});
            Grid::paint(g);
        }
    };
    RecordingGrid grid;
    juce::Viewport viewport;
    // With false the viewport does not take ownership, since the grid is a local object.
    viewport.setViewedComponent(&grid, false);
    viewport.setSize(900, 420);
    grid.resetSize(900, 420);
    // Repaints reach paint only through a window on the desktop.
    viewport.addToDesktop(0);
    viewport.setVisible(true);
    // The first paint covers everything visible. It has to come and settle before anything is
    // recorded.
    ASSERT_TRUE(pumpUntil([&] { return !grid.painted.empty(); }));
    pumpFor(200);

    struct Case
    {
        const char* what;
        juce::Point<int> from, to;
    };
    // The second case spans distant cells, so repainting one rectangle around both would reach
    // cells in between and fail.
    const Case cases[] = {{"to the neighbour", {3, 2}, {4, 2}}, {"across the grid", {1, 7}, {15, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        moveTo(grid, centreOf(c.from.x, c.from.y));
        pumpFor(100);
        // Clears what the move to the starting cell painted, so only the second move is measured.
        grid.painted.clear();
        grid.numbersPainted = false;
        moveTo(grid, centreOf(c.to.x, c.to.y));
        ASSERT_TRUE(pumpUntil([&] { return !grid.painted.empty(); }));
        // Gives late paints time to arrive, so that a stray extra cell is caught too.
        pumpFor(100);
        const std::set<std::pair<int, int>> expected{{c.from.x, c.from.y}, {c.to.x, c.to.y}};
        EXPECT_EQ(grid.painted, expected);
        EXPECT_FALSE(grid.numbersPainted);
    }
    viewport.removeFromDesktop();
}
