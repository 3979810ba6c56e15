// Runs inside a machine with a real ALSA sequencer: a simulated pedal on ALSA virtual ports and
// the transport classes on the framework's MIDI.
#include <gtest/gtest.h>

#include "Midi/JuceMidiPlatform.h"
#include "Midi/MidiDeviceManager.h"
#include "Midi/MidiInputCallback.h"
#include "Pedal/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Support/MessageLoop.h"

namespace
{
class RecordingHandler : public ISysexMessageHandler
{
public:
    juce::Array<juce::MidiMessage> messages;
    void handleSysexMessage(const juce::MidiMessage& message) override { messages.add(message); }
};

class Broadcasts : public juce::ChangeListener
{
public:
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

int indexOfName(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return i;
    return -1;
}
} // namespace

TEST(RealAlsa, PedalIsFoundAnsweredFedWholeAndMissedWhenUnplugged)
{
    JuceMidiPlatform platform;
    LogRecorder log;
    Broadcasts broadcasts;
    MidiDeviceManager::runOnceSoftStart = false;
    MidiDeviceManager manager(platform, log.function());
    manager.addChangeListener(&broadcasts);
    manager.startThread();
    ASSERT_TRUE(pumpUntil([&] { return broadcasts.count >= 2; }, 3000)) << "start-up refreshes";
    pumpFor(300);

    SystemPedalPorts ports;
    SimulatedPedal::Options options;
    SimulatedPedal pedal(ports, options);
    const auto pluggedAt = juce::Time::getMillisecondCounterHiRes();
    pedal.plugIn();
    ASSERT_TRUE(pumpUntil([&] { return indexOfName(manager.getCurrentInputDevice(), "KV-20") >= 0; }, 2000));
    const double foundAfterMs = juce::Time::getMillisecondCounterHiRes() - pluggedAt;
    std::printf("pedal found %.0f ms after it appeared\n", foundAfterMs);
    EXPECT_LE(foundAfterMs, 450.0) << "within one refresh tick of the announcement";

    const int index = indexOfName(manager.getCurrentInputDevice(), "KV-20");
    const auto inputId = manager.getCurrentInputDevice()[index].identifier;
    const auto outputId = manager.getCurrentOutputDevice()[index].identifier;
    EXPECT_EQ(manager.getCurrentOutputDevice()[index].name, "KV-20");

    RecordingHandler handler;
    auto callback = std::make_shared<MidiInputCallback>(handler, log.function());
    auto connection =
        std::make_unique<MidiDeviceWrapper>(inputId, outputId, callback, platform, log.function());
    ASSERT_TRUE(connection->deviceOpened);

    auto* build = MidiMessageBuild::getInstance();
    connection->sendMidiMessage(build->buildSysexMessage_PKT(0, 0x00, 0x01, 0x57, {0x00}, 0x08));
    ASSERT_TRUE(pumpUntil([&] { return !handler.messages.isEmpty(); }, 3000)) << "version reply";
    EXPECT_EQ(build->getPacketTypeFromMidiMessage(handler.messages[0]), 0x09);

    std::vector<std::uint8_t> big(100 * 1024 + 7);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i % 0x7F);
    big.front() = 0xF0;
    big.back() = 0xF7;
    connection->sendMidiMessage(build->buildSysexMessage_Raw(big));
    EXPECT_EQ(log.count("send sysex by CoreMIDI."), 1);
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

    connection.reset();
    pumpFor(300);
    const auto unpluggedAt = juce::Time::getMillisecondCounterHiRes();
    pedal.unplug();
    ASSERT_TRUE(pumpUntil([&] { return indexOfName(manager.getCurrentInputDevice(), "KV-20") < 0; }, 2000));
    const double missedAfterMs = juce::Time::getMillisecondCounterHiRes() - unpluggedAt;
    std::printf("unplug noticed %.0f ms after it happened\n", missedAfterMs);
    EXPECT_LE(missedAfterMs, 450.0);
    manager.removeChangeListener(&broadcasts);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
