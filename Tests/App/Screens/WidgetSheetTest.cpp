/*
 * Renders one sheet of widgets in many states and compares the picture with the golden image
 * "widget-sheet". The sheet's constructor turns a JSON text into an option for each widget, builds
 * the widget on it, places it at fixed coordinates and then puts it in its state. The sheet owns
 * the look, the descriptions and the widgets for as long as it is drawn, and takes them down in
 * the reverse order.
 */
#include "Screens/StompdeckButtonComponent.h"
#include "Screens/StompdeckComboBoxComponent.h"
#include "Screens/StompdeckKickComponent.h"
#include "Screens/StompdeckLEDComponent.h"
#include "Screens/StompdeckSliderComponent.h"
#include "Screens/StompdeckSwitchComponent.h"
#include "Support/DescribedOption.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

namespace
{
// Every widget type, enabled and disabled, each lamp colour, hover and pressed buttons: the
// application's look in one picture.
class WidgetSheet : public juce::Component
{
public:
    WidgetSheet()
    {
        // Set on the sheet alone: child components without a look of their own take their
        // parent's.
        setLookAndFeel(&look.lookAndFeel);
        for (bool enabled : {true, false})
        {
            // The disabled row starts at 180, exactly one widget height down, so the rows touch
            // without overlapping and the lamps can start at 360.
            const int y = enabled ? 0 : 180;
            add(std::make_unique<StompdeckSliderComponent>(
                    option(R"({"name":"level","alias":"LEVEL","type":"RotarySlider","min":0,"max":127})"),
                    juce::Slider::Rotary),
                {10, y, 120, 180}, enabled)
                .setValue(80);
            // Value 2 is the index of the third key text, so this dial shows "1/8T" and not a
            // number.
            add(std::make_unique<StompdeckSliderComponent>(
                    option(R"({"name":"division","alias":"DIVISION","type":"RotarySlider","min":0,"max":5,
                               "keyarray":["1/4","1/8","1/8T","1/16","1/16T","1/32"],"editable":"false"})"),
                    juce::Slider::Rotary),
                {150, y, 120, 180}, enabled)
                .setValue(2);
            add(std::make_unique<StompdeckSliderComponent>(
                    option(R"({"name":"smooth","alias":"SMOOTH","type":"VerticalSlider","min":0,"max":127})"),
                    juce::Slider::LinearVertical),
                {290, y, 70, 180}, enabled)
                .setValue(90);
            add(std::make_unique<StompdeckSwitchComponent>(
                    option(R"({"name":"sync","alias":"CLOCK","type":"Switch","keyarray":["INT","MIDI"]})")),
                {380, y, 140, 180}, enabled);
            add(std::make_unique<StompdeckSwitchComponent>(option(
                    R"({"name":"trails","alias":"BYPASS MODE","type":"Switch","keyarray":["CUT","TRAILS"]})")),
                {540, y, 140, 180}, enabled)
                .setToggleState(true, juce::dontSendNotification);
            add(std::make_unique<StompdeckKickComponent>(
                    option(R"({"name":"engage","alias":"ENGAGE","type":"KickButton"})")),
                {700, y, 120, 180}, enabled);
            // The state is set after add() has enabled and shown the button, because JUCE works
            // out a button's state anew on both and would drop one set earlier.
            add(std::make_unique<StompdeckKickComponent>(
                    option(R"({"name":"hold","alias":"HOLD","type":"KickButton"})")),
                {840, y, 120, 180}, enabled)
                .setState(juce::Button::buttonDown);
        }

        // The code goes into the JSON twice, as the caption ("LAMP 3") and as the first value,
        // which the lamp starts with.
        for (int code = 0; code <= 5; ++code)
            add(std::make_unique<StompdeckLEDComponent>(
                    option(R"({"name":"led","alias":"LAMP )" + juce::String(code) +
                           R"(","type":"LED","valuearray":[)" + juce::String(code) + "]}")),
                {10 + 70 * code, 360, 60, 180}, true);

        add(std::make_unique<juce::Component>("space"), {440, 360, 40, 180}, true);

        for (bool enabled : {true, false})
        {
            const int y = enabled ? 400 : 450;
            add(std::make_unique<StompdeckComboBoxComponent>(option(
                    R"({"name":"shape","alias":"SHAPE","type":"ComboBox","keyarray":["Low Pass","Band Pass"]})")),
                {500, y, 260, 30}, enabled)
                .setSelectedItemIndex(1, juce::dontSendNotification);
            add(std::make_unique<StompdeckComboBoxComponent>(
                    option(R"({"name":"empty","type":"ComboBox","keyarray":["One"]})")),
                {780, y, 180, 30}, enabled);
        }

        // The last row pairs buttonOver with a disabled button, to show that state under the
        // pointer.
        const struct
        {
            const char* alias;
            juce::Button::ButtonState state;
            bool enabled;
        } buttons[] = {
            {"IMPORT", juce::Button::buttonNormal, true},
            {"HOVER", juce::Button::buttonOver, true},
            {"PRESSED", juce::Button::buttonDown, true},
            {"DISABLED", juce::Button::buttonOver, false},
        };
        for (int i = 0; i < 4; ++i)
            add(std::make_unique<StompdeckButtonComponent>(option(R"({"name":"b","alias":")" +
                                                                  juce::String(buttons[i].alias) +
                                                                  R"(","type":"TextButton"})")),
                {500 + 115 * i, 500, 100, 30}, buttons[i].enabled)
                .setState(buttons[i].state);

        // Leaves a margin of 10 past the widgets: the right edge is at 840 + 120 = 960 and the
        // lamps end at 360 + 180 = 540.
        setSize(970, 550);
    }

    ~WidgetSheet() override
    {
        // The widgets go while the look still exists, and the sheet then lets go of its pointer,
        // since JUCE does not own a look set this way.
        widgets.clear();
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override { g.fillAll(StompdeckLookAndFeel::fillMid); }

private:
    // Widgets keep the returned pointer, so the option has to stay at its address when the vector
    // grows and moves its descriptions.
    Device::Option* option(const juce::String& json)
    {
        descriptions.push_back(describeOption(json));
        return descriptions.back().option;
    }

    // Returns the concrete type, so the caller can chain setValue() or setState() onto it.
    template <typename Widget>
    Widget& add(std::unique_ptr<Widget> widget, juce::Rectangle<int> bounds, bool enabled)
    {
        auto& ref = *widget;
        ref.setBounds(bounds);
        ref.setEnabled(enabled);
        addAndMakeVisible(ref);
        widgets.push_back(std::move(widget));
        return ref;
    }

    // Members are destroyed from the last to the first, so the order of these three matters:
    // widgets, then the options they point to, then the look.
    DefaultStompdeckLook look;
    std::vector<DescribedOption> descriptions;
    std::vector<std::unique_ptr<juce::Component>> widgets;
};
} // namespace

TEST(StompdeckWidgets, SheetOfEveryWidgetMatchesItsGoldenImage)
{
    WidgetSheet sheet;
    const auto result = compareWithGolden(renderComponent(sheet), "widget-sheet");
    EXPECT_TRUE(result.matches) << result.message;
}
