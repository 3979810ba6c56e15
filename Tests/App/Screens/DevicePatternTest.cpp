#include "Support/GoldenImage.h"
#include "Support/ScreenFixture.h"

#include "Protocol/MidiMessageBuild.h"

#include <array>

namespace
{
using Steps = std::array<unsigned char, 8>;
using Masks = std::array<unsigned long long, 8>;
using Grid = DevicePatternGridComponent;

struct Content
{
    Steps steps{};
    Masks masks{};
    bool operator==(const Content&) const = default;
};

Content contentOf(const Grid& grid)
{
    Content content;
    grid.getPatterns(content.steps.data(), content.masks.data());
    return content;
}

// The steps and every active cell, hidden ones too.
Content storedOf(const Grid& grid)
{
    Content content;
    for (size_t i = 0; i < 8; ++i)
        content.steps[i] = grid.steps[i];
    for (const auto& [column, row] : grid.cells)
        content.masks[static_cast<size_t>(7 - row)] |= 1ull << column;
    return content;
}

Content cleared()
{
    return {{1, 1, 1, 1, 1, 1, 1, 1}, {}};
}

std::string describe(const Content& content)
{
    juce::String text;
    for (size_t i = 0; i < 8; ++i)
        text << "[" << static_cast<int>(content.steps[i]) << " "
             << juce::String::toHexString(static_cast<juce::int64>(content.masks[i])) << "]";
    return text.toStdString();
}

juce::Point<int> centreOf(int column, int row)
{
    return Grid::cellBounds(column, row).getCentre();
}

// A mouse event from the main mouse source at a position in the component.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position.toFloat(),
            mods,
            juce::MouseInputSource::defaultPressure,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            now,
            position.toFloat(),
            now,
            1,
            false};
}

void press(Grid& grid, juce::Point<int> position, bool right)
{
    grid.mouseDown(
        mouseAt(grid, position,
                right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier));
}

void moveTo(Grid& grid, juce::Point<int> position)
{
    grid.mouseMove(mouseAt(grid, position, {}));
}

// The mouse as the window system reports it: moved over the point, pressed and released.
void clickInWindow(juce::Component& target, juce::Point<int> local, juce::ModifierKeys button)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto position = peer->globalToLocal(target.localPointToGlobal(local).toFloat());
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    peer->handleMouseEvent(mouse, position, {}, pressure, 0.0f, juce::Time::currentTimeMillis());
    peer->handleMouseEvent(mouse, position, button, pressure, 0.0f, juce::Time::currentTimeMillis());
    peer->handleMouseEvent(mouse, position, {}, pressure, 0.0f, juce::Time::currentTimeMillis());
    pumpFor(10);
}

void moveInWindow(juce::Component& target, juce::Point<int> local)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto position = peer->globalToLocal(target.localPointToGlobal(local).toFloat());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
}

bool closeTo(juce::Colour a, juce::Colour b)
{
    const auto near = [](juce::uint8 x, juce::uint8 y) { return std::abs(int(x) - int(y)) <= 3; };
    return near(a.getRed(), b.getRed()) && near(a.getGreen(), b.getGreen()) && near(a.getBlue(), b.getBlue());
}
} // namespace

class DevicePatternTest : public ScreenFixture
{
protected:
    const juce::File shippedDevices = DevicePatternComponent::devicesFolder;
    juce::File root;
    Device model;

    void TearDown() override
    {
        DevicePatternComponent::devicesFolder = shippedDevices;
        if (root != juce::File())
            root.deleteRecursively();
        ScreenFixture::TearDown();
    }

    // A devices folder of its own, with the model "Model" whose patterns.json holds bytes.
    void writePatterns(const juce::MemoryBlock& bytes)
    {
        if (root == juce::File())
        {
            root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile("stompdeck-patterns", "", false);
            root.getChildFile("Model").createDirectory();
            DevicePatternComponent::devicesFolder = root;
            model.devicename = "Model";
        }
        root.getChildFile("Model")
            .getChildFile("patterns.json")
            .replaceWithData(bytes.getData(), bytes.getSize());
    }

