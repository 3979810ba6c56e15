/*
 * Checks how the options in a device description turn into widgets, control changes, lamp colours
 * and positions, using small JSON descriptions written in the tests. The mapping tests build a
 * page, take a mark(), move a widget and compare sentSince() with the messages the description
 * asks for. The link tests read a lamp's colour code after the message loop has run. The widget
 * and layout tests need no pedal and inspect the built components directly. The last test follows
 * one control through the editor's A and B slots.
 */
#include "App/Screens/DeviceOptionsFixture.h"
#include "Screens/StompdeckButtonComponent.h"
#include "Screens/StompdeckKickComponent.h"

#include <functional>

using namespace OptionsTesting;

namespace
{
// A single page of the given options on one line, acting on itself (no editor around it).
struct Page
{
    explicit Page(const juce::String& options)
        : device(describe({line(options)})),
          page(std::make_unique<DeviceOptionsItemComponent>(device.get(), device->general[0]))
    {
        page->setSize(1200, device->general[0]->height);
    }

    template <typename Widget> Widget& get(const juce::String& name)
    {
        auto* widget = widgetOf<Widget>(*page, name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    // The lamp is the last widget of the line, whatever its name.
    StompdeckLEDComponent& lamp()
    {
        return dynamic_cast<StompdeckLEDComponent&>(*page->lines[0].components.getLast());
    }

    // Declared before the page because the page is built from it; members are destroyed in
    // reverse, so the device also outlives the page.
    std::unique_ptr<Device> device;
    std::unique_ptr<DeviceOptionsItemComponent> page;
};

// Turns a toggling button on and off again. JUCE posts triggerClick() as a message, so the
// handlers do not run inside this call.
void clickTwice(juce::Button& button)
{
    button.triggerClick();
    button.triggerClick();
}
} // namespace

// Adds nothing to the fixture; it gives the mapping, link and A/B tests a suite name of their own.
class DeviceOptionsMapping : public DeviceOptionsFixture
{
};

TEST_F(DeviceOptionsMapping, SliderPositionsBecomeTheValuesTheDescriptionAsksFor)
{
    // Without a value list the message is position × ratio + constant, cut to a whole number: 10 ×
    // 2 + 1 = 21, and 101 × 0.5 = 50.5 gives 50. A ratio of 0 leaves the constant alone, so
    // positions 3 and 9 both send 5. A ratio of -1 is not applied and 7 goes out as 7.
    const struct
    {
        const char* option;
        // With a value list the position, cut to a whole number, is the index: 2.7 picks entry 2,
        // 0.5 picks entry 0, and 3 is past the end and sends 0. The list wins over ratio and
        // constant, so position 1 sends 22 and not 3.
        std::vector<double> positions;
        // Two controllers split the value by 128, low part first: 200 gives 72 on 46, then 1 on
        // 14. An option without controllers sends nothing.
        ControlChanges expected;
    } rows[] = {
        {R"("controlvalue":[20],"valueratio":2,"valueconstant":1)", {10}, {{20, 21}}},
        {R"("controlvalue":[20],"valueratio":0,"valueconstant":5)", {3, 9}, {{20, 5}, {20, 5}}},
        {R"("controlvalue":[20],"valueratio":-1)", {7}, {{20, 7}}},
        {R"("controlvalue":[20],"valueratio":0.5,"max":127)", {101}, {{20, 50}}},
        {R"("controlvalue":[20])", {4}, {{20, 4}}},
        {R"("controlvalue":[20],"step":0.1,"valuearray":[11,22,33])",
         {2.7, 3, 0.5},
         {{20, 33}, {20, 0}, {20, 11}}},
        {R"("controlvalue":[20],"valuearray":[11,22,33],"valueratio":2,"valueconstant":1)", {1}, {{20, 22}}},
        {R"("controlvalue":[14,46],"min":40,"max":300)", {200, 300}, {{46, 72}, {14, 1}, {46, 44}, {14, 2}}},
        {R"("valueratio":2)", {5}, {}},
    };
    for (const auto& row : rows)
    {
        for (const char* type : {"RotarySlider", "verticalslider"})
        {
            SCOPED_TRACE(juce::String(type) + " " + row.option);
            Page page(R"({"name":"knob","type":")" + juce::String(type) + R"(",)" + row.option + "}");
            // Taken after the page is built, so that messages sent while building would not count.
            const int from = mark();
            for (const double position : row.positions)
                page.get<StompdeckSliderComponent>("knob").setValue(position, juce::sendNotificationSync);
            EXPECT_EQ(sentSince(from), row.expected);
        }
    }
}

TEST_F(DeviceOptionsMapping, ButtonsSendTheirToggleStateThroughTheValueList)
{
    // The toggle state is the index into the value list, 1 for on and 0 for off; without a list
    // the state itself is sent. With the list [9], on has no entry and sends 0, then off sends 9.
    // A TextButton does not toggle, so both clicks use index 0 and send 5 twice.
    const struct
    {
        const char* option;
        ControlChanges expected; // after two clicks
    } rows[] = {
        {R"("type":"Switch","controlvalue":[20],"valuearray":[0,127])", {{20, 127}, {20, 0}}},
        {R"("type":"Switch","controlvalue":[20])", {{20, 1}, {20, 0}}},
        {R"("type":"switch","controlvalue":[20],"valuearray":[9])", {{20, 0}, {20, 9}}},
        {R"("type":"KickButton","controlvalue":[20],"valuearray":[0,127])", {{20, 127}, {20, 0}}},
        {R"("type":"TextButton","controlvalue":[20],"valuearray":[5,6])", {{20, 5}, {20, 5}}},
        {R"("type":"TEXTBUTTON","controlvalue":[20])", {{20, 0}, {20, 0}}},
        {R"("type":"Switch","valuearray":[0,127])", {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.option);
        Page page(R"({"name":"button",)" + juce::String(row.option) + "}");
        const int from = mark();
        clickTwice(page.get<juce::Button>("button"));
        EXPECT_EQ(sentSince(from), row.expected);
    }
}

TEST_F(DeviceOptionsMapping, ListsSendTheirSelectedIndexThroughTheValueList)
{
    // The selected index picks the value, or is sent itself when there is no list; an index past
    // the list's end sends 0. A cleared selection has index -1: with a list that is outside it and
    // sends 0, without one it goes out as 127, the low seven bits of -1.
    const struct
    {
        const char* option;
        std::vector<int> selections; // -1 clears the selection
        ControlChanges expected;
    } rows[] = {
        {R"("controlvalue":[20],"keyarray":["A","B","C","D"],"valuearray":[0,32,64,96])", {2}, {{20, 64}}},
        {R"("controlvalue":[20],"keyarray":["A","B","C"])", {2}, {{20, 2}}},
        {R"("controlvalue":[20],"keyarray":["A","B","C"],"valuearray":[10,20])", {2}, {{20, 0}}},
        {R"("controlvalue":[20],"keyarray":["A","B"],"valuearray":[0,32])", {1, -1}, {{20, 32}, {20, 0}}},
        {R"("controlvalue":[20],"keyarray":["A","B"])", {1, -1}, {{20, 1}, {20, 127}}},
        {R"("keyarray":["A","B"],"valuearray":[0,32])", {1}, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.option);
        Page page(R"({"name":"list","type":"ComboBox",)" + juce::String(row.option) + "}");
        auto& list = page.get<StompdeckComboBoxComponent>("list");
        const int from = mark();
        // JUCE keeps item id 0 for "nothing selected", so selecting it clears the list.
        for (const int selection : row.selections)
            if (selection < 0)
                list.setSelectedId(0, juce::sendNotificationSync);
            else
                list.setSelectedItemIndex(selection, juce::sendNotificationSync);
        EXPECT_EQ(sentSince(from), row.expected);
    }
}

TEST_F(DeviceOptionsMapping, TwoOptionsOfOneNameAreBothMappedWithTheFirst)
{
    Page page(R"({"name":"twin","type":"Switch","controlvalue":[21],"valuearray":[0,100]},)"
              R"({"name":"TWIN","type":"Switch","controlvalue":[22]})");
    // Taken by position because both names match when case is ignored. Its own mapping would send
    // 1 on controller 22; the first option's sends 100 on 21.
    auto& second = dynamic_cast<juce::Button&>(*page.page->lines[0].components[1]);
    const int from = mark();
    second.triggerClick();
    EXPECT_EQ(sentSince(from), (ControlChanges{{21, 100}}));
}

TEST_F(DeviceOptionsMapping, LinkedControlsSetTheirLampsColour)
{
    // The lamp starts with colour 5, so an expected 5 below means that the driver left it alone.
    const juce::String lamp = R"({"name":"lamp","type":"LED","valuearray":[5]})";
    // The toggle state or selected index picks the colour from linkvalue: a switch turned on takes
    // entry 1, a TextButton stays at entry 0. The lamp keeps its colour when the index has no
    // entry, when the driver has no controller, and when the driver is a slider.
    const struct
    {
        const char* driver;
        std::function<void(Page&)> action;
        int expected;
    } rows[] = {
        {R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[1,2]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 2},
        {R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[1,2]})",
         [](Page& p) { clickTwice(p.get<juce::Button>("d")); }, 1},
        {R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"LAMP","linkvalue":[1,2]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 2},
        {R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[3]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 5},
        {R"({"name":"d","type":"Switch","linkcomponent":"lamp","linkvalue":[1,2]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 5},
        {R"({"name":"d","type":"KickButton","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[0,4]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 4},
        {R"({"name":"d","type":"TextButton","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[3,4]})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 3},
        {R"({"name":"d","type":"RotarySlider","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[1,2,3]})",
         [](Page& p) { p.get<juce::Slider>("d").setValue(1, juce::sendNotificationSync); }, 5},
        {R"({"name":"d","type":"ComboBox","controlvalue":[20],"keyarray":["A","B"],"linkcomponent":"lamp",)"
         R"("linkvalue":[2,3]})",
         [](Page& p) { p.get<juce::ComboBox>("d").setSelectedItemIndex(1, juce::sendNotificationSync); }, 3},
        {R"({"name":"d","type":"ComboBox","controlvalue":[20],"keyarray":["A","B"],"linkcomponent":"lamp",)"
         R"("linkvalue":[2,3]})",
         [](Page& p)
         {
             // Index 1 sets colour 3. Clearing the selection afterwards gives no index to look up,
             // so the 3 stays.
             auto& list = p.get<juce::ComboBox>("d");
             list.setSelectedItemIndex(1, juce::sendNotificationSync);
             list.setSelectedId(0, juce::sendNotificationSync);
         },
         3},
        // The search for the lamp ends at the first widget of that name, which is no lamp.
        {R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"lamp","linkvalue":[1,2]},)"
         R"({"name":"Lamp","type":"TextButton"})",
         [](Page& p) { p.get<juce::Button>("d").triggerClick(); }, 5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.driver);
        // The lamp goes in after the driver because lamp() takes the last widget of the line.
        Page page(juce::String(row.driver) + "," + lamp);
        row.action(page);
        // Clicks are posted as messages, so the loop has to run before the colour is read.
        pumpFor(10);
        EXPECT_EQ(page.lamp().colourCode, row.expected);
    }
}

