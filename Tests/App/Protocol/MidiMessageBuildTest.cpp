/*
 * Checks the builder and reader of pedal messages against bytes written out by hand, through one
 * shared instance. Tables of cases cover SysEx packets, control changes with the text they print,
 * the packing of 8-bit data into 7-bit bytes, pattern records, and the splitting of .syx data into
 * messages. The groups build on one another: a pattern record goes through the same packing as a
 * plain byte list, and its packed form becomes the payload of a SysEx packet. Random input comes
 * from fixed seeds, so a failure can be repeated. Control change calls write to standard output,
 * so their tests capture it.
 */
#include "Protocol/MidiMessageBuild.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Stompdeck::byteOf;

// Gives the shared instance as a const reference, so the tests can call only const methods and
// cannot leave state behind in it through this path.
const MidiMessageBuild& build()
{
    return *MidiMessageBuild::getInstance();
}

// Copies the raw bytes out, status byte included, so the result stays valid after the message is
// gone and compares directly with a list of expected bytes.
Bytes bytesOf(const juce::MidiMessage& message)
{
    return Bytes(message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// Keeps the order of the list, so a comparison with expected messages also checks the order in
// which they were found.
std::vector<Bytes> bytesOf(const std::list<juce::MidiMessage>& messages)
{
    std::vector<Bytes> result;
    for (const auto& message : messages)
        result.push_back(bytesOf(message));
    return result;
}

Bytes randomBytes(std::mt19937& random, size_t count)
{
    // The distribution runs over int because the standard does not define it for 8-bit types. The
    // generator is taken by reference, so the next call continues its sequence instead of
    // repeating the same bytes.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

// The eight bytes of value, least significant first.
void appendWord(Bytes& bytes, std::uint64_t value)
{
    // The cast keeps the low byte of the shifted value: 0x1122334455667788 gives 0x88 first and
    // 0x11 last, whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A failed ASSERT returns from this helper only. The calling test is marked as failed but runs on
// with whatever the file then holds.
void writeFile(const juce::File& file, const Bytes& bytes)
{
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SysEx packets

TEST(SysExPacketTest, BuildersWriteHeaderTypeSubTypePayloadAndEnd)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        Bytes expected;
    };
    // 0x85 has its top bit set, so it packs to two bytes: the header 0x40, whose bit 6 holds the
    // top bit of the first byte, and 0x05. The pattern read case below expects these two bytes
    // just before 0xF7.
    const Bytes patternNumber = build().transform8bitTo7BitData({0x85});
    const Case cases[] = {
        {"version query",
         build().buildSysexMessage_PKT(0, 0x00, 0x01, 0x57, {0x00}, 0x08),
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x08, 0x00, 0xF7}},
        {"protocol argument is not used",
         build().buildSysexMessage_PKT(1, 0x00, 0x01, 0x57, {0x00}, 0x08),
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x08, 0x00, 0xF7}},
        {"no payload",
         build().buildSysexMessage_PKT(2, 0x0A, 0x0B, 0x0C, {}, 0x04),
         {0xF0, 0x00, 0x66, 0x0D, 0x0A, 0x0B, 0x0C, 0x00, 0x04, 0xF7}},
        {"address bytes keep their low eight bits unmasked",
         build().buildSysexMessage_PKT(0, 0x80, 0x1FF, -1, {0x01, 0x02}, 0x108),
         {0xF0, 0x00, 0x66, 0x0D, 0x80, 0xFF, 0xFF, 0x00, 0x08, 0x01, 0x02, 0xF7}},
        {"pattern write with empty payload",
         build().buildSysexMessageWithSubtype(0x00, 0x01, 0x57, 0x5E, 0x00, {}, 0),
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x5E, 0x00, 0xF7}},
        {"pattern read of number 0x85",
         build().buildSysexMessageWithSubtype(0x00, 0x01, 0x57, 0x5E, 0x01, patternNumber, 0),
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x5E, 0x01, 0x40, 0x05, 0xF7}},
        {"pad byte as given",
         build().buildSysexMessageWithSubtype(0x01, 0x02, 0x03, 0x5E, 0x01, {0x7F}, 0x09),
         {0xF0, 0x00, 0x66, 0x0D, 0x01, 0x02, 0x03, 0x09, 0x5E, 0x01, 0x7F, 0xF7}},
        {"raw firmware packet",
         build().buildSysexMessage_Raw(
             {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x03, 0x30, 0x11, 0xF7}),
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x03, 0x30, 0x11, 0xF7}},
        {"shortest raw packet", build().buildSysexMessage_Raw({0xF0, 0xF7}), {0xF0, 0xF7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesOf(c.message), c.expected);
        EXPECT_TRUE(c.message.isSysEx());
        EXPECT_EQ(c.message.getTimeStamp(), 0.0);
    }
}

