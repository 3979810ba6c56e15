/*
 * Runs firmware updates by clicking through the real UPDATE page while simulated pedals take the
 * packets, then checks both ends: the boxes shown and what the pedal received. The usual order is
 * open, plug, openUpdatePage, queue a file in dialogs.files, click the file button, then
 * followUpdate, which pumps messages until the closing box. Answers for choosers and boxes are
 * queued before the click that needs them. Version replies, tiles and windows turn up while
 * messages are pumped, so tests wait with pumpUntil before relying on them. Other tests cover
 * version comparison, refused files, cancelling, unplugging and golden images.
 */
#include "App/Screens/DeviceUpdatePageFixture.h"
#include "Support/CoreControllerProbe.h"

#include "Log/Common.h"
#include "Screens/UpdateFirmwareWindow.h"
#include "Support/GoldenImage.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A reference, so nothing is copied and the size is read only when a test runs.
const Packets& replyModeImage = FirmwareImage::replyMode;
} // namespace

// The full round trip of a pedal that starts on its normal ports: switch to the boot loader,
// write, restart, then report the new version.
TEST_F(DeviceUpdatePage, SelectFileUpdatesThePedalThroughItsBootLoaderAndBack)
{
    open();
    auto& pedal = plug("KV-20");
    openUpdatePage();
    // The version arrives by a reply from the pedal after the page opens, so it has to be pumped
    // for.
    ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == "1.2.3"; }));
    ASSERT_TRUE(page().update.fileButton.isVisible());
    EXPECT_FALSE(page().update.fileButton.getBounds().isEmpty());

    // The file must be queued before the click, because the chooser takes its answer from this
    // queue; with an empty queue it acts as cancelled.
    dialogs.files.push_back(writeImage("KV-20", replyModeImage));
    click(page().update.fileButton);
    EXPECT_EQ(dialogs.chooserTitles, juce::StringArray("Select the .syx file..."));
    const auto run = followUpdate(15000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_TRUE(run.windowRan);
    EXPECT_GT(run.highest, 0.0f);
    EXPECT_FALSE(main->isProgressWindowRunning());
    EXPECT_TRUE(onCarousel());
    // An exact count: a packet skipped or sent twice would both show up here.
    EXPECT_EQ(pedal.getFirmwarePacketCount(), static_cast<int>(replyModeImage.size()));
    const auto log = Stompdeck::Log::getLogFile().loadFileAsString();
    EXPECT_TRUE(log.contains("switch to KV-20 Bootloader"));

    // Back on its normal ports, the pedal reports the new version on its page.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // The id is looked up with contains first. A missing entry would otherwise read as
            // false and pass for a pedal that has left its boot loader.
            const auto id = carousel().getDeviceArea().selectedIdentifier;
            return pedal.getMode() == SimulatedPedal::Mode::Normal && tileCount() == 1 &&
                   main->bootLoaderPorts.contains(id) && !main->bootLoaderPorts[id];
        }));
    ASSERT_TRUE(openDevicePage());
    EXPECT_TRUE(pumpUntil([&] { return page().footer.version.getText() == "Firmware Version 1.3.0"; }))
        << page().footer.version.getText();
}

// This model is already in its boot loader when plugged in, so there is no switch and no version
// to wait for before the update starts.
TEST_F(DeviceUpdatePage, NoReplyModelUpdatesFromAFileWithoutAnswers)
{
    open();
    auto& pedal = plug("SD-Fuzz");
    openUpdatePage();
    ASSERT_EQ(pedal.getMode(), SimulatedPedal::Mode::BootLoader);
    // Set before the click that starts the update. The pause counts towards the 10 s that
    // followUpdate allows.
    CoreControllerProbe::engine()->noReplyPauseMs = 200;
    ASSERT_TRUE(page().update.fileButton.isVisible());

    dialogs.files.push_back(writeImage("SD-Fuzz", {{0x0A, 0}, {0x0A, 0}, {0x0B, 0}}));
    click(page().update.fileButton);
    const auto run = followUpdate(10000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray(successBox("1.3.0")));
    EXPECT_TRUE(run.windowRan);
    EXPECT_TRUE(onCarousel());
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 3);
    ASSERT_TRUE(pumpUntil([&] { return pedal.getMode() == SimulatedPedal::Mode::Normal; }));
    // Asks the pedal itself rather than the page. The displayed version comes from the last three
    // bytes, so 0x00, 1, 3, 0 is 1.3.0.
    EXPECT_EQ(pedal.getVersion(), (std::array<std::uint8_t, 4>{0x00, 1, 3, 0}));
}

