/*
 * Drives the main window with simulated pedals and checks what the user gets to see: carousel
 * tiles, the device page behind them and the message boxes. A typical test opens the window, plugs
 * pedals in, pumps messages until the tiles are there and then clicks its way on. Port changes and
 * replies arrive asynchronously and are waited for, while the effect of a click is mostly checked
 * straight after it. Update statuses and pattern replies are in places handed to the window
 * directly, so no real transfer has to run. Boxes are answered from a script and recorded in
 * dialogs.boxes for comparison.
 */
#include "Support/ScreenFixture.h"

#include "Firmware/UpdateController.h"
#include "Screens/UpdateFirmwareWindow.h"

namespace
{
using Status = Stompdeck::FirmwareUpdateStatus;
} // namespace

class MainComponentTest : public ScreenFixture
{
protected:
    // The count must match exactly: waiting for 1 does not succeed while two tiles are shown.
    // Assert the result, because tiles only appear while messages are pumped, and the steps that
    // follow need them.
    bool waitForTiles(int n)
    {
        return pumpUntil([&] { return tileCount() == n; });
    }

    void getStarted() { click(carousel().getStartedButton); }
};

TEST_F(MainComponentTest, RecognisedPedalOpensItsPageShowsItsVersionAndBackReturns)
{
    open();
    EXPECT_TRUE(onCarousel());
    EXPECT_FALSE(carousel().getStartedButton.isVisible());

    plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    EXPECT_EQ(carousel().getFoot().message, "KV-20 Detected");
    EXPECT_TRUE(carousel().getStartedButton.isVisible());
    EXPECT_FALSE(carousel().getIndicator().isVisible());
    // Half a second of messages gives a rotation timer that was left running, or started again by
    // the new tile, time to show itself.
    pumpFor(500);
    EXPECT_FALSE(carousel().isTimerRunning()) << "the rotation goes on behind the tiles";

    getStarted();
    ASSERT_TRUE(onDevicePage());
    EXPECT_EQ(main->currentDevice, model("KV-20"));
    EXPECT_TRUE(page().menu.general.getToggleState());
    EXPECT_TRUE(page().general.isVisible());
    // The version comes in a reply from the pedal, so it is pumped for. The update page is then
    // checked without a wait, so its label must be filled no later than the footer.
    ASSERT_TRUE(pumpUntil([&] { return page().footer.version.getText() == "Firmware Version 1.2.3"; }))
        << page().footer.version.getText();
    EXPECT_EQ(page().update.versionLabel.getText(), "Your current version is 1.2.3");

    click(page().menu.back);
    EXPECT_TRUE(onCarousel());
    // BACK must undo what opening the page set: the device, its identifier, the connection and the
    // version text, of which only the fixed prefix stays.
    EXPECT_EQ(main->currentDevice, nullptr);
    EXPECT_TRUE(main->currentIdentifier.isEmpty());
    EXPECT_TRUE(CoreController::getInstance()->getCurrentConnectedDeviceName().isEmpty());
    EXPECT_EQ(page().footer.version.getText(), "Firmware Version ");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainComponentTest, BootLoaderNameInAnotherCaseOpensTheUpdatePage)
{
    open();
    // The second argument is the port name. Its model part differs from "KV-20" in case alone, and
    // the tile must still map to that model.
    plug("KV-20", "kv-20 BOOTLOADER");
    ASSERT_TRUE(waitForTiles(1));
    // Both maps are keyed by the identifier of the selected tile, so one key gives the boot loader
    // flag and the model.
    const auto id = carousel().getDeviceArea().selectedIdentifier;
    EXPECT_TRUE(main->bootLoaderPorts[id]);
    EXPECT_EQ(main->recognisedDevices[id], model("KV-20"));

    getStarted();
    ASSERT_TRUE(onDevicePage());
    EXPECT_TRUE(page().update.isVisible());
    EXPECT_FALSE(page().general.isVisible());
    EXPECT_TRUE(page().menu.update.getToggleState());
    EXPECT_TRUE(page().menu.update.isVisible()) << "a pedal in its boot loader can always be updated";
    EXPECT_FALSE(page().menu.pattern.isVisible());
    EXPECT_FALSE(page().menu.general.isVisible());
}

