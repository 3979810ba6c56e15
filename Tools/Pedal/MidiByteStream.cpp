/*
 * Turns chunks of raw MIDI bytes into receiver calls, made from within push. The parse state lives
 * in members, so a message may be split between push calls. A SysEx grows in its own buffer, while
 * other messages fill a two-byte array up to the length their status asks for.
 */
#include "Pedal/MidiByteStream.h"

MidiByteStream::MidiByteStream(Receiver r) : receiver(std::move(r)) {}

int MidiByteStream::dataBytesOf(std::uint8_t s)
{
    switch (s & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        return s == 0xF1 || s == 0xF3 ? 1 : (s == 0xF2 ? 2 : 0);
    default:
        return 2;
    }
}

void MidiByteStream::push(const std::uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto byte = bytes[i];
        if (byte >= 0xF8) // real time: one byte, even inside a SysEx
        {
            receiver(juce::MidiMessage(byte));
            continue;
        }
        if (byte == 0xF0)
        {
            // A new F0 discards an unfinished SysEx, and clearing status ends running status.
            sysEx.assign(1, byte);
            inSysEx = true;
            status = 0;
            continue;
        }
        if (inSysEx)
        {
            if (byte < 0x80)
            {
                sysEx.push_back(byte);
                continue;
            }
            inSysEx = false;
            if (byte == 0xF7)
            {
                sysEx.push_back(byte);
                receiver(juce::MidiMessage(sysEx.data(), static_cast<int>(sysEx.size())));
                sysEx.clear();
                continue;
            }
            sysEx.clear(); // cut short by another status byte: dropped, as a receiver does
        }
        if (byte >= 0x80)
        {
            status = byte == 0xF7 ? 0 : byte;
            have = 0;
            if (status != 0 && dataBytesOf(status) == 0)
            {
                receiver(juce::MidiMessage(status));
                status = status >= 0xF0 ? 0 : status;
            }
            continue;
        }
        if (status == 0)
            continue; // data without a status
        data[have++] = byte;
        if (have < dataBytesOf(status))
            continue;
        // Resetting only the count keeps the status for the next message: 90 3C 64 3E 64 gives two
        // note-ons, the second without a status byte of its own.
        have = 0;
        receiver(dataBytesOf(status) == 1 ? juce::MidiMessage(status, data[0])
                                          : juce::MidiMessage(status, data[0], data[1]));
        if (status >= 0xF0)
            status = 0; // system common messages have no running status
    }
}
