/*
 * Measures a firmware update through CoreController to a simulated pedal and, separately, the
 * logging that goes with a packet. BM_ReplyModeUpdate plugs the pedal into virtual ports, connects
 * the controller, then starts one update per iteration and runs the message loop until
 * StatusWatcher has recorded success.
 */
#include <benchmark/benchmark.h>

#include "Controller/CoreController.h"
#include "Firmware/UpdateController.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Log/Common.h"

#include "BenchmarkSupport.h"

namespace
{
// Keeps just the latest status, which the benchmark's wait polls; the other notices are ignored.
class StatusWatcher : public IInvokeNoticeFromBLL
{
public:
    Stompdeck::FirmwareUpdateStatus last = Stompdeck::FirmwareUpdateStatus::Idle;
    void firmwareVersionResponse(const juce::String&) override {}
    void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>&,
                                        const juce::Array<juce::MidiDeviceInfo>&, const bool&) override
    {
    }
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) override
    {
        last = status;
    }
};
} // namespace

// A whole reply-mode update against a pedal that answers at once, with the log on.
static void BM_ReplyModeUpdate(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int packets = static_cast<int>(state.range(0));
    VirtualMidiPlatform platform;
    VirtualPedalPorts ports(platform);
    SimulatedPedal::Options options;
    SimulatedPedal pedal(ports, options);
    pedal.plugIn();

    auto* controller = CoreController::getInstance();
    MidiDeviceManager::runOnceSoftStart = false;
    controller->initialize(platform);
    StatusWatcher watcher;
    controller->setNoticeReceiver(&watcher);
    // No return is needed here: after SkipWithError the timed loop runs zero times, and the
    // cleanup at the end still happens.
    if (!connectToPedal(*controller))
        state.SkipWithError("the pedal was not found");
    // The condition never holds, so this simply runs the message loop for a while and lets
    // messages left from connecting be handled before the timing starts.
    pumpUntil([] { return false; }, 100);
    const auto image = writeImage(packets, 256);

    for (auto _ : state)
    {
        // After the first iteration this still says Succeeded; without the reset the next wait
        // would end at once on the old result.
        watcher.last = Stompdeck::FirmwareUpdateStatus::Idle;
        controller->startUpdateFirmware(image);
        if (!pumpUntil([&] { return watcher.last == Stompdeck::FirmwareUpdateStatus::Succeeded; }, 120000))
            state.SkipWithError("the update did not finish");
    }
    state.SetItemsProcessed(state.iterations() * packets);
    // A rate inverted is time per packet: 3 iterations of 4096 packets are 12288, and if they took
    // 1.2288 s the counter would be 0.0001 s, or 100 microseconds.
    state.counters["us_per_packet"] =
        benchmark::Counter(static_cast<double>(state.iterations() * packets),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The controller is shared, while the watcher, the pedal and the platform are locals, so it
    // has to let go of them before they are destroyed.
    controller->disconnect();
    controller->setNoticeReceiver(nullptr);
    controller->releaseInstance();
    image.deleteFile();
}
BENCHMARK(BM_ReplyModeUpdate)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the log costs per packet: the three lines a packet writes, through the framework logger.
static void BM_LogLinesPerPacket(benchmark::State& state)
{
    std::unique_ptr<juce::FileLogger> logger(Stompdeck::Log::openLogger());
    // The payload writeImage uses for packets of 256 bytes: 256 - 11 = 245.
    const std::vector<std::uint8_t> payload(245, 0x55);
    using Stompdeck::byteOf;
    using Stompdeck::PacketType;
    const auto packet = MidiMessageBuild::getInstance()->buildSysexMessageWithSubtype(
        0, 1, 0x57, byteOf(PacketType::applicationData), 0, payload, 0);
    const auto reply = MidiMessageBuild::getInstance()->buildSysexMessage_Raw(
        {0xF0, 0, 0x66, 0x0D, 0, 1, 0x57, 0, byteOf(PacketType::applicationDataAnswer), 0xF7});
    for (auto _ : state)
    {
        // The descriptions are made inside the loop, so building the text is timed along with
        // writing it.
        logger->logMessage(Aldmere::Common::makeLogPrefix(__FILE__, __LINE__, "sendMidiMessage") +
                           "send: " + packet.getDescription());
        logger->logMessage("received: " + reply.getDescription());
        logger->logMessage("incomingMessages size: 1");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLinesPerPacket)->Unit(benchmark::kMicrosecond);
