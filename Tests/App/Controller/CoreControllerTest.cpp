/*
 * Runs the controller against a simulated pedal on virtual MIDI ports, from opening and the
 * version query through control changes and patterns to firmware updates that succeed, fail or are
 * cancelled. A test sets the options before it plugs the pedal in, then chooses a port and acts on
 * the controller. Answers come back later, so a check on them follows pumpUntil, while a check on
 * what was sent often follows platform.flush. The receiver holds what the controller reported and
 * the pedal what reached it; the engine and the port manager are reached through
 * CoreControllerProbe.
 */
#include "Log/Common.h"
#include "Support/CoreControllerProbe.h"
#include "Support/ControllerFixture.h"

using Status = Stompdeck::FirmwareUpdateStatus;

namespace
{
// Writes the raw bytes as lower-case pairs with a space between them, so controller 7 at value 100
// on the first channel reads "b0 07 64".
juce::String hex(const juce::MidiMessage& m)
{
    return juce::String::toHexString(m.getRawData(), m.getRawDataSize());
}
} // namespace

TEST_F(ControllerFixture, ChoosingThePedalOpensItAndReportsItsVersion)
{
    options.version = {0x00, 1, 2, 3};
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    EXPECT_EQ(controller->getCurrentConnectedDeviceName(), "KV-20 MIDI 1") << "the log keeps the port's name";
    // The answer arrives after choose has returned, and the checks below index into lists that are
    // empty until then.
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    EXPECT_EQ(receiver.events, juce::StringArray({"opened", "version 1.2.3"}));
    EXPECT_EQ(hex(pedal->getReceived()[0]), "f0 00 66 0d 00 01 57 00 08 00 f7");
    // The engine keeps all four numbers of the version, while the reported text above leaves out
    // the leading 0.
    EXPECT_EQ(CoreControllerProbe::engine(*controller)->getFirmwareVersionCode(),
              (std::array<int, 4>{0, 1, 2, 3}));
}

TEST_F(ControllerFixture, ProtocolOnePedalAnswersInTheShortForm)
{
    options.protocol = 1;
    // A zero inside the version has to stay in the text: 0, 2, 0, 7 is reported as "2.0.7".
    options.version = {0x00, 2, 0, 7};
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    EXPECT_EQ(receiver.versions[0], "2.0.7");
}

// A failed open leaves nothing to follow: the port watcher's later looks (the pedal's ports are
// new to it) never reconnect and ask it, until it is chosen again.
TEST_F(ControllerFixture, PortsThatDoNotOpenAreReportedAndNotQueried)
{
    // Counts the port manager's change messages, so that the loop below can wait until a look has
    // really been made instead of sleeping for a guessed time.
    struct Refreshes : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    } refreshes;
    auto& manager = *CoreControllerProbe::ports(*controller);
    manager.addChangeListener(&refreshes); // after the controller's: it hears each look first
    plugPedal();
    ASSERT_TRUE(pumpUntil([&] { return !manager.getCurrentInputDevice().isEmpty(); }));
    const auto input = manager.getCurrentInputDevice()[0].identifier;
    const auto output = manager.getCurrentOutputDevice()[0].identifier;
    // The input exists and the output does not. One good half is not enough, and the failed open
    // must leave no name, identifier or identity behind.
    EXPECT_FALSE(controller->setCurrentConnectedDeviceByIdentifier(input, "no such port", params()));
    EXPECT_EQ(receiver.openResults, juce::Array<bool>{false});
    EXPECT_TRUE(controller->getCurrentConnectedDeviceName().isEmpty());
    EXPECT_TRUE(controller->getCurrentInputIdentifier().isEmpty());
    EXPECT_FALSE(controller->getCurrentIdentity().isKnown());
    for (int look = 0; look < 3; ++look)
    {
        const int before = refreshes.count;
        // Forces another look although no port has changed; the count taken just before shows when
        // its message has gone out.
        manager.deviceListChanged = true;
        ASSERT_TRUE(pumpUntil([&] { return refreshes.count > before; }));
    }
    // Anything still on its way has to arrive first, or the empty list below would prove nothing.
    platform.flush();
    EXPECT_TRUE(pedal->getReceived().isEmpty());
    EXPECT_EQ(receiver.openResults, juce::Array<bool>{false}) << "never opened again by itself";
    EXPECT_FALSE(controller->setCurrentConnectedDeviceByIdentifier("", "x", params()));

    ASSERT_TRUE(controller->setCurrentConnectedDeviceByIdentifier(input, output, params()));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); })) << "the user's next open is asked";
    // The listener is a local of this test and the manager outlives it, so it has to be taken off
    // before the test returns.
    manager.removeChangeListener(&refreshes);
}

