// stompdeck-cli: the application's pedal tasks from a terminal. Built twice: as the installed
// program on the real MIDI ports, and for the tests with simulated pedals on the virtual MIDI system.
#include "Cli/CliRun.h"

#include <unistd.h>

#if STOMPDECK_CLI_SIMULATION
#include "Catalogue/ModelFolders.h"
#include "Catalogue/PatternEntry.h"
#include "Controller/CoreController.h"
#include "Firmware/CorvantaCloud.h"
#include "Demo/SimulatedPedal.h"
#include "Catalogue/ModelLoading.h"

#include <chrono>

namespace
{
// Ports that note when the first byte from the host arrived (wall time, for the start-up figure).
class StampedPorts : public VirtualPedalPorts
{
public:
    using VirtualPedalPorts::VirtualPedalPorts;
    // Wraps the receiver so that the arrival time is taken before the pedal handles the message.
    // The wrapper keeps this object's address, so the ports must outlive whatever delivers
    // messages to them.
    void plug(const juce::String& name, Receiver receiver) override
    {
        VirtualPedalPorts::plug(name,
                                [this, receiver](const juce::MidiMessage& message)
                                {
                                    // The exchange succeeds only while the stored value is still
                                    // 0. The first message replaces 0 with its time; the second
                                    // finds that time instead of 0 and changes nothing.
                                    double expected = 0;
                                    firstReceivedMs.compare_exchange_strong(expected, nowMs());
                                    receiver(message);
                                });
    }
    // Milliseconds with a fraction, counted from the system clock's epoch, so another process can
    // compare them with its own wall-clock readings. A steady clock would not allow that.
    static double nowMs()
    {
        return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::atomic<double> firstReceivedMs{0};
};

// STOMPDECK_CLI_SIMULATE: pedals "MODEL[:option...]" separated by commas; options bootloader,
// version=A.B.C.D, after=A.B.C.D (the version an update leaves), latency=MS, repeat=MS (every
// reply again that long after), drop=N, unplugAt=N, noBootLoader, pattern=N (the factory
// pattern N stored), usb=BUS-PORTS (its place on the USB bus, as "1-1.2"), bare (on a software
// port named after the model, known by no place on the bus). STOMPDECK_CLI_SIMULATE_REAL_TIMINGS:
// keep the installed program's waits. STOMPDECK_CLI_SIMULATE_REPORT:
// a file that receives, at the end, what each pedal was sent and where it ended up.
class Simulation
{
public:
    Simulation()
    {
        juce::Array<Device*> devices;
        Stompdeck::loadDevices(Stompdeck::ModelFolders::searchFolders(), devices);
        const auto pedalTexts = juce::StringArray::fromTokens(
            juce::SystemStats::getEnvironmentVariable("STOMPDECK_CLI_SIMULATE", {}), ",", "");
        for (const auto& pedalText : pedalTexts)
        {
            auto parts = juce::StringArray::fromTokens(pedalText.trim(), ":", "");
            for (auto* device : devices)
                if (device->devicename == parts[0])
                    add(*device, parts);
        }
        for (auto* device : devices)
            delete device;
        for (auto& pedal : pedals)
            pedal->plugIn();
    }

    // The report reads both pedals and ports, so it comes first. Each pedal holds a reference to
    // its ports, so pedals are cleared before ports; platform is declared ahead of both and is
    // destroyed last.
    ~Simulation()
    {
        writeReport();
        pedals.clear();
        ports.clear();
    }

    static void tune(Stompdeck::Cli::PedalSession& session)
    {
        session.controller.bootLoaderWaitMs = 3000;
        session.controller.setUpdateWaits(200, 2000);
        session.replyTimeoutMs = 2000;
        session.cloudTimeoutMs = 10000;
        // The same settings, with short pauses between the cloud client's attempts.
        session.controller.useCloud(
            std::make_unique<CorvantaCloud>(CloudSettings::load(), CorvantaCloud::RetryTiming{20, 200}));
    }

    VirtualMidiPlatform platform;

private:
    std::vector<std::unique_ptr<StampedPorts>> ports;
    std::vector<std::unique_ptr<SimulatedPedal>> pedals;
    juce::StringArray names;

