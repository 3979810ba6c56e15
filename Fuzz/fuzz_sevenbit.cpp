// 7-bit unpacking, the pattern record reader and repacking, on arbitrary bytes.
#include "FuzzCheck.h"
#include "Protocol/MidiMessageBuild.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto& build = *MidiMessageBuild::getInstance();
    const std::vector<std::uint8_t> input(data, data + size);

    // Every full group of eight gives seven bytes, a last group of r > 1 bytes gives r - 1.
    const auto flat = build.transform7bitTo8BitData(input);
    const size_t rest = size % 8;
    FUZZ_CHECK(flat.size() == size / 8 * 7 + (rest > 1 ? rest - 1 : 0));

    // Repacking gives pure 7-bit data that unpacks to the same bytes.
    const auto packed = build.transform8bitTo7BitData(flat);
    FUZZ_CHECK(packed.size() == flat.size() + (flat.size() + 6) / 7);
    for (const auto byte : packed)
        FUZZ_CHECK(byte < 0x80);
    FUZZ_CHECK(build.transform7bitTo8BitData(packed) == flat);

    // A reply is read as a record only when it unpacks to the 80-byte flat form.
    const auto record = build.transformSysExFormatToFilterAnimationData(input);
    if (flat.size() == MidiMessageBuild::patternFlatSize)
        FUZZ_CHECK(build.transform7bitTo8BitData(build.transformFilterAnimationDataToSysExFormat(record)) ==
                   flat);
    else
        FUZZ_CHECK(record == Stompdeck::PatterAnimationData{});

    // Any record survives the trip through its 7-bit form.
    if (size >= MidiMessageBuild::patternFlatSize)
    {
        Stompdeck::PatterAnimationData original;
        std::memcpy(&original.number, data, 8);
        std::memcpy(original.patterns.data(), data + 8, 64);
        std::memcpy(original.steps.data(), data + 72, 8);
        const auto sent = build.transformFilterAnimationDataToSysExFormat(original);
        FUZZ_CHECK(sent.size() == MidiMessageBuild::patternPackedSize);
        FUZZ_CHECK(build.transformSysExFormatToFilterAnimationData(sent) == original);
    }
    return 0;
}
