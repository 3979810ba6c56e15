#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Catalogue/StompdeckConstants.h"
#include "Protocol/PacketType.h"

#include <cstdint>
#include <list>
#include <vector>

// Builds and reads the pedals' SysEx packets and control changes. Holds no state.
class MidiMessageBuild
{
public:
    static MidiMessageBuild* getInstance();

    static constexpr std::uint8_t manufacturerId[3] = {0x00, 0x66, 0x0D};

    // F0 00 66 0D id0 id1 id2 00 type payload F7; the protocol does not change the request form.
    juce::MidiMessage buildSysexMessage_PKT(int protocol, int id0, int id1, int id2,
                                            const std::vector<std::uint8_t>& payload, int type) const;
    // F0 00 66 0D id0 id1 id2 pad type sub payload F7.
    juce::MidiMessage buildSysexMessageWithSubtype(int id0, int id1, int id2, int type, int subType,
                                                   const std::vector<std::uint8_t>& payload, int pad) const;
    // Exactly the given bytes, which already form a packet from F0 to F7.
    juce::MidiMessage buildSysexMessage_Raw(const std::vector<std::uint8_t>& bytes) const;

    // The packets this program writes itself, addressed to the model.
    juce::MidiMessage versionQuery(const Stompdeck::DeviceConfigParams& model) const;
    juce::MidiMessage patternWrite(const Stompdeck::DeviceConfigParams& model,
                                   const Stompdeck::PatterAnimationData& data) const;
    juce::MidiMessage patternRead(const Stompdeck::DeviceConfigParams& model, std::uint8_t number) const;

    // Byte 8 / byte 9 of a SysEx message long enough to have it (long header form), else 0.
    Stompdeck::PacketType getPacketTypeFromMidiMessage(const juce::MidiMessage& message) const;
    Stompdeck::PacketSubType getSubPacketTypeFromMidiMessage(const juce::MidiMessage& message) const;

    // A control change on channel 1; the value is truncated toward zero, both data bytes keep
    // their low seven bits.
    juce::MidiMessage createCCMesageForDeviceWithControlAndValue(int controller, float value) const;
    // The 14-bit pair: low seven bits on the LSB controller first, then bits 7-13 on the MSB one.
    juce::Array<juce::MidiMessage>
    createCCMesageForDeviceWithControlAndValue(int lsbController, int msbController, float value) const;
    // "0x0bb0" + controller + value as hex; also printed as a "USB-MIDI Packet: " line.
    juce::String convertCCMessageToString(const juce::MidiMessage& message) const;

    std::vector<std::uint8_t>
    transformFilterAnimationDataToSysExFormat(const Stompdeck::PatterAnimationData& data) const;
    // Data that does not unpack to exactly 80 bytes is malformed and gives an all-zero record.
    Stompdeck::PatterAnimationData
    transformSysExFormatToFilterAnimationData(const std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> transform8bitTo7BitData(const std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> transform7bitTo8BitData(const std::vector<std::uint8_t>& data) const;

    // The complete F0 ... F7 messages of a .syx file, in file order; nothing from a file that
    // isImageFileSize refuses.
    std::list<juce::MidiMessage> parseSysExMessages(const juce::File& file) const;
    // Whether the path names a regular file (after links) of at most maxImageFileBytes: a pipe or
    // a device would block the reader, and no firmware is that large.
    static bool isPlainImageFile(const juce::File& file);
    static bool isImageFileSize(const juce::File& file);
    static constexpr std::int64_t maxImageFileBytes = 16 * 1024 * 1024;
    std::list<juce::MidiMessage> parseSysExMessages(const void* data, size_t size) const;

    static constexpr size_t patternFlatSize = 80;
    static constexpr size_t patternPackedSize = 92;

private:
    MidiMessageBuild() = default;
};
