/*
 * Runs a MidiDeviceManager against a VirtualMidiPlatform whose ports the tests plug and unplug,
 * and checks the lists, pairs and earlier identifiers it reports. A test calls start() to create
 * the manager and its thread, then pumps the message loop until a broadcast arrives or a condition
 * holds, and only then reads results. The platform, log and broadcast counter belong to the
 * fixture and outlive the manager, which TearDown destroys first. The name lookup is static, so
 * its test works on a hand-made list without a manager.
 */
#include <gtest/gtest.h>

#include "Midi/MidiDeviceManager.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Support/MessageLoop.h"

#include <map>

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

    // runOnceSoftStart is static and so outlives a manager; resetting it here gives every start
    // the same beginning. The listener is added before the thread runs, so the first broadcast
    // cannot be missed, and the count is cleared because the pairing test starts several managers
    // in one fixture.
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

// A port of a pairing case: "in" or "out", the device it belongs to ("" for the software device)
// and its name.
struct CasePort
{
    juce::String direction;
    juce::String device;
    juce::String name;
};

struct PairingCase
{
    const char* what;
    std::vector<CasePort> ports;
    // "device/input name = device/output name" for each pair, in input order.
    juce::StringArray pairs;
};

// A hub with 16 ports each way, outputs listed before inputs.
std::pair<std::vector<CasePort>, juce::StringArray> sixteenPorts()
{
    // "Hub MIDI 1" is also the beginning of "Hub MIDI 10" to "Hub MIDI 16", so matching by the
    // start of a name would pair the wrong ports.
    std::vector<CasePort> ports;
    juce::StringArray pairs;
    for (int i = 1; i <= 16; ++i)
    {
        const auto name = "Hub MIDI " + juce::String(i);
        ports.push_back({"out", "Hub", name});
        ports.push_back({"in", "Hub", name});
        pairs.add("Hub/" + name + " = Hub/" + name);
    }
    return {ports, pairs};
}
} // namespace

