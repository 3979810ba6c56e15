// .syx splitting on arbitrary bytes, compared with a plain reading of the splitting rule.
#include "FuzzCheck.h"
#include "Protocol/MidiMessageBuild.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// [begin, end) of every message: at an F0, up to the first F7 after it; an F0 with no F7 after
// it makes no message and the scan goes on with the next byte.
std::vector<std::pair<size_t, size_t>> expectedMessages(const std::uint8_t* data, size_t size)
{
    std::vector<size_t> nextF7(size + 1, size);
    for (size_t i = size; i-- > 0;)
        nextF7[i] = data[i] == 0xF7 ? i : nextF7[i + 1];

    std::vector<std::pair<size_t, size_t>> messages;
    size_t i = 0;
    while (i < size)
    {
        if (data[i] != 0xF0)
        {
            ++i;
            continue;
        }
        const size_t stop = nextF7[i + 1];
        if (stop == size)
        {
            ++i;
            continue;
        }
        messages.emplace_back(i, stop + 1);
        i = stop + 1;
    }
    return messages;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto messages = MidiMessageBuild::getInstance()->parseSysExMessages(data, size);
    const auto expected = expectedMessages(data, size);
    FUZZ_CHECK(messages.size() == expected.size());

    auto range = expected.begin();
    for (const auto& message : messages)
    {
        const auto* raw = message.getRawData();
        const auto length = static_cast<size_t>(message.getRawDataSize());
        FUZZ_CHECK(length >= 2);
        FUZZ_CHECK(raw[0] == 0xF0);
        FUZZ_CHECK(raw[length - 1] == 0xF7);
        FUZZ_CHECK(std::memchr(raw, 0xF7, length - 1) == nullptr);
        FUZZ_CHECK(message.isSysEx());
        FUZZ_CHECK(message.getTimeStamp() == 0.0);
        FUZZ_CHECK(length == range->second - range->first);
        FUZZ_CHECK(std::memcmp(raw, data + range->first, length) == 0);
        ++range;
    }
    return 0;
}
