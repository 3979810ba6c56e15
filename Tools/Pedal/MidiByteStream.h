#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// Cuts a raw MIDI byte stream (a rawmidi device) into messages: SysEx whole, running status
// kept, real-time bytes passed on where they fall.
class MidiByteStream
{
public:
    using Receiver = std::function<void(const juce::MidiMessage&)>;

    explicit MidiByteStream(Receiver receiver);
    void push(const std::uint8_t* bytes, size_t count);

private:
    Receiver receiver;
    std::vector<std::uint8_t> sysEx;
    bool inSysEx = false;
    std::uint8_t status = 0;
    std::uint8_t data[2] = {};
    int have = 0;

    static int dataBytesOf(std::uint8_t status);
};
