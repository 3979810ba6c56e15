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
    using Stompdeck::byteOf;
    using Stompdeck::PacketType;
    juce::MemoryOutputStream out;
    // The application's part, the restart, and the boot loader's three blocks (told apart by their
    // second byte) and its end.
    const std::pair<std::uint8_t, std::uint8_t> packets[] = {
        {byteOf(PacketType::applicationData), 0},
        {byteOf(PacketType::command), byteOf(Stompdeck::PacketSubType::restartIntoBootLoader)},
        {byteOf(PacketType::bootLoaderData), 1},
        {byteOf(PacketType::bootLoaderData), 2},
        {byteOf(PacketType::bootLoaderData), 3},
        {byteOf(PacketType::bootLoaderEnd), 0}};
    for (const auto& [type, sub] : packets)
    {
        const auto m = MidiMessageBuild::getInstance()->buildSysexMessageWithSubtype(0x00, 0x01, 0x57, type,
                                                                                     sub, {1, 2}, 0);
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