// No file is queued here, which is how the chooser reports a cancel.
TEST_F(DeviceUpdatePage, ChooserCancelledStartsNothing)
{
    open();
    auto& pedal = plug("KV-20");
    openUpdatePage();
    // The page's own version query may arrive before or after this count is taken, hence the
    // allowance of one message below.
    const auto before = pedal.getReceived().size();
    click(page().update.fileButton);
    // There is no event to wait for when nothing should happen, so this gives a wrongly started
    // update time to show itself.
    pumpFor(300);
    EXPECT_EQ(dialogs.chooserTitles.size(), 1);
    EXPECT_FALSE(main->isProgressWindowRunning());
    EXPECT_FALSE(CoreControllerProbe::engine()->isUpdating());
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
    EXPECT_LE(pedal.getReceived().size() - before, 1) << "at most the version query";
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(onDevicePage());
}

TEST_F(DeviceUpdatePage, UpdateNowWithoutCloudInformationOnlySaysItIsTheLatest)
{
    open();
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == "1.2.3"; }));
    EXPECT_FALSE(page().update.updateButton.isVisible()) << "no cloud information: nothing offered";
    // The button is hidden, but the click still reaches its handler, which must answer with a box
    // and not start an update.
    click(page().update.updateButton);
    EXPECT_EQ(dialogs.shown(), juce::StringArray("Tips|It is the latest version now!"));
    EXPECT_EQ(dialogs.boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(page().update.waitingWindow, nullptr);
    EXPECT_FALSE(main->isProgressWindowRunning());
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
}

// The pedal accepts the switch but its boot loader ports never turn up, so the update has to end
// by the engine's own time limit.
TEST_F(DeviceUpdatePage, BootLoaderThatNeverAppearsEndsInUpgradeFailure)
{
    open();
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.bootLoaderNeverAppears = true; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", {{0x03, 0x30}, {0x0A, 0}, {0x0B, 0}}));
    // The 20 s given to followUpdate below must outlast the engine's wait for the boot loader, or
    // the box would be missed.
    click(page().update.fileButton);
    const auto run = followUpdate(20000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray(failureBox()));
    EXPECT_EQ(outcome().reason, UpdateOutcome::Reason::noBootLoader);
    EXPECT_TRUE(run.windowRan);
    EXPECT_FALSE(main->isProgressWindowRunning());
    EXPECT_TRUE(onCarousel());
    // Of the three packets only the first goes out; the two after it need the boot loader that
    // never came.
    EXPECT_EQ(pedal.getFirmwarePacketCount(), 1);
}

