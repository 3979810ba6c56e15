/*
 * Holds the table of control types against the widgets that generateComponent builds, then checks
 * how those widgets take a position. Both tests go the same way: describeOption turns JSON into an
 * option, a page over the device's first general entry builds the component, and
 * StompdeckWidget::of gives its widget side. The described device is declared before the page, so
 * it outlives it.
 */
#include "Catalogue/ControlType.h"
#include "Screens/DeviceOptionsItemComponent.h"
#include "Support/DescribedOption.h"

#include <gtest/gtest.h>

#include <cmath>

using Stompdeck::OptionValue::Kind;

// The catalogue's types and the widget table are two tables of one list: a type in one only is a
// control the editor cannot show, or one it shows but never reads.
TEST(WidgetFactory, EveryTypeOfTheCatalogueMakesAWidgetThatAnswersAsItsKind)
{
    for (const auto& type : Stompdeck::ControlType::all())
    {
        SCOPED_TRACE(type.name);
        // One description serves all types: key texts for the lists and a maximum for the sliders,
        // so that just the type name varies.
        const auto described = describeOption(R"({"name":"c","type":")" + juce::String(type.name) +
                                              R"(","controlvalue":[20],"keyarray":["A","B","C"],"max":127})");
        ASSERT_NE(described.option, nullptr);
        DeviceOptionsItemComponent page(described.device.get(), described.device->general[0]);
        const auto made = page.generateComponent(described.option);
        ASSERT_NE(made, nullptr);
        const auto* widget = StompdeckWidget::of(*made);
        // Space makes a component with no widget side, so the checks below, which use the pointer,
        // are skipped for it.
        if (juce::String(type.name) == "Space")
        {
            EXPECT_EQ(widget, nullptr);
            continue;
        }
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getOption(), described.option);
        // NaN stands for "no position". It equals nothing, itself included, so it has to be found
        // with isnan.
        EXPECT_EQ(std::isnan(widget->getPosition()), type.kind == Kind::none);
        EXPECT_EQ(std::isnan(DeviceOptionsItemComponent::positionOf(*made)), type.kind == Kind::none);
        if (type.kind != Kind::none)
        {
            EXPECT_EQ(widget->isChoice(), type.kind != Kind::slider);
        }
    }
    EXPECT_EQ(Stompdeck::ControlType::find("NoSuchControl"), nullptr);
}

// Set quietly, a setting shows the position and sends it as it stands; put at "none", a list
// shows nothing chosen and has no position to send from.
TEST(WidgetFactory, ASettingShowsThePositionItIsPutAtAndSendsIt)
{
    const struct
    {
        const char* option;
        double position;
        double shown;
        bool shows;
    } rows[] = {
        {R"({"name":"c","type":"RotarySlider","controlvalue":[20],"max":127})", 64.0, 64.0, true},
        {R"({"name":"c","type":"RotarySlider","controlvalue":[20],"max":127})", 500.0, 127.0, true},
        {R"({"name":"c","type":"VerticalSlider","controlvalue":[20],"min":-10,"max":10})", -3.0, -3.0, true},
        {R"({"name":"c","type":"Switch","controlvalue":[20]})", 1.0, 1.0, true},
        {R"({"name":"c","type":"Switch","controlvalue":[20]})", 0.5, 0.0, true},
        {R"({"name":"c","type":"KickButton","controlvalue":[20]})", 1.0, 1.0, true},
        {R"({"name":"c","type":"ComboBox","controlvalue":[20],"keyarray":["A","B","C"]})", 2.0, 2.0, true},
        {R"({"name":"c","type":"ComboBox","controlvalue":[20],"keyarray":["A","B","C"]})", 9.0, 2.0, true},
        {R"({"name":"c","type":"ComboBox","controlvalue":[20],"keyarray":["A","B","C"]})", -1.0, -1.0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.option) + " at " + juce::String(row.position));
        const auto described = describeOption(row.option);
        ASSERT_NE(described.option, nullptr);
        DeviceOptionsItemComponent page(described.device.get(), described.device->general[0]);
        const auto made = page.generateComponent(described.option);
        auto* widget = StompdeckWidget::of(*made);
        ASSERT_NE(widget, nullptr);
        // The result says whether a position is now shown, not whether it was taken unchanged: 500
        // on a slider up to 127 gives true and stands at 127.
        EXPECT_EQ(widget->setPositionQuietly(row.position), row.shows);
        EXPECT_EQ(widget->getPosition(), row.shown);
        // At -1 the list still answers with -1, not with an empty optional.
        EXPECT_EQ(widget->getSentPosition(), std::optional<double>(row.shown));
    }
}
