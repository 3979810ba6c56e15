// The update engine and the strict simulated pedal under random sequences of replies, lost and
// repeated replies, restarts, unplugs, replugs, cancels, resets and deadlines: nothing is reported as
// Succeeded unless the pedal booted the new image, and nothing is sent after a Failed.
#include "FuzzCheck.h"
#include "Pedal/UpdateDriver.h"

#include <cstdint>

namespace
{
juce::MemoryBlock image()
{
    juce::MemoryOutputStream out;
    const std::pair<int, int> packets[] = {{0x04, 0}, {0x03, 0x30}, {0x0A, 1},
                                           {0x0A, 2}, {0x0A, 3},    {0x0B, 0}};
    for (const auto& [type, sub] : packets)
    {
        const auto m = MidiMessageBuild::getInstance()->buildSysexMessageWithSubtype(0x00, 0x01, 0x57, type,
                                                                                     sub, {0x01, 0x02}, 0);
        out.write(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
    }
    return out.getMemoryBlock();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const auto bytes = image();
    static const auto* messages = juce::MessageManager::getInstance(); // for the engine's notices
    (void)messages;
    UpdateDriver driver(bytes);
    for (size_t i = 0; i < size && i < 512; ++i)
    {
        driver.step(data[i]);
        FUZZ_CHECK(driver.succeededOnlyWhenBooted());
        FUZZ_CHECK(driver.nothingSentAfterFailed());
    }
    return 0;
}
