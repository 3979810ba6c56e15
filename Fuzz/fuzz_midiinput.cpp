// The MIDI input as the ALSA and virtual paths wire it (the splitter at its real limit, then the
// dispatcher), fed with arbitrary bytes; the message loop's turn is taken by calling the
// dispatcher directly. An odd first byte makes the rest the body of an endless SysEx, repeated
// past the limit before the rest is sent as it is. The handler only ever gets whole SysEx
// messages within the limit, each one the splitter delivered, in order; a dropped one is logged.
#include "FuzzCheck.h"
#include "Midi/MidiInputCallback.h"
#include "Midi/MidiStreamSplitter.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace
{
struct Handler : ISysexMessageHandler
{
    std::deque<std::vector<std::uint8_t>> expected;
    void handleSysexMessage(const juce::MidiMessage& message) override
    {
        const auto* raw = message.getRawData();
        const auto length = static_cast<size_t>(message.getRawDataSize());
        FUZZ_CHECK(length >= 2 && length <= MidiStreamSplitter::maxSysExBytes);
        FUZZ_CHECK(raw[0] == 0xF0 && raw[length - 1] == 0xF7);
        FUZZ_CHECK(!expected.empty() && expected.front() == std::vector<std::uint8_t>(raw, raw + length));
        expected.pop_front();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Handler handler;
    int droppedLogged = 0;
    int dropped = 0;
    MidiInputCallback callback(handler,
                               [&](const juce::String& line)
                               {
                                   if (line.contains("without its end, dropped"))
                                       ++droppedLogged;
                               });
    MidiStreamSplitter splitter(
        [&](const juce::MidiMessage& message)
        {
            const auto* raw = message.getRawData();
            if (message.isSysEx() && raw[0] == 0xF0)
                handler.expected.emplace_back(raw, raw + message.getRawDataSize());
            callback.handleIncomingMidiMessage(nullptr, message);
        },
        [&](const std::uint8_t* kept, size_t keptSize, double time)
        {
            ++dropped;
            callback.handlePartialSysexMessage(nullptr, kept, static_cast<int>(keptSize), time);
        });

    const auto* rest = data + 1;
    const size_t restSize = size - 1;
    if ((data[0] & 1) != 0 && restSize > 0)
    {
        std::vector<std::uint8_t> body(restSize);
        for (size_t i = 0; i < restSize; ++i)
            body[i] = rest[i] & 0x7F;
        const std::uint8_t start = 0xF0;
        splitter.push(&start, 1, 0.0);
        for (size_t sent = 0; sent <= 2 * MidiStreamSplitter::maxSysExBytes; sent += restSize)
        {
            splitter.push(body.data(), body.size(), 0.0);
            FUZZ_CHECK(splitter.pendingSysExBytes() <= MidiStreamSplitter::maxSysExBytes);
        }
        FUZZ_CHECK(dropped == 1);
    }
    for (size_t at = 0; at < restSize; at += 64)
    {
        splitter.push(rest + at, std::min<size_t>(64, restSize - at), 0.0);
        FUZZ_CHECK(splitter.pendingSysExBytes() <= MidiStreamSplitter::maxSysExBytes);
        callback.handleAsyncUpdate();
        FUZZ_CHECK(handler.expected.empty());
    }
    callback.handleAsyncUpdate();
    FUZZ_CHECK(handler.expected.empty());
    FUZZ_CHECK(droppedLogged == dropped);
    return 0;
}
