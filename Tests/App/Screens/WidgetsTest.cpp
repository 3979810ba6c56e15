/*
 * Builds the widgets from options written as JSON and checks what they show, accept and hand back.
 * The result of describeOption stays in a local declared before the widget, so the option outlives
 * the widget that points to it. Drawing is checked by painting into an image and reading pixels,
 * with closeTo allowing for blended edges. Preset lists read real files that PresetFolder puts
 * beside the executable. Clicks arrive through the message loop, so that test waits with
 * pumpUntil, while values are set by direct calls.
 */
#include "Catalogue/ModelFolders.h"
#include "Screens/StompdeckButtonComponent.h"
#include "Screens/StompdeckComboBoxComponent.h"
#include "Screens/StompdeckKickComponent.h"
#include "Screens/StompdeckLEDComponent.h"
#include "Screens/StompdeckSliderComponent.h"
#include "Screens/StompdeckSwitchComponent.h"
#include "Style/StompdeckLookAndFeel.h"
#include "Support/DescribedOption.h"
#include "Support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The tolerance holds for red, green and blue separately, not for their sum, and alpha is left
// out. With the default of 6, a red of 100 matches 94 to 106.
bool closeTo(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The component must have a size first, as the image takes its width and height from it. The
// background is filled before painting because a component may leave parts of its area undrawn.
// The true passed to paintEntireComponent makes it ignore the component's own alpha.
juce::Image paintOnto(juce::Component& component, juce::Colour background)
{
    juce::Image image(juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

// Finds the text box by its type, as juce::Slider has no accessor for it. The slider owns the
// label, so the pointer is good only while the slider keeps that box. Null means that the slider
// has no label among its children.
juce::Label* valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

// A preset folder beside the test executable, where the application looks for one.
class PresetFolder
{
public:
    // The new Uuid gives each instance a folder of its own, so files written by one test cannot
    // turn up in another's list.
    PresetFolder()
        : folder(Stompdeck::ModelFolders::executableFolder().getChildFile("widget-presets-" +
                                                                          juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    // Runs also when an ASSERT leaves the test early, so the files and subfolders go in that case
    // too.
    ~PresetFolder() { folder.deleteRecursively(); }

    // The bare folder name is enough for an option's "path", because the folder lies directly in
    // the executable's folder.
    juce::String relativePath() const { return folder.getFileName(); }

    juce::File folder;
};
} // namespace

TEST(StompdeckSlider, TakesNameCaptionRangeAndEditabilityFromItsOption)
{
    // The last row shows the defaults: 0 to 10 in steps of 1, with an editable box, and an empty
    // alias gives way to the name. The start is 0 where the range holds it and the minimum
    // otherwise, so 40 to 300 starts at 40 but -5 to 5 starts at 0.
    const struct
    {
        const char* json;
        const char* title;
        double min, max, interval, start;
        bool readOnly;
    } rows[] = {
        {R"({"name":"tempo","alias":"TEMPO","type":"RotarySlider","min":40,"max":300,"editable":"true"})",
         "TEMPO", 40, 300, 1, 40, false},
        {R"({"name":"depth","type":"RotarySlider","min":-5,"max":5,"step":0.5,"editable":"false"})", "depth",
         -5, 5, 0.5, 0, true},
        {R"({"name":"mix","alias":"","type":"VerticalSlider"})", "mix", 0, 10, 1, 0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.json);
        auto d = describeOption(row.json);
        ASSERT_NE(d.option, nullptr);
        StompdeckSliderComponent slider(d.option, juce::Slider::Rotary);
        EXPECT_EQ(slider.getName(), d.option->name);
        EXPECT_EQ(slider.getTitle(), juce::String(row.title));
        EXPECT_EQ(slider.getMinimum(), row.min);
        EXPECT_EQ(slider.getMaximum(), row.max);
        EXPECT_EQ(slider.getInterval(), row.interval);
        EXPECT_EQ(slider.getValue(), row.start);
        EXPECT_EQ(slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ(slider.isTextBoxEditable(), !row.readOnly);
        EXPECT_EQ(slider.getOption(), d.option);
    }
}

TEST(StompdeckSlider, ShowsValuesAsKeyTextsOrSixSignificantDigits)
{
    auto keyed = describeOption(
        R"({"name":"freq","type":"RotarySlider","min":0,"max":2,"keyarray":["LOW","MID","HIGH"]})");
    auto plain = describeOption(R"({"name":"gain","type":"RotarySlider","min":-1e9,"max":1e9})");
    StompdeckSliderComponent keyedSlider(keyed.option, juce::Slider::Rotary);
    StompdeckSliderComponent plainSlider(plain.option, juce::Slider::Rotary);

    // A key text is picked by the whole part of the value, so 2.7 gives entry 2, "HIGH". Negative
    // values are kept out before that: -0.5 would truncate to 0 and show "LOW", but shows as a
    // number. Without a text, six significant digits remain, so 1234567 becomes 1.23457e+06.
    const struct
    {
        StompdeckSliderComponent* slider;
        double value;
        const char* text;
    } rows[] = {
        {&keyedSlider, 0, "LOW"},
        {&keyedSlider, 1, "MID"},
        {&keyedSlider, 2.7, "HIGH"}, // truncated toward zero
        {&keyedSlider, 3, "3"},      // past the texts: the number
        {&keyedSlider, -1, "-1"},
        {&keyedSlider, -0.5, "-0.5"},
        {&plainSlider, 3, "3"},
        {&plainSlider, 2.5, "2.5"},
        {&plainSlider, 1234567, "1.23457e+06"},
        {&plainSlider, 0.1, "0.1"},
        {&plainSlider, 0.00001, "1e-05"},
        {&plainSlider, -42.125, "-42.125"},
        {&plainSlider, 100000, "100000"},
    };
    // The text is asked for without setting the slider, so a value outside the range, such as 3 on
    // a slider of 0 to 2, reaches the conversion unlimited.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.slider->getTextFromValue(row.value), juce::String(row.text));
    }
}

TEST(StompdeckSlider, TypedTextIsAcceptedOnlyAsAKeyTextOrAPlainDecimal)
{
    auto keyed = describeOption(
        R"({"name":"freq","type":"RotarySlider","min":0,"max":2,"keyarray":["LOW","MID","HIGH"]})");
    auto plain = describeOption(R"({"name":"gain","type":"RotarySlider","min":-10,"max":2000,"step":0.5})");

    // Refused text leaves the value as it was. The refusals for the plain slider start at 7, which
    // none of those texts spells, so a "+3" let through would show as 3. Key texts match whole and
    // without regard to case. Steps count from the minimum: 0.75 lies 21.5 steps of 0.5 above -10,
    // which rounds to 22 and gives 1.
    const struct
    {
        Device::Option* option;
        double before;
        const char* typed;
        double after;
    } rows[] = {
        {keyed.option, 1, "high", 2},
        {keyed.option, 0, "Mid", 1},
        {keyed.option, 1, "1", 1}, // a number is not one of the texts
        {keyed.option, 1, "LOWER", 1},
        {plain.option, 0, "-3.5", -3.5},
        {plain.option, 0, "12", 12},
        {plain.option, 0, "0.75", 1},     // the step applies to what is typed too
        {plain.option, 0, "99999", 2000}, // and the range
        {plain.option, 7, "+3", 7},
        {plain.option, 7, "3.", 7},
        {plain.option, 7, ".5", 7},
        {plain.option, 7, "1e3", 7},
        {plain.option, 7, " 3", 7},
        {plain.option, 7, "3 ", 7},
        {plain.option, 7, "", 7},
        {plain.option, 7, "nan", 7},
        {plain.option, 7, "abc", 7},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        StompdeckSliderComponent slider(row.option, juce::Slider::Rotary);
        slider.setValue(row.before, juce::dontSendNotification);
        auto* box = valueBoxOf(slider);
        ASSERT_NE(box, nullptr);
        // As if typed into the value box and confirmed.
        box->setText(row.typed, juce::sendNotificationSync);
        EXPECT_EQ(slider.getValue(), row.after);
        // This holds for refused text too: the box must go back to the text of the unchanged value
        // and not keep what was typed.
        EXPECT_EQ(box->getText(), slider.getTextFromValue(row.after));
    }
}

TEST(StompdeckSlider, NumericTextIsAnOptionalMinusDigitsAndAnOptionalFraction)
{
    // The row that adds "x" puts the one bad character behind 200000 good ones, so a check that
    // gives up early on long text would be noticed.
    const juce::String longDigits = juce::String::repeatedString("7", 200000);
    const struct
    {
        juce::String text;
        bool numeric;
    } rows[] = {
        {"0", true},
        {"-3.5", true},
        {"123.456", true},
        {"-0", true},
        {longDigits, true}, // a long paste must not exhaust the stack
        {longDigits + "x", false},
        {"+3", false},
        {"3.", false},
        {".5", false},
        {"-", false},
        {"--3", false},
        {"1e3", false},
        {"1.2.3", false},
        {" 3", false},
        {"3\n", false},
        {"", false},
        {juce::String::fromUTF8("\xd9\xa3"), false}, // an Arabic-Indic three is not an ASCII digit
    };
    for (const auto& row : rows)
    {
        // Cut to 20 characters so that a failure does not print the 200000 digits.
        SCOPED_TRACE(row.text.substring(0, 20));
        // Just the form is judged here, not the size: the long number passes, and range and step
        // are applied when a typed value is set.
        EXPECT_EQ(StompdeckSliderComponent::isNumeric(row.text), row.numeric);
    }
}

TEST(StompdeckSlider, NaNAndOutOfRangeValuesAreLimitedBeforeListenersHearThem)
{
    // Stores the value as it stands during the callback. A slider that notified first and limited
    // afterwards would leave the unlimited value in this list.
    struct Recorder : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider* s) override { heard.add(s->getValue()); }
        juce::Array<double> heard;
    };

    // NaN goes to the minimum and the infinities to the nearer end. In range, the value snaps to
    // the step counted from the minimum: 2.4 is 7.4 steps above -5, so it becomes 2, and 0.3 is
    // 1.2 steps of 0.25, so it becomes 0.25. A step of 0 or -1 means no snapping, which leaves 2.5
    // as it is.
    const struct
    {
        const char* json;
        double set;
        double expected;
    } rows[] = {
        {R"({"name":"a","type":"RotarySlider","min":-5,"max":5})", std::numeric_limits<double>::quiet_NaN(),
         -5},
        {R"({"name":"a","type":"RotarySlider","min":-5,"max":5})", 1e300, 5},
        {R"({"name":"a","type":"RotarySlider","min":-5,"max":5})", std::numeric_limits<double>::infinity(),
         5},
        {R"({"name":"a","type":"RotarySlider","min":-5,"max":5})", -std::numeric_limits<double>::infinity(),
         -5},
        {R"({"name":"a","type":"RotarySlider","min":-5,"max":5})", 2.4, 2},
        {R"({"name":"a","type":"RotarySlider","min":0,"max":1,"step":0.25})", 0.3, 0.25},
        // Broken descriptions still give a usable range.
        {R"({"name":"a","type":"RotarySlider","min":10,"max":0})", 20, 10},
        {R"({"name":"a","type":"RotarySlider","min":0,"max":10,"step":0})", 2.5, 2.5},
        {R"({"name":"a","type":"RotarySlider","min":0,"max":10,"step":-1})", 2.5, 2.5},
        {R"({"name":"a","type":"RotarySlider","min":3,"max":3})", 1, 3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.json) + " set " + juce::String(row.set));
        auto d = describeOption(row.json);
        StompdeckSliderComponent slider(d.option, juce::Slider::Rotary);
        // Listeners hear changes only, so the slider first stands somewhere near the middle, away
        // from the value under test. For -5 to 5 that is 0.123, which snaps to 0.
        slider.setValue(0.5 * (slider.getMinimum() + slider.getMaximum()) + 0.123,
                        juce::dontSendNotification);
        Recorder recorder;
        slider.addListener(&recorder);
        slider.setValue(row.set, juce::sendNotificationSync);
        // The recorder is declared after the slider and so is destroyed before it. It has to be
        // taken off the list while both exist.
        slider.removeListener(&recorder);

        EXPECT_EQ(slider.getValue(), row.expected);
        // The list may be empty: from 3 to 3 there is no second value to change to, and the final
        // value is then the whole check.
        for (auto v : recorder.heard)
        {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, slider.getMinimum());
            EXPECT_LE(v, slider.getMaximum());
        }
        // Drawing a slider in any of these states must work too.
        slider.setSize(120, 180);
        StompdeckLookAndFeel lookAndFeel;
        slider.setLookAndFeel(&lookAndFeel);
        paintOnto(slider, StompdeckLookAndFeel::fillMid);
        // The look is destroyed before the slider, being declared later, and JUCE requires that no
        // component still uses a look when it goes.
        slider.setLookAndFeel(nullptr);
    }
}

