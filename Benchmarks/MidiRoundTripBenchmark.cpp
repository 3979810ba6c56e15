#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"

#include "Midi/MidiInputCallback.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"

namespace juce
{
// One pass of the message loop (the framework's own, declared by its Linux plug-in client too):
// with false it waits for the next message and dispatches what is pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
class VersionReplyCounter : public ISysexMessageHandler
{
public:
    int replies = 0;
    void handleSysexMessage(const juce::MidiMessage& message) override
    {
        if (MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(message) ==
            Stompdeck::PacketType::versionReply)
            ++replies;
    }
};

} // namespace

// A firmware version query and its reply: from the connection's send through the virtual port, the
// simulated pedal and the input dispatch to the handler on the message thread. With logging on
// (the application's case) every transport log line goes to a log file as the application writes
// its log; logging off shows what the transport itself costs.
static void BM_VersionQueryRoundTrip(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto logFile = juce::File::createTempFile(".log");
    {
        juce::FileLogger logger(logFile, "Stompdeck", 131072);
        std::function<void(const juce::String&)> log;
        if (state.range(0) != 0)
            log = [&logger](const juce::String& line) { logger.logMessage(line); };

        VirtualMidiPlatform platform;
        VirtualPedalPorts ports(platform);
        SimulatedPedal::Options options;
        SimulatedPedal pedal(ports, options);
        pedal.plugIn();

        VersionReplyCounter handler;
        auto callback = std::make_shared<MidiInputCallback>(handler, log);
        MidiDeviceWrapper connection(
            portIdentifier(platform.getAvailableInputs(), options.deviceName, platform),
            portIdentifier(platform.getAvailableOutputs(), options.deviceName, platform), callback, platform,
            log);
        if (!connection.deviceOpened)
        {
            state.SkipWithError("the simulated pedal's ports did not open");
            return;
        }
        Stompdeck::DeviceConfigParams model;
        model.protocol = options.protocol;
        model.modelIds = {options.address[0], options.address[1], options.address[2]};
        const auto query = MidiMessageBuild::getInstance()->versionQuery(model);

        for (auto _ : state)
        {
            const int before = handler.replies;
            connection.sendMidiMessage(query);
            while (handler.replies == before)
                juce::dispatchNextMessageOnSystemQueue(false);
        }
        state.counters["round_trips_per_s"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    logFile.deleteFile();
}
BENCHMARK(BM_VersionQueryRoundTrip)
    ->ArgName("logging")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
