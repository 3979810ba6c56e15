#include "App/Screens/DeviceUpdatePageFixture.h"
#include "Support/CoreControllerProbe.h"

#include "Firmware/KeptImage.h"
#include "Log/Common.h"
#include "Screens/UpdateFirmwareWindow.h"

namespace
{
const Packets longImage{{0x04, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0A, 2}, {0x0A, 3}, {0x0A, 4},
                        {0x0A, 5}, {0x0A, 6},    {0x0A, 7}, {0x0A, 8}, {0x0B, 0}};
const juce::String stopTitle = "Stop the update?";
} // namespace

using Reason = UpdateOutcome::Reason;

class UpdateSafety : public DeviceUpdatePage
{
protected:
    UpdateController& engine() { return *CoreControllerProbe::engine(); }
    juce::Button* cancelButton()
    {
        return progressWindow() != nullptr
                   ? dynamic_cast<juce::Button*>(findByName(*progressWindow(), "Cancel"))
                   : nullptr;
    }
    juce::String progressText()
    {
        auto* window = main->getUpdateFirmwareWindow();
        return window != nullptr ? window->getShownText() : juce::String();
    }
};

// A pedal that stops answering: the box says so, at which packet of how many, and what to do.
TEST_F(UpdateSafety, APedalThatStopsAnsweringEndsInABoxThatSaysWhereAndWhatNext)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.silentFromBootLoaderPacket = 2; });
    openUpdatePage();
    engine().replyTimeoutMs = 500;
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    followUpdate(10000);
    EXPECT_EQ(outcome().reason, Reason::noAnswer);
    EXPECT_EQ(
        dialogs.shown(),
        juce::StringArray("Warning|" + Stompdeck::withLogFileNote(
                                           "Upgrade failure\nThe pedal stopped answering at packet 5 of 11. "
                                           "Plug the pedal in again if it is not, and open it: its UPDATE "
                                           "page can finish the update.")));
    // The log holds the end of the update and the box that points to it.
    const auto log = Stompdeck::Log::getLogFile().loadFileAsString();
    EXPECT_TRUE(log.contains("Firmware update failed: The pedal stopped answering at packet 5 of 11."));
    EXPECT_TRUE(
        log.contains("Box \"Warning\": Upgrade failure / The pedal stopped answering at packet 5 of 11."));
    const int sent = pedal.getFirmwarePacketCount();
    pumpFor(700);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), sent) << "nothing more is sent";
}

// An unplug while the pedal writes is an unplug, even when the pedal may take longer to come back
// than to answer: the box does not say it stopped answering.
TEST_F(UpdateSafety, AnUnplugDuringTheUpdateIsReportedAsAnUnplug)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 50; });
    openUpdatePage();
    CoreController::getInstance()->bootLoaderWaitMs = 3000;
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    ASSERT_TRUE(pumpUntil([&] { return pedal.getBootLoaderPackets().size() >= 4; }, 10000));
    // Only now the answer's wait turns short, well below the pedal's time to come back: the packets
    // before it are answered however busy the machine.
    engine().replyTimeoutMs = 300;
    pedal.unplug();
    followUpdate(15000);
    EXPECT_EQ(outcome().reason, Reason::unplugged) << dialogs.shown().joinIntoString(" / ");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("The pedal was disconnected at packet "))
        << dialogs.boxes[0].text;
}