TEST_F(ControllerFixture, ControlChangesGoOutSingleAndAsFourteenBitPairs)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    // The fraction is cut off, not rounded: 100.9 goes out as 100, which is 0x64 below.
    EXPECT_TRUE(controller->setControlChangeParameter({7}, 100.9));
    EXPECT_TRUE(controller->setControlChangeParameter({12, 44}, 1000.0));
    // Without a controller number there is nothing to send: the call returns false and adds no
    // message to the four counted below.
    EXPECT_FALSE(controller->setControlChangeParameter({}, 5.0));
    platform.flush();
    const auto received = pedal->getReceived();
    ASSERT_EQ(received.size(), 4); // version query first
    EXPECT_EQ(hex(received[1]), "b0 07 64");
    // A pair splits the value into two 7-bit parts: 1000 = 7 * 128 + 104. The low part, 104
    // (0x68), goes first on controller 44 (0x2c), then the high part, 7, on controller 12 (0x0c).
    EXPECT_EQ(hex(received[2]), "b0 2c 68");
    EXPECT_EQ(hex(received[3]), "b0 0c 07");
}

TEST_F(ControllerFixture, PatternWrittenAndReadBack)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    Stompdeck::PatterAnimationData pattern;
    pattern.number = 13;
    // Includes a value with just the top one of its 64 bits set, and the steps below run from 1 to
    // 64, so a bit lost while packing into 7-bit SysEx data would show up in the comparison.
    pattern.patterns = {0xFF, 0x0F0F, 1, 0, 0x8000000000000000ull, 3, 5, 7};
    pattern.steps = {8, 16, 1, 64, 64, 2, 3, 4};
    controller->writePatternEditData(pattern);
    // The read below waits for this reply, so it cannot overtake the write it is meant to check.
    ASSERT_TRUE(pumpUntil([&] { return !receiver.writeReplies.isEmpty(); }));
    EXPECT_EQ(receiver.writeReplies[0], 0);

    controller->readPatternEditData(13);
    ASSERT_TRUE(pumpUntil([&] { return !receiver.readReplies.empty(); }));
    EXPECT_EQ(receiver.readReplies[0].first, 0);
    EXPECT_EQ(receiver.readReplies[0].second, pattern);

    controller->readPatternEditData(14); // nothing stored there
    ASSERT_TRUE(pumpUntil([&] { return receiver.readReplies.size() == 2; }));
    // A failed read still produces a reply, with a non-zero code and default data, so nothing of
    // pattern 13 may be left in it.
    EXPECT_NE(receiver.readReplies[1].first, 0);
    EXPECT_EQ(receiver.readReplies[1].second, Stompdeck::PatterAnimationData{});
}

TEST_F(ControllerFixture, ReplyModeUpdateFollowsThePedalIntoItsBootLoaderAndBack)
{
    options.versionAfterUpdate = {0x00, 1, 3, 0};
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    writeImage({{0x04, 0}, {0x06, 0}, {0x03, 0x30}, {0x0A, 0}, {0x0A, 0}, {0x0A, 0}, {0x0B, 0}});

    juce::Array<float> progress;
    controller->startUpdateFirmware(firmwareFile.getFile());
    progress.add(controller->getUpdateView().progress);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // Progress is sampled on each poll and stored when it differs from the last sample,
            // which leaves a list of the values passed through.
            const auto p = controller->getUpdateView().progress;
            if (p != progress.getLast())
                progress.add(p);
            return statusIs(Status::Succeeded);
        },
        10000));
    // The whole list is compared, so a status reported twice, or a passing Failed during the
    // restart, would break the test.
    EXPECT_EQ(receiver.statuses, (juce::Array<Status>{Status::Updating, Status::Succeeded}));
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 7);
    // One packet of the seven in the image is 1/7; after the update the progress is back at 0, not
    // left at 1.
    EXPECT_TRUE(progress.contains(1.0f / 7.0f));
    EXPECT_FLOAT_EQ(controller->getUpdateView().progress, 0.0f);

    const auto log = Stompdeck::Log::getLogFile().loadFileAsString();
    EXPECT_TRUE(log.contains("CoreController::changeListenerCallback-- switch to KV-20 Bootloader")) << log;

    // Looks for the new version anywhere in the list, because "1.2.3" from the first open is
    // already there.
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.3.0"); }, 5000))
        << "the pedal is asked again once it is back on its normal ports";
    EXPECT_TRUE(controller->isConnectedPortOf("KV-20"));
}

