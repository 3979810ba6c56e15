#include "App/Screens/DeviceOptionsFixture.h"
#include "Screens/StompdeckKickComponent.h"
#include "Support/GoldenImage.h"
#include "Support/ScreenFixture.h"

#include <functional>

using namespace OptionsTesting;

namespace
{
// The window system's events, handed to the window's peer as the X server's would be.
class Hand
{
public:
    explicit Hand(juce::Component& anyInWindow) : peer(anyInWindow.getPeer()) { EXPECT_NE(peer, nullptr); }

    void press(juce::Component& target, juce::Point<int> local, juce::ModifierKeys extra = {})
    {
        send(target, local, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags()));
    }
    void move(juce::Component& target, juce::Point<int> local, juce::ModifierKeys extra = {})
    {
        press(target, local, extra);
    }
    void release(juce::Component& target, juce::Point<int> local)
    {
        send(target, local, {});
        juce::ModifierKeys::currentModifiers = {};
    }
    // Far enough apart that the next press never makes a double-click with the last.
    void pause() { time += 2000; }
    void click(juce::Component& target, juce::Point<int> local)
    {
        release(target, local);
        press(target, local);
        release(target, local);
        pause();
    }
    void wheel(juce::Component& target, juce::Point<int> local, float notches)
    {
        juce::MouseWheelDetails details{0.0f, notches * 0.2f, false, false, false};
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at(target, local), time += 50,
                               details);
    }
    void key(const juce::KeyPress& key) { peer->handleKeyPress(key); }

private:
    juce::ComponentPeer* peer;
    juce::int64 time = juce::Time::currentTimeMillis();

    juce::Point<float> at(juce::Component& target, juce::Point<int> local) const
    {
        return peer->globalToLocal(target.localPointToGlobal(local).toFloat());
    }
    void send(juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        // The keys held come from the window system's own state, as the X server reports it.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at(target, local), mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, time += 20);
    }
};

const juce::KeyPress undoKey('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress redoKeyY('y', juce::ModifierKeys::commandModifier, 0);
} // namespace

// The GENERAL page of the shipped KV-20 in the real window, with the mouse, the wheel and the keys
// as the window system delivers them.
class EditorInput : public ScreenFixture
{
protected:
    SimulatedPedal* pedal = nullptr;
    std::unique_ptr<Hand> hand;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        open();
        pedal = &plug("KV-20");
        ASSERT_TRUE(openDevicePage());
        ASSERT_TRUE(pumpUntil(
            [] { return CoreController::getInstance()->getCurrentConnectedDeviceName().isNotEmpty(); }));
        hand = std::make_unique<Hand>(page());
    }

    template <typename Widget> Widget& widget(const juce::String& name)
    {
        auto* found = dynamic_cast<Widget*>(findByName(page().general, name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static juce::Point<int> centreOf(juce::Component& c) { return c.getLocalBounds().getCentre(); }
    // Gives target the keyboard, once the window system lets the window have it.
    static void focus(juce::Component& target)
    {
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                target.grabKeyboardFocus();
                return target.hasKeyboardFocus(false);
            }))
            << target.getName();
    }

    // What the pedal has received, once everything sent so far has arrived.
    int mark()
    {
        OptionsTesting::sentSince(*pedal, 0);
        return pedal->getReceived().size();
    }
    ControlChanges sentSince(int from) { return OptionsTesting::sentSince(*pedal, from); }

    // Drags from the centre by (dx, dy) in steps of 5 pixels, then releases.
    void drag(juce::Component& target, int dx, int dy, juce::ModifierKeys extra = {})
    {
        const auto start = centreOf(target);
        hand->press(target, start, extra);
        const int steps = juce::jmax(std::abs(dx), std::abs(dy)) / 5;
        for (int i = 1; i <= steps; ++i)
            hand->move(target, start + juce::Point<int>(dx * i / steps, dy * i / steps), extra);
        hand->release(target, start + juce::Point<int>(dx, dy));
        hand->pause();
    }
};

// What needs the window system's keyboard focus, which windows of other tests on the same display
// would take: these run alone (Tests/CMakeLists.txt).
class EditorKeyboard : public EditorInput
{
};

