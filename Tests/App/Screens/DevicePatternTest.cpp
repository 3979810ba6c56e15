/*
 * Checks the pattern editor from two sides. Some tests build the editor component alone and feed
 * it numbers, step counts, masks or the bytes of a patterns file; others open it through the real
 * screens with a simulated pedal, click and type, then compare the grid, the dialogs and the
 * messages the pedal received. Grid content is compared as eight step counts and eight bit masks,
 * where index 0 is the bottom row and bit 0 the first step. The folder the factory patterns come
 * from is a static shared by the whole process, so the fixture saves it first and puts it back
 * after each test.
 */
#include "Support/GoldenImage.h"
#include "Support/PatternGrid.h"
#include "Support/ScreenFixture.h"
#include "Support/TempFolder.h"

#include "Protocol/MidiMessageBuild.h"

using namespace PatternGrid;

// The PATTERN page: numbering, factory patterns, and the pedal through the real screens.
class DevicePatternTest : public ScreenFixture
{
protected:
    // Initialised while the fixture is constructed, before a test body can change the static
    // folder, so it holds the value to restore.
    const juce::File shippedDevices = DevicePatternComponent::devicesFolder;
    // Stays an empty File until writePatterns makes a temporary folder; TearDown takes that as the
    // sign that there is something to delete.
    juce::File root;
    // Editors keep a pointer to this, so it lives in the fixture, which outlasts the components
    // local to a test body.
    Device model;

    void TearDown() override
    {
        // Without this, later tests in the same process would look for factory patterns in a
        // folder deleted just below.
        DevicePatternComponent::devicesFolder = shippedDevices;
        if (root != juce::File())
            root.deleteRecursively();
        ScreenFixture::TearDown();
    }

    // A devices folder of its own, with the model "Model" whose patterns.json holds bytes.
    void writePatterns(const juce::MemoryBlock& bytes)
    {
        // The folder is made on the first call only; later calls in the same test just replace the
        // file's content.
        if (root == juce::File())
        {
            root = uniqueTempFolder("patterns");
            root.getChildFile("Model").createDirectory();
            DevicePatternComponent::devicesFolder = root;
            model.devicename = "Model";
        }
        // Written as raw bytes, so a case can hold text in another encoding or broken text. Given
        // zero bytes, JUCE deletes the file, so an empty block leaves no patterns.json.
        root.getChildFile("Model")
            .getChildFile("patterns.json")
            .replaceWithData(bytes.getData(), bytes.getSize());
    }

    // Moves both selectors without telling the page, so the grid keeps what it showed. The number
    // is freqIndex * 12 + patternIndex + 1: (1, 0) gives 13.
    static void select(DevicePatternComponent& page, int freqIndex, int patternIndex)
    {
        page.freq.setSelectedItemIndex(freqIndex, juce::dontSendNotification);
        page.pattern.setSelectedItemIndex(patternIndex, juce::dontSendNotification);
    }

