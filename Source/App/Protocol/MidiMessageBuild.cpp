/*
 * Builds the SysEx and control change messages for a device and reads the packet type back out of
 * received ones. The SysEx builders share header() for the opening bytes, add type, payload and
 * the closing F7, and pass the result to messageFromBytes(). Control values go through
 * truncateValue() and controlChange(), and each message built that way is also printed to standard
 * output. The methods keep no state between calls.
 */
#include "Protocol/MidiMessageBuild.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

namespace
{
juce::MidiMessage messageFromBytes(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return juce::MidiMessage(); // a message always holds at least F0 F7
    return juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), 0.0);
}

// Writes F0, the manufacturer bytes and the three model bytes; the caller adds the rest and the
// closing F7. reserve only avoids reallocation and does not limit the length.
std::vector<std::uint8_t> header(int id0, int id1, int id2, size_t reserve)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(reserve);
    bytes.push_back(0xF0);
    bytes.insert(bytes.end(), std::begin(MidiMessageBuild::manufacturerId),
                 std::end(MidiMessageBuild::manufacturerId));
    bytes.push_back(static_cast<std::uint8_t>(id0));
    bytes.push_back(static_cast<std::uint8_t>(id1));
    bytes.push_back(static_cast<std::uint8_t>(id2));
    return bytes;
}

// Truncation toward zero that stays defined for values no int can hold.
int truncateValue(float value)
{
    // NaN and both infinities give 0, not the nearest limit.
    if (!std::isfinite(value))
        return 0;
    // The largest int rounds up to 2147483648 as a float, so the comparison must include equality:
    // that value itself would not fit the cast below.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Always uses the first MIDI channel. Both numbers are masked, not clamped, so a value of 128 is
// sent as 0 and -1 as 127.
juce::MidiMessage controlChange(int controller, int value)
{
    const std::uint8_t bytes[3] = {0xB0, static_cast<std::uint8_t>(controller & 0x7F),
                                   static_cast<std::uint8_t>(value & 0x7F)};
    return juce::MidiMessage(bytes, 3, 0.0);
}
} // namespace

MidiMessageBuild* MidiMessageBuild::getInstance()
{
    static MidiMessageBuild s_midiMessage;
    return &s_midiMessage;
}

// The first argument is ignored, so the protocol that versionQuery() passes does not change the
// bytes. The payload is copied as it is and must already hold 7-bit values, since a byte of 0x80
// or above is not valid SysEx data.
juce::MidiMessage MidiMessageBuild::buildSysexMessage_PKT(int, int id0, int id1, int id2,
                                                          const std::vector<std::uint8_t>& payload,
                                                          int type) const
{
    auto bytes = header(id0, id1, id2, payload.size() + 10);
    bytes.push_back(0x00);
    bytes.push_back(static_cast<std::uint8_t>(type));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0xF7);
    return messageFromBytes(bytes);
}

// Same layout as buildSysexMessage_PKT(), with one more byte for the subtype after the type and
// with the byte before the type chosen by the caller.
juce::MidiMessage MidiMessageBuild::buildSysexMessageWithSubtype(int id0, int id1, int id2, int type,
                                                                 int subType,
                                                                 const std::vector<std::uint8_t>& payload,
                                                                 int pad) const
{
    auto bytes = header(id0, id1, id2, payload.size() + 11);
    bytes.push_back(static_cast<std::uint8_t>(pad));
    bytes.push_back(static_cast<std::uint8_t>(type));
    bytes.push_back(static_cast<std::uint8_t>(subType));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0xF7);
    return messageFromBytes(bytes);
}

// Adds no framing: the caller supplies the complete message, F0 and F7 included.
juce::MidiMessage MidiMessageBuild::buildSysexMessage_Raw(const std::vector<std::uint8_t>& bytes) const
{
    return messageFromBytes(bytes);
}

juce::MidiMessage MidiMessageBuild::versionQuery(const Stompdeck::DeviceConfigParams& model) const
{
    return buildSysexMessage_PKT(model.protocol, model.modelId(0), model.modelId(1), model.modelId(2), {0x00},
                                 Stompdeck::byteOf(Stompdeck::PacketType::versionQuery));
}