TEST_F(PortWatcher, PairsPortsOfOneDeviceAndNeverByPosition)
{
    // In the second case the inputs are Keys, KV-20 and the outputs KV-20, Synth. Two lists of
    // equal length would pair Keys with KV-20 and KV-20 with Synth by index; only the KV-20 pair
    // is expected.
    const PairingCase cases[] = {
        {"no ports", {}, {}},
        {"a keyboard that only sends and a synth that only receives make equal counts around the pedal",
         {{"in", "Keys", "Keys MIDI 1"},
          {"out", "KV-20", "KV-20 MIDI 1"},
          {"in", "KV-20", "KV-20 MIDI 1"},
          {"out", "Synth", "Synth MIDI 1"}},
         {"KV-20/KV-20 MIDI 1 = KV-20/KV-20 MIDI 1"}},
        {"equal names of different devices are different devices",
         {{"in", "A", "MIDI 1"}, {"out", "B", "MIDI 1"}},
         {}},
        {"software ports of one name pair",
         {{"out", "", "Synth"}, {"in", "", "KV-20"}, {"out", "", "KV-20"}},
         {"Virtual MIDI/KV-20 = Virtual MIDI/KV-20"}},
        {"two pedals of one model pair within each device",
         {{"in", "KV-20", "KV-20 MIDI 1"},
          {"in", "KV-20", "KV-20 MIDI 1"},
          {"out", "KV-20", "KV-20 MIDI 1"},
          {"out", "KV-20", "KV-20 MIDI 1"}},
         {"KV-20/KV-20 MIDI 1 = KV-20/KV-20 MIDI 1", "KV-20/KV-20 MIDI 1 = KV-20/KV-20 MIDI 1"}},
        {"a device of 16 ports pairs each by its name", sixteenPorts().first, sixteenPorts().second},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto& ports = c.ports;
        const auto& expected = c.pairs;
        // Ports of the same device name in one case belong to one device, except that the
        // two-pedal case gives each in/out couple a device of its own.
        std::map<juce::String, juce::String> devices;
        juce::StringArray ids;
        const bool twoPedals = juce::String(c.what).startsWith("two pedals");
        int index = 0;
        for (const auto& port : ports)
        {
            juce::String device;
            if (port.device.isNotEmpty())
            {
                // In the two-pedal case ports 0 and 2 get the key "KV-200", ports 1 and 3
                // "KV-201", so each input shares a device with one output. addDevice still
                // receives the plain name, leaving the two devices to differ by identifier alone.
                const auto key = twoPedals ? port.device + juce::String(index % 2) : port.device;
                if (devices.count(key) == 0)
                    devices[key] = platform.addDevice(port.device);
                device = devices[key];
            }
            ids.add(port.direction == "in" ? platform.plugSource(port.name, device)
                                           : platform.plugDestination(port.name, nullptr, device));
            ++index;
        }
        start();
        ASSERT_TRUE(pumpUntil([&] { return broadcasts.count >= 1; }));
        juce::StringArray pairs;
        juce::StringArray devicesOfPairs;
        for (const auto& pair : manager->getCurrentPairs())
        {
            pairs.add(pair.input.owner.name + "/" + pair.input.info.name + " = " + pair.output.owner.name +
                      "/" + pair.output.info.name);
            devicesOfPairs.add(pair.input.owner.id);
            EXPECT_EQ(pair.input.owner.id, pair.output.owner.id);
        }
        EXPECT_EQ(pairs, expected);
        // The lists hold paired ports only: the keyboard case plugs two inputs and two outputs,
        // yet each list has one entry.
        EXPECT_EQ(manager->getCurrentInputDevice().size(), expected.size());
        EXPECT_EQ(manager->getCurrentOutputDevice().size(), expected.size());
        if (twoPedals)
        {
            EXPECT_NE(devicesOfPairs[0], devicesOfPairs[1]);
        }
        EXPECT_EQ(manager->devicesAvailable.load(), !expected.isEmpty());
        // The manager must be gone before the ports are, or its thread could refresh while they
        // disappear. The platform lives on through all cases, so a port left plugged would turn up
        // in the next one.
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
    // Two start-up broadcasts plus one or two for the plugging make 3 or 4: the ports arrive by
    // separate calls, which may fall into one refresh or two.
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

// A pedal restarting between two ticks is gone and back in one refresh. A second refresh, asked for
// while following it, may run before the listeners hear of the first: it must still say which
// ports were there before, or the pedal's new ports count as old ones and are never taken.
TEST_F(PortWatcher, ARefreshWithoutAChangeKeepsThePortsBeforeTheChange)
{
    start();
    const auto oldIn = platform.plugSource("KV-20 Bootloader");
    const auto oldOut = platform.plugDestination("KV-20 Bootloader", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return manager->getCurrentPairs().size() == 1; }, 2000));

    platform.unplug(oldIn);
    platform.unplug(oldOut);
    const auto newIn = platform.plugSource("KV-20");
    platform.plugDestination("KV-20", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return manager->findPair(newIn) != nullptr; }, 2000));
    EXPECT_EQ(manager->getPreviousInputIdentifiers(), juce::StringArray{oldIn});

    const int before = broadcasts.count;
    // Raising the flag by hand forces a refresh with the ports unchanged. If each refresh copied
    // the current list to the previous one, the check below would find newIn instead of oldIn.
    manager->deviceListChanged = true;
    ASSERT_TRUE(pumpUntil([&] { return broadcasts.count > before; }, 2000));
    EXPECT_EQ(manager->getPreviousInputIdentifiers(), juce::StringArray{oldIn});
}

TEST_F(PortWatcher, FindDeviceByNameTakesTheFirstWholeMatch)
{
    juce::Array<juce::MidiDeviceInfo> list;
    list.add({"KV-20 2", "a"});
    list.add({"KV-20", "b"});
    list.add({"KV-20", "c"});
    juce::MidiDeviceInfo found{"untouched", "x"};
    // "KV-20 2" comes first in the list and must not match; of the two equal names, "b" precedes
    // "c". Letter case counts here, and a failed lookup leaves found as it was.
    EXPECT_TRUE(MidiDeviceManager::findDeviceByNameInList("KV-20", list, found));
    EXPECT_EQ(found.identifier, "b");
    found = {"untouched", "x"};
    EXPECT_FALSE(MidiDeviceManager::findDeviceByNameInList("kv-20", list, found));
    EXPECT_FALSE(MidiDeviceManager::findDeviceByNameInList("KV-20", {}, found));
    EXPECT_EQ(found.name, "untouched");
}
