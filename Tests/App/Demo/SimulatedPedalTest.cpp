/*
 * Tests the simulated pedal from the host's side, over virtual MIDI ports and with messages made
 * by the application's own builder. A test sets the options first, because startAndConnect hands
 * them to a new pedal, and then opens the connection to the name the pedal shows. Requests go out
 * through that connection; replies come back on the message thread and collect in the handler, so
 * a test must pump the message loop to see them. A restart of the pedal replaces its ports, and
 * the test has to connect again under the name they now have.
 */
#include <gtest/gtest.h>

#include "Midi/MidiInputCallback.h"
#include "Midi/MidiPortMatch.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Support/MessageLoop.h"

#include <thread>

namespace
{
// Keeps replies in order of arrival, so an index is the number of the reply since the last clear.
// It has no lock: replies arrive on the message thread, which is also the one that reads them.
class RecordingHandler : public ISysexMessageHandler
{
public:
    juce::Array<juce::MidiMessage> messages;
    void handleSysexMessage(const juce::MidiMessage& message) override { messages.add(message); }
};

MidiMessageBuild& build()
{
    return *MidiMessageBuild::getInstance();
}

std::vector<std::uint8_t> bytesOf(const juce::MidiMessage& message)
{
    return {message.getRawData(), message.getRawData() + message.getRawDataSize()};
}

Stompdeck::PatterAnimationData samplePattern(int number)
{
    Stompdeck::PatterAnimationData record;
    record.number = number;
    for (size_t i = 0; i < 8; ++i)
    {
        // Gives every row its own bits and step count, so swapped rows show up when a pattern is
        // read back. Row 0 is 0x8000000000000000 | 0x0123456789ABCDEF = 0x8123456789ABCDEF with 16
        // steps; row 7 has 9 steps.
        record.patterns[i] = (0x8000000000000000ull >> i) | (0x0123456789ABCDEFull << i);
        record.steps[i] = static_cast<std::uint8_t>(16 - i);
    }
    return record;
}

// A simulated pedal on the virtual MIDI system, and the host's connection to it: the transport
// the application uses, delivering the pedal's SysEx replies on the message thread.
class SimulatedPedalOnVirtualPorts : public ::testing::Test
{
protected:
    // The order of these members matters: they are destroyed from the last to the first, so the
    // connection and the pedal go before the handler, the log and the ports they use.
    VirtualMidiPlatform platform;
    VirtualPedalPorts ports{platform};
    LogRecorder log;
    RecordingHandler handler;
    SimulatedPedal::Options options;
    std::unique_ptr<SimulatedPedal> pedal;
    std::unique_ptr<MidiDeviceWrapper> connection;

    void TearDown() override
    {
        // Closes the host's side before the pedal's, then pumps so that work already queued for
        // the message thread can run while the handler and the log still exist.
        connection.reset();
        pedal.reset();
        pumpFor(10);
    }

    // Starts a fresh pedal with the current options and plugs it in.
    void startPedal()
    {
        // The old connection goes before the old pedal whose ports it has open. Clearing the
        // replies makes waitForReplies count from zero for the new pedal.
        connection.reset();
        pedal.reset();
        handler.messages.clear();
        pedal = std::make_unique<SimulatedPedal>(ports, options);
        pedal->plugIn();
    }

