#include "Protocol/PedalReply.h"

#include "Protocol/MidiMessageBuild.h"

namespace Stompdeck
{
namespace
{
constexpr size_t shortestReply = 10;
// The pattern of a read reply starts here in both header forms.
constexpr size_t patternOffset = 10;

bool isAddressedTo(std::span<const std::uint8_t> b, const DeviceConfigParams& model)
{
    const auto* maker = MidiMessageBuild::manufacturerId;
    return b.size() >= shortestReply && b[1] == maker[0] && b[2] == maker[1] && b[3] == maker[2] &&
           b[4] == (model.modelId(0) & 0xFF) && b[5] == (model.modelId(1) & 0xFF) &&
           b[6] == (model.modelId(2) & 0xFF);
}
} // namespace

juce::String PedalReply::versionText() const
{
    return juce::String(version[1]) + "." + juce::String(version[2]) + "." + juce::String(version[3]);
}

PatterAnimationData PedalReply::decodedPattern() const
{
    if (pattern.empty())
        return {};
    return MidiMessageBuild::getInstance()->transformSysExFormatToFilterAnimationData(
        std::vector<std::uint8_t>(pattern.begin(), pattern.end()));
}

int replyTypeOffset(int protocol)
{
    return protocol == 1 ? 7 : 8;
}

std::optional<PedalReply> decodePedalReply(std::span<const std::uint8_t> bytes,
                                           const DeviceConfigParams& model)
{
    if (!isAddressedTo(bytes, model))
        return std::nullopt;

    const auto t = static_cast<size_t>(replyTypeOffset(model.protocol));
    // Bytes past the end read as 0: never outside the message.
    const auto at = [bytes](size_t index) -> std::uint8_t { return index < bytes.size() ? bytes[index] : 0; };

    PedalReply reply;
    reply.type = static_cast<PacketType>(at(t)); // the one place that reads the packet type
    const auto subType = static_cast<PacketSubType>(at(t + 1));
    switch (reply.type)
    {
    case PacketType::bootLoaderAnswer:
    case PacketType::commandAnswer:
    case PacketType::applicationDataAnswer:
    case PacketType::applicationEndAnswer:
        reply.kind = reply.type == PacketType::bootLoaderAnswer ? PedalReply::Kind::bootLoader
                                                                : PedalReply::Kind::acknowledgement;
        // A byte between the type and the end of an update reply is its result code.
        reply.code = bytes.size() > t + 2 ? at(t + 1) : 0;
        break;
    case PacketType::versionReply:
        reply.kind = PedalReply::Kind::version;
        reply.version = {at(t + 1), at(t + 2), at(t + 3), at(t + 4)};
        break;
    case PacketType::pattern:
        if (subType == PacketSubType::patternWrite)
        {
            reply.kind = PedalReply::Kind::patternWritten;
            reply.status = at(t + 2);
        }
        else if (subType == PacketSubType::patternRead)
        {
            reply.kind = PedalReply::Kind::patternRead;
            // A short read carries one status byte; a longer one the pattern, without the final byte.
            if (bytes.size() < patternOffset + 2)
                reply.status = at(t + 2);
            else
                reply.pattern = bytes.subspan(patternOffset, bytes.size() - patternOffset - 1);
        }
        break;
    default:
        break;
    }
    return reply;
}
} // namespace Stompdeck
