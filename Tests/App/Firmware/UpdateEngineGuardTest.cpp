#include "App/Firmware/UpdateEngineFixture.h"

using Reason = UpdateOutcome::Reason;

// One packet in flight at most: only a reply of the right kind that came after the packet left
// releases the next one.
TEST_F(UpdateEngine, RepliesThatDoNotAnswerThePacketInFlightReleaseNothing)
{
    struct Case
    {
        const char* what;
        const char* port;
        std::function<void(UpdateController&)> replies;
        size_t sent; // packets out afterwards
    };
    const Case cases[] = {
        {"one reply", "KV-20 Bootloader",
         [](UpdateController& e) { e.replyReceived(answer(0x01), UpdateEngine::now() + 0.01); }, 2},
        {"a reply twice", "KV-20 Bootloader",
         [](UpdateController& e)
         {
             const auto at = UpdateEngine::now() + 0.01;
             while (UpdateEngine::now() <= at) // the second packet leaves after both replies came
             {
             }
             e.replyReceived(answer(0x01), at);
             e.replyReceived(answer(0x01), at); // came with the first, before the second packet left
         },
         2},
        {"a reply from before the packet left", "KV-20 Bootloader",
         [](UpdateController& e) { e.replyReceived(answer(0x01), UpdateEngine::now() - 1000.0); }, 1},
        {"an application reply to a boot-loader packet", "KV-20 Bootloader",
         [](UpdateController& e) { e.replyReceived(answer(0x03), UpdateEngine::now() + 0.01); }, 1},
        {"a boot-loader reply to an application packet", "KV-20",
         [](UpdateController& e) { e.replyReceived(answer(0x01), UpdateEngine::now() + 0.01); }, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine.resetUpdateOriginalState();
        pumpFor(5);
        host = FakeHost{};
        host.portName = c.port;
        const bool bootLoader = juce::String(c.port).contains("Bootloader");
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(
            image,
            std::vector<std::pair<int, int>>(4, bootLoader ? std::pair{0x0A, 0} : std::pair{0x04, 0}))));
        engine.updateFirmware();
        engine.updateFirmware(); // a second start sends nothing while a packet is in flight
        ASSERT_EQ(host.sentTypes.size(), 1u);
        c.replies(engine);
        EXPECT_EQ(host.sentTypes.size(), c.sent);
    }
}

TEST_F(UpdateEngine, ASecondImageIsRefusedWhileAnUpdateRuns)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, {{0x0A, 0}, {0x0A, 0}, {0x0B, 0}})));
    engine.updateFirmware();
    juce::TemporaryFile other{".syx"};
    EXPECT_FALSE(
        engine.loadFirmwareFile2Cache(writeImage(other, std::vector<std::pair<int, int>>(9, {0x0A, 0}))));
    juce::Array<Stompdeck::FirmwareItem> items;
    items.add({});
    items.getReference(0).downloaded = 1;
    items.getReference(0).data = std::make_unique<juce::MemoryBlock>(
        FirmwareImage::build({0x00, 0x01, 0x57}, FirmwareImage::Packets(9, {0x0A, 0}), {0x01}));
    EXPECT_FALSE(engine.setFirmwareFilesData(items));
    EXPECT_EQ(engine.getTotalMessageCount(), 3);
    EXPECT_EQ(engine.getQueuedMessageCount(), 2);
    replies(3);
    newVersionAnswers();
    EXPECT_TRUE(lastStatusIs(Status::Succeeded));
    EXPECT_EQ(host.sentTypes.size(), 3u);
}

