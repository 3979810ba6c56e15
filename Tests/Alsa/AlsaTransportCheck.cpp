// Runs inside a machine with a real ALSA sequencer: a simulated pedal on ALSA ports, named as the
// kernel names a USB pedal, and the transport classes on the framework's MIDI.
#include <gtest/gtest.h>

#include "Midi/JuceMidiPlatform.h"
#include "Midi/MidiDeviceManager.h"
#include "Midi/MidiInputCallback.h"
#include "Pedal/AlsaPedalPorts.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Support/MessageLoop.h"

#include <alsa/asoundlib.h>

#include <thread>

namespace
{
// Collects the SysEx messages that MidiInputCallback hands on, in order of arrival, so that a test
// can pump until the array is no longer empty. The callback works on this very object, so the
// handler has to outlive it.
class RecordingHandler : public ISysexMessageHandler
{
public:
    juce::Array<juce::MidiMessage> messages;
    void handleSysexMessage(const juce::MidiMessage& message) override { messages.add(message); }
};

// Counts change callbacks. The framework delivers them later on the message thread and may merge
// several changes into one, so count grows only while the test pumps and can be lower than the
// number of changes.
class Broadcasts : public juce::ChangeListener
{
public:
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

// The comparison is exact and the first match wins, so of two ports with one name this finds only
// the one listed first; -1 means none.
int indexOfName(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return i;
    return -1;
}

// A SysEx message under the non-commercial identifier, which the pedal records but never answers.
juce::MidiMessage testSysEx(int size, int seed)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    // The remainder keeps body bytes within 0 to 0x7E, so none looks like a status byte. With seed
    // 1 the byte at index 2 is 15. The pattern repeats only after 127 bytes, so a lost or swapped
    // piece shows. A size of at least 3 keeps the three fixed bytes below apart.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<size_t>(seed)) % 0x7F);
    bytes.front() = 0xF0;
    bytes[1] = 0x7D;
    bytes.back() = 0xF7;
    return juce::MidiMessage(bytes.data(), size, 0.0);
}

bool sameBytes(const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    // The sizes are compared first because std::equal reads as many bytes from b as a holds.
    return a.getRawDataSize() == b.getRawDataSize() &&
           std::equal(a.getRawData(), a.getRawData() + a.getRawDataSize(), b.getRawData());
}

// Gives a SysEx by its size alone, so that a message of 100 KiB takes one short line in the
// output.
juce::String describe(const juce::MidiMessage& message)
{
    return message.isSysEx() ? "SysEx of " + juce::String(message.getRawDataSize()) + " bytes"
                             : message.getDescription();
}

// The simulated pedal on ALSA virtual ports and a connection of the transport to it.
class RealAlsaPedal : public ::testing::Test
{
protected:
    JuceMidiPlatform platform;
    LogRecorder log;
    RecordingHandler handler;
    // Declared before pedal, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    AlsaPedalPorts ports;
    SimulatedPedal pedal{ports, SimulatedPedal::Options{}};
    // Last of the members, so it would be destroyed before the platform, log and handler it works
    // with, even without TearDown.
    std::unique_ptr<MidiDeviceWrapper> connection;

    void SetUp() override
    {
        // The lists below show the ports of one moment, so the pedal has to appear before they are
        // read.
        pedal.plugIn();
        const auto inputs = platform.getAvailableInputs();
        const auto outputs = platform.getAvailableOutputs();
        // The pedal can stand at different places in the two lists, so each is searched on its
        // own.
        const int input = indexOfName(inputs, "KV-20 MIDI 1");
        const int output = indexOfName(outputs, "KV-20 MIDI 1");
        ASSERT_GE(input, 0);
        ASSERT_GE(output, 0);
        auto callback = std::make_shared<MidiInputCallback>(handler, log.function());
        connection = std::make_unique<MidiDeviceWrapper>(inputs[input].identifier, outputs[output].identifier,
                                                         callback, platform, log.function());
        ASSERT_TRUE(connection->deviceOpened);
    }

    // Runs even when an assertion ended SetUp early; resetting an empty connection does nothing.
    // The connection closes while the pedal's ports still exist, and the last pumping lets pending
    // callbacks run before the members go.
    void TearDown() override
    {
        connection.reset();
        pedal.unplug();
        pumpFor(100);
    }

