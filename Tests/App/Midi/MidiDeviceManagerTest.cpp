#include <gtest/gtest.h>

#include "Midi/MidiDeviceManager.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Support/MessageLoop.h"

namespace
{
class BroadcastCounter : public juce::ChangeListener
{
public:
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

class PortWatcher : public ::testing::Test
{
protected:
    VirtualMidiPlatform platform;
    LogRecorder log;
    BroadcastCounter broadcasts;
    std::unique_ptr<MidiDeviceManager> manager;

    void start()
    {
        MidiDeviceManager::runOnceSoftStart = false;
        broadcasts.count = 0;
        manager = std::make_unique<MidiDeviceManager>(platform, log.function());
        manager->addChangeListener(&broadcasts);
        manager->startThread();
    }
    void TearDown() override
    {
        if (manager != nullptr)
            manager->removeChangeListener(&broadcasts);
        manager.reset();
        pumpFor(20);
    }
    juce::StringArray names(const juce::Array<juce::MidiDeviceInfo>& list)
    {
        juce::StringArray result;
        for (const auto& info : list)
            result.add(info.name);
        return result;
    }
};

struct PairingCase
{
    const char* what;
    juce::StringArray inputs;
    juce::StringArray outputs;
    juce::StringArray pairedInputs;
    juce::StringArray pairedOutputs;
};
} // namespace

TEST_F(PortWatcher, PairsByPositionWhenCountsAreEqualAndByWholeNameOtherwise)
{
    const PairingCase cases[] = {
        {"no ports", {}, {}, {}, {}},
        {"equal counts pair by position", {"A", "B"}, {"X", "Y"}, {"A", "B"}, {"X", "Y"}},
        {"more outputs: only equal names", {"KV-20"}, {"Synth", "KV-20"}, {"KV-20"}, {"KV-20"}},
        {"more inputs: only equal names",
         {"Keys", "SD-Echo", "KV-20"},
         {"KV-20", "SD-Echo"},
         {"SD-Echo", "KV-20"},
         {"SD-Echo", "KV-20"}},
        {"names compare whole", {"KV-20 MIDI 1"}, {"KV-20", "Other"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::StringArray ids;
        for (const auto& name : c.outputs)
            ids.add(platform.plugDestination(name, nullptr));
        for (const auto& name : c.inputs)
            ids.add(platform.plugSource(name));
        start();
        ASSERT_TRUE(pumpUntil([&] { return broadcasts.count >= 1; }));
        EXPECT_EQ(names(manager->getCurrentInputDevice()), c.pairedInputs);
        EXPECT_EQ(names(manager->getCurrentOutputDevice()), c.pairedOutputs);
        EXPECT_EQ(manager->devicesAvailable.load(), !c.pairedInputs.isEmpty());
        TearDown();
        for (const auto& id : ids)
            platform.unplug(id);
    }
}

TEST_F(PortWatcher, StartUpRefreshesTwiceThenOnlyOnChange)
{
    start();
    ASSERT_TRUE(pumpUntil([&] { return broadcasts.count >= 2; }));
    pumpFor(700);
    EXPECT_EQ(broadcasts.count, 2) << "a tick without a change does nothing";
    EXPECT_FALSE(manager->deviceListChanged);
    EXPECT_FALSE(manager->devicesAvailable.load());
    EXPECT_EQ(log.count("input size: 0output size: 0"), 2);

    const auto in = platform.plugSource("KV-20");
    const auto out = platform.plugDestination("KV-20", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return manager->devicesAvailable.load(); }, 2000));
    pumpFor(600);
    const int afterPlug = broadcasts.count;
    EXPECT_GE(afterPlug, 3);
    EXPECT_LE(afterPlug, 4) << "one notification burst, one refresh per flag flip";
    EXPECT_EQ(names(manager->getCurrentInputDevice()), juce::StringArray{"KV-20"});
    EXPECT_GE(log.count("inputDevices: " + in + ", KV-20"), 1);
    EXPECT_GE(log.count("outputDevices: " + out + ", KV-20"), 1);

    platform.unplug(in);
    platform.unplug(out);
    ASSERT_TRUE(pumpUntil([&] { return !manager->devicesAvailable.load(); }, 1000))
        << "an unplug is noticed on the next tick";
    EXPECT_TRUE(manager->getCurrentInputDevice().isEmpty());
}

TEST_F(PortWatcher, FindDeviceByNameTakesTheFirstWholeMatch)
{
    juce::Array<juce::MidiDeviceInfo> list;
    list.add({"KV-20 2", "a"});
    list.add({"KV-20", "b"});
    list.add({"KV-20", "c"});
    juce::MidiDeviceInfo found{"untouched", "x"};
    EXPECT_TRUE(MidiDeviceManager::findDeviceByNameInList("KV-20", list, found));
    EXPECT_EQ(found.identifier, "b");
    found = {"untouched", "x"};
    EXPECT_FALSE(MidiDeviceManager::findDeviceByNameInList("kv-20", list, found));
    EXPECT_FALSE(MidiDeviceManager::findDeviceByNameInList("KV-20", {}, found));
    EXPECT_EQ(found.name, "untouched");
}
