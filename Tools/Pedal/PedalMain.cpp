// stompdeck-pedal: a simulated pedal on the platform's real MIDI ports, for trying the
// application without hardware.
#include "Catalogue/Device.h"
#include "Pedal/AlsaPedalPorts.h"
#include "Pedal/GadgetPedalPorts.h"
#include "Pedal/SystemPedalPorts.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"

#include <csignal>
#include <iostream>

namespace
{
// Set by the signal handlers and polled by main. It lives at namespace scope because a handler
// must be a lambda without captures, which could not reach a local of main.
std::atomic<bool> stopRequested{false};

void usage()
{
    std::cout
        << "usage: stompdeck-pedal [--config devices/KV-20/config.json] [--name NAME] [--dfu-name NAME]\n"
           "         [--protocol N] [--address a,b,c] [--version a.b.c.d] [--no-reply]\n"
           "         [--restart-delay MS] [--boot-loader-delay MS] [--start-in-boot-loader]\n"
           "         [--latency MS] [--drop-reply N] [--stay-in-boot-loader]\n"
           "         [--no-boot-loader] [--wrong-address] [--flood N] [--chatter N] [--seconds S]\n"
           "         [--image FILE.syx] [--bare | --usb-gadget [--udc dummy_udc.0]]\n"
           "The pedal shows as a client named after the model with the port \"<model> MIDI 1\", as Linux\n"
           "shows a USB pedal; --bare gives it one port named after the model instead.\n"
           "--usb-gadget presents the pedal as a real USB MIDI device through the kernel's USB gadget\n"
           "(configfs, function midi) on the UDC given by --udc; its product string is the model's name.\n"
           "--boot-loader-delay is the time from leaving for its boot loader to the boot loader appearing\n"
           "(--restart-delay otherwise); --start-in-boot-loader plugs it in there, as a pedal whose update\n"
           "was cut short.\n"
           "--image makes its boot loader strict: it boots the new version only when exactly that image's\n"
           "boot-loader packets arrived, each once and in order, and otherwise stays in its boot loader.\n";
}

// Reads hexadecimal parts into out, keeping the low eight bits of each: "0,20,1ff" split at ","
// gives 0x00, 0x20 and 0xFF. Parts beyond N are ignored, and with fewer than N parts the remaining
// elements keep their earlier values.
template <size_t N>
void parseBytes(const juce::String& text, const char* separator, std::array<std::uint8_t, N>& out)
{
    auto parts = juce::StringArray::fromTokens(text, separator, "");
    for (size_t i = 0; i < N && i < static_cast<size_t>(parts.size()); ++i)
        out[i] = static_cast<std::uint8_t>(parts[static_cast<int>(i)].trim().getHexValue32() & 0xFF);
}
} // namespace

