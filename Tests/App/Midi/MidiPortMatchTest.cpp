/*
 * Checks which MIDI ports are taken for a pedal of a given model name, using ports built by hand
 * and ports described from a virtual platform. The first test runs a table of port name, owner
 * name, first-port flag and model through belongsTo. The second plugs sources into two devices,
 * lets describe fill in owner and flag, and passes two of the results on to belongsTo. A match
 * comes from the port's own name, or from its owner's name together with the flag.
 */
#include <gtest/gtest.h>

#include "Midi/MidiPortMatch.h"
#include "Midi/VirtualMidiPlatform.h"

namespace
{
// An empty ownerName leaves the owner's id empty as well, so the port stands for one without a
// device; any other name gets the id "client".
MidiPortMatch::Port port(const juce::String& name, const juce::String& ownerName, bool first = true)
{
    return {{name, "id"}, {ownerName.isEmpty() ? juce::String() : "client", ownerName, {}}, first};
}

struct MatchCase
{
    const char* what;
    MidiPortMatch::Port port;
    juce::String model;
    bool belongs;
};
} // namespace

TEST(PortMatch, APortIsTheModelsByItsOwnNameOrAsTheFirstPortOfADeviceOfThatName)
{
    const juce::String longName = juce::String::repeatedString("K", 1000);
    // The count of 9 takes in the literal's eight bytes and its closing zero. The bytes 0xFF and
    // 0xFE occur nowhere in valid UTF-8.
    const juce::String notUtf8 = juce::String::fromUTF8("\xff\xfe KV-20", 9);
    const MatchCase cases[] = {
        {"software port named like the model", port("KV-20", "Virtual MIDI"), "KV-20", true},
        {"names ignore case", port("kv-20", "Virtual MIDI"), "KV-20", true},
        {"kernel naming: the client is the product", port("KV-20 MIDI 1", "KV-20"), "KV-20", true},
        {"kernel naming, boot loader", port("KV-20 Bootloader MIDI 1", "KV-20 Bootloader"),
         "KV-20 Bootloader", true},
        {"the boot loader is not the normal model", port("KV-20 Bootloader MIDI 1", "KV-20 Bootloader"),
         "KV-20", false},
        {"the normal port is not the boot loader", port("KV-20 MIDI 1", "KV-20"), "KV-20 Bootloader", false},
        {"only the first port of a device is the pedal's", port("KV-20 MIDI 2", "KV-20", false), "KV-20",
         false},
        {"a port named like the model in a client of another name", port("KV-20", "Some Synth"), "KV-20",
         true},
        {"a port name that only starts like the model", port("KV-20 MIDI 1", "Some Synth"), "KV-20", false},
        {"a longer client name", port("KV-200 MIDI 1", "KV-200"), "KV-20", false},
        {"empty names", port("", ""), "KV-20", false},
        {"an empty model matches nothing", port("", ""), "", false},
        {"only MIDI 1", port("MIDI 1", ""), "KV-20", false},
        {"1000 characters", port(longName, longName), "KV-20", false},
        {"1000 characters that are the model", port(longName + " MIDI 1", longName), longName, true},
        {"not UTF-8", port(notUtf8, notUtf8), "KV-20", false},
        {"no device: by name alone", {{"KV-20 MIDI 1", "id"}, {}, true}, "KV-20", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MidiPortMatch::belongsTo(c.port, c.model), c.belongs);
    }
}

TEST(PortMatch, DescribeMarksTheFirstPortOfEachDevice)
{
    VirtualMidiPlatform platform;
    const auto pedal = platform.addDevice("KV-20");
    const auto hub = platform.addDevice("Hub");
    juce::Array<juce::MidiDeviceInfo> ports;
    // The two devices are interleaved so that the first port must be found per device: comparing
    // with the preceding port alone would mark "Hub MIDI 2" as well.
    for (const auto& [name, device] :
         std::vector<std::pair<juce::String, juce::String>>{{"Hub MIDI 1", hub},
                                                            {"KV-20 MIDI 1", pedal},
                                                            {"KV-20 MIDI 2", pedal},
                                                            {"Hub MIDI 2", hub},
                                                            {"Soft", ""}})
        ports.add({name, platform.plugSource(name, device)});
    ports.add({"Gone", "no-such-port"});

    const auto described = MidiPortMatch::describe(ports, platform);
    // Stops the test on a wrong size, because the checks below index up to 5.
    ASSERT_EQ(described.size(), 6);
    const bool firsts[] = {true, true, false, false, true, false};
    for (int i = 0; i < described.size(); ++i)
    {
        SCOPED_TRACE(ports[i].name.toStdString());
        EXPECT_EQ(described[i].firstOfOwner, firsts[i]);
    }
    EXPECT_EQ(described[1].owner.name, "KV-20");
    EXPECT_EQ(described[4].owner.name, VirtualMidiPlatform::softwareDeviceName);
    EXPECT_TRUE(described[5].owner.id.isEmpty()) << "a vanished port has no device";
    // Both ports belong to KV-20 and neither has exactly that name, so the flag decides: true at
    // index 1, false at index 2.
    EXPECT_TRUE(MidiPortMatch::belongsTo(described[1], "KV-20"));
    EXPECT_FALSE(MidiPortMatch::belongsTo(described[2], "KV-20"));
}