TEST_F(DeviceUpdatePage, CancelInTheProgressWindowFailsAndSendsNothingMore)
{
    open();
    // With 300 ms for each reply, six packets take about 1.8 s, which leaves time to find the
    // window and cancel part way.
    auto& pedal = plug("KV-20", {}, [](SimulatedPedal::Options& o) { o.replyLatencyMs = 300; });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", Packets(6, {0x04, 0})));
    click(page().update.fileButton);
    // The window opens some time after the click, and its Cancel button can only be looked up once
    // it is the current modal component.
    ASSERT_TRUE(pumpUntil([&] { return progressWindow() != nullptr; }));
    auto* cancel = dynamic_cast<juce::Button*>(findByName(*progressWindow(), "Cancel"));
    ASSERT_NE(cancel, nullptr);
    click(*cancel);
    // Only one box is expected: at this point the cancel asks for no confirmation, unlike the
    // cancel after firmware has been written further down.
    followUpdate(5000);

    EXPECT_EQ(dialogs.shown(), juce::StringArray(failureBox()));
    EXPECT_EQ(outcome().reason, UpdateOutcome::Reason::cancelled);
    EXPECT_TRUE(onCarousel());
    const int sent = pedal.getFirmwarePacketCount();
    EXPECT_LT(sent, 6);
    // Longer than two reply delays, so a sender that was still running would have sent at least
    // one more packet by now.
    pumpFor(800);
    EXPECT_EQ(pedal.getFirmwarePacketCount(), sent) << "nothing more goes out after the cancel";
}

// Checks the page's and the footer's comparison against one table, so that the two can't drift
// apart.
TEST_F(DeviceUpdatePage, VersionComparisonAndItsLogLines)
{
    // Counts the comparison lines in the whole log. Callers take the difference of two counts,
    // since the log also holds earlier lines.
    const auto comparisonLines = [](const juce::File& file)
    {
        int n = 0;
        for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
            n += line.contains("arr_ver[i]:") ? 1 : 0;
        return n;
    };
    struct Case
    {
        const char* current;
        const char* latest;
        bool latestAlready;
        // Comparison stops at the first pair that differs: 1.3 against 1.2.9 is settled by 3 over
        // 2, so two pairs. Equal versions go through all three, and a fourth number is never
        // reached. Text such as "a" counts as 0, so a.b against 0.1 is 0 = 0, then 0 < 1: two
        // pairs, not the latest.
        int logLines; // compared pairs
    };
    // The footer's rule: the first three numbers, a missing one counting as 0.
    const Case cases[] = {
        {"1.2.3", "1.2.10", false, 3}, {"1.3", "1.2.9", true, 2},     {"2.0.0", "1.9.9", true, 1},
        {"1.2.3", "1.2.3", true, 3},   {"1.2.4", "1.2.3", true, 3},   {"a.b", "0.1", false, 2},
        {"1.2.0", "1.3", false, 2},    {"1.2.3.9", "1.2.3", true, 3},
    };
    open();
    auto& update = page().update;
    const auto logFile = Stompdeck::Log::getLogFile();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.current) + " vs " + c.latest);
        const int before = comparisonLines(logFile);
        EXPECT_EQ(update.isLastestVersion(c.current, c.latest), c.latestAlready);
        juce::String latest(c.latest);
        // The footer compares with its own stored version, so that has to be set for each case.
        page().footer.currentVersion = c.current;
        // The footer answers the opposite question, whether the other version is newer, hence the
        // negation.
        EXPECT_EQ(page().footer.isLatestVersionThanCurrent(latest), !c.latestAlready)
            << "page and footer agree";
        // Counted after both comparisons have run, so the pairs may be logged once only, not by
        // page and footer alike.
        EXPECT_EQ(comparisonLines(logFile) - before, c.logLines);
    }
    const auto log = logFile.loadFileAsString();
    // As text "10" sorts before "3", which would turn this result round.
    EXPECT_TRUE(log.contains("arr_ver[i]:3 arr_cloud[i]:10")) << "the numbers, not the texts";
    EXPECT_TRUE(log.contains("arr_ver[i]:2 arr_cloud[i]:1"));
}

