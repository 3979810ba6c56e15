#include "Firmware/CorvantaCloud.h"
#include "Support/PatternGrid.h"
#include "Support/ScreenFixture.h"

using namespace PatternGrid;
using Status = Stompdeck::FirmwareUpdateStatus;

// Every way off the device page leaves nothing of the previous pedal behind.
class DevicePageLeaveTest : public ScreenFixture
{
protected:
    // The KV-20's page on PATTERN, showing a pattern the pedal sent.
    SimulatedPedal& kv20OnPatternPage()
    {
        auto& pedal = plug("KV-20");
        EXPECT_TRUE(openDevicePage());
        click(page().menu.pattern);
        pumpFor(200);
        // Stored in the pedal and read back, as a pattern the pedal really holds.
        CoreController::getInstance()->writePatternEditData(shownPattern());
        EXPECT_TRUE(pumpUntil([&] { return pedal.hasPattern(13); }));
        CoreController::getInstance()->readPatternEditData(13);
        EXPECT_TRUE(pumpUntil([&] { return contentOf(page().pattern.grid) == shown(); }));
        pumpFor(200);
        dialogs.boxes.clear();
        return pedal;
    }

    static Stompdeck::PatterAnimationData shownPattern()
    {
        Stompdeck::PatterAnimationData data;
        data.number = 13;
        data.steps = {16, 1, 1, 1, 1, 1, 1, 64};
        data.patterns = {0x5, 0, 0, 0, 0, 0, 0, 1};
        return data;
    }
    static Content shown() { return {{16, 1, 1, 1, 1, 1, 1, 64}, {0x5, 0, 0, 0, 0, 0, 0, 1}}; }

    void expectLeftClean()
    {
        EXPECT_TRUE(onCarousel());
        EXPECT_FALSE(page().pattern.isVisible());
        EXPECT_TRUE(page().general.isVisible());
        EXPECT_EQ(contentOf(page().pattern.grid), cleared());
        EXPECT_TRUE(page().firmwareVersion.isEmpty());
        EXPECT_EQ(page().footer.version.getText(), "Firmware Version ");
    }
};

TEST_F(DevicePageLeaveTest, UnplugOnPatternLeavesNoPatternPageForTheNextPedal)
{
    open();
    auto& kv20 = kv20OnPatternPage();
    kv20.unplug();
    ASSERT_TRUE(pumpUntil([&] { return onCarousel(); }));
    expectLeftClean();

    // SD-Echo has no PATTERN tab: its page opens on GENERAL, with nothing of the KV-20's grid.
    plug("SD-Echo");
    ASSERT_TRUE(openDevicePage());
    EXPECT_FALSE(page().menu.pattern.isVisible());
    EXPECT_FALSE(page().pattern.isVisible());
    EXPECT_TRUE(page().general.isVisible());
}

TEST_F(DevicePageLeaveTest, EndOfAnUpdateCleansUpAsBackDoes)
{
    open();
    kv20OnPatternPage();
    ASSERT_TRUE(pumpUntil([&] { return page().firmwareVersion.isNotEmpty(); }));
    main->firmwareUpdateStatusChanged(Status::Updating);
    main->firmwareUpdateStatusChanged(Status::Failed);
    expectLeftClean();
}

TEST_F(DevicePageLeaveTest, SetDeviceHidesThePatternPage)
{
    open();
    kv20OnPatternPage();
    // A model without the tab opens on GENERAL; the KV-20 on PATTERN, the tab last shown for it,
    // read afresh; in its boot loader on UPDATE.
    page().setDevice(model("SD-Echo"), false);
    EXPECT_FALSE(page().pattern.isVisible());
    EXPECT_TRUE(page().general.isVisible());
    page().setDevice(model("KV-20"), false);
    EXPECT_TRUE(page().pattern.isVisible());
    EXPECT_TRUE(page().menu.pattern.getToggleState());
    page().setDevice(model("KV-20"), true);
    EXPECT_FALSE(page().pattern.isVisible());
    EXPECT_TRUE(page().update.isVisible());
}

TEST_F(DevicePageLeaveTest, FailedOpenSetsNoPageUpBehindTheCarousel)
{
    open();
    plug("KV-20");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 1; }));
    main->outputIdentifiers.set(carousel().getDeviceArea().selectedIdentifier, "no-such-port");
    click(carousel().getStartedButton);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(onCarousel());
    EXPECT_EQ(page().device, nullptr) << "no page (and no cloud look-up) for a pedal that did not open";
}

// A read that returns nothing leaves a grid that SEND refuses, never the previous pattern under the
// new number.
TEST_F(DevicePageLeaveTest, EmptyPatternReadLeavesANothingReadGridThatSendRefuses)
{
    open();
    auto& pedal = kv20OnPatternPage();
    page().pattern.freq.setSelectedItemIndex(0, juce::sendNotificationAsync); // Bass 2: the pedal has none
    ASSERT_TRUE(pumpUntil([&] { return page().pattern.getPatternNumber() == 1; }));
    pumpFor(300); // the read of pattern 1 and its empty answer
    EXPECT_EQ(contentOf(page().pattern.grid), cleared()) << describe(contentOf(page().pattern.grid));

    click(page().pattern.sendButton);
    pumpFor(300);
    EXPECT_EQ(
        dialogs.shown(),
        juce::StringArray("Warning|Nothing was read for this pattern. Edit or reset it before sending."));
    EXPECT_FALSE(pedal.hasPattern(1));

    // An edit makes it the user's pattern, which SEND then writes.
    dialogs.boxes.clear();
    clickInWindow(page().pattern.grid, centreOf(0, 7), juce::ModifierKeys::leftButtonModifier);
    dialogs.answers.push_back({1, {}}); // "Continue"
    click(page().pattern.sendButton);
    ASSERT_TRUE(pumpUntil([&] { return pedal.hasPattern(1); }));
}

// A page left by an unplug or the end of an update hears nothing more from the cloud client: a later
// application update check that ends with nothing must not show the firmware's "Upgrade failure".
TEST_F(DevicePageLeaveTest, LeftPageNoLongerHearsTheCloudClient)
{
    open();
    for (const bool byUnplug : {true, false})
    {
        SCOPED_TRACE(byUnplug ? "unplug" : "end of an update");
        auto& pedal = plug("KV-20");
        ASSERT_TRUE(openDevicePage());
        pumpFor(200);
        if (byUnplug)
        {
            pedal.unplug();
            ASSERT_TRUE(pumpUntil([&] { return onCarousel(); }));
        }
        else
        {
            main->firmwareUpdateStatusChanged(Status::Updating);
            main->firmwareUpdateStatusChanged(Status::Failed);
            ASSERT_TRUE(onCarousel());
        }
        dialogs.boxes.clear();

        auto* client = CoreController::getInstance()->cloud();
        ASSERT_NE(client, nullptr);
        client->m_bDownloadDone = true;
        client->sendSynchronousChangeMessage();
        pumpFor(100);
        client->m_bDownloadDone = false;
        EXPECT_FALSE(dialogs.shown().joinIntoString("\n").contains("Upgrade failure"))
            << dialogs.shown().joinIntoString("\n");
        if (!byUnplug)
            pedal.unplug();
        pumpFor(200);
    }
}
