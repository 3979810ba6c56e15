// Pattern records and .syx files: the byte-stream side of MidiMessageBuild.
#include "Protocol/MidiMessageBuild.h"

#include <cstring>

std::vector<std::uint8_t>
MidiMessageBuild::transform8bitTo7BitData(const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> packed;
    packed.reserve(data.size() + (data.size() + 6) / 7);
    for (size_t start = 0; start < data.size(); start += 7)
    {
        const size_t count = std::min<size_t>(7, data.size() - start);
        std::uint8_t topBits = 0;
        for (size_t i = 0; i < count; ++i)
            topBits |= static_cast<std::uint8_t>((data[start + i] >> 7) << (6 - i));
        packed.push_back(topBits);
        for (size_t i = 0; i < count; ++i)
            packed.push_back(data[start + i] & 0x7F);
    }
    return packed;
}

std::vector<std::uint8_t>
MidiMessageBuild::transform7bitTo8BitData(const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> unpacked;
    unpacked.reserve(data.size());
    for (size_t start = 0; start < data.size(); start += 8)
    {
        const size_t count = std::min<size_t>(8, data.size() - start);
        const std::uint8_t topBits = data[start];
        for (size_t i = 1; i < count; ++i)
            unpacked.push_back(static_cast<std::uint8_t>(((topBits << i) & 0x80) | data[start + i]));
    }
    return unpacked;
}

std::vector<std::uint8_t>
MidiMessageBuild::transformFilterAnimationDataToSysExFormat(const Stompdeck::PatterAnimationData& data) const
{
    std::vector<std::uint8_t> flat;
    flat.reserve(patternFlatSize);
    Stompdeck::uint64ToVector(static_cast<std::uint64_t>(data.number), flat);
    for (const auto mask : data.patterns)
        Stompdeck::uint64ToVector(mask, flat);
    flat.insert(flat.end(), data.steps.begin(), data.steps.end());
    return transform8bitTo7BitData(flat);
}

Stompdeck::PatterAnimationData
MidiMessageBuild::transformSysExFormatToFilterAnimationData(const std::vector<std::uint8_t>& data) const
{
    Stompdeck::PatterAnimationData record;
    const auto flat = transform7bitTo8BitData(data);
    if (flat.size() != patternFlatSize)
        return record; // malformed reply: nothing of it is trusted

    const auto word = [&flat](size_t offset)
    {
        return Stompdeck::vectorToUint64(
            std::vector<std::uint8_t>(flat.begin() + offset, flat.begin() + offset + 8));
    };
    record.number = static_cast<std::int64_t>(word(0));
    for (size_t i = 0; i < record.patterns.size(); ++i)
        record.patterns[i] = word(8 + 8 * i);
    for (size_t i = 0; i < record.steps.size(); ++i)
        record.steps[i] = flat[72 + i];
    return record;
}

std::list<juce::MidiMessage> MidiMessageBuild::parseSysExMessages(const juce::File& file) const
{
    if (!file.existsAsFile())
        return {};
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    return parseSysExMessages(bytes.getData(), bytes.getSize());
}

std::list<juce::MidiMessage> MidiMessageBuild::parseSysExMessages(const void* data, size_t size) const
{
    std::list<juce::MidiMessage> messages;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto* end = bytes + size;
    const auto* cursor = bytes;
    while (cursor < end)
    {
        const auto* start =
            static_cast<const std::uint8_t*>(std::memchr(cursor, 0xF0, static_cast<size_t>(end - cursor)));
        if (start == nullptr)
            break;
        const auto* stop = static_cast<const std::uint8_t*>(
            std::memchr(start + 1, 0xF7, static_cast<size_t>(end - start - 1)));
        if (stop == nullptr)
            break; // no F7 after this F0 means none after any later F0 either
        const auto length = stop - start + 1;
        if (length > std::numeric_limits<int>::max())
            break; // a framework message cannot hold it
        messages.emplace_back(start, static_cast<int>(length), 0.0);
        cursor = stop + 1;
    }
    return messages;
}
