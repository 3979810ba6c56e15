/*
 * Reads how much room a MIDI device's output buffer has from the kernel's status text. fileFor
 * picks the file from a card and sequencer port, read loads it, and parse extracts the two numbers
 * for one output substream. A missing file, a closed substream or a malformed number leaves the
 * value at -1, so known() is false.
 */
#include "Midi/RawMidiStatus.h"

#include <fcntl.h>
#include <unistd.h>

namespace Stompdeck::RawMidiStatus
{
namespace
{
int valueOf(const juce::String& line)
{
    // Nine digits at most, so the largest value, 999999999, still fits an int.
    const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();
    return value.isNotEmpty() && value.containsOnly("0123456789") && value.length() <= 9 ? value.getIntValue()
                                                                                         : -1;
}
} // namespace

Output parse(const juce::String& text, int subdevice)
{
    // "Output 0", then its lines indented: "  Avail        : 4096" only while it is open.
    Output output;
    bool inBlock = false;
    for (const auto& line : juce::StringArray::fromLines(text))
    {
        if (!line.startsWithChar(' '))
        {
            // The whole line is compared, so subdevice 1 does not match "Output 10"; any other
            // unindented line closes the block.
            inBlock = line.trim() == "Output " + juce::String(subdevice);
            continue;
        }
        if (!inBlock)
            continue;
        const auto name = line.upToFirstOccurrenceOf(":", false, false).trim();
        if (name == "Avail")
            output.room = valueOf(line);
        else if (name == "Buffer size")
            output.size = valueOf(line);
    }
    return output;
}

juce::File fileFor(int card, int port)
{
    // Port 33 is on midi1 (33 / 32), where subdeviceOf gives substream 1.
    return juce::File("/proc/asound/card" + juce::String(card) + "/midi" + juce::String(port / 32));
}

Output read(const juce::File& file, int subdevice)
{
    // The kernel gives such files no size: read until the end, not for a size asked first.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    char buffer[4096];
    size_t used = 0;
    for (;;)
    {
        const auto got = ::read(descriptor, buffer + used, sizeof(buffer) - 1 - used);
        if (got <= 0)
            break;
        used += static_cast<size_t>(got);
        // A longer file is cut at 4095 bytes and parsed as far as it goes.
        if (used == sizeof(buffer) - 1)
            break;
    }
    ::close(descriptor);
    return parse(juce::String::fromUTF8(buffer, static_cast<int>(used)), subdevice);
}
} // namespace Stompdeck::RawMidiStatus
