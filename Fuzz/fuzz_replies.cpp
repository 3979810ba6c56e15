// The decoding of the pedal's replies, on arbitrary bytes: these come from a USB device.
// The first byte chooses the protocol and whether the model's address is the message's own, so
// that most inputs get past the header; the rest is the message.
#include "FuzzCheck.h"
#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"

#include <cstdint>
#include <span>

namespace
{
using Kind = Stompdeck::PedalReply::Kind;

bool sameReply(const Stompdeck::PedalReply& a, const Stompdeck::PedalReply& b)
{
    return a.kind == b.kind && a.type == b.type && a.code == b.code && a.version == b.version &&
           a.status == b.status && a.pattern.data() == b.pattern.data() &&
           a.pattern.size() == b.pattern.size();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Stompdeck::DeviceConfigParams model;
    model.protocol = data[0] % 3;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if ((data[0] & 0x80) != 0 && bytes.size() >= 7)
        model.modelIds = {bytes[4], bytes[5], bytes[6]};
    else
        model.modelIds = {0x00, 0x01, 0x57};

    const auto reply = Stompdeck::decodePedalReply(bytes, model);
    const auto again = Stompdeck::decodePedalReply(bytes, model);
    FUZZ_CHECK(reply.has_value() == again.has_value());
    if (!reply)
        return 0;
    FUZZ_CHECK(sameReply(*reply, *again));

    // Only a message of the model's header and address is one of its replies.
    const auto* maker = MidiMessageBuild::manufacturerId;
    FUZZ_CHECK(bytes.size() >= 10);
    FUZZ_CHECK(bytes[1] == maker[0] && bytes[2] == maker[1] && bytes[3] == maker[2]);
    for (int i = 0; i < 3; ++i)
        FUZZ_CHECK(bytes[static_cast<size_t>(4 + i)] == (model.modelId(i) & 0xFF));

    // The type is the byte at the protocol's offset, and the kind follows from it.
    FUZZ_CHECK(Stompdeck::byteOf(reply->type) ==
               bytes[static_cast<size_t>(Stompdeck::replyTypeOffset(model.protocol))]);
    using Stompdeck::PacketType;
    const auto type = reply->type;
    if (type == PacketType::bootLoaderAnswer)
        FUZZ_CHECK(reply->kind == Kind::bootLoader);
    else if (type == PacketType::commandAnswer || type == PacketType::applicationDataAnswer ||
             type == PacketType::applicationEndAnswer)
        FUZZ_CHECK(reply->kind == Kind::acknowledgement);
    else if (type == PacketType::versionReply)
        FUZZ_CHECK(reply->kind == Kind::version);
    else if (type != PacketType::pattern)
        FUZZ_CHECK(reply->kind == Kind::other);
    if (reply->kind != Kind::bootLoader && reply->kind != Kind::acknowledgement)
        FUZZ_CHECK(reply->code == 0);
    if (reply->kind != Kind::version)
        FUZZ_CHECK(reply->version == (std::array<std::uint8_t, 4>{}));

    // A pattern lies inside the message, from offset 10 up to the byte before the last.
    if (!reply->pattern.empty())
    {
        FUZZ_CHECK(reply->kind == Kind::patternRead && reply->status == 0);
        FUZZ_CHECK(reply->pattern.data() == bytes.data() + 10);
        FUZZ_CHECK(reply->pattern.size() == bytes.size() - 11);
    }
    else
    {
        FUZZ_CHECK(reply->kind != Kind::patternRead || bytes.size() < 12);
    }

    FUZZ_CHECK(reply->versionText().isNotEmpty());
    const auto pattern = reply->decodedPattern();
    FUZZ_CHECK(pattern == reply->decodedPattern());
    if (reply->pattern.empty())
        FUZZ_CHECK(pattern == Stompdeck::PatterAnimationData{});
    return 0;
}