TEST(StompdeckSwitch, LabelsAreTheFirstTwoKeyTextsOrOffAndOn)
{
    // Labels are taken as a pair or not at all: a single text is ignored and gives Off and On, and
    // texts after the second are not used.
    const struct
    {
        const char* json;
        const char* off;
        const char* on;
    } rows[] = {
        {R"({"name":"s","type":"Switch"})", "Off", "On"},
        {R"({"name":"s","type":"Switch","keyarray":["ONLY"]})", "Off", "On"},
        {R"({"name":"s","type":"Switch","keyarray":["INT","MIDI"]})", "INT", "MIDI"},
        {R"({"name":"s","type":"Switch","keyarray":["A","B","C"]})", "A", "B"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.json);
        auto d = describeOption(row.json);
        StompdeckSwitchComponent button(d.option);
        EXPECT_EQ(button.offLabel(), juce::String(row.off));
        EXPECT_EQ(button.onLabel(), juce::String(row.on));
    }
}

TEST(StompdeckSwitchAndKick, AClickTogglesThemAndListenersHear)
{
    // Reads the toggle state inside the callback, so the list shows the order of the states as
    // well as the number of clicks.
    struct Recorder : juce::Button::Listener
    {
        void buttonClicked(juce::Button* b) override { states.add(b->getToggleState()); }
        juce::Array<bool> states;
    };
    auto switchOption = describeOption(R"({"name":"sync","alias":"CLOCK","type":"Switch"})");
    auto kickOption = describeOption(R"({"name":"engage","alias":"ENGAGE","type":"KickButton"})");
    StompdeckSwitchComponent switchWidget(switchOption.option);
    StompdeckKickComponent kickWidget(kickOption.option);

    // The casts give both widgets one pointer type, which the braced list needs.
    for (juce::Button* button :
         {static_cast<juce::Button*>(&switchWidget), static_cast<juce::Button*>(&kickWidget)})
    {
        SCOPED_TRACE(button->getName());
        EXPECT_EQ(button->getTitle(), button == &switchWidget ? "CLOCK" : "ENGAGE");
        Recorder recorder;
        button->addListener(&recorder);
        button->triggerClick();
        // triggerClick posts a message and returns before the click has happened. Waiting for the
        // first callback keeps the two clicks apart and makes the recorded order certain.
        ASSERT_TRUE(pumpUntil([&] { return recorder.states.size() == 1; }));
        button->triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return recorder.states.size() == 2; }));
        button->removeListener(&recorder);
        // Both begin untoggled, so the first click gives true and the second false.
        EXPECT_EQ(recorder.states, juce::Array<bool>({true, false}));
    }
}