TEST_F(DeviceUpdatePage, GoldenBeforeAndAfterTheVersionArrives)
{
    struct Case
    {
        const char* model;
        const char* version; // empty: a boot loader, which reports none
        const char* golden;
    };
    const Case cases[] = {
        {"KV-20", "1.2.3", "update-page-KV-20-version"},
        {"SD-Fuzz", "", "update-page-SD-Fuzz-boot-loader"},
    };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        auto& pedal = plug(c.model);
        openUpdatePage();
        // A pedal in its boot loader reports no version, so waiting for one would only time out.
        if (juce::String(c.version).isNotEmpty())
        {
            ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == c.version; }));
        }
        // Lets the page settle, so the picture doesn't catch it half updated.
        pumpFor(300);
        const auto result = compareWithGolden(renderComponent(page().update), c.golden);
        EXPECT_TRUE(result.matches) << result.message;
        // Leaves the page and removes the pedal before the next round, because openUpdatePage
        // opens the first tile, which must be the new pedal's.
        click(page().menu.back);
        pedal.unplug();
        ASSERT_TRUE(pumpUntil([&] { return tileCount() == 0; }));
    }
}

TEST_F(DeviceUpdatePage, GoldenOfTheProgressWindowHalfWay)
{
    open();
    // The interval is static and shared by every window of this class, so the old value is kept to
    // be put back.
    const int savedPoll = UpdateFirmwareWindow::pollMs;
    UpdateFirmwareWindow::pollMs = 60000; // the engine is idle: its progress must not overwrite ours
    {
        // The inner scope destroys the window before the polling interval is put back.
        UpdateFirmwareWindow window;
        window.launchThread();
        window.setProgress(0.5);
        window.setStatusMessage(UpdateProgressText::describe(UpdateOutcome::Stage::writing, 4, 8, 12.0));
        pumpFor(1200); // the bar moves towards its value over a few hundred milliseconds
        auto* alert = window.getAlertWindow();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isCurrentlyModal());
        const auto result = compareWithGolden(renderComponent(*alert), "progress-window-half");
        EXPECT_TRUE(result.matches) << result.message;
    }
    UpdateFirmwareWindow::pollMs = savedPoll;
}

// JUCE draws a progress value outside 0 to 1 as a moving busy bar, which is what 1.1 is for. The
// cases place the change between 0.01, still busy, and 0.02, shown as it is.
TEST(UpdateFirmwareWindow, BusyBarUntilTheFirstRealProgress)
{
    const std::pair<float, double> cases[] = {
        {0.0f, 1.1}, {0.01f, 1.1}, {0.02f, 0.02}, {0.5f, 0.5}, {1.0f, 1.0}};
    for (const auto& [engine, shown] : cases)
    {
        SCOPED_TRACE(engine);
        // The tolerance is needed because 0.02f widened to double differs from 0.02 by about
        // 4.5e-10.
        EXPECT_NEAR(UpdateFirmwareWindow::shownProgress(engine), shown, 1e-6);
    }
}

TEST_F(DeviceUpdatePage, VersionTextFollowsThePedal)
{
    open();
    plug("KV-20");
    openUpdatePage();
    auto& label = page().update.versionLabel;
    ASSERT_TRUE(pumpUntil([&] { return label.getText() == "Your current version is 1.2.3"; }))
        << label.getText();
    // An empty version stands for a pedal that reported none. The label changes within the call,
    // so no pumping is needed.
    page().setFirmwareVersion({});
    EXPECT_EQ(label.getText(), "Can't get the firmware version");
}