// A packet with a sub type has ten bytes before its payload and 0xF7 after it. The 80-byte record
// packs to 92 bytes, so a write takes 10 + 92 + 1 = 103. A read carries only the pattern number,
// one byte packed to two, so it takes 10 + 2 + 1 = 13.
TEST(SysExPacketTest, PatternPacketsHaveTheirFixedLengths)
{
    Stompdeck::PatterAnimationData record;
    record.number = 5;
    const auto write = build().buildSysexMessageWithSubtype(
        0x00, 0x01, 0x57, 0x5E, 0x00, build().transformFilterAnimationDataToSysExFormat(record), 0);
    const auto read = build().buildSysexMessageWithSubtype(
        0x00, 0x01, 0x57, 0x5E, 0x01,
        build().transform8bitTo7BitData({static_cast<std::uint8_t>(record.number)}), 0);
    EXPECT_EQ(write.getRawDataSize(), 103);
    EXPECT_EQ(read.getRawDataSize(), 13);
    EXPECT_EQ(byteOf(build().getPacketTypeFromMidiMessage(write)), 0x5E);
    EXPECT_EQ(byteOf(build().getSubPacketTypeFromMidiMessage(write)), 0x00);
    EXPECT_EQ(byteOf(build().getSubPacketTypeFromMidiMessage(read)), 0x01);
}

// The type is read at index 8 and the sub type at index 9, counted from 0xF0. An index past the
// end gives 0, but the end byte counts as data: in the 9-byte message 0xF7 is read as the type,
// and in the 10-byte one as the sub type. Channel messages have at most three bytes and give 0 for
// both.
TEST(SysExPacketTest, TypeReadersTakeBytesEightAndNineOfLongEnoughSysExOnly)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        std::uint8_t type;
        std::uint8_t subType;
    };
    // Takes the bytes complete with 0xF0 and 0xF7. The message copies them, so the temporary list
    // may go away after the call.
    const auto sysex = [](const Bytes& bytes)
    { return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size())); };
    const Case cases[] = {
        {"8-byte SysEx", sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0xF7}), 0, 0},
        {"9-byte SysEx", sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0xF7}), 0xF7, 0},
        {"10-byte SysEx", sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 0xF7}), 0x09, 0xF7},
        {"version reply",
         sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x09, 0x01, 0x02, 0x03, 0x04, 0xF7}), 0x09,
         0x01},
        {"pattern read reply",
         sysex({0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x5E, 0x01, 0x00, 0xF7}), 0x5E, 0x01},
        {"shortest SysEx", juce::MidiMessage(), 0, 0},
        {"control change", juce::MidiMessage::controllerEvent(1, 7, 100), 0, 0},
        {"control change on channel 16", juce::MidiMessage::controllerEvent(16, 127, 127), 0, 0},
        {"note on", juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)), 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(byteOf(build().getPacketTypeFromMidiMessage(c.message)), c.type);
        EXPECT_EQ(byteOf(build().getSubPacketTypeFromMidiMessage(c.message)), c.subType);
    }
}

TEST(SysExPacketTest, GetInstanceIsOneInstance)
{
    EXPECT_EQ(MidiMessageBuild::getInstance(), MidiMessageBuild::getInstance());
}

// ---------------------------------------------------------------------------------------------
// Control changes

