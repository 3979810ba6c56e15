/*
 * Decodes hand-built replies and checks which kind, code, version, status and pattern come out. A
 * reply has a long or a short header depending on the model's protocol, so the type sits at offset
 * 8 or 7 and the same content is tried in both. Replies that are too short, or that carry another
 * maker's or model's address, must give no result. The decoded pattern points into the bytes
 * passed in, so tests that read it keep those bytes alive. Pattern payloads come from the same
 * packing that builds outgoing messages.
 */
#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Stompdeck::byteOf;
using Kind = Stompdeck::PedalReply::Kind;

// The default ids are the address bytes that the reply helper writes, so the two match unless a
// test changes one of them.
Stompdeck::DeviceConfigParams model(int protocol, juce::Array<int> ids = {0x00, 0x01, 0x57})
{
    Stompdeck::DeviceConfigParams params;
    params.deviceName = "KV-20";
    params.modelIds = std::move(ids);
    params.protocol = protocol;
    return params;
}

// The long header form for protocol 0, the short one for protocol 1, then the given bytes and F7.
Bytes reply(int protocol, const Bytes& fromType)
{
    // Every protocol other than 1 gets the extra 0x00, so protocol 2 uses the long form too. With
    // it the type is at index 8, without it at index 7.
    Bytes bytes{0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57};
    if (protocol != 1)
        bytes.push_back(0x00);
    bytes.insert(bytes.end(), fromType.begin(), fromType.end());
    bytes.push_back(0xF7);
    return bytes;
}

// The result's pattern is a view into the given bytes. A temporary may be passed only when the
// pattern is not read afterwards, as in the version tests.
std::optional<Stompdeck::PedalReply> decode(const Bytes& bytes, const Stompdeck::DeviceConfigParams& params)
{
    return Stompdeck::decodePedalReply(bytes, params);
}

Bytes packedPattern(const Stompdeck::PatterAnimationData& data)
{
    return MidiMessageBuild::getInstance()->transformFilterAnimationDataToSysExFormat(data);
}
} // namespace

TEST(PedalReply, DecodesEachKindInBothHeaderForms)
{
    struct Case
    {
        const char* name;
        Bytes fromType;
        Kind kind;
        std::uint8_t code;
        std::array<std::uint8_t, 4> version;
        std::uint8_t status;
    };
    // For an acknowledgement the code is the byte after the type, for a version the four bytes
    // after it are taken, and for a written pattern the status follows the sub type. Fields that
    // do not belong to the kind stay 0.
    const Case cases[] = {
        {"boot loader", {0x01, 0x00}, Kind::bootLoader, 0, {}, 0},
        {"acknowledgement with a code", {0x03, 0x05}, Kind::acknowledgement, 5, {}, 0},
        {"acknowledgement 0x05", {0x05, 0x00}, Kind::acknowledgement, 0, {}, 0},
        {"acknowledgement 0x07", {0x07, 0x02}, Kind::acknowledgement, 2, {}, 0},
        {"version", {0x09, 0x01, 0x02, 0x03, 0x04}, Kind::version, 0, {1, 2, 3, 4}, 0},
        {"pattern written", {0x5E, 0x00, 0x03}, Kind::patternWritten, 0, {}, 3},
        {"0x5E with another sub type", {0x5E, 0x02, 0x01}, Kind::other, 0, {}, 0},
        {"our own version query", {0x08, 0x00}, Kind::other, 0, {}, 0},
        {"unknown type", {0x42, 0x01, 0x02}, Kind::other, 0, {}, 0},
    };
    for (const int protocol : {0, 1, 2})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", protocol " + std::to_string(protocol));
            // The short form needs a byte more to reach the minimum length.
            auto fromType = c.fromType;
            if (protocol == 1 && fromType.size() < 3)
                fromType.push_back(0x00);
            const auto bytes = reply(protocol, fromType);
            const auto decoded = decode(bytes, model(protocol));
            ASSERT_TRUE(decoded.has_value());
            // The type byte is reported as received, also for kind other, so a caller can still
            // tell 0x42 from 0x08.
            EXPECT_EQ(byteOf(decoded->type), c.fromType[0]);
            EXPECT_EQ(decoded->kind, c.kind);
            EXPECT_EQ(decoded->code, c.code);
            EXPECT_EQ(decoded->version, c.version);
            EXPECT_EQ(decoded->status, c.status);
            EXPECT_TRUE(decoded->pattern.empty());
        }
    }
}

