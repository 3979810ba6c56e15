/*
 * Runs the host's MIDI connection against a virtual MIDI system. What the pedal's source sends
 * goes to a MidiInputCallback, which queues it and hands SysEx messages to the handler on the
 * message thread; what the host sends with sendMidiMessage lands in pedalReceived. Delivery does
 * not happen within the sending call, so the tests send, flush the platform, pump the message loop
 * where the handler is involved, and then compare. Log lines are counted as well, since they show
 * which route a message took and what was dropped.
 */
#include <gtest/gtest.h>

#include "Midi/MidiInputCallback.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Support/MessageLoop.h"

#include <map>
#include <thread>

namespace
{
// It has no lock because the callback calls it on the message thread, the same thread that pumps
// and reads the messages in these tests.
class RecordingHandler : public ISysexMessageHandler
{
public:
    juce::Array<juce::MidiMessage> messages;
    void handleSysexMessage(const juce::MidiMessage& message) override { messages.add(message); }
};

// MidiMessage copies the bytes, so the vector may go when the function returns. The caller
// supplies F0 and F7 itself, which lets a test leave the end out.
juce::MidiMessage sysex(std::vector<std::uint8_t> bytes)
{
    return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), 0.0);
}

// The size includes F0 and F7, so it has to be at least 2. The fill has to stay below 0x80, or it
// would be a status byte inside the message.
juce::MidiMessage sysexOfSize(int size, std::uint8_t fill)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size), fill);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return sysex(bytes);
}

// A pedal's two ports on the virtual system, and the host's connection to them.
class Connection : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the platform outlives the ports' names and the
    // callback. The lock and the list come before pedalIn because the function given to that port
    // uses both.
    VirtualMidiPlatform platform;
    LogRecorder log;
    RecordingHandler handler;
    std::mutex receivedLock;
    juce::Array<juce::MidiMessage> pedalReceived;
    // The names are from the pedal's side: pedalOut is what the host opens as its input, and
    // pedalIn is what it opens as its output.
    juce::String pedalOut = platform.plugSource("KV-20");
    juce::String pedalIn = platform.plugDestination("KV-20",
                                                    [this](const juce::MidiMessage& m)
                                                    {
                                                        std::lock_guard<std::mutex> guard(receivedLock);
                                                        pedalReceived.add(m);
                                                    });
    std::shared_ptr<MidiInputCallback> callback =
        std::make_shared<MidiInputCallback>(handler, log.function());

    std::unique_ptr<MidiDeviceWrapper> open(const juce::String& in, const juce::String& out)
    {
        return std::make_unique<MidiDeviceWrapper>(in, out, callback, platform, log.function());
    }
    // Takes receivedLock itself, so it must not be called while the caller holds it: a std::mutex
    // cannot be locked twice by one thread.
    int receivedCount()
    {
        std::lock_guard<std::mutex> guard(receivedLock);
        return pedalReceived.size();
    }
};
} // namespace

TEST_F(Connection, RepliesArriveInOrderOnTheMessageThreadWithoutClockOrSensing)
{
    auto connection = open(pedalOut, pedalIn);
    ASSERT_TRUE(connection->deviceOpened);

    // The round number travels in byte 9 of the SysEx, where the order is checked later; it stays
    // below 100 and so is a valid data byte.
    for (int i = 0; i < 100; ++i)
    {
        platform.sendFromSource(pedalOut, juce::MidiMessage(0xF8));
        platform.sendFromSource(pedalOut, juce::MidiMessage(0xFE));
        platform.sendFromSource(pedalOut, juce::MidiMessage::controllerEvent(1, 7, i));
        platform.sendFromSource(pedalOut, sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09,
                                                 static_cast<std::uint8_t>(i), 0xF7}));
    }
    platform.sendFromSource(pedalOut, sysex({0xF0, 0x01, 0x02})); // no F7: never reaches the controller
    platform.flush();
    ASSERT_TRUE(pumpUntil([&] { return handler.messages.size() >= 100; }));
    // Pumping on after the hundredth message gives a surplus one, such as the unfinished SysEx,
    // time to show up.
    pumpFor(50);

    ASSERT_EQ(handler.messages.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(handler.messages[i].getRawData()[9], i);
    // The 201 lines are 100 control changes, 100 whole SysEx messages and the unfinished one,
    // which is logged although it is not handed on.
    EXPECT_EQ(log.count("received: "), 201) << "clock and active sensing are left out";
    EXPECT_GE(log.count("incomingMessages size: "), 1);
    EXPECT_LE(log.count("incomingMessages size: "), 3) << "a burst drains in few updates";
}

