/*
 * Drives the update engine with a fake host in place of the controller, while the test plays the
 * pedal. The usual path is to load or choose an image, start, feed replies that release one packet
 * after another, then let the new version answer, which is what turns Updating into Succeeded. The
 * no-reply mode sends from the engine's own thread, so those tests pump the message loop until the
 * host has recorded a packet. Statuses also arrive through that loop and need pumping before they
 * are read.
 */
#include "App/Firmware/UpdateEngineFixture.h"

TEST_F(UpdateEngine, WhatGoesOutDependsOnThePort)
{
    struct Case
    {
        const char* port;
        std::vector<std::pair<int, int>> packets;
        std::vector<int> sent;
    };
    const Case cases[] = {
        // Normal mode: the restart command and the listed types go out, type 5 is dropped.
        {"KV-20", {{0x03, 0x30}, {0x05, 0x00}, {0x04, 0x00}, {0x06, 0x00}}, {0x03, 0x04, 0x06}},
        // Boot-loader mode: everything before a boot-loader packet is skipped.
        {"KV-20 Bootloader", {{0x03, 0x30}, {0x0A, 0x00}, {0x04, 0x00}, {0x0B, 0x00}}, {0x0A, 0x0B}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.port);
        // The engine holds a reference to this host, so assigning a fresh one clears the last
        // case's packets and statuses without rebuilding the engine.
        host = FakeHost{};
        host.portName = c.port;
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, c.packets)));
        engine.updateFirmware();
        // In the second case the start sends 0x0A, the first reply releases 0x0B with 0x04 skipped
        // between them, and the second reply answers 0x0B: two replies for four packets in the
        // image.
        replies(static_cast<int>(c.sent.size())); // one answer per packet sent: a surplus fails
        newVersionAnswers();
        EXPECT_EQ(host.sentTypes, c.sent);
        ASSERT_FALSE(host.statuses.isEmpty());
        // Updating shows up as a status of its own because replies() turns the message loop; with
        // no turn in between, a later status would replace it.
        EXPECT_EQ(host.statuses.getFirst(), Status::Updating);
        EXPECT_EQ(host.statuses.getLast(), Status::Succeeded);
        EXPECT_FALSE(engine.isUpdating());
    }
}

TEST_F(UpdateEngine, ProgressRisesWithEachPacketToSucceeded)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(
        engine.loadFirmwareFile2Cache(writeImage(image, std::vector<std::pair<int, int>>(10, {0x0A, 0}))));
    engine.updateFirmware();
    // The start itself sends packet 1 of 10, hence 0.1. Nine replies release packets 2 to 10,
    // giving 1.0 while the last one is still unanswered; the tenth reply releases nothing.
    EXPECT_FLOAT_EQ(engine.getProgress(), 0.1f);
    replies(9);
    EXPECT_FLOAT_EQ(engine.getProgress(), 1.0f);
    replies(1);
    EXPECT_EQ(host.statuses.getLast(), Status::Updating) << "not before the pedal is back";
    newVersionAnswers();
    EXPECT_EQ(host.statuses.getLast(), Status::Succeeded);
    EXPECT_EQ(engine.getOutcome().version, "1.3.0");
    EXPECT_EQ(host.sentTypes.size(), 10u);
}

TEST_F(UpdateEngine, ResetWithPacketsLeftFailsAndEmptiesTheQueue)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(
        engine.loadFirmwareFile2Cache(writeImage(image, std::vector<std::pair<int, int>>(5, {0x0A, 0}))));
    engine.updateFirmware();
    replies(1);
    // Of five packets, one left at the start and one after the reply, so three still wait.
    EXPECT_EQ(engine.getQueuedMessageCount(), 3);
    engine.resetUpdateOriginalState();
    pumpFor(20);
    EXPECT_EQ(host.statuses.getLast(), Status::Failed);
    EXPECT_EQ(engine.getQueuedMessageCount(), 0);
    replies(1); // a late reply of the pedal starts nothing
    EXPECT_EQ(host.sentTypes.size(), 2u);
}

TEST_F(UpdateEngine, SingleMessageNoReplyUpdateSimulatesProgress)
{
    engine.noReplyPauseMs = 300;
    host.portName = "KV-20 Bootloader";
    host.chosenFile = writeImage(image, {{0x0A, 0}}).getFullPathName();
    engine.startNoReplyUpdate();
    ASSERT_TRUE(pumpUntil([&] { return !host.sentTypes.empty(); }));
    // One packet sent out of one would already be 1.0, so progress has to be simulated here: it
    // rises between two reads in a row yet stays below 1.0 until the update is over.
    const float first = engine.getProgress();
    const float second = engine.getProgress();
    EXPECT_GT(second, first);
    EXPECT_LT(second, 1.0f);
    newVersionAnswers();
    ASSERT_TRUE(
        pumpUntil([&] { return !host.statuses.isEmpty() && host.statuses.getLast() == Status::Succeeded; }));
}

