#include "Support/ControllerFixture.h"
#include "Support/CoreControllerProbe.h"

using Status = Stompdeck::FirmwareUpdateStatus;
using Reason = UpdateOutcome::Reason;

namespace
{
// Seven packets, the last five of them for the boot loader. The 0x0A packets carry different sub
// types, so a missing, repeated or swapped one changes the bytes compared.
const FirmwareImage::Packets image{{0x04, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0A, 2},
                                   {0x0A, 3}, {0x0A, 4},    {0x0B, 0}};

// The bytes of the image's boot-loader packets, and of what a pedal received.
std::vector<std::vector<std::uint8_t>> bootLoaderPart(const juce::MemoryBlock& bytes)
{
    std::vector<std::vector<std::uint8_t>> packets;
    // The packet type is read at offset 8 without a length check, so the block must hold nothing
    // but full packets with the long header.
    for (const auto& m :
         MidiMessageBuild::getInstance()->parseSysExMessages(bytes.getData(), bytes.getSize()))
        if (const auto type = m.getRawData()[8]; type == 0x0A || type == 0x0B)
            packets.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    return packets;
}
// Copying into vectors lets whole lists be compared byte by byte with ==.
std::vector<std::vector<std::uint8_t>> bytesOf(const juce::Array<juce::MidiMessage>& messages)
{
    std::vector<std::vector<std::uint8_t>> packets;
    for (const auto& m : messages)
        packets.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    return packets;
}
} // namespace

class UpdateInterruption : public ControllerFixture
{
protected:
    UpdateOutcome outcome() const { return CoreControllerProbe::engine(*controller)->getOutcome(); }
    // Ends a case: the pedal goes, and the next case waits until the port watcher has seen it go.
    void unplugAndForget()
    {
        controller->disconnect();
        pedal.reset();
        ASSERT_TRUE(
            pumpUntil([&] { return CoreControllerProbe::ports(*controller)->getCurrentPairs().isEmpty(); }));
    }
    int sent() const { return pedal->getFirmwarePacketCount(); }
};

// Unplugged at any boot-loader packet and back in its boot loader: the boot-loader part starts
// over, never with the next packet, and the pedal boots the whole image.
TEST_F(UpdateInterruption, APedalBackInItsBootLoaderMidUpdateGetsTheWholeBootLoaderPartAgain)
{
    // Indexes among the five boot-loader packets: the first, one in the middle, and the closing
    // 0x0B.
    for (const int at : {0, 2, 4})
    {
        SCOPED_TRACE(at);
        options.unplugAtBootLoaderPacket = at;
        plugPedal();
        ASSERT_TRUE(choose("KV-20"));
        writeImage(image);
        receiver.statuses.clear();
        controller->startUpdateFirmware(firmwareFile.getFile());
        ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded) || statusIs(Status::Failed); }, 15000))
            << receiver.events.joinIntoString(", ");
        EXPECT_TRUE(statusIs(Status::Succeeded)) << outcome().failureText();
        EXPECT_EQ(outcome().version, "1.3.0");
        EXPECT_EQ(pedal->getBootCount(), 1);
        EXPECT_EQ(pedal->getHalfWrittenCount(), 0);
        // The list must equal the five packets exactly once. For at = 2, packets taken before the
        // unplug may not appear in front of the repeated run.
        EXPECT_EQ(bytesOf(pedal->getBootLoaderPackets()), bootLoaderPart(options.image));
        unplugAndForget();
    }
}

// A no-reply pedal cannot say what it missed while it was away: the update fails, and nothing
// more is sent.
TEST_F(UpdateInterruption, ANoReplyPedalThatLeftAndCameBackFails)
{
    options.replyMode = false;
    options.unplugAtBootLoaderPacket = 0;
    options.restartDelayMs = 100;
    plugPedal();
    ASSERT_TRUE(choose("KV-20 Bootloader"));
    CoreControllerProbe::engine(*controller)->noReplyPauseMs = 400;
    writeImage({{0x0A, 1}, {0x0A, 2}, {0x0B, 0}});
    controller->startUpdateFirmwareWithNoReplyFromDevice(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Failed); }, 5000))
        << receiver.events.joinIntoString(", ");
    EXPECT_EQ(outcome().reason, Reason::pedalLeft);
    const int after = static_cast<int>(pedal->getReceived().size());
    pumpFor(1000);
    EXPECT_EQ(static_cast<int>(pedal->getReceived().size()), after) << "nothing after Failed";
    EXPECT_EQ(pedal->getBootCount(), 0);
}