// A source that sends F0 and never F7, as a byte stream in pieces: dropped past the limit with one
// log line, and a reply after its end still reaches the controller.
TEST_F(Connection, AnEndlessSysExIsDroppedWithALogLineAndWhatFollowsArrives)
{
    auto connection = open(pedalOut, pedalIn);
    ASSERT_TRUE(connection->deviceOpened);
    std::vector<std::uint8_t> piece(256, 0x11);
    piece[0] = 0xF0;
    platform.sendBytesFromSource(pedalOut, piece);
    // Only the first piece opens a SysEx; the pieces after it are plain data bytes, so they all
    // continue the same message.
    piece[0] = 0x11;
    for (int i = 0; i < 4096; ++i) // a mebibyte
        platform.sendBytesFromSource(pedalOut, piece);
    // One piece holds both the end of the endless message and the start of the reply, and the
    // reply is cut after five bytes. Its 5 + 6 = 11 bytes have to be joined again, with 0x05 at
    // index 9.
    platform.sendBytesFromSource(pedalOut, {0x11, 0xF7, 0xF0, 0x00, 0x66, 0x0D, 0x00});
    platform.sendBytesFromSource(pedalOut, {0x01, 0x57, 0x00, 0x09, 0x05, 0xF7});
    platform.flush();
    ASSERT_TRUE(pumpUntil([&] { return handler.messages.size() >= 1; }));
    platform.flush();
    pumpFor(50);

    ASSERT_EQ(handler.messages.size(), 1);
    EXPECT_EQ(handler.messages[0].getRawDataSize(), 11);
    EXPECT_EQ(handler.messages[0].getRawData()[9], 0x05);
    EXPECT_EQ(log.count("bytes without its end, dropped (f0 11 11"), 1);
}

TEST_F(Connection, RealTimeMessagesAreNeitherLoggedNorQueued)
{
    auto connection = open(pedalOut, pedalIn);
    for (const std::uint8_t status : {0xF8, 0xFA, 0xFC, 0xFE, 0xFF})
        platform.sendFromSource(pedalOut, juce::MidiMessage(status));
    platform.flush();
    // There is nothing to wait for here, so a fixed time is pumped in which a wrongly queued
    // message could appear.
    pumpFor(50);
    EXPECT_EQ(log.count("received: "), 0);
    EXPECT_EQ(log.count("incomingMessages size: "), 0);
}

// A long SysEx takes one short line each way: its size and its first and last bytes.
TEST_F(Connection, ALongSysExIsLoggedByItsSizeAndEnds)
{
    auto connection = open(pedalOut, pedalIn);
    auto big = sysexOfSize(1 << 20, 0x21);
    platform.sendFromSource(pedalOut, big);
    connection->sendMidiMessage(big);
    // A message of exactly this size is still logged byte by byte; it is the largest one that is.
    connection->sendMidiMessage(sysexOfSize(maxLoggedSysExBytes, 0x22));
    platform.flush();
    ASSERT_TRUE(pumpUntil([&] { return handler.messages.size() == 1 && receivedCount() == 2; }));
    const juce::String line =
        "Sysex message of 1048576 bytes: f0 21 21 21 21 21 21 21 21 21 21 21 21 21 21 21 ... 21 21 21 f7";
    EXPECT_EQ(log.count("received: " + line), 1);
    EXPECT_EQ(log.count("send: " + line), 1);
    EXPECT_EQ(log.count("send: f0 22 22"), 1) << "a short one as it is";
    // Written out in full, the long message would take three characters a byte, about three
    // million in one line.
    for (const auto& logged : log.get())
        EXPECT_LT(logged.length(), 400);
}

