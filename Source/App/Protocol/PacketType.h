#pragma once

#include <cstdint>

namespace Stompdeck
{
// The pedals' SysEx packet types by what they do; the one place their numbers are written. The
// wire reuses a number in the other direction (0x03, 0x08), so both meanings have a name.
enum class PacketType : std::uint8_t
{
    // Host to pedal. An image's packets go out as the file holds them; these are what the engine
    // tells apart.
    command = 0x03,         // a command to the running firmware; only restartIntoBootLoader is sent
    applicationData = 0x04, // the running firmware's part of an image
    applicationEnd = 0x06,  // the last packet of that part
    versionQuery = 0x08,    // with one byte 0: asks for the version (an image's own go out as they are)
    bootLoaderData = 0x0A,  // a block for the boot loader to write
    bootLoaderEnd = 0x0B,   // the last block: the boot loader checks the image and boots it
    pattern = 0x5E,         // both ways: a step pattern written or read (the sub type says which)

    // Pedal to host.
    bootLoaderAnswer = 0x01,      // the boot loader took a block (a nonzero code: refused it)
    commandAnswer = 0x03,         // the running firmware took a command
    applicationDataAnswer = 0x05, // ... a data packet
    applicationEndAnswer = 0x07,  // ... the last packet, or an image's version query
    versionReply = 0x09,          // a code, then major, minor and patch
};

enum class PacketSubType : std::uint8_t
{
    patternWrite = 0x00,
    patternRead = 0x01,
    restartIntoBootLoader = 0x30, // of a command: the pedal restarts on its boot loader's ports
};

constexpr std::uint8_t byteOf(PacketType type)
{
    return static_cast<std::uint8_t>(type);
}

constexpr std::uint8_t byteOf(PacketSubType subType)
{
    return static_cast<std::uint8_t>(subType);
}

// A packet only the boot loader takes.
constexpr bool isBootLoaderPacket(PacketType type)
{
    return type == PacketType::bootLoaderData || type == PacketType::bootLoaderEnd;
}
} // namespace Stompdeck