TEST_F(DeviceOptionsMapping, LinksReachLampsOnOtherPagesOnlyThroughTheEditor)
{
    // Two entries make two pages, with the switch on the first and its lamp on the second.
    auto device = describe({line(R"({"name":"d","type":"Switch","controlvalue":[20],"linkcomponent":"far",)"
                                 R"("linkvalue":[1,2]})"),
                            line(R"({"name":"far","type":"LED"})")});
    DeviceOptionsComponent editor;
    editor.setSize(1200, 800);
    editor.setDevice(device.get());
    widgetOf<juce::Button>(editor, "d")->triggerClick();
    pumpFor(10);
    EXPECT_EQ(widgetOf<StompdeckLEDComponent>(editor, "far")->colourCode, 2);

    // The same two pages without an editor as parent: the click cannot reach the second one, and
    // its lamp keeps colour 0.
    DeviceOptionsItemComponent alone(device.get(), device->general[0]);
    DeviceOptionsItemComponent other(device.get(), device->general[1]);
    widgetOf<juce::Button>(alone, "d")->triggerClick();
    pumpFor(10);
    EXPECT_EQ(widgetOf<StompdeckLEDComponent>(other, "far")->colourCode, 0);
}

TEST(DeviceOptionsWidgets, EachTypeGetsItsWidgetWhateverItsLetterCase)
{
    const struct
    {
        const char* type;
        // Receives the built component. A Space has to be a plain one, not a StompdeckWidget,
        // named "space" instead of the description's "w".
        std::function<bool(juce::Component*)> isExpected;
    } rows[] = {
        {"RotarySlider",
         [](juce::Component* c)
         {
             auto* s = dynamic_cast<StompdeckSliderComponent*>(c);
             // Dragged up or right, never following the pointer's angle.
             return s != nullptr && s->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag;
         }},
        {"VERTICALSLIDER",
         [](juce::Component* c)
         {
             auto* s = dynamic_cast<StompdeckSliderComponent*>(c);
             return s != nullptr && s->getSliderStyle() == juce::Slider::LinearVertical;
         }},
        {"switch", [](juce::Component* c) { return dynamic_cast<StompdeckSwitchComponent*>(c) != nullptr; }},
        {"comboBox",
         [](juce::Component* c) { return dynamic_cast<StompdeckComboBoxComponent*>(c) != nullptr; }},
        {"kickbutton",
         [](juce::Component* c) { return dynamic_cast<StompdeckKickComponent*>(c) != nullptr; }},
        {"TextButton",
         [](juce::Component* c) { return dynamic_cast<StompdeckButtonComponent*>(c) != nullptr; }},
        {"led", [](juce::Component* c) { return dynamic_cast<StompdeckLEDComponent*>(c) != nullptr; }},
        {"Space", [](juce::Component* c)
         { return c != nullptr && c->getName() == "space" && dynamic_cast<StompdeckWidget*>(c) == nullptr; }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        auto device = describe(
            {line(R"({"name":"w","type":")" + juce::String(row.type) + R"(","width":77,"height":66})")});
        DeviceOptionsItemComponent page(device.get(), device->general[0]);
        ASSERT_EQ(page.lines.size(), 1u);
        ASSERT_EQ(page.lines[0].components.size(), 1);
        EXPECT_TRUE(row.isExpected(page.lines[0].components[0].get()));
        EXPECT_EQ(page.lines[0].widths, juce::Array<int>({77}));
        EXPECT_EQ(page.lines[0].heights, juce::Array<int>({66}));
        EXPECT_EQ(page.lines[0].components[0]->getParentComponent(), &page);
    }

    // An unknown type has no widget and no entry in any of the line's lists.
    auto device = describe({line(R"({"name":"a","type":"Knob"},{"name":"b","type":"LED","width":60})")});
    // The unknown Knob comes first, so a leftover entry for it would shift the width of b away
    // from index 0.
    DeviceOptionsItemComponent page(device.get(), device->general[0]);
    ASSERT_EQ(page.lines[0].components.size(), 1);
    EXPECT_EQ(page.lines[0].components[0]->getName(), "b");
    EXPECT_EQ(page.lines[0].widths, juce::Array<int>({60}));
}

TEST(DeviceOptionsLayout, RowsStackWithinThePageAndWidgetsPackFromTheLeft)
{
    const juce::String button = R"({"name":"b","type":"TextButton","width":400,"height":30})";
    // The three lines are joined into one string, which makes them rows of a single page. They
    // need 180 pixels and the page gets 100.
    auto device = describe(
        {line(button + "," + button + "," + button, 60) + "," + line(button, 60) + "," + line(button, 60)});
    device->general[0]->height = 100;
    DeviceOptionsItemComponent page(device.get(), device->general[0]);
    page.setBounds(0, 0, 1000, 100);

    // Widgets start at x = 180 with gaps of 20: 180 + 400 + 20 = 600, then 1020. Each is centred
    // in its row's height. Row 0 has 60 pixels, so y = (60 - 30) / 2 = 15. Row 1 starts at 60 with
    // 40 left, giving 60 + 5 = 65. Row 2 starts at 100 with none left, giving 100 - 15 = 85.
    const struct
    {
        int row, index;
        juce::Rectangle<int> bounds;
        bool visible;
    } rows[] = {
        {0, 0, {180, 15, 400, 30}, true},  {0, 1, {600, 15, 400, 30}, true},
        {0, 2, {1020, 15, 400, 30}, true}, // does not fit: not wrapped
        {1, 0, {180, 65, 400, 30}, true},  // the row gets the 40 pixels left
        {2, 0, {180, 85, 400, 30}, false}, // no height left: not shown
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.row) + "/" + juce::String(row.index));
        const auto& widget = *page.lines[static_cast<size_t>(row.row)].components[row.index];
        EXPECT_EQ(widget.getBounds(), row.bounds);
        EXPECT_EQ(widget.isVisible(), row.visible);
    }

    // Made taller, the page shows its last row again.
    page.setBounds(0, 0, 1000, 200);
    EXPECT_TRUE(page.lines[2].components[0]->isVisible());
}

