// The MIDI input's byte stream from arbitrary bytes, cut into pieces where the input says, with a
// small SysEx limit: nothing held past the limit, and every message delivered is well formed.
#include "FuzzCheck.h"
#include "Midi/MidiStreamSplitter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    constexpr size_t limit = 64;
    MidiStreamSplitter splitter(
        [](const juce::MidiMessage& message)
        {
            const auto* raw = message.getRawData();
            const auto length = message.getRawDataSize();
            FUZZ_CHECK(length >= 1 && raw[0] >= 0x80);
            if (raw[0] == 0xF0)
            {
                FUZZ_CHECK(length >= 2 && static_cast<size_t>(length) <= limit && raw[length - 1] == 0xF7);
                for (int i = 1; i < length - 1; ++i)
                    FUZZ_CHECK(raw[i] < 0x80);
            }
            else
            {
                FUZZ_CHECK(juce::MidiMessage::getMessageLengthFromFirstByte(raw[0]) == length);
            }
        },
        [](const std::uint8_t* kept, size_t keptSize, double)
        { FUZZ_CHECK(keptSize < limit && keptSize >= 1 && kept[0] == 0xF0); },
        limit);
    // The first byte of each piece says how many bytes follow in it.
    size_t at = 0;
    while (at < size)
    {
        const size_t piece = std::min<size_t>(data[at] % 32 + 1, size - at - 1);
        ++at;
        splitter.push(data + at, piece, 0.0);
        at += piece;
        FUZZ_CHECK(splitter.pendingSysExBytes() <= limit);
    }
    return 0;
}
