#include "Midi/MidiStreamSplitter.h"

namespace
{
bool isRealTime(std::uint8_t byte)
{
    return byte >= 0xF8;
}
} // namespace

MidiStreamSplitter::MidiStreamSplitter(Deliver d, Dropped r, size_t l)
    : deliver(std::move(d)), dropped(std::move(r)), limit(std::max<size_t>(l, 2))
{
}

void MidiStreamSplitter::push(const std::uint8_t* data, size_t size, double time)
{
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = data[i];
        if (isRealTime(byte))
        {
            // Allowed anywhere, even inside another message, which goes on around it.
            deliver(juce::MidiMessage(byte, time));
            continue;
        }
        if (inSysEx)
        {
            if (byte == 0xF7)
            {
                if (!skipping)
                {
                    sysEx.push_back(byte);
                    deliver(juce::MidiMessage(sysEx.data(), static_cast<int>(sysEx.size()), sysExTime));
                }
                endSysEx();
                continue;
            }
            if (byte < 0x80)
            {
                if (skipping)
                    continue;
                // Room is kept for the F7: a whole message is at most limit bytes.
                if (sysEx.size() + 1 >= limit)
                {
                    dropped(sysEx.data(), sysEx.size(), sysExTime);
                    sysEx.clear();
                    sysEx.shrink_to_fit();
                    skipping = true;
                    continue;
                }
                sysEx.push_back(byte);
                continue;
            }
            // Another status byte ends an unfinished SysEx, which is lost, as the framework loses it.
            endSysEx();
        }
        if (byte == 0xF0)
        {
            inSysEx = true;
            sysExTime = time;
            sysEx.push_back(byte);
            currentLength = 0;
            continue;
        }
        pushShort(byte, time);
    }
}

void MidiStreamSplitter::endSysEx()
{
    inSysEx = false;
    skipping = false;
    sysEx.clear();
    if (sysEx.capacity() > 4096)
        sysEx.shrink_to_fit();
    currentLength = 0;
}

void MidiStreamSplitter::pushShort(std::uint8_t byte, double time)
{
    if (byte >= 0x80 && byte != 0xF7)
    {
        current[0] = byte;
        currentLength = 1;
    }
    else if (currentLength > 0 && currentLength < 3)
    {
        current[currentLength++] = byte;
    }
    else
    {
        // A stray data byte or F7: nothing to attach it to.
        currentLength = 0;
        return;
    }
    if (juce::MidiMessage::getMessageLengthFromFirstByte(current[0]) == currentLength)
    {
        deliver(juce::MidiMessage(current, currentLength, time));
        currentLength = 1; // the status byte stays for running status
    }
}