// What the page checked is what goes: a file rewritten after it was read changes neither what the
// pedal gets nor the copy kept for a resume.
TEST_F(ControllerFixture, AnImageReadOnceIsWhatIsSentAndKeptWhateverItsFileBecomes)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    writeImage({{0x04, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0A, 2}, {0x0B, 0}});
    const auto image = Stompdeck::UpdateImage::read(firmwareFile.getFile());
    ASSERT_EQ(image.check(params()), Stompdeck::FirmwareFileProblem::none);
    // Taken before the file is overwritten, as the reference for the kept copy.
    const auto checked = image.bytes();
    // Built for the same address but with other packets, so reading the file a second time would
    // give different bytes.
    const auto other =
        FirmwareImage::build(options.address, {{0x04, 0}, {0x03, 0x30}, {0x0A, 9}, {0x0B, 9}}, {7});
    ASSERT_TRUE(firmwareFile.getFile().replaceWithData(other.getData(), other.getSize()));

    controller->startUpdateFirmware(image);
    KeptImage::Found kept;
    // Nothing is pumped after the start, so the copy has to be in its file by the time
    // startUpdateFirmware returns.
    ASSERT_EQ(controller->findKeptImage(kept), KeptImage::Look::found);
    juce::MemoryBlock keptBytes;
    ASSERT_TRUE(kept.image.loadFileAsData(keptBytes));
    EXPECT_EQ(keptBytes, checked);
    // The pedal boots only the image it expects: the one that was checked.
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded) || statusIs(Status::Failed); }, 10000));
    // The wait above ends on Failed too, so a failure prints the engine's own reason instead of
    // just running out of time.
    EXPECT_TRUE(statusIs(Status::Succeeded))
        << CoreControllerProbe::engine(*controller)->getOutcome().failureText();
    EXPECT_EQ(pedal->getHalfWrittenCount(), 0);
}

TEST_F(ControllerFixture, NoReplyUpdateSendsEveryPacketAfterItsPause)
{
    options.replyMode = false; // sits in its boot loader and answers nothing
    plugPedal();
    ASSERT_TRUE(choose("KV-20 Bootloader"));
    writeImage({{0x0A, 0}, {0x0A, 0}, {0x0B, 0}});
    controller->startUpdateFirmwareWithNoReplyFromDevice(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 5000));
    EXPECT_EQ(receiver.statuses, (juce::Array<Status>{Status::Updating, Status::Succeeded}));
    // The pedal answers nothing, so it is the pause after a packet that lets the next one go,
    // through to the third.
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 3);
}

TEST_F(ControllerFixture, SingleMessageNoReplyUpdateSimulatesItsProgress)
{
    options.replyMode = false;
    plugPedal();
    ASSERT_TRUE(choose("KV-20 Bootloader"));
    // With a single packet there are no steps to count, so progress can move during this pause
    // alone. It is made long enough for the five reads below to fall inside it.
    CoreControllerProbe::engine(*controller)->noReplyPauseMs = 1500;
    writeImage({{0x0B, 0}});
    controller->startUpdateFirmwareWithNoReplyFromDevice(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return pedal->getFirmwarePacketCount() == 1; }));
    float last = controller->getUpdateView().progress;
    for (int i = 0; i < 5; ++i)
    {
        // The loop does not pump between reads, so progress has to rise without it, and it must
        // stay below 1 until the pause is over.
        const float next = controller->getUpdateView().progress;
        EXPECT_GT(next, last);
        EXPECT_LT(next, 1.0f);
        last = next;
    }
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 5000));
}

TEST_F(ControllerFixture, BootLoaderThatNeverAppearsEndsInDisconnectAndFailure)
{
    options.bootLoaderNeverAppears = true;
    // Shortens the wait to keep the test quick; the elapsed time and the number of list reports
    // below are both measured against it.
    controller->bootLoaderWaitMs = 1500;
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage({{0x03, 0x30}, {0x0A, 0}, {0x0B, 0}});
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return pedal->getMode() == SimulatedPedal::Mode::Off; }));
    const int listsBefore = receiver.portListChanges;
    // Read once the pedal is seen to be off, so the time spent sending the first packet does not
    // count towards the wait.
    const auto goneAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Failed); }, 8000))
        << receiver.events.joinIntoString(", ") << " / " << controller->getCurrentConnectedDeviceName();
    EXPECT_TRUE(controller->getCurrentConnectedDeviceName().isEmpty());
    EXPECT_EQ(controller->getCurrentConnection(), nullptr);
    EXPECT_EQ(CoreControllerProbe::engine(*controller)->getQueuedMessageCount(), 0);
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - goneAt, 1500.0) << "it waited for the boot loader";
    // The refresh that misses the pedal, then one each tick while it waits for the boot loader.
    EXPECT_GE(receiver.portListChanges - listsBefore, 1500 / 200);
}

