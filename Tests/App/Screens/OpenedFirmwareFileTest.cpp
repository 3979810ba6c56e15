// A firmware file opened with the application ("stompdeck FILE.syx"): offered on the UPDATE page
// of a pedal of its model, started only by the user's click, through the checks of "Select file".
#include "App/Screens/DeviceUpdatePageFixture.h"
#include "Support/CoreControllerProbe.h"

namespace
{
const Packets& replyModeImage = FirmwareImage::replyMode;
} // namespace

TEST_F(DeviceUpdatePage, AnOpenedFileWaitsForAPedalOfItsModelAndStartsOnlyOnTheClick)
{
    open();
    const auto file = writeImage("KV-20", replyModeImage);
    main->openFirmwareFile(file);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().joinIntoString("\n");

    // A pedal of another model opens nothing.
    plug("SD-Echo");
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 1; }));
    pumpFor(300);
    EXPECT_TRUE(onCarousel());

    auto& pedal = plug("KV-20");
    ASSERT_TRUE(pumpUntil([&] { return onDevicePage(); }));
    EXPECT_EQ(page().device, model("KV-20"));
    EXPECT_TRUE(page().update.isVisible());
    EXPECT_TRUE(page().menu.update.getToggleState());
    EXPECT_TRUE(page().update.offeredFileButton.isVisible());
    EXPECT_EQ(page().update.offeredFileLabel.getText(), "Opened: " + file.getFileName());
    EXPECT_EQ(main->getWaitingFirmwareFile(), juce::File());
    // Nothing is sent before the click, however long the page stands.
    ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == "1.2.3"; }));
    pumpFor(300);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
    EXPECT_FALSE(CoreControllerProbe::engine()->isUpdating());

    click(page().update.offeredFileButton);
    followUpdate(15000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_EQ(pedal.getFirmwarePacketCount(), static_cast<int>(replyModeImage.size()));
    EXPECT_TRUE(dialogs.chooserTitles.isEmpty()) << "no chooser for a file already chosen";
}

// The click runs the checks of "Select file" again: a file that went bad meanwhile is refused, and
// a file for no known model is refused at once.
TEST_F(DeviceUpdatePage, AnOpenedFileIsCheckedAsAChosenOneIs)
{
    open();
    const auto file = writeImage("KV-20", replyModeImage);
    main->openFirmwareFile(file);
    auto& pedal = plug("KV-20");
    ASSERT_TRUE(pumpUntil([&] { return onDevicePage() && page().update.offeredFileButton.isVisible(); }));
    ASSERT_TRUE(file.replaceWithText("no sysex in here"));
    click(page().update.offeredFileButton);
    pumpFor(300);
    EXPECT_EQ(
        dialogs.shown(),
        juce::StringArray("Error|The file holds no firmware messages. Nothing was sent to the device."));
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
    EXPECT_FALSE(main->isProgressWindowRunning());

    dialogs.boxes.clear();
    click(page().menu.back);
    ASSERT_TRUE(pumpUntil([&] { return onCarousel(); }));
    main->openFirmwareFile(file);
    EXPECT_EQ(dialogs.shown(),
              juce::StringArray("Error|" + file.getFullPathName() +
                                " is not a firmware file for any model this application knows."));
    pumpFor(300);
    EXPECT_TRUE(onCarousel());
}
