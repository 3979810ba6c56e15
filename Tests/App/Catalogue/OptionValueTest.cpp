/*
 * Checks the translation between a control's position and the value sent for it, in both
 * directions. Each test builds options from JSON with describeOption and asks OptionValue about
 * them: the position behind a sent value, whether a position is valid, where a control starts, and
 * which option stands for a name used twice on a page. A position is expected only when exactly
 * one sends the value, and each one found is turned back into its value to close the circle.
 */
#include <gtest/gtest.h>

#include "Catalogue/OptionValue.h"
#include "Support/DescribedOption.h"

using namespace Stompdeck;

// What the pedal sends back is what a position sends: the position found must send that value.
TEST(OptionValue, APositionIsFoundForEveryValueAPositionSends)
{
    // An option, a value received from the pedal and the position it should lead to; nullopt where
    // no single position can be named.
    struct Case
    {
        const char* option;
        int sent;
        std::optional<double> position;
    };
    // With a valuearray the position is an index: in [24,12,8,6,4,3] the value 8 is position 2 and
    // 9 is nowhere. Without one, a Switch or ComboBox sends the position itself, so three keys
    // allow 0 to 2 and 3 finds nothing. For the ratio 1.27 the top position 100 sends 127, which
    // puts 128 out of reach. The LED gets no position even though its valuearray holds the value
    // asked for.
    const Case cases[] = {
        {R"({"name":"level","type":"RotarySlider","controlvalue":[7],"min":0,"max":127})", 50, 50.0},
        {R"({"name":"level","type":"RotarySlider","controlvalue":[7],"min":0,"max":127})", 128, std::nullopt},
        // 40 × 1.27 = 50.8 goes out as 50; 39 × 1.27 = 49.53 as 49.
        {R"({"name":"depth","type":"RotarySlider","controlvalue":[12],"max":100,"valueratio":1.27})", 50,
         40.0},
        {R"({"name":"depth","type":"RotarySlider","controlvalue":[12],"max":100,"valueratio":1.27})", 49,
         39.0},
        {R"({"name":"depth","type":"RotarySlider","controlvalue":[12],"max":100,"valueratio":1.27})", 128,
         std::nullopt},
        // 12p + 7: 79 is position 6; 80 is no position's value.
        {R"({"name":"r","type":"RotarySlider","controlvalue":[13],"max":10,"valueratio":12,"valueconstant":7})",
         79, 6.0},
        {R"({"name":"r","type":"RotarySlider","controlvalue":[13],"max":10,"valueratio":12,"valueconstant":7})",
         80, std::nullopt},
        // Every position sends the constant: which one cannot be told.
        {R"({"name":"c","type":"RotarySlider","controlvalue":[1],"max":10,"valueconstant":5})", 5,
         std::nullopt},
        {R"({"name":"d","type":"RotarySlider","controlvalue":[15],"max":5,"valuearray":[24,12,8,6,4,3]})", 8,
         2.0},
        {R"({"name":"d","type":"RotarySlider","controlvalue":[15],"max":5,"valuearray":[24,12,8,6,4,3]})", 9,
         std::nullopt},
        {R"({"name":"sync","type":"Switch","controlvalue":[18],"valuearray":[0,127]})", 127, 1.0},
        {R"({"name":"sync","type":"Switch","controlvalue":[18],"valuearray":[0,127]})", 64, std::nullopt},
        {R"({"name":"sync","type":"Switch","controlvalue":[18]})", 1, 1.0},
        {R"({"name":"sync","type":"Switch","controlvalue":[18]})", 2, std::nullopt},
        {R"({"name":"engage","type":"KickButton","controlvalue":[102],"valuearray":[0,127]})", 127, 1.0},
        {R"({"name":"shape","type":"ComboBox","controlvalue":[19],"keyarray":["a","b","c"]})", 2, 2.0},
        {R"({"name":"shape","type":"ComboBox","controlvalue":[19],"keyarray":["a","b","c"]})", 3,
         std::nullopt},
        {R"({"name":"led","type":"LED","valuearray":[0]})", 0, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.option) + " sent " + juce::String(c.sent));
        const auto described = describeOption(c.option);
        // The option is dereferenced below, so a description that yields none must end the test
        // here.
        ASSERT_NE(described.option, nullptr);
        const auto position = OptionValue::positionOfSent(*described.option, c.sent);
        EXPECT_EQ(position, c.position);
        if (position)
        {
            // The cast drops the fraction, in line with the 50 expected for 40 × 1.27 = 50.8. The
            // enclosing check keeps an empty position from being dereferenced.
            EXPECT_EQ(static_cast<int>(OptionValue::sentValue(*described.option, *position)), c.sent);
        }
    }
}