TEST_F(MainComponentTest, UnrecognisedPortIsOfferedAndOpensAsTheChosenModel)
{
    open();
    // This port name holds no model name, so the pedal gets no tile and is listed in the foot of
    // the carousel instead.
    plug("KV-20", "USB MIDI Interface");
    ASSERT_TRUE(pumpUntil([&] { return main->unrecognisedDevices.size() == 1; }));
    EXPECT_EQ(tileCount(), 0);
    auto& foot = carousel().getFoot();
    auto* button = dynamic_cast<juce::Button*>(findByName(foot, "Unrecognized devices"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(foot.unrecognizedNames, juce::StringArray("USB MIDI Interface MIDI 1"))
        << "the port's own name";

    // Cancel first: nothing happens.
    click(*button);
    // The box of this first click stays recorded, which is why two boxes are counted further down.
    pumpFor(50);
    EXPECT_TRUE(onCarousel());

    // Then "Get Start" with the port and KV-20, which is loaded first, second or third.
    const int kv20 = foot.supportDevices.indexOf("KV-20");
    // 1 is the value of the "Get Start" button; the numbers after it are the rows chosen in the
    // "midi" and "device" lists. Row 0 is the only unrecognised port.
    dialogs.answers.push_back({1, {0, kv20}});
    click(*button);
    ASSERT_TRUE(pumpUntil([&] { return onDevicePage(); }));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const auto& box = dialogs.boxes.back();
    EXPECT_EQ(box.title, "Select a device");
    EXPECT_EQ(box.text, "Please select an unrecognized device.");
    EXPECT_EQ(box.icon, juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ(box.lists.size(), 2u);
    EXPECT_EQ(box.lists[0].first, "midi");
    EXPECT_EQ(box.lists[1].first, "device");
    EXPECT_EQ(box.lists[1].second, foot.supportDevices);
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0], std::make_pair(juce::String("Get Start"), 1));
    EXPECT_EQ(box.buttons[1], std::make_pair(juce::String("Cancel"), 0));
    EXPECT_EQ(main->currentDevice, model("KV-20"));
}

TEST_F(MainComponentTest, SecondTileOpensTheSecondPedal)
{
    open();
    plug("KV-20");
    plug("SD-Echo");
    ASSERT_TRUE(waitForTiles(2));
    auto& area = carousel().getDeviceArea();
    EXPECT_TRUE(area.selectorItems[0]->getToggleState());
    EXPECT_FALSE(area.selectorItems[1]->getToggleState());
    // The order of the tiles is not taken for granted: here and in the last check the names are
    // read from the tiles instead of being written out.
    EXPECT_EQ(carousel().getFoot().message, area.selectorItems[0]->deviceName + " Detected");

    auto second = area.selectorItems[1];
    click(*second);
    EXPECT_TRUE(second->getToggleState());
    EXPECT_FALSE(area.selectorItems[0]->getToggleState());
    getStarted();
    ASSERT_TRUE(onDevicePage());
    EXPECT_EQ(main->currentDevice->devicename, second->deviceName);
}

TEST_F(MainComponentTest, PortThatCannotOpenShowsErrorThenCarousel)
{
    open();
    plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    const auto id = carousel().getDeviceArea().selectedIdentifier;
    // The tile stays, but its output now points at an identifier that no port has, so opening
    // fails at the moment of the click.
    main->outputIdentifiers.set(id, "no-such-port");
    getStarted();
    EXPECT_TRUE(onCarousel());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].text,
              Stompdeck::withLogFileNote(
                  "Failed to open the midi device, the midi device maybe has been occupied by other "
                  "applications. Quit other applications and then try again."));
    EXPECT_EQ(dialogs.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(main->currentDevice, nullptr);
    EXPECT_TRUE(CoreController::getInstance()->getCurrentConnectedDeviceName().isEmpty());
}

TEST_F(MainComponentTest, UnplugOnThePageReturnsToCarouselUnlessAnUpdateRuns)
{
    open();
    auto& pedal = plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    getStarted();
    ASSERT_TRUE(onDevicePage());
    pedal.unplug();
    ASSERT_TRUE(pumpUntil([&] { return onCarousel(); }));
    EXPECT_EQ(tileCount(), 0);
    EXPECT_TRUE(carousel().getIndicator().isVisible());
    EXPECT_TRUE(carousel().getFoot().message.isEmpty());

    pedal.plugIn();
    ASSERT_TRUE(waitForTiles(1));
    getStarted();
    ASSERT_TRUE(onDevicePage());
    // The status is passed in by hand and no packets are sent: the Updating state alone has to
    // hold the page open.
    main->firmwareUpdateStatusChanged(Status::Updating);
    ASSERT_TRUE(main->isProgressWindowRunning());
    pedal.unplug();
    // The tile going away proves that the unplug was noticed. The 300 ms after it leave room for a
    // late return to the carousel, which the next check would catch.
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
    pumpFor(300);
    EXPECT_TRUE(onDevicePage());
    main->firmwareUpdateStatusChanged(Status::Failed);
    EXPECT_TRUE(onCarousel());
}