    // Waits until the pedal has received count messages; prints what came when they did not.
    bool pedalReceives(int count, int timeoutMs)
    {
        // At least count, not exactly: a surplus message ends the wait here and is then caught by
        // expectReceivedExactly.
        const bool arrived = pumpUntil([&] { return pedal.getReceived().size() >= count; }, timeoutMs);
        if (!arrived)
            for (const auto& message : pedal.getReceived())
                std::printf("pedal received %s\n", describe(message).toRawUTF8());
        return arrived;
    }

    void expectReceivedExactly(const juce::Array<juce::MidiMessage>& sent)
    {
        const auto received = pedal.getReceived();
        // A failed ASSERT leaves only this helper, and it keeps the loop from comparing messages
        // that are not there.
        ASSERT_EQ(received.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
        {
            SCOPED_TRACE("message " + std::to_string(i) + ": " + describe(sent[i]).toStdString());
            EXPECT_TRUE(sameBytes(received[i], sent[i])) << "got " << describe(received[i]);
        }
    }
};
} // namespace

TEST_F(RealAlsaPedal, SysExOfEverySizeArrivesWholeAndInOrder)
{
    juce::Array<juce::MidiMessage> sent;
    // The seed is the number of messages added so far, 0 to 4, so each size also has its own byte
    // pattern.
    for (const int size : {300, 5 * 1024, 20 * 1024, 64 * 1024, 100 * 1024})
        sent.add(testSysEx(size, sent.size()));
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    for (const auto& message : sent)
        connection->sendMidiMessage(message);

    // The five messages total 193,836 bytes. Even at the 3,125 bytes a second of a MIDI cable they
    // would take about 62 seconds, within the two minutes allowed.
    EXPECT_TRUE(pedalReceives(sent.size(), 120000));
    std::printf("%d messages received after %.0f ms\n", pedal.getReceived().size(),
                juce::Time::getMillisecondCounterHiRes() - startedAt);
    pumpFor(500); // nothing more, nothing late
    expectReceivedExactly(sent);
}

// Short controller messages are sent right behind long SysEx ones. One that overtook a SysEx would
// change the order, and one that landed inside would break its bytes; the exact comparison notices
// both.
TEST_F(RealAlsaPedal, MessagesSentDuringAPacedSysExFollowIt)
{
    auto* build = MidiMessageBuild::getInstance();
    const auto versionQuery = build->buildSysexMessage_PKT(0, 0x00, 0x01, 0x57, {0x00}, 0x08);
    const auto patternRequest = build->buildSysexMessageWithSubtype(0x00, 0x01, 0x57, 0x5E, 0x01,
                                                                    build->transform8bitTo7BitData({3}), 0);
    // The replies come last: in this one process they share the framework's input thread with the
    // pedal's input, where they would cut a SysEx still arriving.
    juce::Array<juce::MidiMessage> sent{testSysEx(100 * 1024, 1),
                                        build->createCCMesageForDeviceWithControlAndValue(7, 64.0f),
                                        testSysEx(20 * 1024, 2),
                                        build->createCCMesageForDeviceWithControlAndValue(8, 1.0f),
                                        versionQuery,
                                        patternRequest};
    for (const auto& message : sent)
        connection->sendMidiMessage(message);

    EXPECT_TRUE(pedalReceives(sent.size(), 120000));
    pumpFor(500);
    expectReceivedExactly(sent);
    // Waits for one reply only; whether it belongs to the version query or the pattern request is
    // not looked at.
    EXPECT_TRUE(pumpUntil([&] { return !handler.messages.isEmpty(); }, 3000))
        << "the version query is answered";
}

TEST(RealAlsa, PedalIsFoundAnsweredFedWholeAndMissedWhenUnplugged)
{
    JuceMidiPlatform platform;
    LogRecorder log;
    Broadcasts broadcasts;
    MidiDeviceManager::runOnceSoftStart = false;
    MidiDeviceManager manager(platform, log.function());
    // Added before the thread starts, so that no start-up broadcast is missed.
    manager.addChangeListener(&broadcasts);
    manager.startThread();
    ASSERT_TRUE(pumpUntil([&] { return broadcasts.count >= 2; }, 3000)) << "start-up refreshes";
    // Lets what remains of the start-up work finish, so that it does not blur the time measured
    // below.
    pumpFor(300);

    AlsaPedalPorts ports;
    SimulatedPedal::Options options;
    SimulatedPedal pedal(ports, options);
    // Taken before plugIn, so the measured time includes the creation of the ports.
    const auto pluggedAt = juce::Time::getMillisecondCounterHiRes();
    pedal.plugIn();
    // The 2000 ms only end a hopeless wait; the limit that counts is the 450 ms checked below.
    ASSERT_TRUE(
        pumpUntil([&] { return indexOfName(manager.getCurrentInputDevice(), "KV-20 MIDI 1") >= 0; }, 2000));
    const double foundAfterMs = juce::Time::getMillisecondCounterHiRes() - pluggedAt;
    std::printf("pedal found %.0f ms after it appeared\n", foundAfterMs);
    EXPECT_LE(foundAfterMs, 450.0) << "within one refresh tick of the announcement";

    // This index from the input list is also used for the outputs and the pairs, so the test
    // relies on the manager keeping the three in step.
    const int index = indexOfName(manager.getCurrentInputDevice(), "KV-20 MIDI 1");
    const auto inputId = manager.getCurrentInputDevice()[index].identifier;
    const auto outputId = manager.getCurrentOutputDevice()[index].identifier;
    EXPECT_EQ(inputId, outputId) << "one port that sends and receives";
    EXPECT_EQ(platform.getPortOwner(inputId).name, "KV-20");
    EXPECT_TRUE(MidiPortMatch::belongsTo(manager.getCurrentPairs()[index].input, "KV-20"));

    RecordingHandler handler;
    auto callback = std::make_shared<MidiInputCallback>(handler, log.function());
    auto connection =
        std::make_unique<MidiDeviceWrapper>(inputId, outputId, callback, platform, log.function());
    ASSERT_TRUE(connection->deviceOpened);

    auto* build = MidiMessageBuild::getInstance();
    connection->sendMidiMessage(build->buildSysexMessage_PKT(0, 0x00, 0x01, 0x57, {0x00}, 0x08));
    ASSERT_TRUE(pumpUntil([&] { return !handler.messages.isEmpty(); }, 3000)) << "version reply";
    EXPECT_EQ(Stompdeck::byteOf(build->getPacketTypeFromMidiMessage(handler.messages[0])), 0x09);

    // 102,407 bytes is no multiple of a power of two, so a sender working in such blocks ends with
    // a partly filled one.
    std::vector<std::uint8_t> big(100 * 1024 + 7);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i % 0x7F);
    big.front() = 0xF0;
    big.back() = 0xF7;
    connection->sendMidiMessage(build->buildSysexMessage_Raw(big));
    // Checked without pumping, so the line must be logged by the time sendMidiMessage returns.
    EXPECT_EQ(log.count("send sysex by ALSA sequencer."), 1);
    // Picks the message by its length, which the short version query cannot have, and then
    // compares its bytes. Equal lengths also keep std::equal within the received data.
    const auto hasBig = [&]
    {
        for (const auto& message : pedal.getReceived())
            if (message.getRawDataSize() == static_cast<int>(big.size()))
                return std::equal(big.begin(), big.end(), message.getRawData());
        return false;
    };
    const bool arrived = pumpUntil(hasBig, 60000);
    EXPECT_TRUE(arrived) << "100 KiB SysEx arrives whole and in order";
    if (!arrived)
        for (const auto& message : pedal.getReceived())
            std::printf("pedal received %d bytes\n", message.getRawDataSize());

