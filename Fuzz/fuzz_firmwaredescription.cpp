// The stored firmware description from arbitrary bytes: the depth-limited reader, then the
// description's rules. One that was read, written as the program writes one, reads back the same.
#include "Cli/FirmwareCache.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using Stompdeck::Cli::FirmwareCache;
    juce::String problem;
    const auto description = FirmwareCache::readDescription(data, size, problem);
    FUZZ_CHECK(description.has_value() == problem.isEmpty());
    if (!description.has_value())
        return 0;
    for (const auto& file : description->files)
        FUZZ_CHECK(!file.name.containsChar('/') && file.name != ".." && file.sha256.length() == 64);
    const auto text = juce::JSON::toString(FirmwareCache::toJson(*description));
    const auto again = FirmwareCache::readDescription(text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->model == description->model && again->version == description->version &&
               again->fetchedAt == description->fetchedAt &&
               again->files.size() == description->files.size());
    return 0;
}
