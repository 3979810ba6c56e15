#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// Splits a MIDI byte stream into messages as the framework's concatenator does (running status,
// real-time bytes inside other messages, a status byte ending an unfinished SysEx), but with a
// bound: a SysEx that grows past maxSysExBytes is dropped, reported once, and the rest of it,
// up to its F7 or the next status byte, is skipped without being kept.
class MidiStreamSplitter
{
public:
    // Far above the longest message a pedal sends (a pattern read of about a hundred bytes).
    static constexpr size_t maxSysExBytes = 65536;

    using Deliver = std::function<void(const juce::MidiMessage& message)>;
    // The bytes kept when the SysEx was dropped (its first maxSysExBytes).
    using Dropped = std::function<void(const std::uint8_t* data, size_t size, double time)>;

    MidiStreamSplitter(Deliver deliver, Dropped dropped, size_t limit = maxSysExBytes);

    void push(const std::uint8_t* data, size_t size, double time);

    // What a SysEx in progress holds; never more than the limit.
    size_t pendingSysExBytes() const { return sysEx.size(); }

private:
    Deliver deliver;
    Dropped dropped;
    size_t limit;
    std::vector<std::uint8_t> sysEx;
    double sysExTime = 0.0;
    bool inSysEx = false;
    bool skipping = false;
    std::uint8_t current[3] = {};
    int currentLength = 0;

    void endSysEx();
    void pushShort(std::uint8_t byte, double time);
};