    // Closed before the unplugging, so that only the manager's refresh has to notice the loss.
    connection.reset();
    pumpFor(300);
    const auto unpluggedAt = juce::Time::getMillisecondCounterHiRes();
    pedal.unplug();
    ASSERT_TRUE(
        pumpUntil([&] { return indexOfName(manager.getCurrentInputDevice(), "KV-20 MIDI 1") < 0; }, 2000));
    const double missedAfterMs = juce::Time::getMillisecondCounterHiRes() - unpluggedAt;
    std::printf("unplug noticed %.0f ms after it happened\n", missedAfterMs);
    EXPECT_LE(missedAfterMs, 450.0);
    manager.removeChangeListener(&broadcasts);
}

TEST(RealAlsa, ALongSysExForTheSecondOfTwoPedalsOfOneModelReachesOnlyIt)
{
    JuceMidiPlatform platform;
    LogRecorder log;
    AlsaPedalPorts firstPorts, secondPorts;
    SimulatedPedal first(firstPorts, SimulatedPedal::Options{});
    SimulatedPedal second(secondPorts, SimulatedPedal::Options{});
    first.plugIn();
    second.plugIn();
    pumpFor(300);

    juce::StringArray pedalPorts;
    // Both pedals give their ports the same name, so they are gathered by owner and told apart by
    // identifier.
    for (const auto& info : platform.getAvailableOutputs())
        if (platform.getPortOwner(info.identifier).name == "KV-20")
            pedalPorts.add(info.identifier);
    ASSERT_EQ(pedalPorts.size(), 2) << "two clients named KV-20";

    RecordingHandler handler;
    auto callback = std::make_shared<MidiInputCallback>(handler, log.function());
    // The second client listed is the pedal plugged in second.
    MidiDeviceWrapper connection(pedalPorts[1], pedalPorts[1], callback, platform, log.function());
    ASSERT_TRUE(connection.deviceOpened);
    const auto message = testSysEx(300, 3);
    connection.sendMidiMessage(message);
    const auto has = [&](const SimulatedPedal& pedal)
    {
        for (const auto& m : pedal.getReceived())
            if (sameBytes(m, message))
                return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] { return has(second); }, 10000));
    // The message has reached the second pedal by now; this extra time lets a stray copy reach the
    // first one before its absence is checked.
    pumpFor(300);
    EXPECT_FALSE(has(first)) << "the pedal of the same name got another pedal's message";
}

