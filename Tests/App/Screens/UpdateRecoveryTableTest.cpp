#include "App/Screens/DeviceUpdatePageFixture.h"
#include "Support/CoreControllerProbe.h"

#include "Screens/UpdateFirmwareWindow.h"

#include <iostream>

namespace
{
// Two application packets, the restart, and eight boot-loader packets, each different.
const Packets recoveryImage{{0x04, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0A, 2}, {0x0A, 3},
                            {0x0A, 4}, {0x0A, 5},    {0x0A, 6}, {0x0A, 7}, {0x0B, 0}};
constexpr int bootLoaderPackets = 8;
constexpr int applicationSide = -1; // the first packet, before the restart

enum class Kind
{
    unplug,
    silence,
    cancel,
    quit,
    failureReply
};

const char* nameOf(Kind kind)
{
    switch (kind)
    {
    case Kind::unplug:
        return "unplug";
    case Kind::silence:
        return "silence";
    case Kind::cancel:
        return "cancel";
    case Kind::quit:
        return "quit and start again";
    case Kind::failureReply:
        return "failure reply";
    }
    return "";
}
} // namespace

// For every kind of interruption at packets across the image, through the real screens: the
// update ends in a box that says what happened, and "Resume update" (or, for an interruption
// before the restart, the same file again) then gets the whole image into the pedal.
class UpdateRecovery : public DeviceUpdatePage
{
protected:
    SimulatedPedal* pedal = nullptr;

    void SetUp() override
    {
        DeviceUpdatePage::SetUp();
        savedPoll = UpdateFirmwareWindow::pollMs;
    }
    void TearDown() override
    {
        UpdateFirmwareWindow::pollMs = savedPoll;
        DeviceUpdatePage::TearDown();
    }

    void configure()
    {
        auto* controller = CoreController::getInstance();
        // Short waits keep the table quick; a sanitizer's build needs them longer for the same pedal.
        controller->bootLoaderWaitMs = 1500 * slowBuildFactor;
        CoreControllerProbe::engine(*controller)->replyTimeoutMs = 2000 * slowBuildFactor;
    }

    // Whether the pedal has taken the packet the row interrupts at.
    bool reached(Kind kind, int at) const
    {
        if (kind == Kind::failureReply)
            return true; // the refused packet is not kept: its box tells
        return at == applicationSide ? pedal->getFirmwarePacketCount() >= 1
                                     : pedal->getBootLoaderPackets().size() > at;
    }

    void quitAndStartAgain()
    {
        bool quit = false;
        main->requestQuit([&] { quit = true; });
        ASSERT_TRUE(pumpUntil([&] { return quit; }));
        window.reset();
        main = nullptr;
        CoreController::getInstance()->releaseInstance();
        pumpFor(100);
        MidiDeviceManager::runOnceSoftStart = false; // a new process looks at the ports once
        open();
        configure();
    }

    bool openPedalsPage()
    {
        // The pedal may be restarting: its tile counts once it has stayed for a while.
        const auto settled = [&]
        {
            if (pedal->getMode() == SimulatedPedal::Mode::Off || tileCount() != 1)
                return false;
            const auto mode = pedal->getMode();
            pumpFor(600);
            return pedal->getMode() == mode && tileCount() == 1;
        };
        if (!pumpUntil(settled, 10000))
            return false;
        click(carousel().getStartedButton);
        if (!onDevicePage())
            return false;
        if (!page().update.isVisible())
            click(page().menu.update);
        return page().update.isVisible();
    }

    // Ends a row: its pedal goes with everything it had scheduled, so that nothing of it reaches
    // the next row.
    void leave()
    {
        if (onDevicePage())
            click(page().menu.back);
        pedal = nullptr;
        pedals.clear();
        pedalPorts.clear();
        pumpUntil([&] { return tileCount() == 0; });
        pumpFor(200);
    }

    void runRows(Kind kind);