    void add(const Device& device, const juce::StringArray& parts)
    {
        auto options = SimulatedPedal::optionsFor(device);
        options.restartDelayMs = 300;
        juce::String usb;
        bool bare = false;
        for (int i = 1; i < parts.size(); ++i)
        {
            const auto key = parts[i].upToFirstOccurrenceOf("=", false, false);
            const auto value = parts[i].fromFirstOccurrenceOf("=", false, false);
            if (key == "bootloader")
                options.startInBootLoader = true;
            else if (key == "version")
            {
                const auto numbers = juce::StringArray::fromTokens(value, ".", "");
                for (int n = 0; n < 4 && n < numbers.size(); ++n)
                    options.version[static_cast<size_t>(n)] =
                        static_cast<std::uint8_t>(numbers[n].getIntValue());
            }
            else if (key == "after")
            {
                const auto numbers = juce::StringArray::fromTokens(value, ".", "");
                for (int n = 0; n < 4 && n < numbers.size(); ++n)
                    options.versionAfterUpdate[static_cast<size_t>(n)] =
                        static_cast<std::uint8_t>(numbers[n].getIntValue());
            }
            else if (key == "repeat")
                options.repeatRepliesAfterMs = value.getIntValue();
            else if (key == "latency")
                options.replyLatencyMs = value.getIntValue();
            else if (key == "drop")
                options.dropReplyToPacket = value.getIntValue();
            else if (key == "unplugAt")
                options.unplugAtBootLoaderPacket = value.getIntValue();
            else if (key == "noBootLoader")
                options.bootLoaderNeverAppears = true;
            else if (key == "usb")
                usb = value;
            else if (key == "bare")
                bare = true;
            else if (key == "pattern")
            {
                // The model's factory pattern of that number, stored in the pedal.
                Stompdeck::PatterAnimationData pattern;
                if (Stompdeck::Patterns::findFactoryPattern(Stompdeck::Patterns::loadFactoryPatterns(device),
                                                            value.getIntValue(), pattern))
                    options.storedPatterns.push_back(pattern);
            }
        }
        names.add(device.devicename);
        ports.push_back(std::make_unique<StampedPorts>(platform, bare ? VirtualPedalPorts::Naming::Bare
                                                                      : VirtualPedalPorts::Naming::Kernel));
        if (usb.isNotEmpty())
            ports.back()->setIdentity(PedalIdentity::usb(usb));
        pedals.push_back(std::make_unique<SimulatedPedal>(*ports.back(), options));
    }

    // Without a report path nothing is written. The path goes to juce::File unchanged, which
    // expects an absolute one.
    void writeReport()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable("STOMPDECK_CLI_SIMULATE_REPORT", {});
        if (path.isEmpty())
            return;
        juce::Array<juce::var> list;
        for (size_t i = 0; i < pedals.size(); ++i)
        {
            const auto& pedal = *pedals[i];
            auto* entry = new juce::DynamicObject();
            const auto v = pedal.getVersion();
            entry->setProperty("model", names[static_cast<int>(i)]);
            entry->setProperty("mode", pedal.getMode() == SimulatedPedal::Mode::Normal       ? "normal"
                                       : pedal.getMode() == SimulatedPedal::Mode::BootLoader ? "bootloader"
                                                                                             : "off");
            entry->setProperty("version", juce::String(v[0]) + "." + juce::String(v[1]) + "." +
                                              juce::String(v[2]) + "." + juce::String(v[3]));
            entry->setProperty("received", pedal.getReceived().size());
            entry->setProperty("firmwarePackets", pedal.getFirmwarePacketCount());
            // Stays 0 for a pedal that was sent nothing.
            entry->setProperty("firstReceivedMs", ports[i]->firstReceivedMs.load());
            juce::Array<juce::var> controls;
            // Only control changes are listed, in the order received and as [controller, value]
            // pairs, so a test can check order as well as content. "received" above counts
            // messages of every kind.
            for (const auto& message : pedal.getReceived())
                if (message.isController())
                    controls.add(
                        juce::Array<juce::var>{message.getControllerNumber(), message.getControllerValue()});
            entry->setProperty("controlChanges", controls);
            juce::Array<juce::var> stored;
            // One pass spans both number ranges, 1 to 11 and 13 to 23, along with the 12 between
            // them.
            for (int number = 1; number <= 23; ++number)
                if (pedal.hasPattern(number))
                    stored.add(number);
            entry->setProperty("patterns", stored);
            list.add(entry);
        }
        juce::File(path).replaceWithText(juce::JSON::toString(list, false));
    }
};
} // namespace
#endif

int main(int argc, char* argv[])
{
    const juce::ArgumentList arguments(argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    Stompdeck::Cli::Environment environment;
    environment.progressOnTerminal = ::isatty(STDERR_FILENO) == 1;
#if STOMPDECK_CLI_SIMULATION
    Simulation simulation;
    environment.platform = &simulation.platform;
    // The installed program's timings, as a user meets them: only the test of them asks.
    if (juce::SystemStats::getEnvironmentVariable("STOMPDECK_CLI_SIMULATE_REAL_TIMINGS", {}).isEmpty())
        environment.tune = &Simulation::tune;
#endif
    return Stompdeck::Cli::run(arguments, environment);
}