TEST(StompdeckSwitch, TheKnobAndTheLitLabelFollowThePosition)
{
    // Declared before the button, so that it lasts until the button is gone.
    DefaultStompdeckLook look;
    auto d = describeOption(R"({"name":"sync","alias":"CLOCK","type":"Switch","keyarray":["INT","MIDI"]})");
    StompdeckSwitchComponent button(d.option);
    button.setSize(140, 180); // centre (70, 90): track from x 50 to 90 at y 100 to 120

    for (bool on : {false, true})
    {
        SCOPED_TRACE(on ? "on" : "off");
        button.setToggleState(on, juce::dontSendNotification);
        const auto image = paintOnto(button, StompdeckLookAndFeel::fillMid);
        // The points are the centres of the track's two halves: x 60 lies midway between 50 and
        // 70, x 80 midway between 70 and 90, and y 110 is half the height. The knob covers one of
        // them and leaves the bare track at the other, and they change places with the state.
        const auto knobAt = on ? juce::Point<int>(80, 110) : juce::Point<int>(60, 110);
        const auto trackAt = on ? juce::Point<int>(60, 110) : juce::Point<int>(80, 110);
        EXPECT_TRUE(closeTo(image.getPixelAt(knobAt.x, knobAt.y), StompdeckLookAndFeel::amber));
        EXPECT_TRUE(closeTo(image.getPixelAt(trackAt.x, trackAt.y), StompdeckLookAndFeel::fillDark));

        // The lit label is amber, the other grey: look for amber in each label's room.
        const auto hasAmber = [&image](int x0, int x1)
        {
            // Covers the rows of the track's height and the columns from x0 up to, but not
            // including, x1. The wider tolerance of 30 accepts text pixels that are slightly
            // blended with the background.
            for (int y = 100; y < 120; ++y)
                for (int x = x0; x < x1; ++x)
                    if (closeTo(image.getPixelAt(x, y), StompdeckLookAndFeel::amber, 30))
                        return true;
            return false;
        };
        // The searched columns, 0 to 39 and 100 to 139, stay about ten pixels clear of the track
        // at 50 to 90, so the amber knob cannot be taken for a lit label.
        EXPECT_EQ(hasAmber(0, 40), !on);
        EXPECT_EQ(hasAmber(100, 140), on);
    }
}