TEST(ControlChangeTest, SingleControllerTruncatesAndKeepsLowSevenBits)
{
    // Value and controller are both masked with 0x7F after the value loses its fraction, so they
    // wrap instead of stopping at 127. 200 is 0xC8 and becomes 0x48, -0.9 is cut to 0, -1 has all
    // its bits set and becomes 0x7F, and controller 128 becomes 0. In the printed text 0b is the
    // USB-MIDI code for a control change, followed by the three message bytes.
    struct Case
    {
        int controller;
        float value;
        Bytes expected;
        std::string line;
    };
    const Case cases[] = {
        {7, 100.9f, {0xB0, 0x07, 0x64}, "USB-MIDI Packet: 0x0bb00764\n"},
        {7, 200.0f, {0xB0, 0x07, 0x48}, "USB-MIDI Packet: 0x0bb00748\n"},
        {7, -1.0f, {0xB0, 0x07, 0x7F}, "USB-MIDI Packet: 0x0bb0077f\n"},
        {7, -0.9f, {0xB0, 0x07, 0x00}, "USB-MIDI Packet: 0x0bb00700\n"},
        {7, 127.99f, {0xB0, 0x07, 0x7F}, "USB-MIDI Packet: 0x0bb0077f\n"},
        {7, 128.0f, {0xB0, 0x07, 0x00}, "USB-MIDI Packet: 0x0bb00700\n"},
        {0, 0.0f, {0xB0, 0x00, 0x00}, "USB-MIDI Packet: 0x0bb00000\n"},
        {127, 16383.0f, {0xB0, 0x7F, 0x7F}, "USB-MIDI Packet: 0x0bb07f7f\n"},
        {128, 5.0f, {0xB0, 0x00, 0x05}, "USB-MIDI Packet: 0x0bb00005\n"},
        {200, 16777216.0f, {0xB0, 0x48, 0x00}, "USB-MIDI Packet: 0x0bb04800\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.controller) + " / " + std::to_string(c.value));
        // Building the message also prints it. The capture has to end before the next one starts,
        // as GoogleTest allows one at a time, and it ends before the checks so that their failure
        // output is not swallowed.
        testing::internal::CaptureStdout();
        const auto message = build().createCCMesageForDeviceWithControlAndValue(c.controller, c.value);
        const auto printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bytesOf(message), c.expected);
        EXPECT_TRUE(message.isController());
        EXPECT_EQ(message.getChannel(), 1);
        EXPECT_EQ(printed, c.line);
    }
}

// The low half has to come first in the result. 1000 is 7 * 128 + 104, so controller 44 gets 0x68
// and controller 12 gets 0x07. Bits from 14 up are dropped: 16384 gives 0 on both controllers, and
// 16385.7 is cut to 16385 and gives 1 and 0.
TEST(ControlChangeTest, PairSendsLowSevenBitsOnLsbThenBitsSevenToThirteenOnMsb)
{
    struct Case
    {
        int lsb;
        int msb;
        float value;
        Bytes first;
        Bytes second;
        const char* firstText;
        const char* secondText;
    };
    const Case cases[] = {
        {44, 12, 1000.0f, {0xB0, 0x2C, 0x68}, {0xB0, 0x0C, 0x07}, "0x0bb02c68", "0x0bb00c07"},
        {44, 12, 16383.0f, {0xB0, 0x2C, 0x7F}, {0xB0, 0x0C, 0x7F}, "0x0bb02c7f", "0x0bb00c7f"},
        {44, 12, 16384.0f, {0xB0, 0x2C, 0x00}, {0xB0, 0x0C, 0x00}, "0x0bb02c00", "0x0bb00c00"},
        {44, 12, 16385.7f, {0xB0, 0x2C, 0x01}, {0xB0, 0x0C, 0x00}, "0x0bb02c01", "0x0bb00c00"},
        {44, 12, 127.5f, {0xB0, 0x2C, 0x7F}, {0xB0, 0x0C, 0x00}, "0x0bb02c7f", "0x0bb00c00"},
        {44, 12, -1.0f, {0xB0, 0x2C, 0x7F}, {0xB0, 0x0C, 0x7F}, "0x0bb02c7f", "0x0bb00c7f"},
        {1, 2, 200.0f, {0xB0, 0x01, 0x48}, {0xB0, 0x02, 0x01}, "0x0bb00148", "0x0bb00201"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.value));
        testing::internal::CaptureStdout();
        const auto messages = build().createCCMesageForDeviceWithControlAndValue(c.lsb, c.msb, c.value);
        const auto printed = testing::internal::GetCapturedStdout();
        // ASSERT and not EXPECT, because the next lines index both elements and must not run on a
        // shorter result.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(bytesOf(messages[0]), c.first);
        EXPECT_EQ(bytesOf(messages[1]), c.second);
        // One call prints two lines, in the same order as the messages are returned.
        EXPECT_EQ(printed, std::string("USB-MIDI Packet: ") + c.firstText +
                               "\nUSB-MIDI Packet: " + c.secondText + "\n");
    }
}