TEST(PedalReply, VersionTextIsTheLastThreeBytesInDecimal)
{
    const auto decoded = decode(reply(0, {0x09, 0x01, 0x02, 0x03, 0x04}), model(0));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->versionText(), "2.3.4");
    // Values of two and three digits show that the numbers are decimal and not padded: 0x7F, 0x0A,
    // 0x64 read 127.10.100.
    const auto wide = decode(reply(1, {0x09, 0x00, 0x7F, 0x0A, 0x64}), model(1));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->versionText(), "127.10.100");
}

TEST(PedalReply, ShortUpdateAndVersionRepliesReadNothingPastTheEnd)
{
    // Ten bytes: the type is followed only by the end byte, which is no result code.
    const auto ack = decode(reply(0, {0x03}), model(0));
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->kind, Kind::acknowledgement);
    EXPECT_EQ(ack->code, 0);
    // A version cut short: the end byte is read as it is, what is missing as 0.
    const auto version = decode(reply(0, {0x09}), model(0));
    ASSERT_TRUE(version.has_value());
    // The end byte lands in the first of the four places, which the version text leaves out. The
    // text is therefore 0.0.0 and not a number made from 0xF7.
    EXPECT_EQ(version->version, (std::array<std::uint8_t, 4>{0xF7, 0, 0, 0}));
    EXPECT_EQ(version->versionText(), "0.0.0");
}

TEST(PedalReply, PatternReadCarriesThePatternFromOffsetTenInBothForms)
{
    Stompdeck::PatterAnimationData sent;
    sent.number = 5;
    sent.patterns[0] = 0x0123456789ABCDEFull;
    sent.steps = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto packed = packedPattern(sent);

    Bytes longForm = reply(0, {0x5E, 0x01});
    // Inserted before the last byte, so that 0xF7 still closes the reply.
    longForm.insert(longForm.end() - 1, packed.begin(), packed.end());
    // In the short form offset 9 is a byte of its own before the pattern.
    Bytes shortForm = reply(1, {0x5E, 0x01, 0x00});
    shortForm.insert(shortForm.end() - 1, packed.begin(), packed.end());

    for (const auto& [protocol, bytes] : {std::pair{0, longForm}, std::pair{1, shortForm}})
    {
        SCOPED_TRACE(protocol);
        const auto decoded = decode(bytes, model(protocol));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->kind, Kind::patternRead);
        EXPECT_EQ(decoded->status, 0);
        // Comparing addresses shows that the pattern is not a copy. Ten bytes come before it and
        // 0xF7 after it, so its size is the total less 11: both forms have 103 bytes here and
        // leave the 92 of a packed record.
        EXPECT_EQ(decoded->pattern.data(), bytes.data() + 10);
        EXPECT_EQ(decoded->pattern.size(), bytes.size() - 11);
        EXPECT_EQ(decoded->decodedPattern(), sent);
    }
}

TEST(PedalReply, PatternReadLengthsAroundTheStatusForm)
{
    // Under twelve bytes a read carries a status byte (in the long form that is the end byte);
    // from twelve on, a pattern, too short here to make a record.
    struct Case
    {
        const char* name;
        int protocol;
        Bytes bytes;
        std::uint8_t status;
        Bytes pattern;
    };
    // The status is the byte after the sub type, at offset 10 in the long form and 9 in the short
    // one. One byte more turns the reply into a pattern that starts at offset 10 in both, so the
    // 0x09 of the short form is then skipped and 0x33 is the whole pattern.
    const Case cases[] = {
        {"long form, 11 bytes",
         0,
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x5E, 0x01, 0xF7},
         0xF7,
         {}},
        {"short form, 11 bytes",
         1,
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x5E, 0x01, 0x09, 0xF7},
         0x09,
         {}},
        {"long form, 12 bytes",
         0,
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x00, 0x5E, 0x01, 0x33, 0xF7},
         0,
         {0x33}},
        {"short form, 12 bytes",
         1,
         {0xF0, 0x00, 0x66, 0x0D, 0x00, 0x01, 0x57, 0x5E, 0x01, 0x09, 0x33, 0xF7},
         0,
         {0x33}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto decoded = decode(c.bytes, model(c.protocol));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->kind, Kind::patternRead);
        EXPECT_EQ(decoded->status, c.status);
        EXPECT_EQ(Bytes(decoded->pattern.begin(), decoded->pattern.end()), c.pattern);
        EXPECT_EQ(decoded->decodedPattern(), Stompdeck::PatterAnimationData{});
    }
}