    // The pedal's page opened on PATTERN, its first read answered; tweak may change the pedal's
    // options before it starts.
    SimulatedPedal& openPatternPage(const std::function<void(SimulatedPedal::Options&)>& tweak = {})
    {
        open();
        auto& pedal = plug("KV-20", {}, tweak);
        // Checked with EXPECT because GoogleTest's fatal ASSERT can only be used in a function
        // that returns void, and this one returns the pedal.
        EXPECT_TRUE(openDevicePage());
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
            // The length is tested first because raw[8] and raw[9] are read next. Twelve bytes is
            // the least that leaves one byte of payload between the ten leading bytes and the
            // closing one.
            if (size < 12 || raw[8] != 0x5E || raw[9] != 0x00)
                continue;
            // The payload starts at byte 10 and stops before the last byte, which ends the SysEx
            // message.
            writes.push_back(MidiMessageBuild::getInstance()->transformSysExFormatToFilterAnimationData(
                std::vector<std::uint8_t>(raw + 10, raw + size - 1)));
        }
        return writes;
    }
};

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
    // The selectors follow from the number: number / 12 picks Bass or Mid, and number % 12 - 1 is
    // the pattern's index, whose text is the index plus 2. So 11 gives Bass, index 10, "12"; 13
    // gives Mid, index 0, "2". For 12 the index is -1: Mid with no pattern selected, hence no
    // number to read back.
    const Case cases[] = {
        {1, "Bass", "2", 0}, {11, "Bass", "12", 10}, {12, "Mid", "", -1},
        {13, "Mid", "2", 0}, {23, "Mid", "12", 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        // All cases use the same steps and masks, so the grid is emptied first; otherwise what the
        // previous case left could pass for this one's result.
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

    // The empty record of a pedal that lacks the pattern keeps the number but shows nothing read.
    page.setPattern(13, steps.data(), masks.data());
    const Steps none{};
    const Masks zero{};
    // Number 0 with zero step counts is the empty record. The selectors stay on the 13 set just
    // before, while the grid drops that pattern's content.
    page.setPattern(0, none.data(), zero.data());
    EXPECT_EQ(page.freq.getText(), "Mid");
    EXPECT_EQ(page.pattern.getText(), "2");
    EXPECT_EQ(contentOf(page.grid), cleared());
    EXPECT_TRUE(page.isNothingRead());
    EXPECT_EQ(page.moveTips.getText(), DevicePatternComponent::nothingReadText);
    // A pattern read afterwards takes the note away.
    page.setPattern(13, steps.data(), masks.data());
    EXPECT_FALSE(page.isNothingRead());
    EXPECT_EQ(page.moveTips.getText(), "");
}

TEST_F(DevicePatternTest, FactoryPatternsAreReadAsTheFileSays)
{
    const juce::String eight =
        R"("data": ["1", "2", "3", "4", "5", "6", "7", "8"], "step": [8, 8, 8, 8, 8, 8, 8, 8])";
    // The data texts are read as hexadecimal; single digits up to 8 have the same value either
    // way, which keeps this expectation plain.
    const Content eightContent{{8, 8, 8, 8, 8, 8, 8, 8}, {1, 2, 3, 4, 5, 6, 7, 8}};
    const auto text = [](const juce::String& json)
    { return juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()); };

    const auto utf16 = [&](bool mark)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream stream(bytes, false);
        stream.writeText("[{\"id\": 13, " + eight + "}]", true, mark, nullptr);
        // The stream may grow the block beyond what was written; flush trims it to the exact size
        // before it is returned.
        stream.flush();
        return bytes;
    };
    const auto utf16Mark = utf16(true);
    const auto utf16NoMark = utf16(false);
    // The literal is split after \xff because a hex escape takes in every hex digit that follows,
    // so the "1" would otherwise become part of it. With the bad byte skipped, the first entry
    // reads "1".
    const std::string notUtf8 = "[{\"id\": 13, \"data\": [\"\xff"
                                "1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\"], "
                                "\"step\": [8, 8, 8, 8, 8, 8, 8, 8]}]";
    const auto bytesOf = [](const std::string& raw) { return juce::MemoryBlock(raw.data(), raw.size()); };
    juce::MemoryBlock huge;
    {
        juce::MemoryOutputStream stream(huge, false);
        stream << "[{\"id\": 13, " << eight << "}";
        // Pads with spaces until the size is past the limit. The text stays valid JSON with a
        // usable entry for 13, so only its size can be the reason to refuse it.
        while (static_cast<juce::int64>(stream.getDataSize()) <= DevicePatternComponent::maxPatternsFileBytes)
            stream << juce::String::repeatedString(" ", 65536);
        stream << "]";
        stream.flush();
    }
    // The usable entry comes before the nested arrays, so a refusal shows that depth rejects the
    // whole file and not just the deep element. The limit lies somewhere between the 200 and 300
    // used below.
    const auto nested = [&](int depth)
    {
        return text("[{\"id\": 13, " + eight + "}, " + juce::String::repeatedString("[", depth) +
                    juce::String::repeatedString("]", depth) + "]");
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        // When false, the reset must leave a cleared grid and content is not looked at.
        bool found;
        Content content;
    };
    // The first case pins the lenient conversions. Data is hexadecimal text: the number 16 becomes
    // 0x16, "" becomes 0, "z9" skips the z and gives 9, and a 17-digit value loses its top digit
    // to fit 64 bits. Steps keep their low eight bits: "300" gives 300 - 256 = 44 and -1 gives
    // 255, while 2.9 is cut to 2 and "12abc" read as 12. An entry without exactly eight values in
    // both arrays is passed over and the search goes on.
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
        // The grid is filled while pattern 1 is selected, then the selection moves silently to 13.
        // A reset that left the grid alone would still show the fives and fail the comparison.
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
    // The grid is filled again before each of these two resets, so a cleared result can only come
    // from the reset itself.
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
    // Set directly, leaving root empty, so TearDown restores the folder setting but deletes
    // nothing in the source tree.
    DevicePatternComponent::devicesFolder = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    model.devicename = "KV-20";
    DevicePatternComponent page;
    page.device = &model;
    // Two ranges of eleven cover numbers 1 to 11 and 13 to 23; 12 has no entry in the selector.
    for (int freq = 0; freq < 2; ++freq)
        for (int number = 0; number < 11; ++number)
        {
            SCOPED_TRACE(freq * 12 + number + 1);
            select(page, freq, number);
            // Keeps the pattern of the previous round from standing in for one the file lacks.
            page.grid.clear();
            page.resetPattern();
            const auto content = contentOf(page.grid);
            EXPECT_NE(content.masks, Masks{});
            for (const auto count : content.steps)
                EXPECT_TRUE(count >= 1 && count <= 64);
        }
    // Pins one pattern exactly, so a file whose rows or bits were reordered would be noticed. For
    // instance 0x1111 switches on steps 1, 5, 9 and 13 of 16.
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

    // The change is delivered by the message loop, so the wait below is needed before the number
    // and the grid can be relied on.
    editor.freq.setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpFor(200);
    ASSERT_EQ(editor.getPatternNumber(), 13);

    // Row 0 (sequence 7) 8 long with steps 1, 4 and 8; row 7 (sequence 0) 4 long with step 3.
    const std::pair<juce::Point<int>, bool> clicks[] = {
        {{7, 0}, true}, {{0, 0}, false}, {{3, 0}, false}, {{7, 0}, false},
        {{3, 7}, true}, {{2, 7}, false}, {{5, 7}, false},
    };
    // A right click sets the row's length to the clicked column plus one; a left click toggles a
    // step. The last click, on column 5 of a row 4 long, lies beyond its end and must change
    // nothing.
    for (const auto& [cell, right] : clicks)
        clickInWindow(editor.grid, centreOf(cell.x, cell.y),
                      right ? juce::ModifierKeys::rightButtonModifier
                            : juce::ModifierKeys::leftButtonModifier);
    // Rows are stored bottom up, so screen row 0 lands at index 7. Its steps 1, 4 and 8 are bits
    // 0, 3 and 7: 0x01 + 0x08 + 0x80 = 0x89. Step 3 of the bottom row is bit 2, 0x4.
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
    // Exactly one write proves both that the cancelled attempt sent nothing and that the confirmed
    // one was not repeated.
    ASSERT_EQ(writes.size(), 1u);
    Stompdeck::PatterAnimationData expected;
    expected.number = 13;
    std::copy(edited.steps.begin(), edited.steps.end(), expected.steps.begin());
    std::copy(edited.masks.begin(), edited.masks.end(), expected.patterns.begin());
    EXPECT_EQ(writes[0], expected);

    // Cleared and on Bass 2 (which the pedal lacks), the cleared grid given up when asked, then
    // pattern 13 read back.
    click(editor.clearButton);
    // Queued after the clear because the pattern was just sent and CLEAR had nothing to ask about.
    // The clear is itself an unsent edit, so it is the change of number that raises the question.
    dialogs.answers.push_back({1, {}});
    editor.freq.setSelectedItemIndex(0, juce::sendNotificationAsync);
    pumpFor(200);
    EXPECT_TRUE(dialogs.shown().contains(juce::String(DevicePatternComponent::discardTitle) + "|" +
                                         DevicePatternComponent::discardText))
        << dialogs.shown().joinIntoString(", ");
    EXPECT_EQ(contentOf(editor.grid), cleared());
    EXPECT_EQ(editor.freq.getText(), "Bass");
    // Neither clearing nor changing the number writes to the pedal; the count is still that of the
    // one SEND.
    EXPECT_EQ(writesTo(pedal).size(), 1u);

    // The read is started at the controller while the selectors stand on Bass 2, so it is the
    // pedal's answer that moves them back to Mid 2.
    CoreController::getInstance()->readPatternEditData(13);
    ASSERT_TRUE(pumpUntil([&] { return contentOf(editor.grid) == edited; }))
        << describe(contentOf(editor.grid));
    EXPECT_EQ(editor.freq.getText(), "Mid");
    EXPECT_EQ(editor.pattern.getText(), "2");
    EXPECT_EQ(editor.stepLabels[0]->getText(), "4");
}