TEST_F(Connection, LongMessagesGoWholeThroughTheSysExSenderShortOnesThroughThePort)
{
    auto connection = open(pedalOut, pedalIn);
    // The limit itself still goes through the port, and one byte more takes the other route, so
    // two of the three sends are whole SysEx sends.
    const int limit = MidiDeviceWrapper::maxOutputPortMessageSize;
    connection->sendMidiMessage(sysexOfSize(limit, 0x11));
    connection->sendMidiMessage(sysexOfSize(limit + 1, 0x22));
    connection->sendMidiMessage(sysexOfSize(100 * 1024 + 3, 0x33));
    platform.flush();

    ASSERT_EQ(receivedCount(), 3);
    // The lock is taken after receivedCount, which locks the same mutex.
    std::lock_guard<std::mutex> guard(receivedLock);
    EXPECT_EQ(pedalReceived[0].getRawDataSize(), limit);
    EXPECT_EQ(pedalReceived[1].getRawDataSize(), limit + 1);
    // In a message cut to the limit and closed there, this index would hold F7; the fill byte
    // shows that the data runs on.
    EXPECT_EQ(pedalReceived[1].getRawData()[limit - 1], 0x22);
    EXPECT_EQ(pedalReceived[2].getRawDataSize(), 100 * 1024 + 3);
    EXPECT_EQ(platform.wholeSysExSends.load(), 2);
    EXPECT_EQ(log.count("send sysex by the virtual MIDI system."), 2);
    EXPECT_EQ(log.count("send: "), 3);
}

TEST_F(Connection, MessagesSentWhileAWholeSysExGoesOutFollowItInOrder)
{
    const auto versionQuery = sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x08, 0x00, 0xF7});
    const int longSize = MidiDeviceWrapper::maxOutputPortMessageSize + 1;
    // The long message comes first, so the short ones are sent while it may still be on its way;
    // sent directly through the port, they could overtake it.
    juce::Array<juce::MidiMessage> sent{sysexOfSize(100 * 1024 + 3, 0x44)};
    for (int i = 0; i < 5; ++i)
        sent.add(juce::MidiMessage::controllerEvent(1, 7, i));
    sent.add(versionQuery);
    sent.add(sysexOfSize(longSize, 0x55));
    sent.add(juce::MidiMessage::controllerEvent(1, 8, 1));
    sent.add(sysexOfSize(longSize, 0x66)); // two whole ones back to back
    sent.add(sysexOfSize(longSize, 0x67));
    sent.add(juce::MidiMessage::controllerEvent(1, 8, 2));

    // The second round destroys the connection right after the sends and expects the same list, so
    // closing must not discard what still waits.
    for (const bool closeAtOnce : {false, true})
    {
        SCOPED_TRACE(closeAtOnce ? "connection closed right after the sends" : "connection kept open");
        {
            // The lock is held just for clearing. The pedal's port needs it for each message of
            // the round that follows.
            std::lock_guard<std::mutex> guard(receivedLock);
            pedalReceived.clear();
        }
        auto connection = open(pedalOut, pedalIn);
        for (const auto& message : sent)
            connection->sendMidiMessage(message);
        if (closeAtOnce)
            connection.reset();
        platform.flush();

        std::lock_guard<std::mutex> guard(receivedLock);
        ASSERT_EQ(pedalReceived.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
        {
            SCOPED_TRACE("message " + std::to_string(i));
            const auto& want = sent.getReference(i);
            const auto& got = pedalReceived.getReference(i);
            // The sizes have to match before the bytes are compared, since std::equal reads as
            // many bytes from the received message as the wanted one has.
            ASSERT_EQ(got.getRawDataSize(), want.getRawDataSize());
            EXPECT_TRUE(
                std::equal(want.getRawData(), want.getRawData() + want.getRawDataSize(), got.getRawData()));
        }
    }
}