TEST(DeviceOptionsLayout, TheEditorStacksItsPagesBelowTheTitle)
{
    auto device = describe({line(R"({"name":"a","type":"LED"})"), line(R"({"name":"b","type":"LED"})")});
    device->general[0]->height = 150;
    device->general[1]->height = 250;
    juce::Component parent;
    parent.setSize(1000, 300);
    DeviceOptionsComponent editor;
    parent.addAndMakeVisible(editor);
    editor.setSize(1000, 10);
    editor.setDevice(device.get());

    // The title's 60 plus pages of 150 and 250 make 460, which replaces the height of 10 set above
    // and exceeds the parent's 300. A margin of 20 on both sides leaves a width of 960.
    EXPECT_EQ(editor.totalHeight, 460);
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1000, 460));
    EXPECT_EQ(editor.title.getBounds(), juce::Rectangle<int>(20, 0, 960, 60));
    ASSERT_EQ(editor.items.size(), 2);
    EXPECT_EQ(editor.items[0]->getBounds(), juce::Rectangle<int>(20, 60, 960, 150));
    EXPECT_EQ(editor.items[1]->getBounds(), juce::Rectangle<int>(20, 210, 960, 250));

    // Shorter than its pages, the editor gives the last one what is left; a taller parent wins.
    editor.setSize(1000, 300);
    // The last page starts at 210, so 300 - 210 = 90 pixels remain for it.
    EXPECT_EQ(editor.items[1]->getBounds(), juce::Rectangle<int>(20, 210, 960, 90));
    parent.setSize(1000, 700);
    // Set again after the parent has grown, the device gives the larger of 460 and 700.
    editor.setDevice(device.get());
    EXPECT_EQ(editor.getHeight(), 700);
}

