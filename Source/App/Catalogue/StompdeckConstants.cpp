/*
 * Defines the application's shared constants and the small helpers around them: deep copying of
 * firmware items, conversion between a 64-bit value and its bytes, protocol parameters taken from
 * a model description, and version comparison.
 */
#include "Catalogue/StompdeckConstants.h"
#include "Catalogue/Device.h"
#include "Catalogue/JsonReader.h"

#include <iostream>

namespace Stompdeck
{
const juce::String brand = "aldmere";
const juce::String appVersion = JUCE_APPLICATION_VERSION_STRING;

// The unique_ptr member rules out a default copy, so the block is cloned; an item without data
// stays without.
FirmwareItem::FirmwareItem(const FirmwareItem& other)
    : url(other.url), checksum(other.checksum), downloaded(other.downloaded), size(other.size),
      data(other.data != nullptr ? std::make_unique<juce::MemoryBlock>(*other.data) : nullptr)
{
}

FirmwareItem& FirmwareItem::operator=(const FirmwareItem& other)
{
    if (this != &other)
    {
        // The copy is made before anything is changed, so if allocation fails this item keeps its
        // old contents. The move then selects the move assignment, not this operator again.
        FirmwareItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void uint64ToVector(std::uint64_t value, std::vector<std::uint8_t>& bytes)
{
    // 0x0102 is appended as 02 01 and six zero bytes; existing contents of bytes are kept.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t vectorToUint64(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() != 8)
    {
        std::cerr << "Error: vector size does not match quint64 size." << std::endl;
        return 0;
    }
    std::uint64_t value = 0;
    // Starts with the last byte, the most significant, and so reverses uint64ToVector.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[static_cast<size_t>(i)];
    return value;
}

DeviceConfigParams makeDeviceConfigParams(const Device& device)
{
    DeviceConfigParams params;
    params.deviceName = device.devicename;
    params.dfuName = device.dfuname;
    params.protocol = device.protocol;
    params.replyTimeoutMs = device.replytimeout;
    params.bootLoaderWaitMs = device.bootloaderwait;
    params.cloudFamily = device.cloudfamily;
    params.cloudModel = device.cloudmodel;
    for (const auto& id : device.modelid)
        params.modelIds.add(Convert::hexTextToInt(id));
    params.deviceId = device.deviceid.isNotEmpty() ? Convert::toInt(device.deviceid) : 0;
    return params;
}

bool isNewerVersion(const juce::StringArray& mine, const juce::StringArray& offered)
{
    // The first differing part decides: 1.0.4 against 1.0.10 is newer since 4 < 10, although text
    // order would say otherwise. A fourth part is ignored.
    for (int i = 0; i < comparedVersionParts; ++i)
        if (const int a = mine[i].getIntValue(), b = offered[i].getIntValue(); a != b)
            return a < b;
    return false;
}
} // namespace Stompdeck