// The progress window names the stage, the packet and the time left, and says not to unplug.
TEST_F(UpdateSafety, TheProgressWindowSaysWhatIsHappening)
{
    open();
    plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 150; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    juce::StringArray seen;
    pumpUntil(
        [&]
        {
            if (const auto text = progressText(); text.isNotEmpty())
                seen.addIfNotAlreadyThere(text);
            return !dialogs.boxes.empty();
        },
        20000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    const auto all = seen.joinIntoString("\n");
    EXPECT_TRUE(all.contains("Restarting into the boot loader: packet 2 of 11")) << all;
    EXPECT_TRUE(all.contains("Writing the firmware: packet ")) << all;
    EXPECT_TRUE(all.contains(" s left.")) << all;
    EXPECT_TRUE(all.contains("Restarting into the new firmware")) << all;
    for (const auto& text : seen)
        EXPECT_TRUE(text.endsWith("Do not unplug the pedal or close the application.")) << text;
}

TEST(UpdateProgressText, TimeLeftComesFromTheMeasuredRate)
{
    UpdateProgressText text;
    EXPECT_FALSE(text.secondsLeft(3, 10, 0).has_value());
    text.sample(3, 1000);
    EXPECT_FALSE(text.secondsLeft(3, 10, 1000).has_value()) << "one sample gives no rate";
    text.sample(5, 2000); // two packets a second
    ASSERT_TRUE(text.secondsLeft(5, 10, 2000).has_value());
    EXPECT_DOUBLE_EQ(*text.secondsLeft(5, 10, 2000), 2.5);
    text.sample(2, 3000); // the boot loader's part started over: a new measure
    EXPECT_FALSE(text.secondsLeft(2, 10, 3000).has_value());
    EXPECT_EQ(UpdateProgressText::describe(UpdateOutcome::Stage::writing, 5, 10, 2.5),
              "Writing the firmware: packet 5 of 10, about 3 s left.\n"
              "Do not unplug the pedal or close the application.");
    EXPECT_EQ(UpdateProgressText::describe(UpdateOutcome::Stage::writing, 5, 500, 125.0),
              "Writing the firmware: packet 5 of 500, about 3 min left.\n"
              "Do not unplug the pedal or close the application.");
}

TEST(UpdateOutcomeText, SuccessNamesTheVersion)
{
    const struct
    {
        const char* reported;
        const char* expected;
        const char* text;
    } cases[] = {
        {"1.3.0", "1.3.0", "Upgrade successfully\nThe pedal reports firmware version 1.3.0."},
        {"", "1.3.0", "Upgrade successfully\nFirmware version 1.3.0 was written to the pedal."},
        {"", "", "Upgrade successfully"},
    };
    for (const auto& c : cases)
    {
        UpdateOutcome outcome;
        outcome.version = c.reported;
        outcome.expectedVersion = c.expected;
        EXPECT_EQ(outcome.successText(), c.text) << c.reported << "/" << c.expected;
    }
}

// Cancel stops at once before anything of the new firmware is written; afterwards it asks, and
// only a confirmed cancel stops the update.
TEST_F(UpdateSafety, CancelAsksOnceFirmwareIsBeingWritten)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 200; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    ASSERT_TRUE(pumpUntil(
        [&] { return pedal.getBootLoaderPackets().size() >= 2 && cancelButton() != nullptr; }, 10000));

    dialogs.answers.push_back({0, {}}); // "Continue"
    click(*cancelButton());
    pumpFor(300);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, stopTitle);
    EXPECT_TRUE(engine().isUpdating()) << "not confirmed: the update goes on";

    dialogs.answers.push_back({1, {}}); // "Stop the update"
    click(*cancelButton());
    followUpdate(5000, 3);
    EXPECT_EQ(outcome().reason, Reason::cancelled);
    EXPECT_EQ(dialogs.shown()[2], failureBox());
    const auto sent = pedal.getReceived().size();
    pumpFor(600);
    EXPECT_EQ(pedal.getReceived().size(), sent) << "nothing is sent after the user was told";
    EXPECT_EQ(pedal.getMode(), SimulatedPedal::Mode::BootLoader);
}