// Converting NaN or a float beyond the integer's range is undefined in C++, so the test does not
// fix which value comes out. It asks only for three bytes, status 0xB0 and a value byte below
// 0x80, which a receiver can still read as a control change.
TEST(ControlChangeTest, ValuesNoIntegerHoldsStillGiveWellFormedMessages)
{
    // The last two values sit at the edges of a 32-bit int: 2147483648 is one more than the
    // largest, and -2147483648 is exactly the smallest.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            2147483648.0f,
                            -2147483648.0f};
    for (const float value : values)
    {
        SCOPED_TRACE(std::to_string(value));
        testing::internal::CaptureStdout();
        const auto single = build().createCCMesageForDeviceWithControlAndValue(7, value);
        const auto pair = build().createCCMesageForDeviceWithControlAndValue(44, 12, value);
        // Ends the capture begun before both calls. The text is thrown away because it depends on
        // the values that the test leaves open.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(pair.size(), 2);
        for (const auto& message : {single, pair[0], pair[1]})
        {
            const auto bytes = bytesOf(message);
            ASSERT_EQ(bytes.size(), 3u);
            EXPECT_EQ(bytes[0], 0xB0);
            EXPECT_LT(bytes[2], 0x80);
        }
    }
}

// The status in the text is fixed at b0 instead of being taken from the message. A message on
// channel 5 has the bytes B4 07 64, yet its text is 0x0bb00764, the same as for channel 1.
TEST(ControlChangeTest, TextAlwaysNamesChannelOneStatusAndLowSevenBits)
{
    struct Case
    {
        juce::MidiMessage message;
        const char* text;
    };
    const Case cases[] = {
        {juce::MidiMessage::controllerEvent(1, 7, 100), "0x0bb00764"},
        {juce::MidiMessage::controllerEvent(5, 7, 100), "0x0bb00764"},
        {juce::MidiMessage::controllerEvent(16, 0, 0), "0x0bb00000"},
        {juce::MidiMessage::controllerEvent(1, 127, 127), "0x0bb07f7f"},
    };
    for (const auto& c : cases)
    {
        // The conversion to text is itself what prints the line, so the returned string and the
        // output are both checked from one call.
        testing::internal::CaptureStdout();
        const auto text = build().convertCCMessageToString(c.message);
        const auto printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, juce::String(c.text));
        EXPECT_EQ(printed, std::string("USB-MIDI Packet: ") + c.text + "\n");
    }
}

// ---------------------------------------------------------------------------------------------
// 7-bit packing and pattern records

TEST(SevenBitTest, PackingAndUnpackingExamples)
{
    // Up to seven bytes form a group, sent as one header byte and then the bytes without their top
    // bits. Bit 6 of the header belongs to the first byte, bit 5 to the second and so on, also in
    // a short last group. For 0x81, 0x02, 0x83 the first and third top bits are set, which gives
    // 0x40 + 0x10 = 0x50, followed by 0x01, 0x02, 0x03.
    struct Case
    {
        const char* name;
        Bytes flat;
        Bytes packed;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", {0x05}, {0x00, 0x05}},
        {"one byte with top bit", {0x85}, {0x40, 0x05}},
        {"full group",
         {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF},
         {0x41, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7F}},
        {"full group then one",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x40, 0x7F}},
        {"last group of three",
         {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81, 0x02, 0x83},
         {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x50, 0x01, 0x02, 0x03}},
        {"last group of six",
         {0x80, 0x00, 0x80, 0x00, 0x80, 0x00},
         {0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build().transform8bitTo7BitData(c.flat), c.packed);
        EXPECT_EQ(build().transform7bitTo8BitData(c.packed), c.flat);
    }
}