TEST(StompdeckKick, LooksTheSameInBothPositionsAndPressedWhileHeld)
{
    DefaultStompdeckLook look;
    auto d = describeOption(R"({"name":"engage","alias":"ENGAGE","type":"KickButton"})");
    StompdeckKickComponent kick(d.option);
    kick.setSize(120, 180);

    const auto released = paintOnto(kick, StompdeckLookAndFeel::fillMid);
    kick.setToggleState(true, juce::dontSendNotification);
    const auto toggled = paintOnto(kick, StompdeckLookAndFeel::fillMid);
    // The button is still toggled on here. As the toggled picture must equal the released one,
    // what differs in this one comes from the press alone.
    kick.setState(juce::Button::buttonDown);
    const auto held = paintOnto(kick, StompdeckLookAndFeel::fillMid);

    int toggledDiffers = 0, heldDiffers = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 120; ++x)
        {
            toggledDiffers += released.getPixelAt(x, y) != toggled.getPixelAt(x, y) ? 1 : 0;
            heldDiffers += released.getPixelAt(x, y) != held.getPixelAt(x, y) ? 1 : 0;
        }
    EXPECT_EQ(toggledDiffers, 0);
    // Asks for more than 100 of the 21600 pixels, so that a few changed edge pixels do not count
    // as a pressed look.
    EXPECT_GT(heldDiffers, 100);
    // The held cap's centre is darker.
    EXPECT_LT(held.getPixelAt(60 + 12, 90).getBrightness(), released.getPixelAt(60 + 12, 90).getBrightness());
}