TEST_F(MainComponentTest, FinalUpdateStatusShowsItsBoxAndReturnsToCarousel)
{
    struct Case
    {
        Status status;
        const char* title;
        juce::String text;
        juce::MessageBoxIconType icon;
    };
    // No transfer runs here, so the expected failure text is that of a default UpdateOutcome.
    // withLogFileNote is applied on this side too, which keeps the test independent of the wording
    // of the note.
    const Case cases[] = {
        {Status::Succeeded, "Congratulations", "Upgrade successfully", juce::MessageBoxIconType::InfoIcon},
        {Status::Failed, "Warning",
         Stompdeck::withLogFileNote("Upgrade failure\n" + UpdateOutcome{}.failureText()),
         juce::MessageBoxIconType::WarningIcon},
    };
    open();
    plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Each round ends on the carousel with the pedal still plugged in, so the next one can
        // press the button again. Clearing first makes the count of one box hold for this round
        // alone.
        dialogs.boxes.clear();
        getStarted();
        ASSERT_TRUE(onDevicePage());
        // Updating is what brings up the progress window; without it, the check below that the
        // window is no longer running would prove nothing.
        main->firmwareUpdateStatusChanged(Status::Updating);
        main->firmwareUpdateStatusChanged(c.status);
        EXPECT_TRUE(onCarousel());
        EXPECT_FALSE(main->isProgressWindowRunning());
        EXPECT_TRUE(CoreController::getInstance()->getCurrentConnectedDeviceName().isEmpty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, c.title);
        EXPECT_EQ(dialogs.boxes[0].text, c.text);
        EXPECT_EQ(dialogs.boxes[0].icon, c.icon);
        ASSERT_EQ(dialogs.boxes[0].buttons.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].buttons[0].first, "OK");
    }
}

TEST_F(MainComponentTest, PatternRepliesShowTheirBoxes)
{
    open();
    // No pedal is plugged in, as the box follows from the reply code: 0 gives the success box and
    // 5 the failure box, in the order the replies came.
    main->writePatternDeviceReply(0);
    main->writePatternDeviceReply(5);
    EXPECT_EQ(dialogs.shown(),
              juce::StringArray({"Tips|Send pattern successfully!", "Warning|Send pattern failure"}));
}

TEST_F(MainComponentTest, TabsFollowTheConnectedModel)
{
    open();
    plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    getStarted();
    ASSERT_TRUE(onDevicePage());
    struct Case
    {
        const char* model;
        bool updateMode;
        bool pattern, update, general;
    };
    // KV-20 is connected; SD-Fuzz updates without replies, so its UPDATE shows anyway. In its boot
    // loader a pedal has UPDATE alone.
    const Case cases[] = {
        {"KV-20", false, true, true, true},
        {"SD-Echo", false, false, false, true},
        {"SD-Fuzz", false, false, true, true},
        {"KV-20", true, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.model) + (c.updateMode ? " update mode" : ""));
        // setDevice is called on the page itself, so the connected pedal stays the KV-20 while the
        // page is given other models.
        page().setDevice(model(c.model), c.updateMode);
        EXPECT_EQ(page().menu.pattern.isVisible(), c.pattern);
        EXPECT_EQ(page().menu.update.isVisible(), c.update);
        EXPECT_EQ(page().menu.general.isVisible(), c.general);
        // The page on show follows the mode, not the tabs: SD-Fuzz has an UPDATE tab, yet opens on
        // GENERAL because its updateMode is false.
        EXPECT_EQ(page().update.isVisible(), c.updateMode);
        EXPECT_EQ(page().general.isVisible(), !c.updateMode);
    }
}