TEST_F(EditorInput, AClickSendsNothingAndADragMovesFromWhereTheControlIs)
{
    auto& level = widget<StompdeckSliderComponent>("level");
    auto& smooth = widget<StompdeckSliderComponent>("smooth");
    auto& shape = widget<juce::ComboBox>("shape");
    level.setValue(40, juce::dontSendNotification);

    // Anywhere on a knob or a slider: nothing moves, nothing is sent.
    int from = mark();
    for (auto* target : {static_cast<juce::Component*>(&level), static_cast<juce::Component*>(&smooth)})
        for (const auto point :
             {juce::Point<int>(10, 30), centreOf(*target), juce::Point<int>(target->getWidth() - 10, 40)})
            hand->click(*target, point);
    EXPECT_EQ(sentSince(from), ControlChanges{});
    EXPECT_EQ(level.getValue(), 40.0);
    EXPECT_EQ(smooth.getValue(), 0.0);

    // Up 50 pixels of a 250-pixel range: a fifth of 0 to 127 more, sent on the way, in order.
    from = mark();
    drag(level, 0, -50);
    const auto sent = sentSince(from);
    ASSERT_FALSE(sent.empty());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(sent[i].first, 7);
        EXPECT_GT(sent[i].second, i == 0 ? 40 : sent[i - 1].second);
    }
    EXPECT_EQ(level.getValue(), 65.0);
    EXPECT_EQ(sent.back(), std::make_pair(7, 65));

    // To the right counts on a knob too; Shift moves it a tenth as far.
    drag(level, 50, 0);
    EXPECT_EQ(level.getValue(), 90.0);
    drag(level, 0, 50, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(level.getValue(), 87.0, 1.0);
    // A slider follows the vertical only.
    drag(smooth, 100, 0);
    EXPECT_EQ(smooth.getValue(), 0.0);
    drag(smooth, 0, -100);
    EXPECT_NEAR(smooth.getValue(), 51.0, 1.0);

    from = mark();
    hand->click(shape, centreOf(shape));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor(50);
    EXPECT_EQ(sentSince(from), ControlChanges{});
    EXPECT_EQ(shape.getSelectedItemIndex(), -1);
}

TEST_F(EditorInput, ADoubleClickSendsTheDefaultOrTheMinimumEvenWhenAlreadyThere)
{
    auto& level = widget<StompdeckSliderComponent>("level");
    auto& tempo = widget<StompdeckSliderComponent>("tempo");
    // The shipped description gives no default: the minimum.
    ASSERT_TRUE(std::isnan(level.getOption()->defaultvalue));
    level.getOption()->defaultvalue = 100;
    tempo.setValue(200, juce::dontSendNotification);
    for (auto* target : {&level, &tempo})
    {
        hand->press(*target, centreOf(*target));
        hand->release(*target, centreOf(*target));
        hand->press(*target, centreOf(*target));
        hand->release(*target, centreOf(*target));
        hand->click(*target, {0, 0}); // moves the clock on, so the next pair is a double-click of its own
    }
    EXPECT_EQ(level.getValue(), 100.0);
    EXPECT_EQ(tempo.getValue(), 40.0);

    const int from = mark();
    hand->press(tempo, centreOf(tempo));
    hand->release(tempo, centreOf(tempo));
    hand->press(tempo, centreOf(tempo));
    hand->release(tempo, centreOf(tempo));
    EXPECT_EQ(sentSince(from), (ControlChanges{{46, 40}, {14, 0}}));
    level.getOption()->defaultvalue = std::numeric_limits<double>::quiet_NaN();
}

TEST_F(EditorKeyboard, TheWheelScrollsThePageAndMovesOnlyTheFocusedControlOneStepANotch)
{
    auto& level = widget<StompdeckSliderComponent>("level");
    auto& viewport = page().general.viewport;
    ASSERT_EQ(viewport.getViewPositionY(), 0);
    const int from = mark();
    for (int notch = 0; notch < 3; ++notch)
        hand->wheel(level, centreOf(level), -1.0f);
    EXPECT_GT(viewport.getViewPositionY(), 0) << "the page did not scroll";
    EXPECT_EQ(sentSince(from), ControlChanges{});
    EXPECT_EQ(level.getValue(), 0.0);

    viewport.setViewPosition(0, 0);
    focus(level);
    const int focused = mark();
    hand->wheel(level, centreOf(level), 1.0f);
    hand->wheel(level, centreOf(level), 1.0f);
    hand->wheel(level, centreOf(level), -1.0f);
    EXPECT_EQ(sentSince(focused), (ControlChanges{{7, 1}, {7, 2}, {7, 1}}));
    EXPECT_EQ(viewport.getViewPositionY(), 0);
}