    static void select(DevicePatternComponent& page, int freqIndex, int patternIndex)
    {
        page.freq.setSelectedItemIndex(freqIndex, juce::dontSendNotification);
        page.pattern.setSelectedItemIndex(patternIndex, juce::dontSendNotification);
    }

    // The pedal's page opened on PATTERN, its first read answered.
    SimulatedPedal& openPatternPage()
    {
        open();
        auto& pedal = plug("KV-20");
        EXPECT_TRUE(pumpUntil([&] { return tileCount() == 1; }));
        click(carousel().getStartedButton);
        EXPECT_TRUE(onDevicePage());
        click(page().menu.pattern);
        EXPECT_TRUE(page().pattern.isVisible());
        pumpFor(200);
        return pedal;
    }

    // The pattern writes the pedal received, decoded.
    static std::vector<Stompdeck::PatterAnimationData> writesTo(const SimulatedPedal& pedal)
    {
        std::vector<Stompdeck::PatterAnimationData> writes;
        for (const auto& message : pedal.getReceived())
        {
            const auto* raw = message.getRawData();
            const int size = message.getRawDataSize();
            if (size < 12 || raw[8] != 0x5E || raw[9] != 0x00)
                continue;
            writes.push_back(MidiMessageBuild::getInstance()->transformSysExFormatToFilterAnimationData(
                std::vector<std::uint8_t>(raw + 10, raw + size - 1)));
        }
        return writes;
    }
};

TEST_F(DevicePatternTest, RightClickSetsTheRowLengthAndItsLabel)
{
    DevicePatternComponent page;
    struct Case
    {
        int column, row, sequence, steps;
    };
    // Row 0 is sequence 7, row 7 sequence 0.
    const Case cases[] = {{0, 7, 0, 1}, {63, 7, 0, 64}, {63, 0, 7, 64}, {15, 3, 4, 16}, {0, 0, 7, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("column " + std::to_string(c.column) + " row " + std::to_string(c.row));
        auto before = contentOf(page.grid);
        press(page.grid, centreOf(c.column, c.row), true);
        auto expected = before;
        expected.steps[static_cast<size_t>(c.sequence)] = static_cast<unsigned char>(c.steps);
        EXPECT_EQ(contentOf(page.grid), expected) << describe(contentOf(page.grid));
        auto* label =
            dynamic_cast<juce::Label*>(findByName(page, "seq" + juce::String(c.sequence + 1) + "steps"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), juce::String(c.steps));
    }
}

TEST_F(DevicePatternTest, LeftClicksToggleStepsOnlyWithinTheRowLength)
{
    Grid grid;
    constexpr int row = 2;
    constexpr size_t sequence = 5;
    struct Case
    {
        const char* what;
        juce::Point<int> position;
        bool right;
        int steps;
        unsigned long long mask;
        size_t cells;
    };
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
        for (size_t other = 0; other < 8; ++other)
            if (other != sequence)
            {
                EXPECT_EQ(content.masks[other], 0u);
            }
    }
}