TEST_F(DeviceOptionsMapping, ABOnAModelWithASingleControl)
{
    auto device = describe({line(R"({"name":"gain","type":"RotarySlider","max":127,"controlvalue":[9]})")});
    DeviceOptionsComponent editor;
    editor.setSize(800, 400);
    editor.setDevice(device.get());
    auto* gain = widgetOf<StompdeckSliderComponent>(editor, "gain");
    ASSERT_NE(gain, nullptr);

    int from = mark();
    gain->setValue(30, juce::sendNotificationSync);
    EXPECT_EQ(sentSince(from), (ControlChanges{{9, 30}}));
    // B still holds the value the editor opened with, so switching to it sends 0.
    from = mark();
    editor.switchSlot(CompareSlots::b);
    EXPECT_EQ(sentSince(from), (ControlChanges{{9, 0}}));
    from = mark();
    editor.switchSlot(CompareSlots::a);
    EXPECT_EQ(sentSince(from), (ControlChanges{{9, 30}}));
    // Both slots now hold 30. A switch sends just what differs, so the next one sends nothing.
    editor.copyAToB();
    from = mark();
    editor.switchSlot(CompareSlots::b);
    EXPECT_EQ(sentSince(from), ControlChanges{});
    EXPECT_EQ(gain->getValue(), 30.0);

    // Copying while B is live sends A's settings.
    from = mark();
    // B is live here, so 31 is stored in B. Switching to A brings back its 30, which then becomes
    // 5, and returning to B sends 31 again.
    gain->setValue(31, juce::sendNotificationSync);
    editor.switchSlot(CompareSlots::a);
    gain->setValue(5, juce::sendNotificationSync);
    editor.switchSlot(CompareSlots::b);
    EXPECT_EQ(sentSince(from), (ControlChanges{{9, 31}, {9, 30}, {9, 5}, {9, 31}}));
    from = mark();
    // The copy puts A's 5 over the live 31, so the pedal has to be told at once, without a switch.
    editor.copyAToB();
    EXPECT_EQ(sentSince(from), (ControlChanges{{9, 5}}));
}