TEST_F(EditorInput, UndoAndRedoSendTheRestoredValuesOfAKnobAListAndAPreset)
{
    auto& level = widget<StompdeckSliderComponent>("level");
    auto& shape = widget<juce::ComboBox>("shape");
    auto& presets = widget<juce::ComboBox>("presets");

    // Nothing to undo: nothing happens.
    int from = mark();
    hand->key(undoKey);
    hand->key(redoKey);
    EXPECT_EQ(sentSince(from), ControlChanges{});

    drag(level, 0, -50); // one step, 0 to 25
    drag(level, 0, -50); // another, 25 to 50
    shape.setSelectedItemIndex(1, juce::sendNotificationSync);
    shape.setSelectedItemIndex(2, juce::sendNotificationSync);
    presets.setSelectedItemIndex(0, juce::sendNotificationSync);
    pumpFor(50);
    ASSERT_EQ(level.getValue(), 100.0) << "the preset sets the level";

    const struct
    {
        const char* label;
        juce::KeyPress key;
        ControlChanges expected;
    } steps[] = {
        // The preset's settings come back as they were, in the order it sent them.
        // The preset's settings that it changed come back, in the order it sent them.
        {"undo the preset", undoKey, {{7, 50}, {12, 0}, {13, 7}, {46, 40}, {14, 0}, {16, 0}, {19, 64}}},
        {"undo the list", undoKey, {{19, 32}}},
        {"redo the list", redoKey, {{19, 64}}},
        {"undo the list again", undoKey, {{19, 32}}},
        // Back to nothing chosen, which has no value to send.
        {"undo the first choice", undoKey, {}},
        {"undo the second drag", undoKey, {{7, 25}}},
        {"redo it with Ctrl+Y", redoKeyY, {{7, 50}}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.label);
        from = mark();
        hand->key(step.key);
        EXPECT_EQ(sentSince(from), step.expected);
    }
    EXPECT_EQ(level.getValue(), 50.0);
    EXPECT_EQ(shape.getSelectedItemIndex(), -1);
}

TEST_F(EditorInput, UndoWithThePedalGoneSendsNothingAndKeepsTheStep)
{
    auto& level = widget<StompdeckSliderComponent>("level");
    drag(level, 0, -50);
    ASSERT_TRUE(page().general.getOptions().history().canUndo());
    const int from = mark();
    CoreController::getInstance()->disconnect();
    hand->key(undoKey);
    pumpFor(50);
    EXPECT_EQ(pedal->getReceived().size(), from);
    EXPECT_TRUE(page().general.getOptions().history().canUndo());
    EXPECT_EQ(level.getValue(), 25.0);
}

TEST_F(EditorKeyboard, TabReachesEveryControlInReadingOrderAndTheKeysActOnIt)
{
    // From the page, past the four tabs of the menu, through the A/B bar and the editor row by row.
    juce::StringArray reached;
    for (int i = 0; i < 40; ++i)
    {
        hand->key(juce::KeyPress(juce::KeyPress::tabKey));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || !page().general.isParentOf(focused))
            continue;
        if (reached.contains(focused->getName()))
            break;
        reached.add(focused->getName());
        EXPECT_TRUE(pumpUntil(
            [&]
            {
                return page().general.viewport.getViewArea().contains(
                    page().general.getOptions().getLocalArea(focused, focused->getLocalBounds()).getCentre());
            }))
            << "not scrolled into view: " << focused->getName();
    }
    EXPECT_EQ(reached,
              juce::StringArray({"slotA", "slotB", "copyAToB", "Send all", "level", "depth", "resonance",
                                 "tempo", "division", "smooth", "swing", "sync", "shape", "envelope",
                                 "engage", "hold", "presets", "import", "export"}));

    auto& level = widget<StompdeckSliderComponent>("level");
    focus(level);
    // A held arrow's repeats: each step once, in order.
    int from = mark();
    for (int i = 0; i < 5; ++i)
        hand->key(juce::KeyPress(juce::KeyPress::upKey));
    hand->key(juce::KeyPress(juce::KeyPress::leftKey));
    hand->key(juce::KeyPress(juce::KeyPress::pageUpKey));
    hand->key(juce::KeyPress(juce::KeyPress::endKey));
    hand->key(juce::KeyPress(juce::KeyPress::pageDownKey));
    hand->key(juce::KeyPress(juce::KeyPress::homeKey));
    EXPECT_EQ(sentSince(from),
              (ControlChanges{
                  {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 4}, {7, 14}, {7, 127}, {7, 117}, {7, 0}}));
    // Each key is one step of the history.
    from = mark();
    hand->key(undoKey);
    EXPECT_EQ(sentSince(from), (ControlChanges{{7, 117}}));

    focus(widget<StompdeckSwitchComponent>("sync"));
    from = mark();
    hand->key(juce::KeyPress(juce::KeyPress::spaceKey));
    hand->key(juce::KeyPress(juce::KeyPress::returnKey));
    focus(widget<StompdeckKickComponent>("engage"));
    hand->key(juce::KeyPress(juce::KeyPress::spaceKey));
    // A button's key press clicks it through a posted message.
    pumpUntil([&] { return sentSince(from).size() >= 3; });
    EXPECT_EQ(sentSince(from), (ControlChanges{{18, 127}, {18, 0}, {102, 127}}));

    // Escape stays on the page.
    hand->key(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpFor(20);
    EXPECT_TRUE(onDevicePage());
}