TEST_F(DevicePatternTest, PatternPageWithAFactoryPatternAndAHoveredCell)
{
    // RESET takes its pattern from this folder, so it has to be set before the button is clicked.
    DevicePatternComponent::devicesFolder = juce::File(STOMPDECK_SOURCE_DIR).getChildFile("devices");
    openPatternPage();
    auto& editor = page().pattern;
    editor.pattern.setSelectedItemIndex(3, juce::sendNotificationAsync);
    pumpFor(100);
    click(editor.resetButton);
    ASSERT_EQ(editor.getPatternNumber(), 4);
    ASSERT_NE(contentOf(editor.grid), cleared());
    // The pointer is shared with test processes running beside this one: move it until the cell is
    // hovered, then draw at once, before another event can arrive.
    for (int attempt = 0; attempt < 10 && editor.moveTips.getText() != "Seq:3;Step:6"; ++attempt)
    {
        // Column 5, row 2 reads "Seq:3;Step:6": the tip counts from one and from the top row,
        // unlike the stored arrays, which begin at the bottom.
        moveInWindow(editor.grid, centreOf(5, 2));
        pumpFor(100);
    }
    ASSERT_EQ(editor.moveTips.getText(), "Seq:3;Step:6");
    // Nothing may pump messages between the check above and this drawing, or the hover could be
    // lost and the image differ.
    const auto result = compareWithGolden(renderComponent(editor), "pattern-page");
    EXPECT_TRUE(result.matches) << result.message;
}