TEST(StompdeckButton, IsAPushButtonNamedAfterItsOptionShowingItsCaption)
{
    auto d = describeOption(R"({"name":"export","alias":"EXPORT","type":"TextButton","event":"export"})");
    StompdeckButtonComponent button(d.option);
    EXPECT_EQ(button.getName(), "export");
    // The JUCE button text is the option's name, while the alias is found in the title.
    EXPECT_EQ(button.getButtonText(), "export");
    EXPECT_EQ(button.getTitle(), "EXPORT");
    // Unlike the switch and the kick, a click leaves no state behind: the button neither toggles
    // when clicked nor counts as toggleable.
    EXPECT_FALSE(button.getClickingTogglesState());
    EXPECT_FALSE(button.isToggleable());
}

TEST(StompdeckLED, StartsWithItsFirstValueAndDrawsTheColourOfItsCode)
{
    // Magenta belongs to none of the codes 0 to 5. Finding it in the disc shows that other codes
    // leave the colour already set on the context in use.
    const juce::Colour current = juce::Colours::magenta;
    const struct
    {
        int code;
        juce::Colour disc;
    } rows[] = {
        {0, juce::Colour(190, 190, 190)},
        {1, juce::Colour(255, 255, 255)},
        {2, juce::Colour(255, 8, 8)},
        {3, juce::Colour(255, 182, 8)},
        {4, juce::Colour(10, 10, 255)},
        {5, juce::Colour(10, 255, 10)},
        {6, current},
        {-1, current},
    };

    auto d = describeOption(R"({"name":"led","alias":"ON","type":"LED","valuearray":[3,1]})");
    StompdeckLEDComponent lamp(d.option);
    // The start is the first entry of the value array, so [3,1] gives 3, and without an array it
    // is 0.
    EXPECT_EQ(lamp.colourCode, 3);
    EXPECT_EQ(lamp.getTitle(), "ON");
    auto bare = describeOption(R"({"name":"led","type":"LED"})");
    EXPECT_EQ(StompdeckLEDComponent(bare.option).colourCode, 0);

    lamp.setSize(60, 180);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.code);
        lamp.colourCode = row.code;
        // A new, cleared image for each row, so that the black expected below the disc is not left
        // over from an earlier one.
        juce::Image image(juce::Image::RGB, 60, 180, true);
        juce::Graphics g(image);
        g.setColour(current); // whatever was set last on the context
        lamp.paint(g);
        // The centre is plain colour, so the match must be exact. The disc reaches from y 80 to
        // 100, so row 99 is its last and may be blended with the black around it, hence the
        // tolerance of 60 there. Row 110 is well outside.
        EXPECT_TRUE(closeTo(image.getPixelAt(30, 90), row.disc, 0))
            << image.getPixelAt(30, 90).toDisplayString(false);
        EXPECT_TRUE(closeTo(image.getPixelAt(30, 100 - 1), row.disc, 60));
        EXPECT_EQ(image.getPixelAt(30, 110), juce::Colours::black) << "the disc is 20 wide";
    }
}