TEST_F(EditorInput, SwitchingSlotsSendsOnlyTheDifferencesAndThePresetShowsWhenItIsLeft)
{
    auto& editor = page().general.getOptions();
    auto& bar = editor.compareBar;
    auto& level = widget<StompdeckSliderComponent>("level");
    auto& presets = widget<juce::ComboBox>("presets");
    EXPECT_EQ(bar.getLiveSlot(), 0);
    EXPECT_EQ(bar.getPresetText(), "");

    // A: the preset, then LEVEL moved away from it.
    presets.setSelectedItemIndex(0, juce::sendNotificationSync);
    ASSERT_TRUE(pumpUntil([&] { return bar.getPresetText() == "Slow-Sweep"; })) << bar.getPresetText();
    drag(level, 0, -25);
    ASSERT_TRUE(pumpUntil([&] { return bar.getPresetText() == "Slow-Sweep  (modified)"; }))
        << bar.getPresetText();
    const double levelA = level.getValue();

    // B still holds the page as it opened: what the preset and the drag changed goes back, in
    // description order, and nothing else (the list had nothing chosen, which sends nothing).
    // ENGAGE shows the value the preset sent it, so it goes back too.
    int from = mark();
    clickAndWait(bar.slotB);
    EXPECT_EQ(sentSince(from),
              (ControlChanges{{7, 0}, {12, 0}, {13, 7}, {46, 40}, {14, 0}, {16, 0}, {102, 0}}));
    EXPECT_EQ(bar.getLiveSlot(), 1);
    EXPECT_EQ(bar.getPresetText(), "");
    // B's own edit, and back to A: only what differs.
    from = mark();
    widget<juce::Slider>("swing").setValue(10, juce::sendNotificationSync);
    clickAndWait(bar.slotA);
    EXPECT_EQ(sentSince(from), (ControlChanges{{17, 20},
                                               {7, static_cast<int>(levelA)},
                                               {12, 101},
                                               {13, 79},
                                               {46, 72},
                                               {14, 0},
                                               {16, 110},
                                               {17, 0},
                                               {19, 0},
                                               {102, 127}}));
    EXPECT_EQ(bar.getPresetText(), "Slow-Sweep  (modified)");
    // The live slot again: nothing to send.
    from = mark();
    clickAndWait(bar.slotA);
    EXPECT_EQ(sentSince(from), ControlChanges{});

    // Copy A to B, then B is A: switching sends nothing.
    clickAndWait(bar.copy);
    from = mark();
    clickAndWait(bar.slotB);
    EXPECT_EQ(sentSince(from), ControlChanges{});
    EXPECT_EQ(bar.getPresetText(), "Slow-Sweep  (modified)");
    // Undo follows the slot: B's history is empty, A's edits come back on A.
    from = mark();
    hand->key(undoKey);
    EXPECT_EQ(sentSince(from), ControlChanges{});
    clickAndWait(bar.slotA);
    from = mark();
    hand->key(undoKey);
    EXPECT_EQ(sentSince(from), (ControlChanges{{7, 100}}));
    ASSERT_TRUE(pumpUntil([&] { return bar.getPresetText() == "Slow-Sweep"; })) << bar.getPresetText();
}

TEST_F(EditorKeyboard, TheFocusRingAndTheABBarInTheirGoldenImage)
{
    // A preset applied in A, then left: the bar names it, marked modified; the keyboard is on CLOCK.
    widget<juce::ComboBox>("presets").setSelectedItemIndex(0, juce::sendNotificationSync);
    widget<juce::Slider>("level").setValue(64, juce::sendNotificationSync);
    auto& bar = page().general.getOptions().compareBar;
    ASSERT_TRUE(pumpUntil([&] { return bar.getPresetText().endsWith("(modified)"); })) << bar.getPresetText();
    auto& clock = widget<StompdeckSwitchComponent>("sync");
    focus(clock);
    const auto result = compareWithGolden(renderComponent(page().general), "general-page-KV-20-focus");
    EXPECT_TRUE(result.matches) << result.message;
}