TEST_F(DevicePatternTest, BitsBeyondTheLengthStayHiddenUntilTheRowGrows)
{
    Grid grid;
    int changes = 0;
    grid.onStepsChanged = [&] { ++changes; };
    const Steps steps{4, 1, 1, 1, 1, 1, 1, 64};
    const Masks masks{0xFF, 0x3, 0, 0, 0, 0, 0, 0x8000000000000001ull};
    grid.setPatterns(steps.data(), masks.data());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(contentOf(grid), (Content{steps, {0x0F, 0x1, 0, 0, 0, 0, 0, 0x8000000000000001ull}}));
    EXPECT_EQ(grid.cells.size(), 12u);
    EXPECT_EQ(grid.cells.count({63, 0}), 1u);
    EXPECT_EQ(grid.cells.count({7, 7}), 1u);

    press(grid, centreOf(7, 7), true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(contentOf(grid).masks[0], 0xFFu);

    grid.clear();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(contentOf(grid), cleared());
    EXPECT_TRUE(grid.cells.empty());
}

TEST_F(DevicePatternTest, PaintingShowsLengthsHoverAndActiveSteps)
{
    Grid grid;
    grid.setSize(Grid::minimumWidth, 400);
    // Row 0 (sequence 7) is 4 steps long with step 2 on and step 7 on but hidden.
    const Steps steps{1, 1, 1, 1, 1, 1, 1, 4};
    const Masks masks{0, 0, 0, 0, 0, 0, 0, 0x42};
    grid.setPatterns(steps.data(), masks.data());

    const auto background = StompdeckLookAndFeel::fillLight;
    const auto grey = StompdeckLookAndFeel::stepFill;
    const auto amber = StompdeckLookAndFeel::amber;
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
        grid.hoverColumn = c.hover.x;
        grid.hoverRow = c.hover.y;
        juce::Image image(juce::Image::RGB, 600, 400, true);
        juce::Graphics g(image);
        g.fillAll(background);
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

TEST_F(DevicePatternTest, HoverShowsTheCellInTheTips)
{
    DevicePatternComponent page;
    int calls = 0;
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
    page.grid.mouseExit(mouseAt(page.grid, {}, {}));
    EXPECT_EQ(page.moveTips.getText(), "");
    EXPECT_EQ(page.grid.hoverColumn, -1);
    EXPECT_EQ(page.grid.hoverRow, -1);
}

TEST_F(DevicePatternTest, HoverMoveRepaintsOnlyTheTwoCellsItTouches)
{
    // Records which cells each paint of the window reaches.
    struct RecordingGrid : Grid
    {
        std::set<std::pair<int, int>> painted;
        bool numbersPainted = false;
        void paint(juce::Graphics& g) override
        {
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    if (g.clipRegionIntersects(cellBounds(column, row)))
                        painted.insert({column, row});
            numbersPainted =
                numbersPainted || g.clipRegionIntersects({0, numbersTop, getWidth(), numbersHeight});
            Grid::paint(g);
        }
    };
    RecordingGrid grid;
    juce::Viewport viewport;
    viewport.setViewedComponent(&grid, false);
    viewport.setSize(900, 420);
    grid.resetSize(900, 420);
    viewport.addToDesktop(0);
    viewport.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return !grid.painted.empty(); }));
    pumpFor(200);

    struct Case
    {
        const char* what;
        juce::Point<int> from, to;
    };
    const Case cases[] = {{"to the neighbour", {3, 2}, {4, 2}}, {"across the grid", {1, 7}, {15, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        moveTo(grid, centreOf(c.from.x, c.from.y));
        pumpFor(100);
        grid.painted.clear();
        grid.numbersPainted = false;
        moveTo(grid, centreOf(c.to.x, c.to.y));
        ASSERT_TRUE(pumpUntil([&] { return !grid.painted.empty(); }));
        pumpFor(100);
        const std::set<std::pair<int, int>> expected{{c.from.x, c.from.y}, {c.to.x, c.to.y}};
        EXPECT_EQ(grid.painted, expected);
        EXPECT_FALSE(grid.numbersPainted);
    }
    viewport.removeFromDesktop();
}

TEST_F(DevicePatternTest, PatternNumbersMapToTheSelectors)
{
    DevicePatternComponent page;
    const Steps steps{2, 2, 2, 2, 2, 2, 2, 2};
    const Masks masks{1, 0, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        int number;
        const char* freq;
        const char* pattern;
        int patternIndex;
    };
    const Case cases[] = {
        {1, "Bass", "2", 0}, {11, "Bass", "12", 10}, {12, "Mid", "", -1},
        {13, "Mid", "2", 0}, {23, "Mid", "12", 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        page.grid.clear();
        page.setPattern(c.number, steps.data(), masks.data());
        EXPECT_EQ(page.freq.getText(), c.freq);
        EXPECT_EQ(page.pattern.getText(), c.pattern);
        EXPECT_EQ(page.pattern.getSelectedItemIndex(), c.patternIndex);
        EXPECT_EQ(contentOf(page.grid), (Content{steps, masks}));
        if (c.patternIndex >= 0)
        {
            EXPECT_EQ(page.getPatternNumber(), c.number);
        }
    }

    // The empty record of a pedal that lacks the pattern changes nothing.
    page.setPattern(13, steps.data(), masks.data());
    const Steps none{};
    const Masks zero{};
    page.setPattern(0, none.data(), zero.data());
    EXPECT_EQ(page.freq.getText(), "Mid");
    EXPECT_EQ(page.pattern.getText(), "2");
    EXPECT_EQ(contentOf(page.grid), (Content{steps, masks}));
}

TEST_F(DevicePatternTest, FactoryPatternsAreReadAsTheFileSays)
{
    const juce::String eight =
        R"("data": ["1", "2", "3", "4", "5", "6", "7", "8"], "step": [8, 8, 8, 8, 8, 8, 8, 8])";
    const Content eightContent{{8, 8, 8, 8, 8, 8, 8, 8}, {1, 2, 3, 4, 5, 6, 7, 8}};
    const auto text = [](const juce::String& json)
    { return juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()); };

    const auto utf16 = [&](bool mark)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream stream(bytes, false);
        stream.writeText("[{\"id\": 13, " + eight + "}]", true, mark, nullptr);
        stream.flush();
        return bytes;
    };
    const auto utf16Mark = utf16(true);
    const auto utf16NoMark = utf16(false);
    const std::string notUtf8 = "[{\"id\": 13, \"data\": [\"\xff"
                                "1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\"], "
                                "\"step\": [8, 8, 8, 8, 8, 8, 8, 8]}]";
    const auto bytesOf = [](const std::string& raw) { return juce::MemoryBlock(raw.data(), raw.size()); };
    juce::MemoryBlock huge;
    {
        juce::MemoryOutputStream stream(huge, false);
        stream << "[{\"id\": 13, " << eight << "}";
        while (static_cast<juce::int64>(stream.getDataSize()) <= DevicePatternComponent::maxPatternsFileBytes)
            stream << juce::String::repeatedString(" ", 65536);
        stream << "]";
        stream.flush();
    }
    const auto nested = [&](int depth)
    {
        return text("[{\"id\": 13, " + eight + "}, " + juce::String::repeatedString("[", depth) +
                    juce::String::repeatedString("]", depth) + "]");
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool found;
        Content content;
    };
    const Case cases[] = {
        {"seven data entries are skipped, a later entry used",
         text(R"([{"id": 13, "data": ["1", "1", "1", "1", "1", "1", "1"], "step": [1, 1, 1, 1, 1, 1, 1, 1]},
                  {"id": 13, "data": ["FF", "0xFF", 16, "0x8000000000000000", "", "z9", "0x123456789ABCDEF01", "1"],
                   "step": [8, "8", 64, "300", -1, 2.9, "12abc", 0]}])"),
         true,
         {{8, 8, 64, 44, 255, 2, 12, 0},
          {0xFF, 0xFF, 0x16, 0x8000000000000000ull, 0, 9, 0x23456789ABCDEF01ull, 1}}},
        {"nine steps are skipped",
         text(R"([{"id": 13, "data": ["1","1","1","1","1","1","1","1"], "step": [1,1,1,1,1,1,1,1,1]}])"),
         false,
         {}},
        {"other numbers and entries without id",
         text("[{\"id\": 1, " + eight + "}, {" + eight + "}]"),
         false,
         {}},
        {"elements that are not objects", text("[1, \"x\", [13], null, {\"id\": 13, " + eight + "}]"), true,
         eightContent},
        {"the id as text", text("[{\"id\": \"13\", " + eight + "}]"), true, eightContent},
        {"data and step that are not arrays",
         text(R"([{"id": 13, "data": {"a": 1}, "step": "88888888"}])"),
         false,
         {}},
        {"an object, not an array", text("{\"id\": 13, " + eight + "}"), false, {}},
        {"not JSON", text("[{\"id\": 13, " + eight + "}"), false, {}},
        {"empty", juce::MemoryBlock(), false, {}},
        {"bytes in a text that are not UTF-8 are skipped", bytesOf(notUtf8), true, eightContent},
        {"UTF-16 with its byte-order mark", utf16Mark, true, eightContent},
        {"UTF-16 without one", utf16NoMark, false, {}},
        {"nested within the limit", nested(200), true, eightContent},
        {"nested too deeply", nested(300), false, {}},
        {"nested a hundred thousand deep", nested(100000), false, {}},
        {"bigger than the limit", huge, false, {}},
    };

    DevicePatternComponent page;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writePatterns(c.bytes);
        page.device = &model;
        select(page, 0, 0);
        const Steps steps{5, 5, 5, 5, 5, 5, 5, 5};
        const Masks masks{1, 1, 1, 1, 1, 1, 1, 1};
        page.grid.setPatterns(steps.data(), masks.data());
        select(page, 1, 0);
        page.resetPattern();
        EXPECT_EQ(storedOf(page.grid), c.found ? c.content : cleared()) << describe(storedOf(page.grid));
        if (!c.found)
        {
            EXPECT_TRUE(page.grid.cells.empty());
        }
        EXPECT_EQ(page.getPatternNumber(), 13);
    }

    // No file at all, and no model.
    root.getChildFile("Model").getChildFile("patterns.json").deleteFile();
    page.grid.setPatterns(eightContent.steps.data(), eightContent.masks.data());
    page.resetPattern();
    EXPECT_EQ(contentOf(page.grid), cleared());
    page.device = nullptr;
    page.grid.setPatterns(eightContent.steps.data(), eightContent.masks.data());
    page.resetPattern();
    EXPECT_EQ(contentOf(page.grid), cleared());
}