// These inputs include ones the packing cannot produce. A header with no data after it adds
// nothing to the result. Bit 7 of a header has no byte to belong to and is ignored. A data byte
// only has its top bit added, not cleared, so 0x81 under a zero header stays 0x81.
TEST(SevenBitTest, UnpackingUsesNoTrailingGroupAndDropsALoneTrailingByte)
{
    struct Case
    {
        const char* name;
        Bytes packed;
        Bytes flat;
    };
    const Case cases[] = {
        {"lone header", {0x7F}, {}},
        {"full group",
         {0x41, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7F},
         {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF}},
        {"full group then lone header",
         {0x41, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7F, 0x40},
         {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF}},
        {"two full groups",
         {0x00, 1, 2, 3, 4, 5, 6, 7, 0x7F, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {"header bit 7 is ignored", {0x80, 0x01}, {0x01}},
        {"data top bits are kept as they are", {0x00, 0x81, 0x7F}, {0x81, 0x7F}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build().transform7bitTo8BitData(c.packed), c.flat);
    }
}

// Lengths up to 200 meet every size of last group many times, as well as the empty input, which
// must stay empty and get no header.
TEST(SevenBitTest, EveryLengthUpTo200PacksToSevenBitsAndUnpacksBack)
{
    std::mt19937 random(20240611);
    for (size_t length = 0; length <= 200; ++length)
    {
        SCOPED_TRACE(length);
        const auto flat = randomBytes(random, length);
        const auto packed = build().transform8bitTo7BitData(flat);
        // One header for each started group of seven: 7 bytes need (7 + 6) / 7 = 1 and pack to 8,
        // while 8 bytes need 2 and pack to 10.
        EXPECT_EQ(packed.size(), length + (length + 6) / 7);
        for (const auto byte : packed)
            ASSERT_LT(byte, 0x80);
        EXPECT_EQ(build().transform7bitTo8BitData(packed), flat);
    }
}

// The flat form is 8 bytes of number, 8 masks of 8 bytes and 8 single step bytes, 80 in all. The
// expected bytes are put together by hand here, so a change of field order or byte order shows
// even when packing and unpacking would still agree with each other.
TEST(PatternRecordTest, FlatFormIsNumberThenMasksThenStepsLeastSignificantFirst)
{
    Stompdeck::PatterAnimationData record;
    record.number = 0x1122334455667788;
    Bytes expected;
    appendWord(expected, 0x1122334455667788);
    for (size_t i = 0; i < 8; ++i)
    {
        // Each mask differs in its lowest byte, so two swapped masks are noticed. The set top bit
        // makes the highest byte 0x81, which also puts a bit into the packing headers.
        record.patterns[i] = 0x8000000000000000ull | (0x0102030405060700ull + i);
        appendWord(expected, record.patterns[i]);
    }
    for (size_t i = 0; i < 8; ++i)
    {
        record.steps[i] = static_cast<std::uint8_t>(0xA0 + i);
        expected.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    ASSERT_EQ(expected.size(), MidiMessageBuild::patternFlatSize);

    const auto packed = build().transformFilterAnimationDataToSysExFormat(record);
    EXPECT_EQ(packed.size(), MidiMessageBuild::patternPackedSize);
    EXPECT_EQ(packed, build().transform8bitTo7BitData(expected));
    EXPECT_EQ(build().transform7bitTo8BitData(packed), expected);
    EXPECT_EQ(build().transformSysExFormatToFilterAnimationData(packed), record);
}

// Only the way there and back is checked here; the layout itself is fixed by the test above. An
// order mistake made the same way in both directions would pass this one.
TEST(PatternRecordTest, RecordsComeBackUnchangedThroughBothTransforms)
{
    std::vector<Stompdeck::PatterAnimationData> records(3);
    records[0].number = 13;
    records[0].steps.fill(1);
    records[1].number = -1; // a 32-bit number stored sign-extended
    records[1].patterns.fill(~0ull);
    records[1].steps.fill(0xFF);
    // This generator gives 64 bits a call, enough for a whole mask or number. The steps keep the
    // low eight bits of a call.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i)
    {
        Stompdeck::PatterAnimationData record;
        record.number = static_cast<std::int64_t>(random());
        for (auto& mask : record.patterns)
            mask = random();
        for (auto& steps : record.steps)
            steps = static_cast<std::uint8_t>(random());
        records.push_back(record);
    }
    for (const auto& record : records)
    {
        const auto packed = build().transformFilterAnimationDataToSysExFormat(record);
        ASSERT_EQ(packed.size(), MidiMessageBuild::patternPackedSize);
        ASSERT_EQ(build().transformSysExFormatToFilterAnimationData(packed), record)
            << "number " << record.number;
    }
}

// Only a length of 92 unpacks to 80 bytes: eleven full groups of 8 give 77, and a header with
// three bytes gives the last 3. 91 bytes give 79 and 93 give 81, and both must yield the default
// record instead of a partly filled one.
TEST(PatternRecordTest, RepliesThatDoNotUnpackToEightyBytesGiveTheAllZeroRecord)
{
    const Stompdeck::PatterAnimationData zero;
    std::mt19937 random(99);
    for (size_t length = 0; length <= 200; ++length)
    {
        SCOPED_TRACE(length);
        // Full bytes, so a reader that trusted them would give a record other than zero.
        const auto packed = randomBytes(random, length);
        const auto record = build().transformSysExFormatToFilterAnimationData(packed);
        if (length == MidiMessageBuild::patternPackedSize)
            EXPECT_NE(record, zero);
        else
            EXPECT_EQ(record, zero);
    }
}

// ---------------------------------------------------------------------------------------------
// .syx files

TEST(SyxFileTest, MessagesAreSplitFromFilesAndFromMemory)
{
    // Outside a message, bytes are skipped until 0xF0; inside one, everything up to the next 0xF7
    // belongs to it, a further 0xF0 included. A message still open at the end of the data is
    // dropped, but those closed before it are kept.
    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<Bytes> messages;
    };
    const Case cases[] = {
        {"two messages with bytes around them",
         {0x00, 0xF0, 0x01, 0xF7, 0x55, 0xF0, 0x02, 0xF7},
         {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
        {"F0 inside a message stays in it", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {{0xF0, 0x01, 0xF0, 0x02, 0xF7}}},
        {"last message without F7 is dropped", {0xF0, 0x01, 0xF7, 0xF0, 0x03}, {{0xF0, 0x01, 0xF7}}},
        {"empty file", {}, {}},
        {"shortest message", {0xF0, 0xF7}, {{0xF0, 0xF7}}},
        {"no F7 at all", {0xF0, 0x01, 0x02, 0x03}, {}},
        {"F0 as last byte", {0x01, 0xF0}, {}},
        {"no F0 at all", {0x01, 0xF7, 0x7F, 0xF7}, {}},
        {"stray F7 and bytes between messages",
         {0xF7, 0x11, 0xF0, 0x05, 0xF7, 0x33, 0xF7, 0x44, 0xF0, 0x06, 0xF7, 0x55},
         {{0xF0, 0x05, 0xF7}, {0xF0, 0x06, 0xF7}}},
        {"back to back",
         {0xF0, 0xF7, 0xF0, 0xF7, 0xF0, 0x7F, 0xF7},
         {{0xF0, 0xF7}, {0xF0, 0xF7}, {0xF0, 0x7F, 0xF7}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new file for each case, deleted when the loop body ends, so no bytes of a longer
        // earlier case can remain.
        juce::TemporaryFile temporary(".syx");
        writeFile(temporary.getFile(), c.file);
        const auto fromFile = build().parseSysExMessages(temporary.getFile());
        EXPECT_EQ(bytesOf(fromFile), c.messages);
        for (const auto& message : fromFile)
            EXPECT_EQ(message.getTimeStamp(), 0.0);
        // The same bytes go through the overload for memory, which has to split them like the file
        // one. For the empty case the pointer may be null with a size of 0.
        EXPECT_EQ(bytesOf(build().parseSysExMessages(c.file.data(), c.file.size())), c.messages);
    }
}

TEST(SyxFileTest, FolderAndMissingPathGiveNoMessages)
{
    const Bytes valid{0xF0, 0x01, 0xF7};
    // The folder's name ends in .syx and it holds a valid message, so neither the extension nor a
    // look inside may lead to a result.
    const auto folder = uniqueTempFolder("syx").getChildFile("folder.syx");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("inside.syx").replaceWithData(valid.data(), valid.size()));
    EXPECT_TRUE(build().parseSysExMessages(folder).empty());

    EXPECT_TRUE(build().parseSysExMessages(folder.getSiblingFile("missing.syx")).empty());
    EXPECT_TRUE(build().parseSysExMessages(juce::File()).empty());
    EXPECT_TRUE(build().parseSysExMessages(nullptr, 0).empty());
}

TEST(SyxFileTest, UnreadableFileGivesNoMessages)
{
    const Bytes valid{0xF0, 0x01, 0xF7};
    juce::TemporaryFile unreadable(".syx");
    writeFile(unreadable.getFile(), valid);
    const auto path = unreadable.getFile().getFullPathName().toStdString();
    // Reading needs rights on the file, while deleting it needs rights on its folder, so the
    // temporary file can still be removed afterwards.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (::access(path.c_str(), R_OK) == 0)
        GTEST_SKIP()
            << "running with rights that read a file without permissions (root), so it cannot be unreadable";
    EXPECT_TRUE(build().parseSysExMessages(unreadable.getFile()).empty());
}

TEST(SyxFileTest, TenMegabytesOfF0AreScannedInOnePass)
{
    // 10 MiB is under the 16 MiB limit, so the empty result comes from the scan and not from the
    // size check. A scan that began again at each 0xF0 would take about half of 10485760 squared
    // steps, some 5 * 10^13, and would show as a test that does not end.
    Bytes flood(10 * 1024 * 1024, 0xF0);
    juce::TemporaryFile temporary(".syx");
    writeFile(temporary.getFile(), flood);
    EXPECT_TRUE(build().parseSysExMessages(temporary.getFile()).empty());

    // One F7 at the very end closes a single message that starts at the first F0.
    flood.push_back(0xF7);
    const auto messages = build().parseSysExMessages(flood.data(), flood.size());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(messages.front().getRawDataSize()), flood.size());
}

// The largest file taken, 16 MiB, splits into all its messages; one byte more is refused unread.
TEST(SyxFileTest, SixteenMebibyteFileSplitsIntoAllItsMessagesAndALargerOneIsRefused)
{
    constexpr size_t messageSize = 256;
    // 16777216 / 256 = 65536 messages without a remainder, so the file ends exactly at the limit.
    constexpr size_t messageCount = MidiMessageBuild::maxImageFileBytes / messageSize;
    // The index is spread over bytes 1 to 3 in pieces of seven bits, which keeps the messages
    // distinct and the data bytes below 0x80, so none can pass for 0xF0 or 0xF7. Index 12345 is 96
    // * 128 + 57 and gives 0x39, 0x60, 0x00.
    const auto message = [](size_t index)
    {
        Bytes bytes(messageSize, static_cast<std::uint8_t>(index % 0x80));
        bytes.front() = 0xF0;
        bytes[1] = static_cast<std::uint8_t>(index & 0x7F);
        bytes[2] = static_cast<std::uint8_t>((index >> 7) & 0x7F);
        bytes[3] = static_cast<std::uint8_t>((index >> 14) & 0x7F);
        bytes.back() = 0xF7;
        return bytes;
    };

    juce::TemporaryFile temporary(".syx");
    {
        // The stream lives in its own block because its destructor writes out what is still
        // buffered. The size check and the parser below need the complete file.
        juce::FileOutputStream stream(temporary.getFile());
        ASSERT_TRUE(stream.openedOk());
        Bytes chunk;
        chunk.reserve(1024 * messageSize);
        for (size_t i = 0; i < messageCount; ++i)
        {
            const auto bytes = message(i);
            chunk.insert(chunk.end(), bytes.begin(), bytes.end());
            // Writes when the reserved 1024 messages are full, and once more for the last message
            // so that no remainder is lost. Clearing keeps the capacity, so the buffer is reused.
            if (chunk.size() == chunk.capacity() || i + 1 == messageCount)
            {
                ASSERT_TRUE(stream.write(chunk.data(), chunk.size()));
                chunk.clear();
            }
        }
    }
    ASSERT_EQ(temporary.getFile().getSize(), static_cast<juce::int64>(messageSize * messageCount));

    const auto messages = build().parseSysExMessages(temporary.getFile());
    ASSERT_EQ(messages.size(), messageCount);
    EXPECT_EQ(bytesOf(messages.front()), message(0));
    EXPECT_EQ(bytesOf(*std::next(messages.begin(), 12345)), message(12345));
    EXPECT_EQ(bytesOf(messages.back()), message(messageCount - 1));

    {
        juce::FileOutputStream stream(temporary.getFile());
        // Moves to the end so that the byte is added after the messages and does not overwrite the
        // first one.
        ASSERT_TRUE(stream.setPosition(temporary.getFile().getSize()));
        ASSERT_TRUE(stream.writeByte(0x00));
    }
    // The added 0x00 lies outside any message and would be skipped by the scan, so without the
    // size limit the result would again be 65536 messages. An empty list can only come from
    // refusing the file.
    EXPECT_TRUE(build().parseSysExMessages(temporary.getFile()).empty());
}
