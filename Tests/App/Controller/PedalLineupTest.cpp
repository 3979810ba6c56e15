#include <gtest/gtest.h>

#include "Controller/PedalLineup.h"

namespace
{
PedalLineup::Pedal usbPedal(const juce::String& port, Device& model, const juce::String& place,
                            const juce::String& version = {})
{
    return {port, &model, PedalIdentity::usb(place), model.devicename + " MIDI 1", version};
}

juce::String order(const juce::Array<PedalLineup::Tile>& tiles)
{
    juce::StringArray ids;
    for (const auto& tile : tiles)
        ids.add(tile.identifier + (tile.label.isEmpty() ? juce::String() : "[" + tile.label + "]"));
    return ids.joinIntoString(" ");
}
} // namespace

// Each step is a change of the port list; the chosen tile is the one the user clicked last.
TEST(PedalLineup, TilesKeepTheirOrderAndTheChosenOneWhileItsPedalIsPluggedIn)
{
    Device kv, echo;
    kv.devicename = "KV-20";
    echo.devicename = "SD-Echo";
    PedalLineup lineup;

    lineup.update({usbPedal("20-0", kv, "1-1")});
    EXPECT_EQ(lineup.chosenIdentifier(), "20-0") << "the first tile until one is chosen";

    // A second pedal listed before the first (a lower client number) still comes after it.
    lineup.update({usbPedal("16-0", echo, "1-2"), usbPedal("20-0", kv, "1-1")});
    EXPECT_EQ(order(lineup.getTiles()), "20-0 16-0");
    lineup.choose("16-0");

    // The first pedal restarting on new ports: the choice stays.
    lineup.update({usbPedal("16-0", echo, "1-2"), usbPedal("24-0", kv, "1-1")});
    EXPECT_EQ(lineup.chosenIdentifier(), "16-0");
    EXPECT_EQ(order(lineup.getTiles()), "24-0 16-0");
    // The chosen pedal restarts on new ports: the same pedal by its place on the bus.
    lineup.update({usbPedal("28-0", echo, "1-2"), usbPedal("24-0", kv, "1-1")});
    EXPECT_EQ(lineup.chosenIdentifier(), "28-0");
    EXPECT_EQ(order(lineup.getTiles()), "24-0 28-0");

    // Once it is gone the first tile is chosen; coming back, it is a new arrival.
    lineup.update({usbPedal("24-0", kv, "1-1")});
    EXPECT_EQ(lineup.chosenIdentifier(), "24-0");
    lineup.update({usbPedal("28-0", echo, "1-2"), usbPedal("24-0", kv, "1-1")});
    EXPECT_EQ(lineup.chosenIdentifier(), "24-0");
    EXPECT_EQ(order(lineup.getTiles()), "24-0 28-0");
    lineup.choose("no-such-port");
    EXPECT_EQ(lineup.chosenIdentifier(), "24-0");

    lineup.update({});
    EXPECT_TRUE(lineup.getTiles().isEmpty());
    EXPECT_EQ(lineup.chosenIdentifier(), "");
}

TEST(PedalLineup, TwinsOfAModelShowWhatTellsThemApart)
{
    Device kv, echo;
    kv.devicename = "KV-20";
    echo.devicename = "SD-Echo";
    PedalLineup lineup;
    lineup.update(
        {usbPedal("20-0", kv, "1-1.2", "1.2.3"),
         usbPedal("24-0", kv, "1-1.3"),
         usbPedal("28-0", echo, "2-1", "0.9.0"),
         {"virtual-7", &kv, PedalIdentity::softwarePort("Virtual MIDI", "KV-20 left"), "KV-20 left", {}}});
    EXPECT_EQ(order(lineup.getTiles()), "20-0[USB 1-1.2  v1.2.3] 24-0[USB 1-1.3] 28-0 virtual-7[KV-20 left]");

    // A model plugged in once needs no label.
    lineup.update({usbPedal("20-0", kv, "1-1.2", "1.2.3"), usbPedal("28-0", echo, "2-1")});
    EXPECT_EQ(order(lineup.getTiles()), "20-0 28-0");
}
