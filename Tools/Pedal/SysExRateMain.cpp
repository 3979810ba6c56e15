// stompdeck-sysex-rate: how fast one long SysEx reaches a pedal on the kernel's USB MIDI gadget,
// sent by the application's whole-SysEx path and by amidi to the same port. For the emulated
// machine (Tools/measure-sysex-rate); it prints the times and their ratio, and checks nothing else.
#include "Midi/JuceMidiPlatform.h"
#include "Pedal/GadgetPedalPorts.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The condition is tested before the clock, so one that already holds returns true whatever the
// limit. Polling every 2 ms means a time taken after it can run about 2 ms late.
template <typename Condition> bool waitFor(Condition condition, double seconds)
{
    const auto start = Clock::now();
    while (!condition())
    {
        if (secondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Returns the index of the first sound card with exactly this name, or -1 when none has it.
int hostCard(const char* name)
{
    int card = -1;
    // Starting from -1 asks ALSA for the first card; after the last one it sets card back to -1,
    // which ends the loop.
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        char* cardName = nullptr;
        // The name is read only when the call succeeded, so a null cardName never reaches the
        // comparison. ALSA allocates the string and the caller frees it; free accepts null.
        const bool found = snd_card_get_name(card, &cardName) == 0 && juce::String(cardName) == name;
        free(cardName);
        if (found)
            return card;
    }
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const size_t size = argc > 1 ? static_cast<size_t>(std::atoll(argv[1])) : 1024 * 1024;
    std::vector<std::uint8_t> bytes(size);
    bytes.front() = 0xF0;
    // SysEx data bytes must stay below 0x80, so the pattern wraps: index 127 holds 127, index 128
    // holds 0. The loop stops short of the last byte, which is the end marker.
    for (size_t i = 1; i + 1 < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 128);
    bytes.back() = 0xF7;

    // The receiver counts while the main and sampler threads read. Both counters and bytes are
    // declared before gadget, so they outlive the lambda that refers to them.
    std::atomic<int> whole{0};
    std::atomic<int> broken{0};
    GadgetPedalPorts gadget("dummy_udc.0");
    gadget.plug("KV-20",
                [&](const juce::MidiMessage& message)
                {
                    if (!message.isSysEx())
                        return;
                    const auto* raw = message.getRawData();
                    // The length is compared first, so std::equal never reads past a shorter
                    // message. A SysEx that arrives in two pieces adds two to broken.
                    if (static_cast<size_t>(message.getRawDataSize()) == size &&
                        std::equal(bytes.begin(), bytes.end(), raw))
                        ++whole;
                    else
                        ++broken;
                });

    JuceMidiPlatform platform;
    juce::MidiDeviceInfo port;
    if (!waitFor(
            [&]
            {
                for (const auto& output : platform.getAvailableOutputs())
                    if (output.name.startsWith("KV-20"))
                        port = output;
                return port.identifier.isNotEmpty();
            },
            30.0))
    {
        std::printf("no KV-20 port\n");
        return 1;
    }

    std::printf("port %s (%s); sending %zu bytes\n", port.name.toRawUTF8(), port.identifier.toRawUTF8(),
                size);
    std::atomic<bool> finished{false};
    const int hostCardNumber = hostCard("KV-20");
    // The port's buffer as the kernel reports it, every second while the message goes out.
    std::atomic<bool> sampling{true};
    std::thread sampler(
        [&]
        {
            const auto file = "/proc/asound/card" + juce::String(hostCardNumber) + "/midi0";
            // The cap of 400 rounds outlasts the 120 s and 30 s waits below, so normally the flag
            // ends the loop.
            for (int second = 0; sampling && second < 400; ++second)
            {
                juce::ChildProcess status;
                if (status.start(juce::StringArray{"cat", file}))
                    std::printf("%d s: %s | whole %d broken %d\n", second,
                                status.readAllProcessOutput().replace("\n", " ").toRawUTF8(), whole.load(),
                                broken.load());
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    auto start = Clock::now();
    platform.sendWholeSysEx(bytes, port, [&] { finished = true; });
    const bool arrived = waitFor([&] { return whole.load() == 1; }, 120.0);
    // After a timeout this is roughly the 120 s limit, and the rate and ratio printed from it
    // measure no transfer.
    const double ours = secondsSince(start);
    waitFor([&] { return finished.load(); }, 30.0);
    // Taken before the join, which can last another second while the sampler sleeps.
    const double ourFinished = secondsSince(start);
    sampling = false;
    sampler.join();
    std::printf("whole-SysEx path: %zu bytes %s in %.2f s (%.0f KB/s), finished after %.2f s\n", size,
                arrived ? "arrived" : "did NOT arrive", ours, static_cast<double>(size) / ours / 1000.0,
                ourFinished);

    const int card = hostCard("KV-20");
    if (!arrived)
    {
        // What the kernel says of the port's buffer, to see where the message stopped.
        std::printf("%s\n", juce::File("/proc/asound/cards").loadFileAsString().toRawUTF8());
        juce::ChildProcess status;
        if (status.start(juce::StringArray{"cat", "/proc/asound/card" + juce::String(card) + "/midi0"}))
            std::printf("%s\n", status.readAllProcessOutput().toRawUTF8());
    }
    const auto file = juce::File("/tmp/sysex-rate.syx");
    file.replaceWithData(bytes.data(), bytes.size());
    juce::ChildProcess amidi;
    // The file is already written, but starting the amidi process counts towards its time.
    start = Clock::now();
    if (card < 0 || !amidi.start(juce::StringArray{"amidi", "-p", "hw:" + juce::String(card) + ",0,0", "-s",
                                                   file.getFullPathName()}))
    {
        std::printf("amidi could not start\n");
        return 1;
    }
    // The count carries on from the first send: 2 if that one arrived, otherwise 1.
    const bool amidiArrived = waitFor([&] { return whole.load() == (arrived ? 2 : 1); }, 120.0);
    const double theirs = secondsSince(start);
    amidi.waitForProcessToFinish(10000);
    std::printf("amidi -s:         %zu bytes %s in %.2f s (%.0f KB/s)\n", size,
                amidiArrived ? "arrived" : "did NOT arrive", theirs,
                static_cast<double>(size) / theirs / 1000.0);
    // Above 1 the application's path is slower: 3 s against 2 s gives 1.50.
    std::printf("ratio (whole-SysEx path / amidi): %.2f; broken messages: %d\n", ours / theirs,
                broken.load());
    gadget.unplug();
    // Only the two arrivals decide the exit code; the ratio and the broken count don't.
    return arrived && amidiArrived ? 0 : 1;
}
