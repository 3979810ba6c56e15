// The USB identity rule over what sysfs holds: folder names and the busnum, devpath and serial
// files, split from the input at zero bytes.
#include "FuzzCheck.h"
#include "Midi/PedalIdentity.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    juce::StringArray parts;
    size_t start = 0;
    for (size_t i = 0; i <= size && parts.size() < 5; ++i)
    {
        if (i == size || data[i] == 0)
        {
            parts.add(PedalIdentity::textFromBytes(reinterpret_cast<const char*>(data + start),
                                                   static_cast<int>(i - start)));
            start = i + 1;
        }
    }
    while (parts.size() < 5)
        parts.add({});

    const auto identity = PedalIdentity::fromUsbTexts(parts[0], parts[1], parts[2], parts[3], parts[4]);
    if (!identity.isKnown())
        return 0;
    // A known one is a place on the bus, in printable ASCII, the same pedal as itself, named by
    // its own text, and a file name without a folder in it.
    FUZZ_CHECK(identity.isLasting());
    const auto text = identity.toString();
    for (const auto c : text)
        FUZZ_CHECK(c > 0x20 && c < 0x7f);
    FUZZ_CHECK(identity.serial.length() <= 64 && !identity.serial.containsChar('#'));
    FUZZ_CHECK(identity.isSamePedalAs(identity));
    FUZZ_CHECK(identity.isNamedBy(text) && identity.isNamedBy(identity.location));
    const auto file = identity.toFileName();
    FUZZ_CHECK(file.isNotEmpty() && !file.containsChar('/') && file != "." && file != "..");
    return 0;
}
