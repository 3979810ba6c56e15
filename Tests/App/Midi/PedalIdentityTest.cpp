/*
 * Builds a small sysfs tree in a temporary folder and checks the identity read from it for a sound
 * card: the place on the USB bus, followed by # and the serial when there is a usable one. Other
 * tests compare identities, look at those the virtual platform gives its ports, and decode raw
 * bytes to text. Folders, texts and links have to be on disk before fromSysfs is called for a
 * card. Whether two identities are the same pedal depends on the place and not on the serial.
 */
#include <gtest/gtest.h>

#include "Midi/PedalIdentity.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Support/TempFolder.h"

#include <cstring>
#include <unistd.h>

namespace
{
// A sysfs tree as the kernel lays it out: class/sound/cardN is a link to the card's folder inside
// the USB interface's, and the card's "device" a link relative to that real folder, back up to
// the interface, inside the USB device's folder.
struct FakeSysfs
{
    juce::File root = uniqueTempFolder("sysfs");

    // EXPECT is used because the method returns a value: a failing ASSERT returns without one and
    // compiles only in void functions.
    juce::File device(const juce::String& path)
    {
        auto folder = root.getChildFile("devices/platform/dummy_hcd.0/" + path);
        EXPECT_TRUE(folder.createDirectory());
        return folder;
    }
    // The target is stored as given and need not exist. A relative one is resolved from the folder
    // that holds the link, not from the working directory.
    static void link(const juce::String& target, const juce::File& at)
    {
        ASSERT_EQ(::symlink(target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
    }
    // Creates the interface folder too if it is missing, as for card 1. A failing ASSERT leaves
    // this helper only; the calling test goes on.
    void card(int number, const juce::File& interfaceFolder)
    {
        const auto name = "card" + juce::String(number);
        const auto real = interfaceFolder.getChildFile("sound/" + name);
        ASSERT_TRUE(real.createDirectory());
        // For card 1 the link sits in 1-1.2:1.0/sound/card1, so three steps up lead to 1-1.2, and
        // the interface's name leads down again to 1-1.2:1.0.
        link("../../../" + interfaceFolder.getFileName(), real.getChildFile("device"));
        ASSERT_TRUE(root.getChildFile("class/sound").createDirectory());
        link(real.getFullPathName(), root.getChildFile("class/sound/" + name));
    }
};
} // namespace

TEST(PedalIdentity, ReadFromTheUsbDeviceBehindASoundCard)
{
    FakeSysfs sysfs;
    auto pedal = sysfs.device("usb1/1-1/1-1.2");
    ASSERT_TRUE(pedal.getChildFile("serial").replaceWithText("KV20-00042\n"));
    sysfs.card(1, pedal.getChildFile("1-1.2:1.0"));

    auto plain = sysfs.device("usb2/2-3");
    ASSERT_TRUE(plain.getChildFile("2-3:1.1").createDirectory());
    sysfs.card(2, plain.getChildFile("2-3:1.1"));

    // busnum and devpath, when the kernel wrote them, say where the device is.
    auto numbered = sysfs.device("usb3/3-4.1.7");
    ASSERT_TRUE(numbered.getChildFile("busnum").replaceWithText("3\n"));
    ASSERT_TRUE(numbered.getChildFile("devpath").replaceWithText("4.1.7\n"));
    // The space, the #, the control character and the newline all have to go, which leaves "abx".
    // A # kept in the serial would look like the separator between place and serial.
    ASSERT_TRUE(numbered.getChildFile("serial").replaceWithText("a b#\x01x\n"));
    ASSERT_TRUE(numbered.getChildFile("3-4.1.7:1.0").createDirectory());
    sysfs.card(3, numbered.getChildFile("3-4.1.7:1.0"));

    // Made without device(), which would put the card below the USB controller's folder.
    auto pci = sysfs.root.getChildFile("devices/pci0000:00/0000:00:1f.3");
    ASSERT_TRUE(pci.createDirectory());
    sysfs.card(0, pci);
    auto rootHub = sysfs.device("usb4/4-0:1.0");
    sysfs.card(4, rootHub);
    // Here card5 is a real folder instead of a link. Its device link ends in a name shaped like a
    // USB interface, 5-1:1.0, but the target does not exist, so the expected identity is empty.
    const auto gone = sysfs.root.getChildFile("class/sound/card5");
    ASSERT_TRUE(gone.createDirectory());
    FakeSysfs::link(sysfs.root.getChildFile("gone/5-1:1.0").getFullPathName(), gone.getChildFile("device"));
    auto bigSerial = sysfs.device("usb6/6-1");
    // An unusable serial costs the identity its serial part, not its place: 4000 characters still
    // give "usb-6-1".
    ASSERT_TRUE(bigSerial.getChildFile("serial").replaceWithText(juce::String::repeatedString("S", 4000)));
    ASSERT_TRUE(bigSerial.getChildFile("6-1:1.0").createDirectory());
    sysfs.card(6, bigSerial.getChildFile("6-1:1.0"));
    auto brokenSerial = sysfs.device("usb7/7-1");
    // The last two bytes begin a three-byte UTF-8 character that never ends. The whole serial is
    // dropped, including the valid "AB".
    ASSERT_TRUE(brokenSerial.getChildFile("serial").replaceWithData("AB\xe2\x82", 4));
    ASSERT_TRUE(brokenSerial.getChildFile("7-1:1.0").createDirectory());
    sysfs.card(7, brokenSerial.getChildFile("7-1:1.0"));

    const struct
    {
        const char* what;
        int card;
        const char* id;
    } cases[] = {
        {"behind a hub, with a serial", 1, "usb-1-1.2#KV20-00042"},
        {"without a serial", 2, "usb-2-3"},
        {"busnum and devpath; only printable serial characters", 3, "usb-3-4.1.7#abx"},
        {"a card that is not on USB", 0, ""},
        {"a root hub is no pedal", 4, ""},
        {"a link to nothing", 5, ""},
        {"a serial too long to be one", 6, "usb-6-1"},
        {"a serial that is not UTF-8", 7, "usb-7-1"},
        {"no such card", 9, ""},
        {"no card at all (a software client)", -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PedalIdentity::fromSysfs(sysfs.root, c.card).toString(), c.id);
    }
    EXPECT_FALSE(PedalIdentity::fromSysfs(juce::File("/no/such/sysfs"), 1).isKnown());
}

TEST(PedalIdentity, TheSamePedalIsTheSamePlaceOnTheBus)
{
    const auto a = PedalIdentity::usb("1-1.2", "A1");
    const struct
    {
        const char* what;
        PedalIdentity one, other;
        bool same;
    } cases[] = {
        {"same place and serial", a, PedalIdentity::usb("usb-1-1.2", "A1"), true},
        {"a boot loader without a serial in the same socket", a, PedalIdentity::usb("1-1.2"), true},
        {"another socket", a, PedalIdentity::usb("1-1.3", "A1"), false},
        {"another bus", a, PedalIdentity::usb("2-1.2", "A1"), false},
        {"a boot loader with a serial of its own, in the same socket", a, PedalIdentity::usb("1-1.2", "BL"),
         true},
        {"a software port is never known again", PedalIdentity::softwarePort("Virtual MIDI", "KV-20"),
         PedalIdentity::softwarePort("Virtual MIDI", "KV-20"), false},
        {"unknown", {}, {}, false},
        {"known and unknown", a, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.one.isSamePedalAs(c.other), c.same);
        // Asked both ways round, since the answer must not depend on which of the two identities
        // is the stored one.
        EXPECT_EQ(c.other.isSamePedalAs(c.one), c.same);
    }
    // An identity answers to its full text or to its place alone. "usb-1-1" is merely the
    // beginning of the place and names a different position on the bus, so it must not match.
    EXPECT_TRUE(a.isNamedBy("usb-1-1.2#A1"));
    EXPECT_TRUE(a.isNamedBy("usb-1-1.2"));
    EXPECT_FALSE(a.isNamedBy("usb-1-1"));
    EXPECT_FALSE(PedalIdentity().isNamedBy(""));
    // The # between place and serial becomes an underscore in the file name.
    EXPECT_EQ(a.toFileName(), "usb-1-1.2_A1");
}

TEST(PedalIdentity, TheVirtualSystemGivesEachDeviceAPlaceOfItsOwn)
{
    VirtualMidiPlatform platform;
    const auto first = platform.newUsbIdentity();
    const auto second = platform.newUsbIdentity();
    EXPECT_TRUE(first.isLasting());
    EXPECT_FALSE(first.isSamePedalAs(second));
    const auto device = platform.addDevice("KV-20", first);
    const auto kernelPort = platform.plugSource("KV-20 MIDI 1", device);
    // Plugged without a device, the source gets an identity made of the software client's name and
    // its own, with the prefix "port:" in place of "usb-".
    const auto softwarePort = platform.plugSource("Soft");
    EXPECT_EQ(platform.getPortOwner(kernelPort).identity, first);
    EXPECT_EQ(platform.getPortOwner(softwarePort).identity.toString(), "port:Virtual MIDI/Soft");
    EXPECT_FALSE(platform.getPortOwner("no-such-port").identity.isKnown());
}

// What sysfs holds is outside bytes: a serial that is not UTF-8 is none, read without reading past
// its end.
TEST(PedalIdentity, BytesThatAreNotUtf8AreNoText)
{
    EXPECT_EQ(PedalIdentity::textFromBytes("1-1.2", 5), "1-1.2");
    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // 42 would become part of \xff.
    EXPECT_EQ(PedalIdentity::textFromBytes("SN\xff"
                                           "42",
                                           5),
              "");
    // The text has five bytes; the sixth counted here is the closing zero, which must not show up
    // in the result.
    EXPECT_EQ(PedalIdentity::textFromBytes("\xc3\xa9t\xc3\xa9", 6),
              juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(PedalIdentity::textFromBytes("\xe2\x82", 2), "");
    // Overlong forms and surrogates: the framework's strings made of them wrote past their end.
    for (const auto* bytes : {"11\xc0\xae\r\xc0\xae", "\xe0\x80\xae", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_EQ(PedalIdentity::textFromBytes(bytes, static_cast<int>(std::strlen(bytes))), "") << bytes;
    // The fourth text decodes to nothing, so bus number 1 has no path to go with it. The place
    // still comes out, from the device's folder name 1-1.2.
    EXPECT_EQ(
        PedalIdentity::fromUsbTexts(":1.0", "1-1.2", "1", PedalIdentity::textFromBytes("11\xc0\xae", 4), "")
            .location,
        "usb-1-1.2");
    const auto identity = PedalIdentity::fromUsbTexts("1-1.2:1.0", "1-1.2", "1", "1.2",
                                                      PedalIdentity::textFromBytes("\xff\x01", 2));
    EXPECT_EQ(identity.location, "usb-1-1.2");
}