    // Runs one row; true when the pedal ended up booting the whole image.
    bool recovers(Kind kind, int at, juce::String& what)
    {
        const auto file = writeImage("KV-20", recoveryImage);
        pedal = &plug("KV-20", {},
                      [&](SimulatedPedal::Options& o)
                      {
                          o.restartDelayMs = 200;
                          o.replyLatencyMs = 80; // so that the row interrupts where it says
                          if (kind == Kind::silence && at == applicationSide)
                              o.dropReplyToPacket = 0;
                          else if (kind == Kind::silence)
                              o.silentFromBootLoaderPacket = at;
                          if (kind == Kind::failureReply)
                              o.failAtBootLoaderPacket = at;
                      });
        openUpdatePage();
        dialogs.boxes.clear();
        dialogs.answers.clear();
        dialogs.files.push_back(file);
        click(page().update.fileButton);
        if (!pumpUntil([&] { return reached(kind, at); }, 10000))
        {
            what = "never reached the packet";
            return false;
        }

        switch (kind)
        {
        case Kind::unplug:
            pedal->unplug();
            break;
        case Kind::cancel:
        {
            if (!pumpUntil([&] { return progressWindow() != nullptr; }))
                return false;
            if (at != applicationSide)
                dialogs.answers.push_back({1, {}}); // "Stop the update"
            if (auto* cancel = dynamic_cast<juce::Button*>(findByName(*progressWindow(), "Cancel")))
                click(*cancel);
            break;
        }
        case Kind::quit:
            dialogs.answers.push_back({1, {}});
            quitAndStartAgain();
            break;
        case Kind::silence:
        case Kind::failureReply:
            break;
        }

        if (kind != Kind::quit)
        {
            // A confirmed cancel shows its question first.
            followUpdate(10000, kind == Kind::cancel && at != applicationSide ? 2 : 1);
            const auto shown = dialogs.shown();
            const auto last = shown.isEmpty() ? juce::String() : shown[shown.size() - 1];
            // Cut at its last packet, the pedal may have taken the whole image: then it says so.
            if (last == successBox("1.3.0") && pedal->getBootCount() == 1)
                return true;
            if (!last.startsWith("Warning|Upgrade failure\n"))
            {
                what = "box: " + last;
                return false;
            }
        }
        // The user plugs a pedal that went, or power-cycles a silent one.
        if (kind == Kind::unplug || kind == Kind::silence)
        {
            pedal->unplug();
            pedal->plugIn();
        }

        // Back on its page: resumed from the kept image in its boot loader, or, interrupted before
        // its restart, updated again from the same file.
        if (!openPedalsPage())
        {
            what = "its page did not open: " + juce::String(tileCount()) + " tiles, mode " +
                   juce::String(static_cast<int>(pedal->getMode())) + ", boxes " +
                   dialogs.shown().joinIntoString(" / ") + ", on the carousel " +
                   juce::String(onCarousel() ? 1 : 0);
            return false;
        }
        dialogs.boxes.clear();
        // Cut at its last packet, the pedal may already run the new image: the same file again
        // then leaves it on the version it had before, and the box says so rather than a success.
        const bool ranTheImage =
            pedal->getBootCount() > 0 && pedal->getMode() == SimulatedPedal::Mode::Normal;
        if (pedal->getMode() == SimulatedPedal::Mode::BootLoader)
        {
            if (!page().update.resumeButton.isVisible())
            {
                what = "no Resume update";
                return false;
            }
            click(page().update.resumeButton);
        }
        else
        {
            // The page compares the version after with the one it shows, once the pedal gave it.
            if (ranTheImage &&
                !pumpUntil(
                    [&]
                    { return page().update.versionLabel.getText().startsWith("Your current version is"); }))
            {
                what = "no version shown";
                return false;
            }
            dialogs.files.push_back(file);
            click(page().update.fileButton);
        }
        followUpdate(15000);
        const bool booted = dialogs.shown() == juce::StringArray(ranTheImage ? sameVersionBox("1.3.0")
                                                                             : successBox("1.3.0")) &&
                            pedal->getBootCount() >= 1;
        if (!booted)
            what = dialogs.shown().joinIntoString(" / ") + " (booted " + juce::String(pedal->getBootCount()) +
                   " times, half-written " + juce::String(pedal->getHalfWrittenCount()) + ")";
        return booted;
    }

private:
    int savedPoll = 100;
};

// One kind of interruption at every sampled packet; each kind starts from a fresh window and
// controller.
void UpdateRecovery::runRows(Kind kind)
{
    open();
    configure();
    const int positions[] = {
        applicationSide,      0, 1, bootLoaderPackets / 4, bootLoaderPackets / 2, bootLoaderPackets - 2,
        bootLoaderPackets - 1};
    int recovered = 0;
    int rows = 0;
    juce::StringArray failures;
    for (const int at : positions)
    {
        if (kind == Kind::failureReply && at == applicationSide)
            continue; // only the boot loader answers with a code
        ++rows;
        juce::String what;
        if (recovers(kind, at, what))
            ++recovered;
        else
            failures.add(juce::String(nameOf(kind)) + " at " + juce::String(at) + ": " + what);
        leave();
    }
    std::cout << nameOf(kind) << ": recovered " << recovered << "/" << rows << std::endl;
    EXPECT_EQ(recovered, rows) << failures.joinIntoString("\n");
}

TEST_F(UpdateRecovery, AnUnplugAtAnyPacketIsRecovered)
{
    runRows(Kind::unplug);
}

TEST_F(UpdateRecovery, APedalFallenSilentAtAnyPacketIsRecovered)
{
    runRows(Kind::silence);
}

TEST_F(UpdateRecovery, AConfirmedCancelAtAnyPacketIsRecovered)
{
    runRows(Kind::cancel);
}

TEST_F(UpdateRecovery, AQuitAndRestartAtAnyPacketIsRecovered)
{
    runRows(Kind::quit);
}

TEST_F(UpdateRecovery, AFailureCodeAtAnyPacketIsRecovered)
{
    runRows(Kind::failureReply);
}