TEST(StompdeckComboBox, ListsItsKeyTextsWithNothingSelected)
{
    auto d = describeOption(
        R"({"name":"shape","alias":"SHAPE","type":"ComboBox","keyarray":["Low Pass","Band Pass","Comb"],
                         "valuearray":[0,32,64]})");
    StompdeckComboBoxComponent box(d.option);
    EXPECT_EQ(box.getName(), "shape");
    EXPECT_EQ(box.getTitle(), "SHAPE");
    ASSERT_EQ(box.getNumItems(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Ids run one ahead of the index, because JUCE keeps id 0 for "nothing selected".
        EXPECT_EQ(box.getItemText(i), d.option->keyarray[i]);
        EXPECT_EQ(box.getItemId(i), i + 1);
    }
    EXPECT_EQ(box.getSelectedItemIndex(), -1);
    EXPECT_EQ(d.option->valuearray.size(), 3) << "only a preset list empties the value list";
    EXPECT_TRUE(box.getEventValue().isVoid());
}

TEST(StompdeckComboBox, SelectingFromAPresetValueStaysInsideTheList)
{
    auto d = describeOption(R"({"name":"m","type":"ComboBox","keyarray":["A","B","C"]})");
    StompdeckComboBoxComponent box(d.option);
    // The value is cut to its whole part and held inside the list: 1.9 gives 1, 99 gives the last
    // index, 2, and NaN gives the first. The limit has to come before the conversion, as turning
    // NaN or 1e300 into an int is undefined in C++.
    const struct
    {
        double value;
        int index;
    } rows[] = {
        {0, 0},
        {1.9, 1},
        {2, 2},
        {99, 2},
        {-5, 0},
        {-0.5, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 2},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value);
        // Starts from index 1, so that a call that did nothing would fail in the rows that expect
        // 0 or 2.
        box.setSelectedItemIndex(1, juce::dontSendNotification);
        box.setSelectedIndexFromValue(row.value, juce::dontSendNotification);
        EXPECT_EQ(box.getSelectedItemIndex(), row.index);
    }

    auto empty = describeOption(R"({"name":"m","type":"ComboBox"})");
    StompdeckComboBoxComponent emptyBox(empty.option);
    // With no entries there is no index to limit to, so the selection must stay at -1 and not
    // become 0.
    emptyBox.setSelectedIndexFromValue(1, juce::dontSendNotification);
    EXPECT_EQ(emptyBox.getSelectedItemIndex(), -1);
}