// The watchdog: a packet not answered in time, a boot loader that never appears and a pedal that
// never comes back with a version each end the update as Failed, and nothing more is sent.
TEST_F(UpdateEngine, SilenceEndsTheUpdateAsFailedAndNothingMoreIsSent)
{
    struct Case
    {
        const char* what;
        const char* port;
        FirmwareImage::Packets packets;
        int engineTimeoutMs, modelTimeoutMs;
        int replies;
        Reason reason;
        int packet;
    };
    const Case cases[] = {
        {"second packet unanswered",
         "KV-20",
         {{0x04, 0}, {0x04, 0}, {0x04, 0}},
         300,
         0,
         1,
         Reason::noAnswer,
         2},
        {"the model's own time", "KV-20", {{0x04, 0}, {0x04, 0}}, 600000, 300, 0, Reason::noAnswer, 1},
        {"no boot loader after the restart",
         "KV-20",
         {{0x03, 0x30}, {0x0A, 0}, {0x0B, 0}},
         300,
         0,
         1,
         Reason::noBootLoader,
         1},
        {"no version after the last packet",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         300,
         0,
         2,
         Reason::notBooted,
         2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host = FakeHost{};
        host.portName = c.port;
        host.replyTimeoutMs = c.modelTimeoutMs;
        engine.replyTimeoutMs = c.engineTimeoutMs;
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, c.packets)));
        engine.updateFirmware();
        replies(c.replies);
        const auto sent = host.sentTypes.size();
        ASSERT_TRUE(pumpUntil([&] { return lastStatusIs(Status::Failed); }, 5000));
        const auto outcome = engine.getOutcome();
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(outcome.packet, c.packet);
        EXPECT_EQ(outcome.total, static_cast<int>(c.packets.size()));
        replies(2); // late answers change nothing
        engine.pedalCameBack(true);
        EXPECT_EQ(host.sentTypes.size(), sent) << "nothing is sent after Failed";
        EXPECT_EQ(host.statuses.getLast(), Status::Failed);
    }
}

// A pedal that drops off and comes back mid-update: its boot loader's part starts over from its
// first packet (what it had is half-written), a packet of the application part goes again, and a
// no-reply update, which cannot tell what arrived, fails.
TEST_F(UpdateEngine, APedalBackMidUpdateIsNeverCarriedOnWithTheNextPacket)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(
        writeImage(image, {{0x04, 0}, {0x03, 0x30}, {0x0A, 0x01}, {0x0A, 0x02}, {0x0A, 0x03}, {0x0B, 0}})));
    engine.updateFirmware();
    replies(1);
    ASSERT_EQ(host.sent.size(), 2u);
    engine.pedalCameBack(true);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[2].getRawData()[9], 0x01) << "the boot-loader part starts over";
    replies(4);
    newVersionAnswers();
    EXPECT_TRUE(lastStatusIs(Status::Succeeded));

    // The application part: the packet in flight goes again.
    host = FakeHost{};
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, {{0x04, 0}, {0x06, 0}})));
    engine.updateFirmware();
    engine.pedalCameBack(false);
    EXPECT_EQ(host.sentTypes, (std::vector<int>{0x04, 0x04}));
    replies(2);
    newVersionAnswers();
    EXPECT_TRUE(lastStatusIs(Status::Succeeded));

    // Dropping off again and again ends it.
    host = FakeHost{};
    host.portName = "KV-20 Bootloader";
    engine.maxBootLoaderRestarts = 2;
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, {{0x0A, 0}, {0x0B, 0}})));
    engine.updateFirmware();
    for (int i = 0; i < 3; ++i)
        engine.pedalCameBack(true);
    pumpFor(10);
    EXPECT_TRUE(lastStatusIs(Status::Failed));
    EXPECT_EQ(engine.getOutcome().reason, Reason::tooManyRestarts);
    EXPECT_EQ(host.sentTypes.size(), 3u);

    // No reply: the pedal cannot say what it missed.
    host = FakeHost{};
    host.portName = "KV-20 Bootloader";
    engine.noReplyPauseMs = 300;
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, {{0x0A, 0}, {0x0A, 0}, {0x0B, 0}})));
    engine.startNoReplyUpdate();
    ASSERT_TRUE(pumpUntil([&] { return host.sentTypes.size() == 1; }));
    engine.pedalCameBack(true);
    ASSERT_TRUE(pumpUntil([&] { return lastStatusIs(Status::Failed); }));
    EXPECT_EQ(engine.getOutcome().reason, Reason::pedalLeft);
    pumpFor(400);
    EXPECT_EQ(host.sentTypes.size(), 1u);
}

TEST_F(UpdateEngine, APedalBackInItsBootLoaderAfterTheLastPacketDidNotBoot)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, {{0x0A, 0}, {0x0B, 0}})));
    engine.updateFirmware();
    replies(2);
    engine.pedalCameBack(true);
    pumpFor(10);
    EXPECT_TRUE(lastStatusIs(Status::Failed));
    EXPECT_EQ(engine.getOutcome().reason, Reason::notBooted);
}