// A question left unanswered does not outlive the update: it closes when the update ends, and
// the result's box is the only one left.
TEST_F(UpdateSafety, AnUnansweredStopQuestionClosesWhenTheUpdateEnds)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 100; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    ASSERT_TRUE(pumpUntil(
        [&] { return pedal.getBootLoaderPackets().size() >= 2 && cancelButton() != nullptr; }, 10000));
    dialogs.holdAsync = true;
    click(*cancelButton());
    ASSERT_TRUE(dialogs.isHeld(stopTitle));

    ASSERT_TRUE(pumpUntil([&] { return dialogs.boxes.size() >= 2; }, 20000));
    EXPECT_EQ(dialogs.shown()[1], successBox("1.3.0"));
    EXPECT_FALSE(dialogs.isHeld(stopTitle));
    EXPECT_EQ(dialogs.closed, juce::StringArray(stopTitle));
    EXPECT_EQ(outcome().reason, Reason::none);
}

// Closing the window (or SIGTERM, SIGINT) asks the same way during an update.
TEST_F(UpdateSafety, AQuitDuringAnUpdateAsksFirst)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 200; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", longImage));
    click(page().update.fileButton);
    ASSERT_TRUE(pumpUntil([&] { return pedal.getBootLoaderPackets().size() >= 2; }, 10000));

    int quits = 0;
    dialogs.answers.push_back({0, {}});
    main->requestQuit([&] { ++quits; });
    pumpFor(200);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(dialogs.shown(),
              juce::StringArray(stopTitle + "|The pedal will stay in its boot loader. The update "
                                            "can be finished later from its UPDATE page."));
    EXPECT_TRUE(engine().isUpdating());

    dialogs.answers.push_back({1, {}});
    main->requestQuit([&] { ++quits; });
    ASSERT_TRUE(pumpUntil([&] { return quits == 1; }));
    EXPECT_FALSE(engine().isUpdating());
    EXPECT_EQ(outcome().reason, Reason::cancelled);
    const auto sent = pedal.getReceived().size();
    pumpFor(600);
    EXPECT_EQ(pedal.getReceived().size(), sent);

    // With no update running, a quit goes at once.
    main->requestQuit([&] { ++quits; });
    EXPECT_EQ(quits, 2);
}

// The kept image is offered as "Resume update" for the pedal in its boot loader only, the update
// runs from it and it goes once the pedal is back on its new firmware; one that fails its check is
// never offered, it is deleted and the page says so.
TEST_F(UpdateSafety, ResumeIsOfferedOnlyForThePedalInItsBootLoader)
{
    open();
    KeptImage kept;
    const auto bytes = FirmwareImage::build(*model("KV-20"), longImage);
    ASSERT_TRUE(kept.keep("KV-20", bytes, "KV-20-1.3.0.syx"));
    expectImage(bytes);
    const auto halfWritten = [](SimulatedPedal::Options& o) { o.halfWritten = true; };

    auto& normal = plug("KV-20");
    auto& half = plug("KV-20", {}, halfWritten);
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 2; }));
    normal.unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 1; }));
    openUpdatePage();
    ASSERT_TRUE(page().update.resumeButton.isVisible());
    EXPECT_EQ(page().update.resumeLabel.getText(), "An interrupted update can be finished: KV-20-1.3.0.syx");
    click(page().update.resumeButton);
    followUpdate(15000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_EQ(half.getBootCount(), 1);
    KeptImage::Found found;
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none) << "removed after the success";
    half.unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));

    // The same image kept for a pedal in its normal firmware: nothing offered.
    ASSERT_TRUE(kept.keep("KV-20", bytes, "KV-20-1.3.0.syx"));
    auto& again = plug("KV-20");
    openUpdatePage();
    EXPECT_FALSE(page().update.resumeButton.isVisible());
    click(page().menu.back);
    again.unplug();
    ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));

    // Damaged: never offered, deleted, and said.
    kept.getFolder().getChildFile("KV-20.syx").replaceWithText("short");
    plug("KV-20", {}, halfWritten);
    openUpdatePage();
    EXPECT_FALSE(page().update.resumeButton.isVisible());
    EXPECT_EQ(page().update.resumeLabel.getText(),
              "The kept firmware image failed its check and was deleted.");
    EXPECT_EQ(kept.find("KV-20", found), KeptImage::Look::none);
}