// A file the pedal cannot use is refused on the page, with the reason, before anything starts.
TEST_F(DeviceUpdatePage, UnusableFilesAreRefusedWithABoxThatSaysWhy)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    // A TemporaryFile can't delete a directory that still has files in it. Declared after folder,
    // this guard is destroyed first and empties it, also when an ASSERT returns early.
    struct RemoveFolder
    {
        juce::File f;
        ~RemoveFolder() { f.deleteRecursively(); }
    } removeFolder{folder.getFile()};
    const juce::TemporaryFile empty{".syx"};
    empty.getFile().replaceWithText("no sysex in here");
    const juce::TemporaryFile foreign{".syx"};
    // The same packets as a working KV-20 image but under another address, so the address alone is
    // the ground for refusal.
    const auto echoImage = FirmwareImage::build({0x00, 0x01, 0x5A}, replyModeImage, {0x01});
    foreign.getFile().replaceWithData(echoImage.getData(), echoImage.getSize());
    // A named pipe nobody writes to would block its reader for ever.
    const auto pipe = folder.getFile().getChildFile("x.syx");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Firmware images are far smaller: one byte over 16 MiB, sparse.
    const auto huge = folder.getFile().getChildFile("huge.syx");
    {
        // The block closes the stream, which writes out its buffer, before truncate changes the
        // file's length.
        juce::FileOutputStream out(huge);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(out.write(echoImage.getData(), echoImage.getSize()));
    }
    // Here truncate lengthens the file, to 16777217 bytes, without writing the added part to disk.
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), 16 * 1024 * 1024 + 1), 0);

    struct Case
    {
        juce::File file;
        const char* text;
    };
    const Case cases[] = {
        {folder.getFile(), "The file cannot be read. Nothing was sent to the device."},
        {folder.getFile().getChildFile("missing.syx"),
         "The file cannot be read. Nothing was sent to the device."},
        {empty.getFile(), "The file holds no firmware messages. Nothing was sent to the device."},
        {foreign.getFile(), "The file is not firmware for KV-20. Nothing was sent to the device."},
        {pipe, "The file is not a regular file. Nothing was sent to the device."},
        {huge, "The file is larger than 16 MiB, more than any firmware. Nothing was sent to the device."},
    };
    open();
    auto& pedal = plug("KV-20");
    openUpdatePage();
    ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == "1.2.3"; }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFullPathName());
        // Cleared each round, so that the checks below see this file's box and chooser only.
        dialogs.boxes.clear();
        dialogs.chooserTitles.clear();
        dialogs.files.push_back(c.file);
        click(page().update.fileButton);
        pumpFor(300);
        EXPECT_EQ(dialogs.shown(), juce::StringArray(juce::String("Error|") + c.text));
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ(dialogs.chooserTitles.size(), 1) << "the engine asks for no file of its own";
        EXPECT_FALSE(main->isProgressWindowRunning());
        EXPECT_FALSE(CoreControllerProbe::engine()->isUpdating());
        // The pedal stays plugged in throughout, so its count covers the earlier files as well.
        EXPECT_EQ(pedal.getFirmwarePacketCount(), 0);
        EXPECT_TRUE(onDevicePage());
    }
}

// Cancel while the last packet awaits its reply is not a success: the update never completed.
TEST_F(DeviceUpdatePage, CancelWhileTheLastPacketAwaitsItsReplyIsAFailure)
{
    open();
    auto& pedal = plug("KV-20", {},
                       [](SimulatedPedal::Options& o)
                       {
                           // Packets are numbered from 0, so the last one is size - 1.
                           o.dropReplyToPacket = static_cast<int>(replyModeImage.size()) - 1;
                           // Keeps the pedal from restarting by itself, which could settle the
                           // update before the cancel is clicked.
                           o.neverLeaveBootLoader = true;
                       });
    openUpdatePage();
    dialogs.files.push_back(writeImage("KV-20", replyModeImage));
    click(page().update.fileButton);
    // Once the pedal has counted every packet, the missing reply is all the update still waits
    // for.
    ASSERT_TRUE(
        pumpUntil([&] { return pedal.getFirmwarePacketCount() == static_cast<int>(replyModeImage.size()); }));
    ASSERT_TRUE(pumpUntil([&] { return progressWindow() != nullptr; }));
    pumpFor(300);
    EXPECT_TRUE(dialogs.boxes.empty()) << "no reply, no verdict yet";
    auto* cancel = dynamic_cast<juce::Button*>(findByName(*progressWindow(), "Cancel"));
    ASSERT_NE(cancel, nullptr);
    dialogs.answers.push_back({1, {}}); // firmware was written: the cancel is confirmed
    click(*cancel);
    // Two boxes are awaited, since the question whether to stop counts as the first and the
    // failure as the second.
    followUpdate(5000, 2);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, "Stop the update?");
    EXPECT_EQ(dialogs.shown()[1], failureBox());
    EXPECT_EQ(outcome().reason, UpdateOutcome::Reason::cancelled);
    EXPECT_TRUE(onCarousel());
}