TEST(PedalReply, RefusesWhatIsNotAReplyOfTheModel)
{
    const auto valid = reply(0, {0x09, 0x01, 0x02, 0x03, 0x04});
    // Changes one byte in a copy of the valid reply, so a refusal can only be due to that byte.
    // Indexes 1 to 3 hold the maker and 4 to 6 the model's address.
    const auto changed = [&valid](size_t index, std::uint8_t value)
    {
        auto bytes = valid;
        bytes[index] = value;
        return bytes;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"start byte only", {0xF0}},
        {"nine bytes", Bytes(valid.begin(), valid.begin() + 9)},
        {"another maker, first byte", changed(1, 0x01)},
        {"another maker, second byte", changed(2, 0x67)},
        {"another maker, third byte", changed(3, 0x0E)},
        {"another model, first address byte", changed(4, 0x01)},
        {"another model, second address byte", changed(5, 0x02)},
        {"another model, third address byte", changed(6, 0x58)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode(c.bytes, model(0)).has_value());
    }
    // One byte more than the refused nine-byte case, which places the minimum length at exactly
    // ten.
    EXPECT_TRUE(decode(Bytes(valid.begin(), valid.begin() + 10), model(0)).has_value()) << "ten bytes";
}

TEST(PedalReply, ModelAddressIsItsLowEightBitsWithMissingBytesZero)
{
    const auto bytes = reply(0, {0x09, 0x01, 0x02, 0x03, 0x04});
    // Only the low eight bits count: 0x100, 0x201 and 0x357 become 00, 01, 57, the address in the
    // reply. With the third id left out below, 0 is compared with 0x57 and the reply is refused.
    EXPECT_TRUE(decode(bytes, model(0, {0x100, 0x201, 0x357})).has_value());
    EXPECT_FALSE(decode(bytes, model(0, {0x00, 0x01})).has_value());

    Bytes unaddressed = bytes;
    // Byte 4 is 0x00 already, so clearing these two makes the whole address zero, which is what a
    // model without ids stands for.
    unaddressed[5] = 0x00;
    unaddressed[6] = 0x00;
    EXPECT_TRUE(decode(unaddressed, model(0, {})).has_value());
}

TEST(PedalReply, EveryPrefixOfAReplyDecodesInsideItsBytes)
{
    Bytes bytes = reply(0, {0x5E, 0x01});
    const auto packed = packedPattern({});
    bytes.insert(bytes.end() - 1, packed.begin(), packed.end());
    for (size_t length = 0; length <= bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        // A copy of exactly that length, so that a read past its end is a sanitizer's report.
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const auto decoded = decode(prefix, model(0));
        // At ten bytes the type at 8 and the sub type at 9 are both present, so from there on each
        // prefix is already a pattern read.
        ASSERT_EQ(decoded.has_value(), length >= 10);
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->kind, Kind::patternRead);
        if (!decoded->pattern.empty())
        {
            EXPECT_GE(decoded->pattern.data(), prefix.data() + 10);
            // The last byte is left out of the pattern even when the prefix was cut before 0xF7. A
            // prefix of 50 bytes gives the 39 from offset 10 to 48.
            EXPECT_EQ(decoded->pattern.data() + decoded->pattern.size(), prefix.data() + prefix.size() - 1);
        }
    }
}