TEST_F(MainComponentTest, PatternTabAsksForPatternOneAndShowsTheReply)
{
    open();
    auto& pedal = plug("KV-20");
    ASSERT_TRUE(waitForTiles(1));
    getStarted();
    ASSERT_TRUE(onDevicePage());
    // Counted before the click, since opening the page may already have sent messages; only a
    // higher count shows that the tab itself asked for something.
    const auto before = pedal.getReceived().size();
    click(page().menu.pattern);
    EXPECT_TRUE(page().pattern.isVisible());
    EXPECT_FALSE(page().general.isVisible());
    ASSERT_TRUE(pumpUntil([&] { return pedal.getReceived().size() > before; }));

    Stompdeck::PatterAnimationData data;
    data.number = 13;
    data.steps = {16, 1, 1, 1, 1, 1, 1, 64};
    // 0x5 sets bits 0 and 2 of the first mask. The last row has 64 steps and its mask sets bit 63,
    // the highest there is, so a mask cut to 32 bits on the way would show up in masks[7].
    data.patterns = {0x5, 0, 0, 0, 0, 0, 0, 1ull << 63};
    // The leading 0 is the success code. No messages are pumped between this call and the checks,
    // so the pedal's own answer cannot replace the data: number 13 must show as "Mid" and "2".
    main->readPatternDeviceReply(0, data);
    EXPECT_EQ(page().pattern.freq.getText(), "Mid");
    EXPECT_EQ(page().pattern.pattern.getText(), "2");
    unsigned char steps[8];
    unsigned long long masks[8];
    page().pattern.grid.getPatterns(steps, masks);
    EXPECT_EQ(masks[0], 0x5ull);
    EXPECT_EQ(masks[7], 1ull << 63);
    EXPECT_EQ(steps[0], 16);

    // BACK clears the grid; a pattern reply on another page is ignored.
    click(page().menu.back);
    page().pattern.grid.getPatterns(steps, masks);
    EXPECT_EQ(masks[0], 0ull);
    // The same data again: if it were let through, masks[0] would be 0x5 once more.
    main->readPatternDeviceReply(0, data);
    page().pattern.grid.getPatterns(steps, masks);
    EXPECT_EQ(masks[0], 0ull);
}

TEST(DeviceFooter, NewerVersionRuleUsesTheFirstThreeNumbers)
{
    struct Case
    {
        const char* current;
        const char* latest;
        bool newer;
    };
    const Case cases[] = {
        {"1.10.0", "1.9.5", false},  {"1.2", "1.2.1", true},   {"1.2.3.9", "1.2.3", false},
        {"1.2.3", "1.2.3.9", false}, {"1.0.4", "2.0.0", true}, {"2.0.0", "1.9.9", false},
        {"1.2.3", "1.2.10", true},   {"", "0.0.1", true},      {"abc", "1", true},
    };
    DeviceFooterComponent footer;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.current) + " vs " + c.latest);
        footer.currentVersion = c.current;
        juce::String latest(c.latest);
        EXPECT_EQ(footer.isLatestVersionThanCurrent(latest), c.newer);
    }
}

// Needs the window system's keyboard focus, which windows of other tests on the same display would
// take: runs alone (Tests/CMakeLists.txt).
class CarouselKeyboard : public MainComponentTest
{
};

TEST_F(CarouselKeyboard, ArrowsMoveBetweenTheTilesAndStopAtTheEnds)
{
    open();
    plug("KV-20");
    plug("SD-Echo");
    ASSERT_TRUE(waitForTiles(2));
    auto& area = carousel().getDeviceArea();
    // Focus is asked for again on each try, as the window system may not grant it at once.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            area.selectorItems[0]->grabKeyboardFocus();
            return area.selectorItems[0]->hasKeyboardFocus(false);
        }));
    // Keys go in through the window's peer, so JUCE routes them by keyboard focus as it does real
    // ones. Calling a tile directly would not show that the focus moved along.
    auto* peer = area.getPeer();
    ASSERT_NE(peer, nullptr);
    // Right is pressed twice with the same tile expected: the first press goes from 0 to 1, the
    // second finds no further tile and changes nothing. Left then goes back to 0. With two tiles,
    // 1 - selected is the other one.
    for (const auto& [code, selected] :
         {std::pair{juce::KeyPress::rightKey, 1}, std::pair{juce::KeyPress::rightKey, 1},
          std::pair{juce::KeyPress::leftKey, 0}})
    {
        peer->handleKeyPress(juce::KeyPress(code));
        EXPECT_TRUE(area.selectorItems[selected]->getToggleState());
        EXPECT_FALSE(area.selectorItems[1 - selected]->getToggleState());
        EXPECT_EQ(area.selectedIdentifier, area.selectorItems[selected]->getComponentID());
        EXPECT_TRUE(area.selectorItems[selected]->hasKeyboardFocus(false));
    }
}