    // The port of the pedal that shows under name, by the application's matching rule.
    juce::String identifierOf(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
    {
        for (const auto& port : MidiPortMatch::describe(list, platform))
            if (MidiPortMatch::belongsTo(port, name))
                return port.info.identifier;
        return {};
    }
    bool hasPortsNamed(const juce::String& name)
    {
        return identifierOf(platform.getAvailableInputs(), name).isNotEmpty() &&
               identifierOf(platform.getAvailableOutputs(), name).isNotEmpty();
    }
    // True while either direction is left. Its negation means both are gone, which the negation of
    // hasPortsNamed would not: that already holds when one of the two has disappeared.
    bool hasAnyPortNamed(const juce::String& name)
    {
        return identifierOf(platform.getAvailableInputs(), name).isNotEmpty() ||
               identifierOf(platform.getAvailableOutputs(), name).isNotEmpty();
    }

    // Opens the pedal's port pair of this name, as the controller does after choosing a device.
    void connectTo(const juce::String& name)
    {
        connection.reset();
        auto callback = std::make_shared<MidiInputCallback>(handler, log.function());
        // The identifiers are looked up at this moment, so the ports must exist already; after a
        // restart wait for hasPortsNamed first.
        connection = std::make_unique<MidiDeviceWrapper>(identifierOf(platform.getAvailableInputs(), name),
                                                         identifierOf(platform.getAvailableOutputs(), name),
                                                         callback, platform, log.function());
        ASSERT_TRUE(connection->deviceOpened) << name;
    }
    void startAndConnect()
    {
        startPedal();
        connectTo(options.replyMode ? options.deviceName : options.dfuName);
    }

    void send(const juce::MidiMessage& message) { connection->sendMidiMessage(message); }
    bool waitForReplies(int count, int timeoutMs = 3000)
    {
        // Counts everything since the last clear, not since the last send: after one reply, two
        // more requests mean waiting for 3. More replies than asked for also satisfy it, so a test
        // that forbids extras checks the exact size afterwards.
        return pumpUntil([&] { return handler.messages.size() >= count; }, timeoutMs);
    }

    // Requests as the application builds them.
    juce::MidiMessage versionQuery() const
    {
        const auto& a = options.address;
        return build().buildSysexMessage_PKT(options.protocol, a[0], a[1], a[2], {0x00}, 0x08);
    }
    juce::MidiMessage withSubtype(int type, int sub, const std::vector<std::uint8_t>& payload) const
    {
        const auto& a = options.address;
        return build().buildSysexMessageWithSubtype(a[0], a[1], a[2], type, sub, payload, 0);
    }
    juce::MidiMessage patternWrite(const Stompdeck::PatterAnimationData& record) const
    {
        return withSubtype(0x5E, 0x00, build().transformFilterAnimationDataToSysExFormat(record));
    }
    juce::MidiMessage patternRead(int number) const
    {
        // Even a single number is packed to 7 bits, since a data byte inside SysEx must stay below
        // 0x80.
        return withSubtype(0x5E, 0x01, build().transform8bitTo7BitData({static_cast<std::uint8_t>(number)}));
    }
    // A firmware packet as a firmware file holds it: type, sub type and a few data bytes.
    juce::MidiMessage firmwarePacket(int type, int sub = 0x10) const
    {
        return withSubtype(type, sub, {0x01, 0x02, 0x03, 0x04});
    }

    // Offset of the packet type in the pedal's replies.
    int typeOffset() const { return options.protocol == 1 ? 7 : 8; }
    // The reply must have arrived already. In protocol 1 a version reply begins F0 00 66 0D 00 01
    // 57 09, with the type 09 at index 7; the other protocols have one more byte before it, which
    // moves it to 8.
    int replyType(int index) const { return handler.messages[index].getRawData()[typeOffset()]; }
};
} // namespace

TEST_F(SimulatedPedalOnVirtualPorts, VersionQueryIsAnsweredInTheHeaderFormOfTheProtocol)
{
    struct Case
    {
        int protocol;
        std::vector<std::uint8_t> reply;
    };
    // Protocols 0 and 2 share the 14-byte form; protocol 1 leaves out the byte before the type
    // 0x09 and has 13. The four bytes before 0xF7 are the version.
    const Case cases[] = {
        {0, {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 0x00, 1, 2, 3, 0xF7}},
        {2, {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 0x00, 1, 2, 3, 0xF7}},
        {1, {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x09, 0x00, 1, 2, 3, 0xF7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.protocol);
        options.protocol = c.protocol;
        startAndConnect();
        send(versionQuery());
        ASSERT_TRUE(waitForReplies(1));
        // Time for a second reply to turn up; without it the exact count would pass before a
        // duplicate arrived.
        pumpFor(30);
        ASSERT_EQ(handler.messages.size(), 1);
        EXPECT_EQ(bytesOf(handler.messages[0]), c.reply);
    }
}

TEST_F(SimulatedPedalOnVirtualPorts, WrittenPatternReadsBackUnchangedAndMissingOnesGiveTheShortReply)
{
    for (const int protocol : {0, 1})
    {
        SCOPED_TRACE(protocol);
        options.protocol = protocol;
        startAndConnect();
        const auto record = samplePattern(13);

        send(patternWrite(record));
        ASSERT_TRUE(waitForReplies(1));
        const auto written = bytesOf(handler.messages[0]);
        // After the header come type, sub type, result and 0xF7: 8 + 4 = 12 bytes with protocol 0,
        // 7 + 4 = 11 with protocol 1.
        ASSERT_EQ(written.size(), static_cast<size_t>(typeOffset() + 4));
        EXPECT_EQ(written[static_cast<size_t>(typeOffset())], 0x5E);
        EXPECT_EQ(written[static_cast<size_t>(typeOffset() + 1)], 0x00);
        EXPECT_EQ(written[static_cast<size_t>(typeOffset() + 2)], 0) << "result: success";
        EXPECT_TRUE(pedal->hasPattern(13));

        send(patternRead(13));
        send(patternRead(14));
        ASSERT_TRUE(waitForReplies(3));
        const auto found = bytesOf(handler.messages[1]);
        ASSERT_GE(found.size(), 12u);
        EXPECT_EQ(found[static_cast<size_t>(typeOffset())], 0x5E);
        EXPECT_EQ(found[static_cast<size_t>(typeOffset() + 1)], 0x01);
        const std::vector<std::uint8_t> data(found.begin() + typeOffset() + 2, found.end() - 1);
        EXPECT_EQ(data.size(), MidiMessageBuild::patternPackedSize);
        EXPECT_EQ(build().transformSysExFormatToFilterAnimationData(data), record);

        const auto missing = bytesOf(handler.messages[2]);
        EXPECT_GE(missing.size(), 10u);
        // 12 bytes is the line between the two kinds of answer: a found pattern has at least that
        // many, a missing one 10 or 11.
        EXPECT_LT(missing.size(), 12u) << "a reply without a pattern";
        EXPECT_EQ(missing[static_cast<size_t>(typeOffset())], 0x5E);
        EXPECT_EQ(missing[static_cast<size_t>(typeOffset() + 1)], 0x01);
    }
}

TEST_F(SimulatedPedalOnVirtualPorts, MalformedPatternWriteFailsAndStoresNothing)
{
    startAndConnect();
    send(withSubtype(0x5E, 0x00, {0x00, 0x0D, 0x00, 0x00})); // far shorter than a pattern
    send(patternRead(13));
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_NE(handler.messages[0].getRawData()[10], 0) << "result: failure";
    EXPECT_LT(handler.messages[1].getRawDataSize(), 12);
    EXPECT_FALSE(pedal->hasPattern(13));
}

TEST_F(SimulatedPedalOnVirtualPorts, ReplyModeUpdateRestartsIntoTheBootLoaderAndBackWithTheNewVersion)
{
    options.restartDelayMs = 200;
    juce::MemoryOutputStream image;
    // The image is the packets laid end to end, and the test sends the same four to the boot
    // loader later; another order or a gap would not boot it.
    for (const auto& m :
         {firmwarePacket(0x0A), firmwarePacket(0x0A), firmwarePacket(0x0A), firmwarePacket(0x0B)})
        image.write(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
    options.image = image.getMemoryBlock();
    startAndConnect();

    // Normal mode: every firmware packet releases the next one with a reply of type 3, 5 or 7.
    struct Step
    {
        int type;
        int sub;
        int reply;
    };
    // The packet with sub type 0x30 must come last because it makes the pedal restart and takes
    // these ports away.
    const Step steps[] = {{0x04, 0x10, 0x05}, {0x06, 0x10, 0x07}, {0x08, 0x10, 0x07}, {0x03, 0x30, 0x03}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(steps[i].type);
        send(firmwarePacket(steps[i].type, steps[i].sub));
        ASSERT_TRUE(waitForReplies(i + 1));
        EXPECT_EQ(replyType(i), steps[i].reply);
    }

    // After the type-3 packet with sub type 0x30 the normal ports go away, then the boot loader's
    // ports appear.
    ASSERT_TRUE(pumpUntil([&] { return !hasAnyPortNamed(options.deviceName); }));
    // Checked directly after the normal ports went, within the 200 ms of the delay.
    EXPECT_FALSE(hasAnyPortNamed(options.dfuName)) << "the boot loader comes up after the restart delay";
    ASSERT_TRUE(pumpUntil([&] { return hasPortsNamed(options.dfuName); }, 2000 + options.restartDelayMs));
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::BootLoader);

    // The boot loader answers every 0x0A and 0x0B packet with type 0x01, the last one included.
    connectTo(options.dfuName);
    handler.messages.clear();
    for (int i = 0; i < 3; ++i)
        send(firmwarePacket(0x0A));
    ASSERT_TRUE(waitForReplies(3));
    send(firmwarePacket(0x0B));
    ASSERT_TRUE(waitForReplies(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(replyType(i), 0x01) << i;
    // 4 packets in normal mode and 4 in the boot loader: the count carries on across the restart.
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 8);

    // Then it is back under its normal name and reports the new version.
    ASSERT_TRUE(pumpUntil([&] { return !hasAnyPortNamed(options.dfuName); }));
    ASSERT_TRUE(pumpUntil([&] { return hasPortsNamed(options.deviceName); }, 2000 + options.restartDelayMs));
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::Normal);
    connectTo(options.deviceName);
    handler.messages.clear();
    send(versionQuery());
    ASSERT_TRUE(waitForReplies(1));
    const auto reply = bytesOf(handler.messages[0]);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(reply.begin() + 9, reply.begin() + 13),
        std::vector<std::uint8_t>(options.versionAfterUpdate.begin(), options.versionAfterUpdate.end()));
}

// Its boot loader boots the new version only when the image it was given arrived whole, each
// packet once and in order; anything else leaves it half-written in its boot loader, silent.
// Two hosts that ask for the boot loader at once restart the pedal twice: it comes up once, on one
// pair of ports, never on a second pair over the first (the real ports' reader would abort).
TEST_F(SimulatedPedalOnVirtualPorts, TwoRestartsAtOnceLeaveOnePairOfPorts)
{
    options.restartDelayMs = 100;
    // Keeps the ports up for 200 ms after a request, so the second one still gets through before
    // the pedal goes.
    options.goneAfterMs = 200;
    startAndConnect();
    send(firmwarePacket(0x03, 0x30));
    send(firmwarePacket(0x03, 0x30));
    ASSERT_TRUE(waitForReplies(2)) << "both asked before the pedal went";
    ASSERT_TRUE(pumpUntil([&] { return hasPortsNamed(options.dfuName); }, 5000));
    // 200 + 100 + 300 = 600 ms more, enough for a second restart to run its course and show any
    // extra ports before they are counted.
    pumpFor(options.goneAfterMs + options.restartDelayMs + 300);
    const auto count = [&](const juce::Array<juce::MidiDeviceInfo>& list)
    {
        int found = 0;
        for (const auto& port : MidiPortMatch::describe(list, platform))
            found += MidiPortMatch::belongsTo(port, options.dfuName) ? 1 : 0;
        return found;
    };
    EXPECT_EQ(count(platform.getAvailableOutputs()), 1);
    EXPECT_EQ(count(platform.getAvailableInputs()), 1);
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::BootLoader);
}