juce::MidiMessage MidiMessageBuild::patternWrite(const Stompdeck::DeviceConfigParams& model,
                                                 const Stompdeck::PatterAnimationData& data) const
{
    return buildSysexMessageWithSubtype(model.modelId(0), model.modelId(1), model.modelId(2),
                                        Stompdeck::byteOf(Stompdeck::PacketType::pattern),
                                        Stompdeck::byteOf(Stompdeck::PacketSubType::patternWrite),
                                        transformFilterAnimationDataToSysExFormat(data), 0);
}

// The pattern number can exceed 127, so it is converted to 7-bit form before it becomes the
// payload.
juce::MidiMessage MidiMessageBuild::patternRead(const Stompdeck::DeviceConfigParams& model,
                                                std::uint8_t number) const
{
    return buildSysexMessageWithSubtype(model.modelId(0), model.modelId(1), model.modelId(2),
                                        Stompdeck::byteOf(Stompdeck::PacketType::pattern),
                                        Stompdeck::byteOf(Stompdeck::PacketSubType::patternRead),
                                        transform8bitTo7BitData({number}), 0);
}

// The type sits at index 8, after F0, three manufacturer bytes, three model bytes and the pad: 1 +
// 3 + 3 + 1 = 8. Anything too short or not SysEx gives the zero value, and the byte is not checked
// against the known types.
Stompdeck::PacketType MidiMessageBuild::getPacketTypeFromMidiMessage(const juce::MidiMessage& message) const
{
    if (!message.isSysEx() || message.getRawDataSize() < 9)
        return Stompdeck::PacketType{};
    return static_cast<Stompdeck::PacketType>(message.getRawData()[8]);
}

// Index 9 holds a subtype only in messages laid out like those of buildSysexMessageWithSubtype();
// in the plain layout it is the first payload byte.
Stompdeck::PacketSubType
MidiMessageBuild::getSubPacketTypeFromMidiMessage(const juce::MidiMessage& message) const
{
    if (!message.isSysEx() || message.getRawDataSize() < 10)
        return Stompdeck::PacketSubType{};
    return static_cast<Stompdeck::PacketSubType>(message.getRawData()[9]);
}

juce::MidiMessage MidiMessageBuild::createCCMesageForDeviceWithControlAndValue(int controller,
                                                                               float value) const
{
    auto message = controlChange(controller, truncateValue(value));
    // Called for the line it prints; the returned text is not needed.
    convertCCMessageToString(message);
    return message;
}

// Splits the value into two 7-bit halves, low half first: 300 becomes 44 and 2, as 2 * 128 + 44 =
// 300. Bits above the fourteenth are lost, so 16384 is sent as 0 and 0.
juce::Array<juce::MidiMessage> MidiMessageBuild::createCCMesageForDeviceWithControlAndValue(int lsbController,
                                                                                            int msbController,
                                                                                            float value) const
{
    const int integer = truncateValue(value);
    juce::Array<juce::MidiMessage> messages{controlChange(lsbController, integer & 0x7F),
                                            controlChange(msbController, (integer >> 7) & 0x7F)};
    for (const auto& message : messages)
        convertCCMessageToString(message);
    return messages;
}

juce::String MidiMessageBuild::convertCCMessageToString(const juce::MidiMessage& message) const
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    const int controller = size > 1 ? raw[1] & 0x7F : 0;
    const int value = size > 2 ? raw[2] & 0x7F : 0;
    // The prefix is fixed and not read from the message, so the channel does not show. Controller
    // 7 with value 100 gives "0x0bb00764"; the padding keeps each number two digits wide.
    const auto text = "0x0bb0" + juce::String::toHexString(controller).paddedLeft('0', 2) +
                      juce::String::toHexString(value).paddedLeft('0', 2);
    std::cout << "USB-MIDI Packet: " << text << std::endl;
    return text;
}