// A boot loader slower than the controller's wait: a model whose description allows for it is
// followed, one whose description says nothing fails.
TEST_F(ControllerFixture, ABootLoaderWaitInTheDescriptionWinsOverTheDefault)
{
    // With 0 the controller's own 1000 ms applies, which is shorter than the 2500 ms restart, so
    // the update fails. With 6000 the description's wait covers the restart and it succeeds.
    for (const int modelWaitMs : {0, 6000})
    {
        SCOPED_TRACE(modelWaitMs);
        options.restartDelayMs = 2500;
        controller->bootLoaderWaitMs = 1000;
        plugPedal();
        auto described = params();
        described.bootLoaderWaitMs = modelWaitMs;
        auto& manager = *CoreControllerProbe::ports(*controller);
        ASSERT_TRUE(pumpUntil([&] { return manager.getCurrentPairs().size() == 1; }));
        const auto pair = manager.getCurrentPairs()[0];
        // Opened by identifier so that the changed description is the one handed to the
        // controller.
        ASSERT_TRUE(controller->setCurrentConnectedDeviceByIdentifier(
            pair.input.info.identifier, pair.output.info.identifier, described));
        writeImage({{0x03, 0x30}, {0x0A, 0}, {0x0B, 0}});
        // The first round ends in Failed, which must not be taken for the result of the second.
        receiver.statuses.clear();
        controller->startUpdateFirmware(firmwareFile.getFile());
        ASSERT_TRUE(
            pumpUntil([&] { return statusIs(Status::Failed) || statusIs(Status::Succeeded); }, 20000));
        EXPECT_TRUE(statusIs(modelWaitMs > 0 ? Status::Succeeded : Status::Failed));
        controller->disconnect();
        pedal.reset();
        // The next round waits for exactly one pair, and the old pedal's pair would satisfy that
        // if it were still listed.
        ASSERT_TRUE(pumpUntil([&] { return manager.getCurrentPairs().isEmpty(); }));
    }
}

TEST_F(ControllerFixture, CancelMidUpdateDisconnectsAndFails)
{
    // Keeps the answer to the first packet outstanding while the update is cancelled. The 500 ms
    // pumped afterwards are longer than this, so a late answer has time to arrive and must not
    // release packet two.
    options.replyLatencyMs = 300;
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage({{0x04, 0}, {0x04, 0}, {0x04, 0}, {0x04, 0}});
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Updating); }));
    controller->disconnect();
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Failed); }));
    pumpFor(500);
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 1) << "nothing more goes out after the cancel";
}

TEST_F(ControllerFixture, RepliesFromAnotherAddressAreIgnored)
{
    options.wrongAddress = true;
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage({{0x04, 0}, {0x04, 0}});
    controller->startUpdateFirmware(firmwareFile.getFile());
    pumpFor(600);
    EXPECT_TRUE(receiver.versions.isEmpty());
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 1) << "a foreign acknowledgement releases nothing";
    // Foreign answers neither move the update on nor end it: after 600 ms it is still waiting for
    // its own pedal.
    EXPECT_TRUE(CoreControllerProbe::engine(*controller)->isUpdating());
}

TEST_F(ControllerFixture, UnpluggingTheCurrentPedalDisconnectsAfterTheListsAreReported)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    const int before = receiver.portListChanges;
    pedal->unplug();
    ASSERT_TRUE(pumpUntil([&] { return controller->getCurrentConnectedDeviceName().isEmpty(); }, 2000));
    // Checked as soon as the name is empty, so the list change must have been reported by then,
    // not afterwards.
    EXPECT_GT(receiver.portListChanges, before);
    EXPECT_EQ(controller->getCurrentConnection(), nullptr);
}

// A file given by the page that yields nothing starts nothing: the engine never asks for a file of
// its own, so a second pick can never end as a success with nothing sent.
TEST_F(ControllerFixture, EmptyFileFromThePageStartsNothingAndAsksForNoOtherFile)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage({{0x04, 0}}); // what a second chooser would offer
    const juce::TemporaryFile empty{".syx"};
    // Holds no SysEx message, so there is no packet to send.
    empty.getFile().replaceWithText("nothing");
    // Points the chooser at a usable image, so if the engine did ask, an update would start and
    // the checks below would see it.
    chooser->path = firmwareFile.getFile().getFullPathName();
    controller->startUpdateFirmware(empty.getFile());
    controller->startUpdateFirmwareWithNoReplyFromDevice(empty.getFile());
    pumpFor(600);
    EXPECT_EQ(chooser->asked, 0);
    EXPECT_TRUE(receiver.statuses.isEmpty());
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 0);
    EXPECT_FALSE(CoreControllerProbe::engine(*controller)->isUpdating());
}