TEST_F(SimulatedPedalOnVirtualPorts, BootLoaderBootsOnlyTheWholeImageEachPacketOnceAndInOrder)
{
    const auto packet = [this](int index, int type = 0x0A) {
        // The index is the first data byte, so each packet differs and the boot loader can tell a
        // gap, a repeat or a swap.
        return withSubtype(type, 0x10, {static_cast<std::uint8_t>(index), 0x02});
    };
    struct Case
    {
        const char* what;
        std::vector<int> sent; // indexes into the image; 3 is the last (0x0B) packet
        bool boots;
    };
    // Packet 0 begins the image again: 0, 1, 0, 1, 2, 3 ends in a whole run of 0 to 3 and boots.
    // Going back to packet 1 is no new start, so 0, 1, 2, 1, 2, 3 fails at the second 1.
    const Case cases[] = {
        {"whole", {0, 1, 2, 3}, true},
        {"a gap", {0, 2, 3}, false},
        {"a repeat", {0, 1, 1, 2, 3}, false},
        {"out of order", {0, 2, 1, 3}, false},
        {"started over from the first packet", {0, 1, 0, 1, 2, 3}, true},
        {"started over from the second", {0, 1, 2, 1, 2, 3}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::MemoryOutputStream image;
        for (int i = 0; i < 4; ++i)
        {
            const auto m = packet(i, i == 3 ? 0x0B : 0x0A);
            image.write(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
        }
        // Starts the pedal in the boot loader and without replies, so the packets can go out one
        // after the other with nothing to wait for.
        options.replyMode = false;
        options.restartDelayMs = 100;
        options.image = image.getMemoryBlock();
        startAndConnect();
        for (const int i : c.sent)
            send(packet(i, i == 3 ? 0x0B : 0x0A));
        platform.flush();
        // One of the two counts rises when the image has been judged. The pedal is new in each
        // case, so a sum of 1 means one verdict, whichever it was.
        ASSERT_TRUE(pumpUntil([&] { return pedal->getBootCount() + pedal->getHalfWrittenCount() == 1; }));
        EXPECT_EQ(pedal->getBootCount(), c.boots ? 1 : 0);
        const auto back = c.boots ? options.deviceName : options.dfuName;
        // A fixed wait, 100 + 300 = 400 ms: a failed image brings the pedal back under the boot
        // loader's name it already had, so waiting for that name could succeed before it had left.
        pumpFor(options.restartDelayMs + 300); // off the bus, and back
        ASSERT_TRUE(hasPortsNamed(back));
        EXPECT_EQ(pedal->getMode(),
                  c.boots ? SimulatedPedal::Mode::Normal : SimulatedPedal::Mode::BootLoader);
        EXPECT_EQ(pedal->getVersion(), c.boots ? options.versionAfterUpdate : options.version);
        connectTo(back);
        handler.messages.clear();
        send(versionQuery());
        platform.flush();
        pumpFor(100);
        EXPECT_EQ(handler.messages.size(), c.boots ? 1 : 0)
            << "a half-written pedal answers no version query";
    }
}

TEST_F(SimulatedPedalOnVirtualPorts, NoReplyModeSitsInTheBootLoaderAndAnswersNothing)
{
    options.replyMode = false;
    startAndConnect();
    EXPECT_FALSE(hasAnyPortNamed(options.deviceName));
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::BootLoader);

    send(firmwarePacket(0x0A));
    send(firmwarePacket(0x0A));
    send(versionQuery());
    send(patternRead(1));
    platform.flush();
    pumpFor(100);
    EXPECT_TRUE(handler.messages.isEmpty());
    // The handler sees only SysEx, so the log is needed to show that nothing else came in either.
    EXPECT_EQ(log.count("received: "), 0) << "not even a non-SysEx message comes back";
    // All four messages did reach the pedal, so the silence is its own and not a lost request.
    EXPECT_EQ(pedal->getReceived().size(), 4);
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 2);
}

