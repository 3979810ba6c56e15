// Pattern records and .syx files: the byte-stream side of MidiMessageBuild.
#include "Catalogue/FileAccess.h"
#include "Protocol/MidiMessageBuild.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{
size_t packedSize(size_t flatSize)
{
    return flatSize + (flatSize + 6) / 7;
}

// Every full group of eight gives seven bytes; a last group of r > 1 bytes gives r - 1.
size_t unpackedSize(size_t packedSize)
{
    const size_t rest = packedSize % 8;
    return packedSize / 8 * 7 + (rest > 1 ? rest - 1 : 0);
}

// Writes packedSize(size) bytes to out.
void pack(const std::uint8_t* in, size_t size, std::uint8_t* out)
{
    for (size_t start = 0; start < size; start += 7)
    {
        const size_t count = std::min<size_t>(7, size - start);
        std::uint8_t topBits = 0;
        for (size_t i = 0; i < count; ++i)
        {
            topBits |= static_cast<std::uint8_t>((in[start + i] >> 7) << (6 - i));
            out[1 + i] = in[start + i] & 0x7F;
        }
        out[0] = topBits;
        out += count + 1;
    }
}

// Writes unpackedSize(size) bytes to out.
void unpack(const std::uint8_t* in, size_t size, std::uint8_t* out)
{
    for (size_t start = 0; start < size; start += 8)
    {
        const size_t count = std::min<size_t>(8, size - start);
        const std::uint8_t topBits = in[start];
        for (size_t i = 1; i < count; ++i)
            *out++ = static_cast<std::uint8_t>(((topBits << i) & 0x80) | in[start + i]);
    }
}

// Eight bytes, least significant first, the order of Stompdeck::uint64ToVector.
void putWord(std::uint64_t value, std::uint8_t* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The reverse of putWord, as Stompdeck::vectorToUint64 reads eight bytes.
std::uint64_t getWord(const std::uint8_t* in)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}
} // namespace

std::vector<std::uint8_t>
MidiMessageBuild::transform8bitTo7BitData(const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> packed(packedSize(data.size()));
    pack(data.data(), data.size(), packed.data());
    return packed;
}

std::vector<std::uint8_t>
MidiMessageBuild::transform7bitTo8BitData(const std::vector<std::uint8_t>& data) const
{
    std::vector<std::uint8_t> unpacked(unpackedSize(data.size()));
    unpack(data.data(), data.size(), unpacked.data());
    return unpacked;
}

// Both pattern transforms work on the 80-byte flat form on the stack: one allocation, for the
// result of the packing, per record.
std::vector<std::uint8_t>
MidiMessageBuild::transformFilterAnimationDataToSysExFormat(const Stompdeck::PatterAnimationData& data) const
{
    std::array<std::uint8_t, patternFlatSize> flat;
    putWord(static_cast<std::uint64_t>(data.number), flat.data());
    for (size_t i = 0; i < data.patterns.size(); ++i)
        putWord(data.patterns[i], flat.data() + 8 + 8 * i);
    std::copy(data.steps.begin(), data.steps.end(), flat.begin() + 72);

    std::vector<std::uint8_t> packed(patternPackedSize);
    pack(flat.data(), flat.size(), packed.data());
    return packed;
}

Stompdeck::PatterAnimationData
MidiMessageBuild::transformSysExFormatToFilterAnimationData(const std::vector<std::uint8_t>& data) const
{
    Stompdeck::PatterAnimationData record;
    if (unpackedSize(data.size()) != patternFlatSize)
        return record; // malformed reply: nothing of it is trusted

    std::array<std::uint8_t, patternFlatSize> flat;
    unpack(data.data(), data.size(), flat.data());
    record.number = static_cast<std::int64_t>(getWord(flat.data()));
    for (size_t i = 0; i < record.patterns.size(); ++i)
        record.patterns[i] = getWord(flat.data() + 8 + 8 * i);
    std::copy(flat.begin() + 72, flat.end(), record.steps.begin());
    return record;
}

bool MidiMessageBuild::isPlainImageFile(const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file.getFullPathName().toStdString(), error) && !error;
}

bool MidiMessageBuild::isImageFileSize(const juce::File& file)
{
    return isPlainImageFile(file) && file.getSize() <= maxImageFileBytes;
}

std::list<juce::MidiMessage> MidiMessageBuild::parseSysExMessages(const juce::File& file) const
{
    if (!isPlainImageFile(file) || !isImageFileSize(file))
        return {};
    juce::MemoryBlock bytes;
    if (Stompdeck::Files::readUpTo(file, maxImageFileBytes, bytes) != Stompdeck::Files::ReadProblem::none)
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
