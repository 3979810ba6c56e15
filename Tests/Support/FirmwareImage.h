#pragma once

#include "Catalogue/Device.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// .syx images for the simulated pedals: one SysEx per packet (type, sub type).
namespace FirmwareImage
{
using Packets = std::vector<std::pair<int, int>>;

// Restart into the boot loader, three packets there, and the last packet.
inline const Packets replyMode{{0x04, 0}, {0x06, 0}, {0x03, 0x30}, {0x0A, 0},
                               {0x0A, 0}, {0x0A, 0}, {0x0B, 0}};

// The packets addressed to a pedal, each carrying payload.
inline juce::MemoryBlock build(const std::array<std::uint8_t, 3>& address, const Packets& packets,
                               const std::vector<std::uint8_t>& payload)
{
    juce::MemoryOutputStream out;
    for (const auto& [type, sub] : packets)
    {
        const auto m = MidiMessageBuild::getInstance()->buildSysexMessageWithSubtype(
            address[0], address[1], address[2], type, sub, payload, 0);
        out.write(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock build(const Device& model, const Packets& packets)
{
    return build(SimulatedPedal::optionsFor(model).address, packets, {0x01, 0x02, 0x03});
}
} // namespace FirmwareImage