TEST(OptionValue, AValidPositionIsOneTheControlCanTake)
{
    // The steps count from the minimum: -1.5 is one step of 0.5 above -2, while -1.25 would be one
    // and a half.
    const auto slider = describeOption(
        R"({"name":"s","type":"VerticalSlider","controlvalue":[1],"min":-2,"max":2,"step":0.5})");
    const auto list =
        describeOption(R"({"name":"l","type":"ComboBox","controlvalue":[2],"keyarray":["a","b"]})");
    const auto toggle = describeOption(R"({"name":"t","type":"Switch","controlvalue":[3]})");
    EXPECT_TRUE(OptionValue::isValidPosition(*slider.option, -1.5));
    EXPECT_FALSE(OptionValue::isValidPosition(*slider.option, -1.25)) << "between steps";
    EXPECT_FALSE(OptionValue::isValidPosition(*slider.option, 2.5));
    // Comparisons with NaN are false, so a check that only rejects values below the minimum or
    // above the maximum would let it through.
    EXPECT_FALSE(OptionValue::isValidPosition(*slider.option, std::nan("")));
    // Two keys give the positions 0 and 1, so 1 is the last valid one and 2 is already past the
    // end.
    EXPECT_TRUE(OptionValue::isValidPosition(*list.option, 1));
    EXPECT_FALSE(OptionValue::isValidPosition(*list.option, 2));
    EXPECT_FALSE(OptionValue::isValidPosition(*list.option, -1)) << "nothing selected is no value";
    EXPECT_FALSE(OptionValue::isValidPosition(*toggle.option, 0.5));
    // 0 lies within -2 to 2 and is kept, unlike in the next case, where the range starts at 40.
    EXPECT_EQ(OptionValue::startingPosition(*slider.option), 0.0);
    const auto above =
        describeOption(R"({"name":"tempo","type":"RotarySlider","controlvalue":[14,46],"min":40,"max":300})");
    EXPECT_EQ(OptionValue::startingPosition(*above.option), 40.0)
        << "the framework's 0, limited to the range";
}

// Two options of one name on a page are one setting: the first's, whatever the letter case.
TEST(OptionValue, AControlIsSentAsTheFirstOptionOfItsNameOnItsPage)
{
    const auto described = describeOption(R"({"name":"twin","type":"Switch","controlvalue":[21]})");
    ASSERT_NE(described.option, nullptr);
    auto& item = *described.device->general[0];
    // Added after the described option, which therefore stays the first of its name. The new
    // options get nothing but a name, so the match rests on the name alone.
    auto* second = item.lines[0]->options.add(new Device::Option());
    second->name = "TWIN";
    auto* other = item.lines[0]->options.add(new Device::Option());
    other->name = "other";
    // Addresses are compared, so settingOf has to return the page's own option and not an equal
    // copy.
    EXPECT_EQ(&OptionValue::settingOf(item, *second), described.option);
    EXPECT_EQ(&OptionValue::settingOf(item, *described.option), described.option);
    // A name that occurs once leads back to the option itself.
    EXPECT_EQ(&OptionValue::settingOf(item, *other), other);
}