TEST(StompdeckComboBox, APresetListShowsTheJsonFilesOfItsFolderAndHandsBackTheChosenPath)
{
    PresetFolder presets;
    presets.folder.getChildFile("b.txt").replaceWithText("{}");
    presets.folder.getChildFile("a.json").replaceWithText("{}");
    // Plain text order would put "preset10" before "preset2". The list is expected to compare the
    // numbers, so 2 comes first.
    presets.folder.getChildFile("preset10.json").replaceWithText("{}");
    presets.folder.getChildFile("preset2.json").replaceWithText("{}");
    // The file inside this subfolder is not expected in the list, which shows that the search does
    // not go down into subfolders.
    presets.folder.getChildFile("folder").createDirectory();
    presets.folder.getChildFile("folder/inner.json").replaceWithText("{}");

    // Both spellings must lead to the same folder: a leading slash still counts from the
    // executable's folder and not from the root of the file system.
    for (const auto& path : {presets.relativePath(), "/" + presets.relativePath()})
    {
        SCOPED_TRACE(path);
        // The event is written "Preset" here and "preset" in the tests below, and both make a
        // preset list. The key text "x" is replaced by the file names. The option is described
        // anew for each path because building the box empties its value array.
        auto d = describeOption(
            R"({"name":"presets","type":"ComboBox","event":"Preset","keyarray":["x"],"valuearray":[5,6],
                             "eventparams":{"path":")" +
            path + R"("}})");
        StompdeckComboBoxComponent box(d.option);
        EXPECT_TRUE(d.option->valuearray.isEmpty()) << "the entry index itself is sent";
        // A note beside the presets is no choice: only .json files are listed.
        ASSERT_EQ(box.getNumItems(), 3);
        const juce::StringArray shown{box.getItemText(0), box.getItemText(1), box.getItemText(2)};
        EXPECT_EQ(shown, juce::StringArray({"a", "preset2", "preset10"}));
        EXPECT_EQ(box.getItemId(2), 3);
        EXPECT_EQ(box.getSelectedItemIndex(), -1);
        EXPECT_TRUE(box.getEventValue().isVoid()) << "nothing selected";

        for (int i = 0; i < 3; ++i)
        {
            box.setSelectedItemIndex(i, juce::dontSendNotification);
            // The list shows names without their extension, so ".json" is put back to get the path
            // expected for the entry.
            const auto expected = presets.folder.getChildFile(box.getItemText(i) + ".json");
            EXPECT_EQ(box.getEventValue().toString(), expected.getFullPathName());
        }
    }
}

TEST(StompdeckComboBox, AChangedPresetFolderNeverYieldsAnotherPreset)
{
    PresetFolder presets;
    presets.folder.getChildFile("bright.json").replaceWithText("{}");
    presets.folder.getChildFile("warm.json").replaceWithText("{}");
    auto d =
        describeOption(R"({"name":"presets","type":"ComboBox","event":"preset","eventparams":{"path":")" +
                       presets.relativePath() + R"("}})");
    StompdeckComboBoxComponent box(d.option);
    ASSERT_EQ(box.getNumItems(), 2);

    box.setSelectedItemIndex(1, juce::dontSendNotification); // "warm"
    // The new file sorts first, so the folder now reads all, bright, warm, and index 1 would be
    // "bright". The box must give no path at all instead of that of a preset the user did not
    // choose.
    presets.folder.getChildFile("all.json").replaceWithText("{}");
    EXPECT_TRUE(box.getEventValue().isVoid()) << box.getEventValue().toString();

    presets.folder.getChildFile("all.json").deleteFile();
    // Now one file is left, so the chosen index 1 lies past the end of the folder's list.
    presets.folder.getChildFile("warm.json").deleteFile();
    EXPECT_TRUE(box.getEventValue().isVoid());
    // "bright" is entry 0 in the box and in the folder alike, so it can still be handed back
    // although the other entry's file is gone.
    box.setSelectedItemIndex(0, juce::dontSendNotification);
    EXPECT_EQ(box.getEventValue().toString(), presets.folder.getChildFile("bright.json").getFullPathName());
}