TEST_F(Connection, TwoSendingThreadsEachKeepTheirOrderAroundWholeSysEx)
{
    // The message thread and the firmware engine's thread send through one connection.
    auto connection = open(pedalOut, pedalIn);
    const int longSize = MidiDeviceWrapper::maxOutputPortMessageSize + 1;
    // Each sender uses its controller number as the fill byte too. It sends a whole SysEx before
    // the values 0, 10, 20 and 30, which makes 4 long and 40 short messages.
    const auto sendFrom = [&](int controller)
    {
        for (int i = 0; i < 40; ++i)
        {
            if (i % 10 == 0)
                connection->sendMidiMessage(sysexOfSize(longSize, static_cast<std::uint8_t>(controller)));
            connection->sendMidiMessage(juce::MidiMessage::controllerEvent(1, controller, i));
        }
    };
    std::thread engine([&] { sendFrom(2); });
    sendFrom(1);
    engine.join();
    platform.flush();

    // Each sender's messages as the pedal saw them: "S" for its whole SysEx, the value for a change.
    std::map<int, juce::StringArray> seen;
    {
        std::lock_guard<std::mutex> guard(receivedLock);
        for (const auto& message : pedalReceived)
        {
            if (message.isSysEx())
            {
                EXPECT_EQ(message.getRawDataSize(), longSize);
                // Byte 2 is a fill byte and so names the sender, which puts its SysEx messages
                // under the same key as its control changes.
                seen[message.getRawData()[2]].add("S");
            }
            else if (message.isController())
                seen[message.getControllerNumber()].add(juce::String(message.getControllerValue()));
        }
    }
    // The list for one sender reads S 0 1 ... 9 S 10 and so on. How the two senders interleave is
    // left open, as the threads run freely.
    juce::StringArray expected;
    for (int i = 0; i < 40; ++i)
    {
        if (i % 10 == 0)
            expected.add("S");
        expected.add(juce::String(i));
    }
    for (const int sender : {1, 2})
    {
        SCOPED_TRACE("sender " + std::to_string(sender));
        EXPECT_EQ(seen[sender].joinIntoString(" "), expected.joinIntoString(" "));
    }
}

TEST_F(Connection, PortsThatDoNotOpenLogEverySendAndStartNothing)
{
    struct Case
    {
        const char* what;
        bool inputPresent;
        bool outputPresent;
    };
    for (const auto& c :
         {Case{"no output", true, false}, Case{"no input", false, true}, Case{"neither", false, false}})
    {
        SCOPED_TRACE(c.what);
        // The log keeps growing over the three cases, so each case counts from where it began. Two
        // more lines have to appear, one for the short send and one for the long.
        const int before = log.count("deviceOpened failed.");
        auto connection = open(c.inputPresent ? pedalOut : "gone", c.outputPresent ? pedalIn : "gone");
        EXPECT_FALSE(connection->deviceOpened);
        connection->sendMidiMessage(juce::MidiMessage::controllerEvent(1, 7, 1));
        connection->sendMidiMessage(sysexOfSize(70000, 0x01));
        EXPECT_EQ(log.count("deviceOpened failed.") - before, 2);

        // The pedal's source is plugged in throughout, so in the case without an output an input
        // that had been started would deliver this message.
        platform.sendFromSource(pedalOut, sysex({0xF0, 0x7D, 0xF7}));
        platform.flush();
        pumpFor(30);
        EXPECT_TRUE(handler.messages.isEmpty()) << "an input that is not started delivers nothing";
    }
    EXPECT_EQ(receivedCount(), 0);
    EXPECT_EQ(log.count("send: "), 0);
}

TEST_F(Connection, MissingWholeSysExDestinationIsReportedNotSent)
{
    testing::internal::CaptureStderr();
    bool finished = false;
    // The closing function has to be called even though nothing is sent; a sender that holds its
    // next messages back until then would otherwise wait forever.
    platform.sendWholeSysEx(std::vector<std::uint8_t>(70000, 0xF0), {"Nobody", "no-such-port"},
                            [&] { finished = true; });
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform.wholeSysExSends.load(), 0);
    EXPECT_TRUE(finished) << "nothing is left waiting for it";
    // The text of the message is looked for on standard error only where /dev/log does not exist.
    if (::access("/dev/log", F_OK) != 0)
    {
        EXPECT_NE(err.find("MIDI device 'Nobody' not found!"), std::string::npos) << err;
    }
}

TEST_F(Connection, AWholeSysExGoesToTheOpenPortWhateverItsName)
{
    auto connection = open(pedalOut, pedalIn);
    // Another pedal's port with the same name, and ours renamed: the port itself is addressed.
    const auto other = platform.plugDestination("KV-20", [](const juce::MidiMessage&)
                                                { ADD_FAILURE() << "the other port got it"; });
    platform.rename(pedalIn, "Renamed");
    // Long and short messages alternate, so both routes are checked for the right port and for
    // their common order.
    connection->sendMidiMessage(sysexOfSize(MidiDeviceWrapper::maxOutputPortMessageSize + 1, 0x01));
    connection->sendMidiMessage(juce::MidiMessage::controllerEvent(1, 7, 1));
    connection->sendMidiMessage(sysexOfSize(MidiDeviceWrapper::maxOutputPortMessageSize + 1, 0x02));
    connection->sendMidiMessage(juce::MidiMessage::controllerEvent(1, 7, 2));
    platform.flush();

    EXPECT_EQ(platform.wholeSysExSends.load(), 2);
    std::lock_guard<std::mutex> guard(receivedLock);
    ASSERT_EQ(pedalReceived.size(), 4);
    EXPECT_EQ(pedalReceived[0].getRawData()[1], 0x01);
    EXPECT_EQ(pedalReceived[1].getControllerValue(), 1);
    EXPECT_EQ(pedalReceived[2].getRawData()[1], 0x02);
    EXPECT_EQ(pedalReceived[3].getControllerValue(), 2);
    platform.unplug(other);
}