TEST_F(DevicePatternTest, PedalThatRefusesTheWriteShowsSendPatternFailure)
{
    // The option goes in through tweak because it has to be set before the pedal starts.
    auto& pedal = openPatternPage([](SimulatedPedal::Options& o) { o.refusePatternWrites = true; });
    auto& editor = page().pattern;
    // An edit is needed first: the pedal has no pattern 1, and SEND turns away a grid for which
    // nothing was read. Column 0 is the one step a cleared row, one long, has to toggle.
    clickInWindow(editor.grid, centreOf(0, 0), juce::ModifierKeys::leftButtonModifier);

    dialogs.answers.push_back({1, {}});
    click(editor.sendButton);
    // Two boxes are awaited, the confirmation answered above and then the warning, which comes
    // once the pedal has refused.
    ASSERT_TRUE(pumpUntil([&] { return dialogs.boxes.size() == 2; })) << dialogs.shown().joinIntoString(", ");
    EXPECT_EQ(dialogs.shown(), juce::StringArray({"Notice|This will erase the current pattern data and reset "
                                                  "it to the new edits.",
                                                  "Warning|Send pattern failure"}));
    EXPECT_EQ(dialogs.boxes[1].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(writesTo(pedal).size(), 1u);
    EXPECT_FALSE(pedal.hasPattern(1));
    EXPECT_TRUE(onDevicePage()) << "the editor stays open for another try";
}

TEST_F(DevicePatternTest, EditsUndoUntilSentAndAreAskedAboutBeforeTheyAreDropped)
{
    auto& pedal = openPatternPage();
    auto& editor = page().pattern;
    ASSERT_EQ(contentOf(editor.grid), cleared());
    ASSERT_EQ(editor.getPatternNumber(), 1);
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto key = [peer](int code, int mods)
    {
        // Keys enter through the window's peer, so they take the same route as real key presses.
        // JUCE's commandModifier is Cmd on macOS and Ctrl elsewhere.
        peer->handleKeyPress(juce::KeyPress(code, juce::ModifierKeys(mods), 0));
        pumpFor(10);
    };
    const auto undo = [&] { key('z', juce::ModifierKeys::commandModifier); };
    const auto redo = [&]
    { key('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier); };
    // Takes the box count from before the action and wants exactly one more, so an earlier discard
    // question cannot satisfy it and a second one fails it.
    const auto discardAsked = [this](size_t before)
    {
        return dialogs.boxes.size() == before + 1 &&
               dialogs.boxes.back().title == DevicePatternComponent::discardTitle &&
               dialogs.boxes.back().text == DevicePatternComponent::discardText;
    };

    // Row 7 (sequence 0) four steps long, then its third step on: two steps.
    clickInWindow(editor.grid, centreOf(3, 7), juce::ModifierKeys::rightButtonModifier);
    const auto longer = contentOf(editor.grid);
    clickInWindow(editor.grid, centreOf(2, 7), juce::ModifierKeys::leftButtonModifier);
    const auto edited = contentOf(editor.grid);
    ASSERT_EQ(edited, (Content{{4, 1, 1, 1, 1, 1, 1, 1}, {0x4, 0, 0, 0, 0, 0, 0, 0}}));
    // The length change and the toggled step are separate entries in the history, so it takes two
    // undos to reach the cleared grid and two redos to return.
    undo();
    EXPECT_EQ(contentOf(editor.grid), longer);
    undo();
    EXPECT_EQ(contentOf(editor.grid), cleared());
    EXPECT_EQ(editor.stepLabels[0]->getText(), "1");
    redo();
    redo();
    EXPECT_EQ(contentOf(editor.grid), edited);

    // CLEAR and RESET ask first: "Cancel" keeps the edits, "Discard" clears, and that is undone too.
    auto boxes = dialogs.boxes.size();
    dialogs.answers.push_back({0, {}});
    click(editor.clearButton);
    EXPECT_TRUE(discardAsked(boxes));
    EXPECT_EQ(contentOf(editor.grid), edited);
    dialogs.answers.push_back({0, {}});
    click(editor.resetButton);
    EXPECT_EQ(contentOf(editor.grid), edited);
    boxes = dialogs.boxes.size();
    dialogs.answers.push_back({1, {}});
    click(editor.clearButton);
    EXPECT_TRUE(discardAsked(boxes));
    EXPECT_EQ(contentOf(editor.grid), cleared());
    // A confirmed clear joins the history instead of ending it, so the discarded edits can still
    // be brought back.
    undo();
    EXPECT_EQ(contentOf(editor.grid), edited);

    // Another number, or BACK, with edits not sent: "Cancel" keeps the number, the grid and the page.
    boxes = dialogs.boxes.size();
    dialogs.answers.push_back({0, {}});
    // Sent synchronously, so the question is asked and answered inside this call and the checks
    // can follow without pumping.
    editor.pattern.setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_TRUE(discardAsked(boxes));
    // The selector had already moved to index 3, so "Cancel" has to put it back as well as keep
    // the grid.
    EXPECT_EQ(editor.getPatternNumber(), 1);
    EXPECT_EQ(contentOf(editor.grid), edited);
    boxes = dialogs.boxes.size();
    dialogs.answers.push_back({0, {}});
    click(page().menu.back);
    EXPECT_TRUE(discardAsked(boxes));
    EXPECT_TRUE(onDevicePage());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(page().menu.pattern.getToggleState());

    // SEND writes it, and the history ends there: nothing is left to undo or to ask about.
    dialogs.answers.push_back({1, {}});
    click(editor.sendButton);
    ASSERT_TRUE(pumpUntil([&] { return dialogs.shown().contains("Tips|Send pattern successfully!"); }));
    EXPECT_TRUE(pedal.hasPattern(1));
    EXPECT_FALSE(editor.hasUnsentEdits());
    // Undo after a successful SEND must leave the grid alone; otherwise the editor would differ
    // from what the pedal now holds.
    undo();
    EXPECT_EQ(contentOf(editor.grid), edited);
    boxes = dialogs.boxes.size();
    // No answer is queued here: with nothing unsent, BACK must leave for the carousel without a
    // dialog.
    click(page().menu.back);
    EXPECT_EQ(dialogs.boxes.size(), boxes);
    EXPECT_TRUE(pumpUntil([this] { return onCarousel(); }));
}