TEST_F(SimulatedPedalOnVirtualPorts, DroppedReplyLeavesOnlyThatPacketUnanswered)
{
    // Packets count from 0, so this is the 0x06 packet. The answers left are 0x05 for 0x04 and
    // 0x07 for 0x08.
    options.dropReplyToPacket = 1;
    startAndConnect();
    for (const int type : {0x04, 0x06, 0x08})
        send(firmwarePacket(type));
    ASSERT_TRUE(waitForReplies(2));
    platform.flush();
    pumpFor(100);
    ASSERT_EQ(handler.messages.size(), 2);
    EXPECT_EQ(replyType(0), 0x05);
    EXPECT_EQ(replyType(1), 0x07);
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 3);
}

TEST_F(SimulatedPedalOnVirtualPorts, WrongAddressChangesOnlyTheReplysAddress)
{
    options.wrongAddress = true;
    startAndConnect();
    send(versionQuery());
    ASSERT_TRUE(waitForReplies(1));
    const auto reply = bytesOf(handler.messages[0]);
    ASSERT_EQ(reply.size(), 14u);
    const std::array<std::uint8_t, 3> address{reply[4], reply[5], reply[6]};
    EXPECT_NE(address, options.address);
    EXPECT_EQ(reply[1], 0x00);
    EXPECT_EQ(reply[2], 0x66);
    EXPECT_EQ(reply[3], 0x0D);
    EXPECT_EQ(reply[8], 0x09);
}

