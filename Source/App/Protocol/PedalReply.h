#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Protocol/PacketType.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Stompdeck
{
// One SysEx reply of the connected pedal, decoded. Its views point into the bytes it was decoded
// from, which must outlive it.
struct PedalReply
{
    enum class Kind
    {
        bootLoader,      // bootLoaderAnswer: the pedal reports from its boot loader
        acknowledgement, // any of the running firmware's answers: releases the next packet
        version,         // versionReply: the firmware version
        patternWritten,  // pattern, sub type patternWrite
        patternRead,     // pattern, sub type patternRead
        other            // ours, but nothing to act on
    };

    Kind kind = Kind::other;
    PacketType type{};
    // Boot-loader and acknowledgement replies: the byte between the type and the end, else 0.
    std::uint8_t code = 0;
    // Version replies: the four bytes after the type (0 past the end).
    std::array<std::uint8_t, 4> version{};
    // Pattern replies: the result of a write, the status of a short read; 0 for a read with data.
    std::uint8_t status = 0;
    // Pattern reads with data: the encoded pattern, from offset 10 up to the byte before the end.
    std::span<const std::uint8_t> pattern;

    // The version as shown to the user: the last three version bytes in decimal, "2.3.4".
    juce::String versionText() const;
    // The pattern a read carries decoded; all zero for a short read or malformed data.
    PatterAnimationData decodedPattern() const;
};

// Where the packet type of a reply is: one byte earlier in the short header form of protocol 1.
int replyTypeOffset(int protocol);

// The reply in bytes when it is a SysEx reply addressed as the model's (at least 10 bytes, the
// maker's identifier, the model's three address bytes); nothing otherwise. Reads no byte outside
// bytes, whatever they hold.
std::optional<PedalReply> decodePedalReply(std::span<const std::uint8_t> bytes,
                                           const DeviceConfigParams& model);
} // namespace Stompdeck
