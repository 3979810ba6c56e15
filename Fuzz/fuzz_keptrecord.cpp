// The kept image's record from arbitrary bytes: the depth-limited reader, then the record's rules.
// A record that was read, written as the program writes one, must read back the same.
#include "Firmware/KeptImage.h"
#include "FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    juce::String problem;
    const auto record = KeptImage::readRecord(data, size, problem);
    FUZZ_CHECK(record.has_value() == problem.isEmpty());
    if (!record.has_value())
        return 0;
    auto* object = new juce::DynamicObject();
    object->setProperty("model", record->model);
    object->setProperty("sha256", record->sha256);
    object->setProperty("label", record->label);
    const auto text = juce::JSON::toString(juce::var(object));
    const auto again = KeptImage::readRecord(text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->model == record->model && again->sha256 == record->sha256 &&
               again->label == record->label);
    return 0;
}
