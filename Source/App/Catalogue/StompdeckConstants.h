#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

class Device;

namespace Stompdeck
{
// Per-model protocol parameters; an empty record stands for no device.
struct DeviceConfigParams
{
    juce::String deviceName;
    juce::String cloudModel;
    juce::Array<int> modelIds;
    int protocol = 0;
    int deviceId = 0;
    juce::String cloudFamily;
    juce::String dfuName;
    int replyTimeoutMs = 0;   // how long an update waits for an answer; 0: the engine's default
    int bootLoaderWaitMs = 0; // how long an update waits for the boot loader; 0: the controller's

    // Address byte i of the SysEx header; a missing element counts as 0.
    int modelId(int index) const { return modelIds[index]; }
};

enum class FirmwareUpdateStatus : std::int32_t
{
    Idle = 0,
    Updating = 1,
    Failed = 2,
    Succeeded = 3
};

// One downloaded firmware file. Copies own their own copy of the data.
struct FirmwareItem
{
    juce::String url;
    juce::String checksum;
    std::int32_t downloaded = 0;
    std::int32_t size = 0;
    std::unique_ptr<juce::MemoryBlock> data;

    FirmwareItem() = default;
    FirmwareItem(const FirmwareItem& other);
    FirmwareItem& operator=(const FirmwareItem& other);
    FirmwareItem(FirmwareItem&&) noexcept = default;
    FirmwareItem& operator=(FirmwareItem&&) noexcept = default;
    ~FirmwareItem() = default;
};

// One step pattern: number, eight step masks and eight step counts.
struct PatterAnimationData
{
    std::int64_t number = 0;
    std::array<std::uint64_t, 8> patterns{};
    std::array<std::uint8_t, 8> steps{};

    bool operator==(const PatterAnimationData&) const = default;
};

extern const juce::String brand;
// The application's own version ("1.0.4"), from the build's project version.
extern const juce::String appVersion;

// Appends the eight bytes of value, least significant first.
void uint64ToVector(std::uint64_t value, std::vector<std::uint8_t>& bytes);
// Eight bytes, least significant first; any other length writes an error line and gives 0.
std::uint64_t vectorToUint64(const std::vector<std::uint8_t>& bytes);

// The description's protocol parameters: "modelid" entries read as hex, "deviceid" as decimal.
DeviceConfigParams makeDeviceConfigParams(const Device& device);

// Whether the offered dotted version is above mine, comparing the first three parts as numbers
// (a missing part counts as 0).
bool isNewerVersion(const juce::StringArray& mine, const juce::StringArray& offered);
constexpr int comparedVersionParts = 3;
} // namespace Stompdeck
