#include <gtest/gtest.h>

#include "Firmware/UpdateController.h"
#include "Protocol/MidiMessageBuild.h"
#include "Support/FirmwareImage.h"
#include "Support/LockedVector.h"
#include "Support/MessageLoop.h"

namespace
{
using Status = Stompdeck::FirmwareUpdateStatus;

// Stands in for the controller: records what the engine sends and reports.
class FakeHost : public IFirmwareHost
{
public:
    juce::String portName = "KV-20";
    juce::String chosenFile;
    LockedVector<int> sentTypes; // appended by the engine's thread in a no-reply update
    juce::Array<Status> statuses;

    void sendMidiMessageNow(const juce::MidiMessage& message) override
    {
        sentTypes.push_back(MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(message));
    }
    Stompdeck::DeviceConfigParams getCurrentConnectedDeviceConfigParam() const override
    {
        Stompdeck::DeviceConfigParams params;
        params.deviceName = "KV-20";
        params.modelIds = {0x00, 0x01, 0x57};
        return params;
    }
    juce::String getCurrentConnectedDeviceName() const override { return portName; }
    juce::String chooseSyxFile() override { return chosenFile; }
    void firmwareUpdateStatusChanged(const Status& status) override { statuses.add(status); }
};

// An image of packets (type, sub type).
juce::File writeImage(const juce::TemporaryFile& file, const std::vector<std::pair<int, int>>& packets)
{
    const auto bytes = FirmwareImage::build({0x00, 0x01, 0x57}, packets, {0x01, 0x02});
    file.getFile().replaceWithData(bytes.getData(), bytes.getSize());
    return file.getFile();
}
} // namespace

class UpdateEngine : public ::testing::Test
{
protected:
    FakeHost host;
    UpdateController engine{host};
    juce::TemporaryFile image{".syx"};

    // One reply of the pedal after another, each on its own turn of the message loop as replies
    // arrive (the engine's status is delivered asynchronously, the last one winning).
    void replies(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            engine.updateFirmware();
            pumpFor(5);
        }
    }
};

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
        host = FakeHost{};
        host.portName = c.port;
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, c.packets)));
        replies(static_cast<int>(c.packets.size()) + 1);
        EXPECT_EQ(host.sentTypes, c.sent);
        ASSERT_FALSE(host.statuses.isEmpty());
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
    EXPECT_FLOAT_EQ(engine.getProgress(), 0.1f);
    replies(9);
    EXPECT_FLOAT_EQ(engine.getProgress(), 1.0f);
    replies(1);
    EXPECT_EQ(host.statuses.getLast(), Status::Succeeded);
    EXPECT_EQ(host.sentTypes.size(), 10u);
}

TEST_F(UpdateEngine, ResetWithPacketsLeftFailsAndEmptiesTheQueue)
{
    host.portName = "KV-20 Bootloader";
    ASSERT_TRUE(
        engine.loadFirmwareFile2Cache(writeImage(image, std::vector<std::pair<int, int>>(5, {0x0A, 0}))));
    replies(2);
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
    const float first = engine.getProgress();
    const float second = engine.getProgress();
    EXPECT_GT(second, first);
    EXPECT_LT(second, 1.0f);
    ASSERT_TRUE(
        pumpUntil([&] { return !host.statuses.isEmpty() && host.statuses.getLast() == Status::Succeeded; }));
}

TEST_F(UpdateEngine, NoFileChosenEndsTheNoReplyRequest)
{
    engine.startNoReplyUpdate();
    pumpFor(600);
    EXPECT_TRUE(host.sentTypes.empty());
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(engine.isUpdating());
}

// Success only from evidence: an update that sent nothing, or that was cut short after its last
// message (before the final reply or the end of the final pause), ends as Failed.
TEST_F(UpdateEngine, OnlyACompletedUpdateThatSentSomethingSucceeds)
{
    struct Case
    {
        const char* what;
        const char* port;
        std::vector<std::pair<int, int>> packets;
        bool noReply;
        int triggers;   // replies of the pedal (reply mode)
        bool resetLast; // a cancel or unplug once the last message is out
        Status last;
    };
    const Case cases[] = {
        {"nothing the pedal takes, then a trigger", "KV-20", {{0x05, 0}}, false, 2, false, Status::Failed},
        {"last packet awaits its reply",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         false,
         2,
         true,
         Status::Failed},
        {"last packet answered",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         false,
         3,
         false,
         Status::Succeeded},
        {"one-message image in its pause", "KV-20 Bootloader", {{0x0B, 0}}, true, 0, true, Status::Failed},
        {"last pause of two cut short",
         "KV-20 Bootloader",
         {{0x0A, 0}, {0x0B, 0}},
         true,
         0,
         true,
         Status::Failed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        host = FakeHost{};
        host.portName = c.port;
        // Long enough for the reset to land inside the pause after the last message.
        engine.noReplyPauseMs = c.packets.size() == 1 ? 60000 : 1500;
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, c.packets)));
        if (c.noReply)
        {
            engine.startNoReplyUpdate();
            ASSERT_TRUE(pumpUntil([&] { return host.sentTypes.size() == c.packets.size(); }));
        }
        replies(c.triggers);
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