// The last packet never answered, or a pedal back half-written: never a success.
TEST_F(UpdateInterruption, NoSuccessWithoutThePedalBackOnItsNewFirmware)
{
    const auto lastUnanswered = [](SimulatedPedal::Options& o)
    { o.dropReplyToPacket = static_cast<int>(image.size()) - 1; };
    struct Case
    {
        const char* what;
        std::function<void(SimulatedPedal::Options&)> fault;
        bool expectsAnotherImage;
        Reason reason;
    };
    const Case cases[] = {
        {"last packet unanswered, the pedal silent",
         [&](SimulatedPedal::Options& o)
         {
             lastUnanswered(o);
             o.neverLeaveBootLoader = true;
         },
         false, Reason::noAnswer},
        {"last packet unanswered, the pedal restarts", lastUnanswered, false, Reason::noAnswer},
        {"the pedal is left half-written", [](SimulatedPedal::Options&) {}, true, Reason::notBooted},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        options = {};
        options.restartDelayMs = 300;
        c.fault(options);
        plugPedal();
        ASSERT_TRUE(choose("KV-20"));
        writeImage(image);
        if (c.expectsAnotherImage)
            pedal->expectImage(FirmwareImage::build(options.address, {{0x0A, 9}, {0x0B, 0}}, {0x05}));
        CoreControllerProbe::engine(*controller)->replyTimeoutMs = 500;
        receiver.statuses.clear();
        controller->startUpdateFirmware(firmwareFile.getFile());
        ASSERT_TRUE(
            pumpUntil([&] { return statusIs(Status::Failed) || statusIs(Status::Succeeded); }, 10000));
        EXPECT_TRUE(statusIs(Status::Failed));
        EXPECT_EQ(outcome().reason, c.reason) << outcome().failureText();
        EXPECT_EQ(outcome().packet, static_cast<int>(image.size()));
        unplugAndForget();
    }
}

// A pedal whose every answer comes twice, the repeat right behind or some milliseconds later, and
// whose boot loader boots whatever it gets: the engine's own count fails it, from its normal ports
// and from its boot loader. The same pedal answering once succeeds.
TEST_F(UpdateInterruption, APedalThatAnswersTwiceNeverSucceedsEvenWithALenientBootLoader)
{
    for (const bool inBootLoader : {false, true})
        for (const int repeatMs : {-1, 0, 5, 30})
        {
            SCOPED_TRACE(juce::String(inBootLoader ? "boot loader, " : "normal ports, ") +
                         juce::String(repeatMs));
            options = {};
            options.restartDelayMs = 300;
            options.startInBootLoader = inBootLoader;
            options.repeatRepliesAfterMs = repeatMs;
            plugPedal();
            ASSERT_TRUE(choose(inBootLoader ? "KV-20 Bootloader" : "KV-20"));
            writeImage(image);
            pedal->expectImage({}); // lenient: any run that ends with its last packet boots
            CoreControllerProbe::engine(*controller)->answersQuietMs = 50;
            receiver.statuses.clear();
            controller->startUpdateFirmware(firmwareFile.getFile());
            ASSERT_TRUE(
                pumpUntil([&] { return statusIs(Status::Failed) || statusIs(Status::Succeeded); }, 15000))
                << receiver.events.joinIntoString(", ");
            if (repeatMs < 0)
            {
                EXPECT_TRUE(statusIs(Status::Succeeded)) << outcome().failureText();
                EXPECT_EQ(outcome().version, "1.3.0");
            }
            else
            {
                EXPECT_FALSE(receiver.statuses.contains(Status::Succeeded));
                EXPECT_EQ(outcome().reason, Reason::answeredTwice) << outcome().failureText();
            }
            unplugAndForget();
        }
}
