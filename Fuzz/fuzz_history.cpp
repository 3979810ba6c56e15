// The update history's lines from arbitrary bytes: every line an entry or a warning, never both;
// an entry that was read, written again as the program writes one, reads back the same.
#include "Firmware/UpdateHistory.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    namespace History = Stompdeck::UpdateHistory;
    const auto reading = History::readBytes(data, size);
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' ? 1u : 0u;
    FUZZ_CHECK(reading.entries.size() + static_cast<size_t>(reading.warnings.size()) <= lines + 1);
    for (const auto& entry : reading.entries)
    {
        const auto line = History::toLine(entry);
        FUZZ_CHECK(!line.containsChar('\n'));
        juce::String problem;
        const auto again = History::readLine(line.toRawUTF8(), line.getNumBytesAsUTF8(), problem);
        // A line read within the bound can grow when written again (escapes); only then may it fail.
        if (line.getNumBytesAsUTF8() <= History::maxLineBytes)
        {
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(again->time == entry.time && again->model == entry.model &&
                       again->result == entry.result && again->message == entry.message &&
                       again->packets == entry.packets);
        }
    }
    return 0;
}