TEST_F(SimulatedPedalOnVirtualPorts, NoiseAroundRepliesArrivesButOnlyTheReplyReachesTheHandler)
{
    struct Case
    {
        const char* what;
        int flood;
        int chatter;
    };
    for (const auto& c : {Case{"clock and active sensing", 40, 0}, Case{"control changes", 0, 25}})
    {
        SCOPED_TRACE(c.what);
        options.floodMessagesPerReply = c.flood;
        options.controlChangeChatter = c.chatter;
        startAndConnect();
        const int receivedBefore = log.count("received: ");

        send(versionQuery());
        send(patternRead(3));
        ASSERT_TRUE(waitForReplies(2));
        platform.flush();
        pumpFor(50);

        ASSERT_EQ(handler.messages.size(), 2);
        EXPECT_EQ(replyType(0), 0x09);
        EXPECT_EQ(replyType(1), 0x5E);
        // Two replies, each with its chatter: 2 * (1 + 25) = 52 lines for the control changes, and
        // 2 * (1 + 0) = 2 for the flood of 40.
        EXPECT_EQ(log.count("received: ") - receivedBefore, 2 * (1 + c.chatter))
            << "the control changes reach the input; clock and active sensing are left out of the log";
    }
}

TEST_F(SimulatedPedalOnVirtualPorts, BootLoaderFaultsKeepThePedalOutOfItsNormalPorts)
{
    options.restartDelayMs = 100;

    // The boot loader never shows up: after the restart packet no port of the pedal remains.
    options.bootLoaderNeverAppears = true;
    startAndConnect();
    send(firmwarePacket(0x03, 0x30));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replyType(0), 0x03);
    ASSERT_TRUE(pumpUntil([&] { return !hasAnyPortNamed(options.deviceName); }));
    pumpFor(options.restartDelayMs + 300);
    EXPECT_TRUE(platform.getAvailableInputs().isEmpty());
    EXPECT_TRUE(platform.getAvailableOutputs().isEmpty());
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::Off);

    // The boot loader never leaves: the last packet is answered, but the pedal stays there.
    options.bootLoaderNeverAppears = false;
    options.neverLeaveBootLoader = true;
    startAndConnect();
    send(firmwarePacket(0x03, 0x30));
    ASSERT_TRUE(pumpUntil([&] { return hasPortsNamed(options.dfuName); }, 2000 + options.restartDelayMs));
    connectTo(options.dfuName);
    handler.messages.clear();
    send(firmwarePacket(0x0B));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(replyType(0), 0x01);
    pumpFor(options.restartDelayMs + 300);
    EXPECT_TRUE(hasPortsNamed(options.dfuName));
    EXPECT_FALSE(hasAnyPortNamed(options.deviceName));
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::BootLoader);
}

