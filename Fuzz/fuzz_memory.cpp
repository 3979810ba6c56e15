// A pedal's memory file from arbitrary bytes, against a small model: read as the program reads it,
// a memory that was read must be written and read back the same.
#include "Memory/PedalMemory.h"
#include "FuzzCheck.h"

#include <cstdint>

namespace
{
const Device& model()
{
    static const std::unique_ptr<Device> device = []
    {
        auto json =
            juce::JSON::parse(R"({"devicename": "KV-20", "general": [{"name": "A", "lines": [{"options": [
            {"name": "level", "type": "RotarySlider", "controlvalue": [7], "min": 0, "max": 127},
            {"name": "depth", "type": "RotarySlider", "controlvalue": [12], "min": 0, "max": 10, "step": 0.5},
            {"name": "sync", "type": "Switch", "controlvalue": [18], "valuearray": [0, 127]},
            {"name": "shape", "type": "ComboBox", "controlvalue": [19], "keyarray": ["a", "b", "c"]}]}]}]})");
        juce::File folder;
        return std::unique_ptr<Device>(Device::parse(json, folder));
    }();
    return *device;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    juce::String problem;
    const auto memory = PedalMemory::read(data, size, model(), "usb-1-1", problem);
    FUZZ_CHECK(memory.has_value() == problem.isEmpty());
    if (!memory.has_value())
        return 0;
    const auto text = memory->toJson();
    const auto again =
        PedalMemory::read(text.toRawUTF8(), text.getNumBytesAsUTF8(), model(), "usb-1-1", problem);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->positions == memory->positions && again->unsentPatterns == memory->unsentPatterns);
    return 0;
}