TEST_F(DevicePatternTest, ShippedFactoryPatternsCoverEveryNumber)
{
    DevicePatternComponent::devicesFolder = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    model.devicename = "KV-20";
    DevicePatternComponent page;
    page.device = &model;
    for (int freq = 0; freq < 2; ++freq)
        for (int number = 0; number < 11; ++number)
        {
            SCOPED_TRACE(freq * 12 + number + 1);
            select(page, freq, number);
            page.grid.clear();
            page.resetPattern();
            const auto content = contentOf(page.grid);
            EXPECT_NE(content.masks, Masks{});
            for (const auto count : content.steps)
                EXPECT_TRUE(count >= 1 && count <= 64);
        }
    select(page, 0, 0);
    page.resetPattern();
    EXPECT_EQ(contentOf(page.grid), (Content{{16, 16, 16, 16, 16, 16, 16, 16},
                                             {0x1111, 0x1010, 0x1111, 0, 0x1010, 0, 0x4444, 0xAAAA}}));
}

TEST_F(DevicePatternTest, EditedPatternIsSentToThePedalAndReadBack)
{
    auto& pedal = openPatternPage();
    auto& editor = page().pattern;
    EXPECT_EQ(contentOf(editor.grid), cleared());

    editor.freq.setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpFor(200);
    ASSERT_EQ(editor.getPatternNumber(), 13);

    // Row 0 (sequence 7) 8 long with steps 1, 4 and 8; row 7 (sequence 0) 4 long with step 3.
    const std::pair<juce::Point<int>, bool> clicks[] = {
        {{7, 0}, true}, {{0, 0}, false}, {{3, 0}, false}, {{7, 0}, false},
        {{3, 7}, true}, {{2, 7}, false}, {{5, 7}, false},
    };
    for (const auto& [cell, right] : clicks)
        clickInWindow(editor.grid, centreOf(cell.x, cell.y),
                      right ? juce::ModifierKeys::rightButtonModifier
                            : juce::ModifierKeys::leftButtonModifier);
    const Content edited{{4, 1, 1, 1, 1, 1, 1, 8}, {0x4, 0, 0, 0, 0, 0, 0, 0x89}};
    ASSERT_EQ(contentOf(editor.grid), edited) << describe(contentOf(editor.grid));
    EXPECT_EQ(editor.stepLabels[7]->getText(), "8");

    // Cancel sends nothing.
    dialogs.answers.push_back({0, {}});
    click(editor.sendButton);
    pumpFor(200);
    EXPECT_TRUE(writesTo(pedal).empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const auto& notice = dialogs.boxes[0];
    EXPECT_EQ(notice.title, "Notice");
    EXPECT_EQ(notice.text, "This will erase the current pattern data and reset it to the new edits.");
    EXPECT_EQ(notice.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(notice.buttons, (std::vector<std::pair<juce::String, int>>{{"Continue", 1}, {"Cancel", 0}}));
    EXPECT_EQ(notice.background, juce::Colour(23, 23, 23));

    dialogs.answers.push_back({1, {}});
    click(editor.sendButton);
    ASSERT_TRUE(pumpUntil([&] { return dialogs.shown().contains("Tips|Send pattern successfully!"); }))
        << dialogs.shown().joinIntoString(", ");
    EXPECT_TRUE(pedal.hasPattern(13));
    const auto writes = writesTo(pedal);
    ASSERT_EQ(writes.size(), 1u);
    Stompdeck::PatterAnimationData expected;
    expected.number = 13;
    std::copy(edited.steps.begin(), edited.steps.end(), expected.steps.begin());
    std::copy(edited.masks.begin(), edited.masks.end(), expected.patterns.begin());
    EXPECT_EQ(writes[0], expected);

    // Cleared and on Bass 2 (which the pedal lacks), then pattern 13 read back.
    click(editor.clearButton);
    editor.freq.setSelectedItemIndex(0, juce::sendNotificationAsync);
    pumpFor(200);
    EXPECT_EQ(contentOf(editor.grid), cleared());
    EXPECT_EQ(editor.freq.getText(), "Bass");
    EXPECT_EQ(writesTo(pedal).size(), 1u);

    CoreController::getInstance()->readPatternEditData(13);
    ASSERT_TRUE(pumpUntil([&] { return contentOf(editor.grid) == edited; }))
        << describe(contentOf(editor.grid));
    EXPECT_EQ(editor.freq.getText(), "Mid");
    EXPECT_EQ(editor.pattern.getText(), "2");
    EXPECT_EQ(editor.stepLabels[0]->getText(), "4");
}

TEST_F(DevicePatternTest, PatternPageWithAFactoryPatternAndAHoveredCell)
{
    DevicePatternComponent::devicesFolder = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    openPatternPage();
    auto& editor = page().pattern;
    editor.pattern.setSelectedItemIndex(3, juce::sendNotificationAsync);
    pumpFor(100);
    click(editor.resetButton);
    ASSERT_EQ(editor.getPatternNumber(), 4);
    ASSERT_NE(contentOf(editor.grid), cleared());
    moveInWindow(editor.grid, centreOf(5, 2));
    pumpFor(100);
    EXPECT_EQ(editor.moveTips.getText(), "Seq:3;Step:6");
    const auto result = compareWithGolden(renderComponent(editor), "pattern-page");
    EXPECT_TRUE(result.matches) << result.message;
}