TEST(StompdeckComboBox, AMissingPresetFolderLeavesTheListEmptyAndTheValuesAlone)
{
    const char* rows[] = {
        R"({"name":"p","type":"ComboBox","event":"preset","valuearray":[1,2],"eventparams":{"path":"no-such-folder-here"}})",
        R"({"name":"p","type":"ComboBox","event":"preset","valuearray":[1,2],"eventparams":{"path":"stompdeck_tests"}})",
    };
    for (const auto* json : rows)
    {
        SCOPED_TRACE(json);
        auto d = describeOption(json);
        StompdeckComboBoxComponent box(d.option);
        EXPECT_EQ(box.getNumItems(), 0);
        // The preset event alone does not empty the value array: with no files to list, the option
        // keeps its [1,2].
        EXPECT_EQ(d.option->valuearray, juce::Array<int>({1, 2}));
        EXPECT_TRUE(box.getEventValue().isVoid());
    }
}

TEST(StompdeckWidgetTooltip, NamesTheControlItsValueWithItsUnitAndItsRange)
{
    DefaultStompdeckLook look;
    auto level =
        describeOption(R"({"name":"level","alias":"LEVEL","type":"RotarySlider","max":127,"unit":"dB"})");
    auto division = describeOption(
        R"({"name":"division","alias":"DIVISION","type":"RotarySlider","max":2,"keyarray":["1/4","1/8","1/16"]})");
    auto clock =
        describeOption(R"({"name":"sync","alias":"CLOCK","type":"Switch","keyarray":["INT","MIDI"]})");
    auto plain = describeOption(R"({"name":"bypass","type":"Switch"})");
    auto shape =
        describeOption(R"({"name":"shape","alias":"SHAPE","type":"ComboBox","keyarray":["Sine","Square"]})");
    auto engage = describeOption(R"({"name":"engage","alias":"ENGAGE","type":"KickButton"})");

    StompdeckSliderComponent levelKnob(level.option, juce::Slider::Rotary);
    // Set without notification, yet the tooltip must show 64, so a text refreshed only from
    // listener callbacks would be out of date here.
    levelKnob.setValue(64, juce::dontSendNotification);
    StompdeckSliderComponent divisionKnob(division.option, juce::Slider::Rotary);
    divisionKnob.setValue(1, juce::dontSendNotification);
    StompdeckSwitchComponent clockSwitch(clock.option);
    clockSwitch.setToggleState(true, juce::dontSendNotification);
    StompdeckSwitchComponent plainSwitch(plain.option);
    // Two boxes share one option: this one stays unchosen, and the selection made in the other
    // must not reach it.
    StompdeckComboBoxComponent shapeList(shape.option);
    StompdeckComboBoxComponent chosenList(shape.option);
    chosenList.setSelectedItemIndex(1, juce::dontSendNotification);
    StompdeckKickComponent engageKick(engage.option);

    // The unit follows the value but not the range. With key texts, value and both ends are given
    // as texts: 1 of 0 to 2 reads "1/8 (1/4 to 1/16)". "bypass" has neither alias nor texts, so
    // its name and the Off and On labels stand in. A list gives the number of its entries in place
    // of a range.
    const std::pair<juce::SettableTooltipClient*, const char*> rows[] = {
        {&levelKnob, "LEVEL: 64 dB (0 to 127)"},
        {&divisionKnob, "DIVISION: 1/8 (1/4 to 1/16)"},
        {&clockSwitch, "CLOCK: MIDI (INT or MIDI)"},
        {&plainSwitch, "bypass: Off (Off or On)"},
        {&shapeList, "SHAPE: none chosen (one of 2)"},
        {&chosenList, "SHAPE: Square (one of 2)"},
        {&engageKick, "ENGAGE: released (pressed or released)"},
    };
    for (const auto& [widget, expected] : rows)
        EXPECT_EQ(widget->getTooltip(), expected);
}