TEST_F(Connection, ClosingWhileMessagesAreInFlightIsSafe)
{
    std::atomic<bool> stop{false};
    std::thread flood(
        [&]
        {
            while (!stop)
                platform.sendFromSource(
                    pedalOut, sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 1, 0xF7}));
        });
    for (int round = 0; round < 200; ++round)
    {
        // Declared before the callback and the connection, the handler is destroyed after them, so
        // a late message still finds it alive.
        RecordingHandler local;
        auto localCallback = std::make_shared<MidiInputCallback>(local, log.function());
        auto connection = std::make_unique<MidiDeviceWrapper>(pedalOut, pedalIn, localCallback, platform);
        // Without the test's own reference the connection's reset below ends the callback's life
        // too, which is the moment under test.
        localCallback.reset();
        // One millisecond of dispatching lets some queued updates run and leaves others pending
        // when the connection goes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        connection.reset(); // the callback dies with the connection while messages keep coming
    }
    stop = true;
    // The thread uses the platform and the stop flag, so it is joined before either goes;
    // destroying a std::thread that is still joinable would also end the program.
    flood.join();
    platform.flush();
    pumpFor(20);
    SUCCEED();
}

// A handler that runs a modal loop for a message (a box shown for a reply) is handed what was
// queued behind it and what arrives meanwhile from inside that loop, in arrival order; and once
// the callback is gone (its connection replaced meanwhile), nothing more it had queued.
TEST(MidiInputCallbackDispatch, AHandlerInAModalLoopSeesEveryMessageInOrderUntilTheCallbackGoes)
{
    struct Handler : ISysexMessageHandler
    {
        std::vector<int> seen;
        std::function<void(int)> during;
        void handleSysexMessage(const juce::MidiMessage& message) override
        {
            // The number is recorded before the nested loop starts, so the list shows the order in
            // which handling began, not the order in which it ended.
            seen.push_back(message.getRawData()[1]);
            if (during)
                during(message.getRawData()[1]);
        }
    };
    const auto numbered = [](int n) { return sysex({0xF0, static_cast<std::uint8_t>(n), 0xF7}); };

    Handler handler;
    auto callback = std::make_shared<MidiInputCallback>(handler);
    handler.during = [&](int n)
    {
        // Only the first message opens the nested loop; 2 and 3 are handled inside it and must not
        // open another.
        if (n != 1)
            return;
        // Message 3 arrives while 1 is being handled and 2 still waits, so the nested loop has to
        // deliver 2 before 3. It stops once three have been seen, or after 500 ms if they do not
        // come.
        callback->handleIncomingMidiMessage(nullptr, numbered(3));
        pumpUntil([&] { return handler.seen.size() == 3; }, 500); // as the box's loop would
        EXPECT_EQ(handler.seen, (std::vector<int>{1, 2, 3})) << "while the box is open";
    };
    callback->handleIncomingMidiMessage(nullptr, numbered(1));
    callback->handleIncomingMidiMessage(nullptr, numbered(2));
    pumpUntil([&] { return handler.seen.size() >= 3; }, 1000);
    // When the outer call resumes after the nested loop, it must not hand out 2 and 3 again; this
    // time lets a repeat show up.
    pumpFor(20);
    EXPECT_EQ(handler.seen, (std::vector<int>{1, 2, 3}));

    handler.seen.clear();
    // This is the last reference, so the callback is destroyed while its own delivery of message 1
    // is still running. Message 2 was queued by then and has to be dropped, which leaves just 1 in
    // the list.
    handler.during = [&](int n)
    {
        if (n == 1)
            callback.reset();
    };
    callback->handleIncomingMidiMessage(nullptr, numbered(1));
    callback->handleIncomingMidiMessage(nullptr, numbered(2));
    pumpFor(50);
    EXPECT_EQ(handler.seen, std::vector<int>{1});
}