// Parses the options, picks one kind of port, then keeps the pedal plugged in until a signal or
// the time limit. Returns 0 after a normal run or --help, 1 when the ports cannot be made, and 2
// for an unknown argument or an unreadable config or image.
int main(int argc, char** argv)
{
    // Declared first so that JUCE stays initialised until the pedal and its ports have been
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    SimulatedPedal::Options options;
    double seconds = 0;
    bool usbGadget = false;
    bool bare = false;
    juce::String udc = "dummy_udc.0";
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        // Steps i past the value, so the loop does not take it for an option. With nothing left it
        // returns an empty string, which the numeric options read as 0.
        const auto next = [&]() -> juce::String
        { return i + 1 < argc ? juce::String(argv[++i]) : juce::String(); };
        if (arg == "--config")
        {
            // A relative path is resolved against the working directory; an absolute one is used
            // as it stands.
            auto file = juce::File::getCurrentWorkingDirectory().getChildFile(next());
            auto folder = file.getParentDirectory();
            auto json = Device::parseJsonFile(file);
            std::unique_ptr<Device> device(Device::parse(json, folder));
            if (device == nullptr)
            {
                std::cerr << "stompdeck-pedal: cannot read " << file.getFullPathName() << "\n";
                return 2;
            }
            // The device's options replace everything gathered so far except the version, so order
            // matters: "--config F --name X" keeps X, while "--name X --config F" loses it.
            // --version works on either side.
            const auto keep = options;
            options = SimulatedPedal::optionsFor(*device);
            options.version = keep.version;
        }
        else if (arg == "--name")
            options.deviceName = next();
        else if (arg == "--dfu-name")
            options.dfuName = next();
        else if (arg == "--protocol")
            options.protocol = next().getIntValue();
        else if (arg == "--address")
            parseBytes(next(), ",", options.address);
        else if (arg == "--version")
        {
            // Parts are decimal here, unlike the hexadecimal ones of --address. "1.2.3" sets the
            // first three elements and leaves the fourth as it was; a part of 300 is narrowed to a
            // byte and becomes 44.
            auto parts = juce::StringArray::fromTokens(next(), ".", "");
            for (int p = 0; p < 4 && p < parts.size(); ++p)
                options.version[static_cast<size_t>(p)] = static_cast<std::uint8_t>(parts[p].getIntValue());
        }
        else if (arg == "--no-reply")
            options.replyMode = false;
        else if (arg == "--restart-delay")
            options.restartDelayMs = next().getIntValue();
        else if (arg == "--boot-loader-delay")
            options.bootLoaderDelayMs = next().getIntValue();
        else if (arg == "--start-in-boot-loader")
            options.startInBootLoader = true;
        else if (arg == "--latency")
            options.replyLatencyMs = next().getIntValue();
        else if (arg == "--drop-reply")
            options.dropReplyToPacket = next().getIntValue();
        else if (arg == "--stay-in-boot-loader")
            options.neverLeaveBootLoader = true;
        else if (arg == "--no-boot-loader")
            options.bootLoaderNeverAppears = true;
        else if (arg == "--wrong-address")
            options.wrongAddress = true;
        else if (arg == "--flood")
            options.floodMessagesPerReply = next().getIntValue();
        else if (arg == "--chatter")
            options.controlChangeChatter = next().getIntValue();
        else if (arg == "--image")
        {
            const juce::File image(juce::File::getCurrentWorkingDirectory().getChildFile(next()));
            // The size is checked first, so a file of the wrong size is turned down without being
            // loaded.
            if (!MidiMessageBuild::isImageFileSize(image) || !image.loadFileAsData(options.image))
            {
                std::cerr << "cannot read the image " << image.getFullPathName() << std::endl;
                return 2;
            }
        }
        else if (arg == "--usb-gadget")
            usbGadget = true;
        else if (arg == "--bare")
            bare = true;
        else if (arg == "--udc")
            udc = next();
        else if (arg == "--seconds")
            seconds = next().getDoubleValue();
        else
        {
            // Reached by --help as well as by any unknown argument; only the exit code differs.
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    // The handlers do nothing but set the flag, so the unplugging and the destructors run normally
    // on the main thread. For the USB gadget that is what takes its configfs tree down again.
    std::signal(SIGINT, [](int) { stopRequested = true; });
    std::signal(SIGTERM, [](int) { stopRequested = true; });

    // Declared before the pedal, which is given a reference to it, so the ports are destroyed
    // after the pedal.
    std::unique_ptr<PedalPorts> ports;
    try
    {
        // --usb-gadget wins when --bare is given too. This is the choice that can throw on set-up:
        // the gadget's constructor raises runtime_error when it cannot build its tree, and the
        // message ends up on stderr.
        if (usbGadget)
            ports = std::make_unique<GadgetPedalPorts>(udc);
        else if (bare)
            ports = std::make_unique<SystemPedalPorts>();
        else
            ports = std::make_unique<AlsaPedalPorts>();
    }
    catch (const std::exception& e)
    {
        std::cerr << "stompdeck-pedal: " << e.what() << "\n";
        return 1;
    }
    SimulatedPedal pedal(*ports, options);
    pedal.plugIn();
    std::cout << "stompdeck-pedal: " << options.deviceName << " is plugged in" << std::endl;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Zero or negative seconds means no time limit. With --seconds 1.5 the loop ends once 1500 ms
    // have passed, noticed at the next 20 ms step, as a signal is.
    while (!stopRequested &&
           (seconds <= 0 || juce::Time::getMillisecondCounterHiRes() - started < seconds * 1000))
        juce::Thread::sleep(20);
    pedal.unplug();
    return 0;
}