// An unplug in the pause after the last message of a no-reply update is not a success either.
TEST_F(DeviceUpdatePage, UnplugInTheFinalPauseOfANoReplyUpdateIsAFailure)
{
    open();
    auto& pedal = plug("SD-Fuzz", {}, [](SimulatedPedal::Options& o) { o.neverLeaveBootLoader = true; });
    openUpdatePage();
    // Far longer than the 10 s followUpdate waits, so the pause can't simply run out: the box can
    // only come from the unplug being noticed.
    CoreControllerProbe::engine()->noReplyPauseMs = 60000;
    CoreController::getInstance()->bootLoaderWaitMs = 2000; // for its return as a restarted pedal
    dialogs.files.push_back(writeImage("SD-Fuzz", {{0x0B, 0}}));
    click(page().update.fileButton);
    // The image has a single packet, so from here on the update is in its final pause.
    ASSERT_TRUE(pumpUntil([&] { return pedal.getFirmwarePacketCount() == 1; }));
    pedal.unplug();
    followUpdate(10000);
    EXPECT_EQ(dialogs.shown(), juce::StringArray(failureBox()));
    EXPECT_EQ(outcome().reason, UpdateOutcome::Reason::notBooted);
    EXPECT_TRUE(onCarousel());
}

// A file says nothing of its version: the pedal back on the version it had before ends in the
// Warning box, one on another version in the success box, and one that was in its boot loader (no
// version before) in the success box.
TEST_F(DeviceUpdatePage, APedalBackOnItsOldVersionAfterAFileEndsInTheWarningBox)
{
    struct Case
    {
        const char* what;
        // What the pedal reports after the update; the text is built from the last three bytes, as
        // in 1.3.0 for 0x00, 1, 3, 0.
        std::array<std::uint8_t, 4> after;
        bool inBootLoader;
        bool warns;
    };
    const Case cases[] = {
        {"another version", {0x00, 1, 3, 0}, false, false},
        {"the version before", {0x00, 1, 2, 3}, false, true},
        {"the version before, from the boot loader", {0x00, 1, 2, 3}, true, false},
    };
    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        auto& pedal = plug("KV-20", {},
                           [&](SimulatedPedal::Options& o)
                           {
                               o.versionAfterUpdate = c.after;
                               o.startInBootLoader = c.inBootLoader;
                           });
        openUpdatePage();
        if (!c.inBootLoader)
        {
            // The version must have been read before the update starts, or there would be nothing
            // to compare the later one with.
            ASSERT_TRUE(pumpUntil([&] { return page().update.firmwareVersion == "1.2.3"; }));
        }
        dialogs.files.push_back(writeImage("KV-20", replyModeImage));
        click(page().update.fileButton);
        followUpdate(15000);

        UpdateOutcome expected;
        expected.version =
            juce::String(c.after[1]) + "." + juce::String(c.after[2]) + "." + juce::String(c.after[3]);
        expected.versionBefore = c.inBootLoader ? "" : "1.2.3";
        // Checks the table against the outcome's own rule: versionDiffers is true for 1.2.3 after
        // 1.2.3, and false for 1.3.0 after 1.2.3 or when no earlier version is known.
        EXPECT_EQ(expected.versionDiffers(), c.warns);
        EXPECT_EQ(dialogs.shown(),
                  juce::StringArray((c.warns ? "Warning|" : "Congratulations|") + expected.successText()));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon,
                  c.warns ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon);
        pedal.unplug();
        // The next round plugs in a new pedal, which must be the only tile on the carousel.
        ASSERT_TRUE(pumpUntil([&] { return onCarousel() && tileCount() == 0; }));
    }
}