TEST_F(UpdateEngine, NoFileChosenEndsTheNoReplyRequest)
{
    engine.startNoReplyUpdate();
    // Nothing signals that a request came to nothing, so the test waits a fixed time, long enough
    // for the engine's thread to wake and ask for the file.
    pumpFor(600);
    EXPECT_TRUE(host.sentTypes.empty());
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(engine.isUpdating());
}

// Success only from evidence: an update that sent nothing, that was cut short after its last
// message (before the final reply or the end of the final pause), or whose pedal has not yet
// answered with its new version, ends as Failed.
TEST_F(UpdateEngine, OnlyACompletedUpdateThatSentSomethingSucceeds)
{
    struct Case
    {
        const char* what;
        const char* port;
        std::vector<std::pair<int, int>> packets;
        bool noReply;
        int replies;    // of the pedal (reply mode), after the start
        bool version;   // the pedal answers with its new version
        bool resetLast; // a cancel or unplug at the end
        Status last;
    };
    // In the second row the start sends 0x0A and the single reply releases 0x0B, so the reset
    // lands while 0x0B is unanswered. The third row differs by one more reply, which leaves just
    // the version missing.
    const Case cases[] = {
        {"nothing the pedal takes", "KV-20", {{0x05, 0}}, false, 1, false, false, Status::Failed},
        {"last packet awaits its reply",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         false,
         1,
         false,
         true,
         Status::Failed},
        {"last packet answered, no version yet",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         false,
         2,
         false,
         true,
         Status::Failed},
        {"last packet answered and the new version read",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         false,
         2,
         true,
         false,
         Status::Succeeded},
        {"one-message image in its pause",
         "KV-20 Bootloader",
         {{0x0B, 0}},
         true,
         0,
         false,
         true,
         Status::Failed},
        {"last pause of two cut short",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         true,
         0,
         false,
         true,
         Status::Failed},
        {"no-reply image and the new version read",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         true,
         0,
         true,
         false,
         Status::Succeeded},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host = FakeHost{};
        host.portName = c.port;
        // Long enough for the reset to land inside the pause after the last message.
        engine.noReplyPauseMs = c.packets.size() == 1 ? 60000 : 1500;
        // An image is refused while an update runs, so this load also depends on the previous case
        // having left the engine idle.
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, c.packets)));
        if (c.noReply)
        {
            engine.startNoReplyUpdate();
            // Waits until the last packet has left, so that a reset falls into the pause after it.
            // With two packets the same pause also separates them, so a minute there would hold up
            // the second one.
            ASSERT_TRUE(pumpUntil([&] { return host.sentTypes.size() == c.packets.size(); }));
        }
        else
        {
            engine.updateFirmware();
        }
        // In the first row nothing was sent, so this reply answers no packet and must not count
        // towards success.
        replies(c.replies);
        // In the no-reply row this comes during the 1500 ms pause, and Succeeded is expected about
        // 50 ms later: the version ends the wait early.
        if (c.version)
            newVersionAnswers();
        // The first row sets neither flag, so its update has to reach Failed without help.
        if (c.resetLast)
            engine.resetUpdateOriginalState();
        pumpFor(50);
        ASSERT_FALSE(host.statuses.isEmpty());
        EXPECT_EQ(host.statuses.getLast(), c.last);
        EXPECT_FALSE(engine.isUpdating());
    }
}

TEST_F(UpdateEngine, ChosenFileWithoutMessagesStartsNothing)
{
    image.getFile().replaceWithText("no sysex here");
    host.chosenFile = image.getFile().getFullPathName();
    for (const bool noReply : {false, true})
    {
        // The host is not replaced between the two passes, so its lists must still be empty after
        // both kinds of start.
        SCOPED_TRACE(noReply);
        if (noReply)
            engine.startNoReplyUpdate();
        else
            engine.updateFirmware();
        pumpFor(500);
        EXPECT_TRUE(host.sentTypes.empty());
        EXPECT_TRUE(host.statuses.isEmpty()) << "neither Updating nor Succeeded";
        EXPECT_FALSE(engine.isUpdating());
    }
}
