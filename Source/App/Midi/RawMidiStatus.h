#pragma once

#include <juce_core/juce_core.h>

// What the kernel says of a MIDI device's output buffer (/proc/asound/cardC/midiD), for pacing a
// long SysEx sent through the sequencer: the kernel's bridge from a sequencer port to the device
// drops a SysEx chunk that does not fit in the buffer, without telling the sender.
namespace Stompdeck::RawMidiStatus
{
struct Output
{
    int room = -1; // bytes the buffer takes now; -1 when the substream is not listed as open
    int size = -1; // the buffer's size
    bool known() const { return room >= 0 && size > 0; }
};

// Output substream subdevice in the text of such a file.
Output parse(const juce::String& text, int subdevice);

// The file and substream behind port of the sequencer's kernel client for card: the bridge numbers
// its ports device * 32 + subdevice.
juce::File fileFor(int card, int port);
inline int subdeviceOf(int port)
{
    return port % 32;
}

// The file read now; nothing known when it cannot be read.
Output read(const juce::File& file, int subdevice);
} // namespace Stompdeck::RawMidiStatus