// A sender that starts a SysEx and never ends it: the application's input drops it past the limit
// with one log line, keeps no more of it, and a reply sent after its end still arrives.
TEST(RealAlsa, AnEndlessSysExIsDroppedAndWhatFollowsArrives)
{
    snd_seq_t* sender = nullptr;
    ASSERT_GE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(sender, "Endless SysEx");
    // The two capabilities let other clients read from the port and subscribe to it, which the
    // application's input needs.
    const int port =
        snd_seq_create_simple_port(sender, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
    ASSERT_GE(port, 0);
    // Client number, dash, port number: the form of the framework's own ALSA identifiers.
    const auto identifier = juce::String(snd_seq_client_id(sender)) + "-" + juce::String(port);

    JuceMidiPlatform platform;
    LogRecorder log;
    RecordingHandler handler;
    MidiInputCallback callback(handler, log.function());
    auto input = platform.openInput(identifier, &callback);
    ASSERT_NE(input, nullptr);
    // Listening has to begin before the first piece, since an event for subscribers is lost when
    // there are none.
    input->start();

    // Sends one event to the port's subscribers, past the sequencer's queues. The event only
    // points at the bytes, so the by-value parameter keeps them alive until the call returns.
    const auto send = [&](std::vector<std::uint8_t> bytes)
    {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(bytes.size()), bytes.data());
        // -EAGAIN means there is no room at the moment, so the same event is tried again; any
        // other result ends the loop.
        while (snd_seq_event_output_direct(sender, &event) == -EAGAIN)
            ;
    };
    std::vector<std::uint8_t> piece(256, 0x11);
    piece[0] = 0xF0;
    send(piece);
    // Later pieces must be plain data: another 0xF0 would start a new message instead of
    // continuing the endless one.
    piece[0] = 0x11;
    // A quarter of a mebibyte at about a quarter of USB MIDI's rate, as a device sends it: faster
    // than any reader, the sequencer drops events for want of room.
    for (int i = 0; i < 1024; ++i)
    {
        send(piece);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The first two bytes end the endless message and the other eleven are a whole reply in the
    // same event, so the input has to pick up again in the middle of a piece.
    send({0x11, 0xF7, 0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 0x05, 0xF7});

    ASSERT_TRUE(pumpUntil([&] { return !handler.messages.isEmpty(); }, 20000)) << "the reply after it";
    pumpFor(200);
    // Exactly one message: nothing of the dropped one may be handed on, not even its tail.
    ASSERT_EQ(handler.messages.size(), 1);
    EXPECT_EQ(handler.messages[0].getRawDataSize(), 13 - 2);
    EXPECT_EQ(log.count("bytes without its end, dropped"), 1) << log.get().joinIntoString("\n");
    input->stop();
    snd_seq_close(sender);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Creates the message manager on this thread, which the tests pump, and has to live until all
    // tests have run.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