TEST_F(SimulatedPedalOnVirtualPorts, ReplyLatencyDelaysEveryReply)
{
    options.replyLatencyMs = 150;
    startAndConnect();
    const auto sent = juce::Time::getMillisecondCounter();
    send(versionQuery());
    ASSERT_TRUE(waitForReplies(1));
    // Allows 10 ms less than the latency that was set. The subtraction is unsigned, so it holds
    // even when the millisecond counter wraps.
    EXPECT_GE(juce::Time::getMillisecondCounter() - sent, 140u);
    EXPECT_EQ(replyType(0), 0x09);
}

TEST_F(SimulatedPedalOnVirtualPorts, UnplugWhileRequestsArriveReturnsPromptly)
{
    for (int round = 0; round < 50; ++round)
    {
        startAndConnect();
        std::atomic<bool> stop{false};
        // The thread sends through the connection, which the next round's startAndConnect
        // replaces; it must be joined before that.
        std::thread host(
            [&]
            {
                while (!stop)
                    send(versionQuery());
            });
        juce::Thread::sleep(1);
        pedal->unplug(); // the pedal's lock and the delivery of a request must not wait on each other
        stop = true;
        host.join();
        EXPECT_FALSE(hasAnyPortNamed(options.deviceName));
        EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::Off);
    }
    platform.flush();
}
