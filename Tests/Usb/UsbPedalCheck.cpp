// Runs inside a machine with emulated USB ports: simulated pedals as real USB MIDI devices (the
// kernel's gadget), met by the controller, the update engine and the matching rule of the carousel
// on the framework's ALSA MIDI, beside other MIDI clients, as on a Linux desk.
#include <gtest/gtest.h>

#include "Firmware/KeptImage.h"
#include "Support/CoreControllerProbe.h"
#include "Log/Common.h"
#include "Midi/JuceMidiPlatform.h"
#include "Pedal/GadgetPedalPorts.h"
#include "Support/ControllerFixture.h"
#include "Support/RunProcess.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <thread>

namespace
{
// The stompdeck-cli to run beside the pedals, when the machine was given one.
std::string cliBinary;

// A sequencer client with ports that only send or only receive, like a keyboard or a synth.
class OneWayClient
{
public:
    OneWayClient(const char* name, bool readable, int ports)
    {
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
        {
            seq = nullptr;
            return;
        }
        snd_seq_set_client_name(seq, name);
        const unsigned int caps = readable ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                           : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        for (int i = 1; i <= ports; ++i)
            snd_seq_create_simple_port(seq, (juce::String(name) + " MIDI " + juce::String(i)).toRawUTF8(),
                                       caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE);
    }
    ~OneWayClient()
    {
        if (seq != nullptr)
            snd_seq_close(seq);
    }

private:
    snd_seq_t* seq = nullptr;
};

int indexOf(const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& identifier)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].identifier == identifier)
            return i;
    return -1;
}

bool sameBytes(const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize() &&
           std::equal(a.getRawData(), a.getRawData() + a.getRawDataSize(), b.getRawData());
}

juce::MidiMessage bigSysEx(int size, int seed)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 13 + static_cast<size_t>(seed)) % 0x7F);
    bytes.front() = 0xF0;
    bytes[1] = 0x7D; // non-commercial: recorded, never answered
    bytes.back() = 0xF7;
    return juce::MidiMessage(bytes.data(), size, 0.0);
}

// Restart into the boot loader, 40 packets there and the last one, 64 bytes each.
FirmwareImage::Packets bigImage()
{
    FirmwareImage::Packets packets{{0x04, 0}, {0x06, 0}, {0x03, 0x30}};
    for (int i = 0; i < 40; ++i)
        packets.push_back({0x0A, 0});
    packets.push_back({0x0B, 0});
    return packets;
}

juce::Array<juce::MidiMessage> bootLoaderPacketsOf(const juce::File& image)
{
    juce::Array<juce::MidiMessage> result;
    auto* build = MidiMessageBuild::getInstance();
    for (const auto& message : build->parseSysExMessages(image))
    {
        if (Stompdeck::isBootLoaderPacket(build->getPacketTypeFromMidiMessage(message)))
            result.add(message);
    }
    return result;
}

// Host time from one boot-loader packet to the next: the reply, its handling and the next send.
double microsecondsPerPacket(const juce::Array<juce::MidiMessage>& packets)
{
    if (packets.size() < 2)
        return 0.0;
    return (packets.getLast().getTimeStamp() - packets.getFirst().getTimeStamp()) * 1000.0 /
           static_cast<double>(packets.size() - 1);
}

// The real controller on the framework's ALSA MIDI; pedals on USB gadgets.
class UsbPedal : public ::testing::Test
{
protected:
    JuceMidiPlatform platform;
    RecordingReceiver receiver;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    CoreController* controller = CoreController::getInstance();
    std::vector<std::unique_ptr<GadgetPedalPorts>> gadgets;
    std::vector<std::unique_ptr<SimulatedPedal>> pedals;
    juce::File image =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("usb-image.syx");

    void SetUp() override
    {
        MidiDeviceManager::runOnceSoftStart = false;
        controller->initialize(platform);
        controller->setNoticeReceiver(&receiver);
        controller->setFileChooser(chooser);
        ASSERT_TRUE(writeImage(64));
    }

    // Packets of payloadBytes each: above one sequencer chunk (256 bytes) they take the
    // whole-SysEx path.
    bool writeImage(int payloadBytes)
    {
        const auto bytes =
            FirmwareImage::build(SimulatedPedal::Options{}.address, bigImage(),
                                 std::vector<std::uint8_t>(static_cast<size_t>(payloadBytes), 0x11));
        return image.replaceWithData(bytes.getData(), bytes.getSize());
    }

    void TearDown() override
    {
        controller->disconnect();
        controller->setNoticeReceiver(nullptr);
        controller->releaseInstance();
        pedals.clear();
        gadgets.clear();
        pumpFor(300);
    }

    SimulatedPedal& plugPedal(SimulatedPedal::Options options = {}, int restartDelayMs = 300)
    {
        options.restartDelayMs = restartDelayMs;
        gadgets.push_back(std::make_unique<GadgetPedalPorts>("dummy_udc." + juce::String(gadgets.size())));
        pedals.push_back(std::make_unique<SimulatedPedal>(*gadgets.back(), options));
        pedals.back()->plugIn();
        return *pedals.back();
    }

    static Stompdeck::DeviceConfigParams params() { return paramsOf(SimulatedPedal::Options{}); }

    // The current pairs whose input is a port of modelName, by the carousel's rule.
    juce::Array<MidiPortMatch::Pair> pairsOf(const juce::String& modelName) const
    {
        juce::Array<MidiPortMatch::Pair> result;
        for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
            if (controller->isPortOf(pair.input.info, modelName))
                result.add(pair);
        return result;
    }

    bool waitForPedals(const juce::String& modelName, int count, int timeoutMs = 30000)
    {
        return pumpUntil([&] { return pairsOf(modelName).size() == count; }, timeoutMs);
    }

    bool open(const MidiPortMatch::Pair& pair)
    {
        return controller->setCurrentConnectedDeviceByIdentifier(pair.input.info.identifier,
                                                                 pair.output.info.identifier, params());
    }

    static void printDiagnostics(const SimulatedPedal& pedal)
    {
        auto* build = MidiMessageBuild::getInstance();
        juce::StringArray types;
        for (const auto& message : pedal.getReceived())
            types.add(message.isSysEx() ? juce::String::toHexString(
                                              Stompdeck::byteOf(build->getPacketTypeFromMidiMessage(message)))
                                        : juce::String("-"));
        std::printf("pedal mode %d received types: %s\n", static_cast<int>(pedal.getMode()),
                    types.joinIntoString(" ").toRawUTF8());
        juce::StringArray all, lines;
        all.addLines(Stompdeck::Log::getLogFile().loadFileAsString());
        // The port watcher's listings would hide the rest.
        for (const auto& line : all)
            if (!line.contains("inputDevices: ") && !line.contains("outputDevices: ") &&
                !line.contains("input size: "))
                lines.add(line);
        lines.removeRange(0, lines.size() - 60);
        std::printf("log:\n%s\n", lines.joinIntoString("\n").toRawUTF8());
    }

    bool lastStatusIs(Stompdeck::FirmwareUpdateStatus status) const
    {
        return !receiver.statuses.isEmpty() && receiver.statuses.getLast() == status;
    }

    bool updateEnded() const
    {
        return lastStatusIs(Stompdeck::FirmwareUpdateStatus::Failed) ||
               lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded);
    }

    // The image's boot-loader packets, each once, in order, and nothing else since the pedal last
    // entered its boot loader.
    void expectWholeImage(const SimulatedPedal& pedal)
    {
        const auto expected = bootLoaderPacketsOf(image);
        const auto got = pedal.getBootLoaderPackets();
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(sameBytes(got[i], expected[i])) << "boot-loader packet " << i;
    }

    // stompdeck-cli run as a user runs it, with a home of its own.
    static ProcessResult runCli(std::vector<std::string> arguments, int timeoutMs = 30000)
    {
        ProcessRun run;
        run.argv = {cliBinary};
        run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
        run.environment = {{"HOME", "/tmp/cli-home"},
                           {"XDG_STATE_HOME", "/tmp/cli-home/.local/state"},
                           {"XDG_DATA_HOME", std::nullopt}};
        run.workingFolder = "/tmp";
        run.timeoutMs = timeoutMs;
        return runProcess(run);
    }

    // Flashes the image into the open pedal and waits for the new version read back.
    void updateAndExpectNewVersion(SimulatedPedal& pedal, const char* pathName = "USB")
    {
        receiver.statuses.clear();
        receiver.versions.clear();
        const auto startedAt = juce::Time::getMillisecondCounterHiRes();
        controller->startUpdateFirmware(image);
        const bool succeeded =
            pumpUntil([&] { return lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded); }, 120000);
        if (!succeeded)
            printDiagnostics(pedal);
        ASSERT_TRUE(succeeded) << "statuses: " << receiver.statuses.size();
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - startedAt;
        expectWholeImage(pedal);
        const auto got = pedal.getBootLoaderPackets();
        std::printf("%s update: %.0f ms in all, %.0f us a boot-loader packet\n", pathName, elapsedMs,
                    microsecondsPerPacket(got));
        ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.3.0"); }, 30000))
            << "the pedal back from its boot loader answers with the new version";
    }
};
} // namespace

TEST_F(UsbPedal, RecognisedBesideOneWayPortsAndTalkedToThroughTheKernel)
{
    // A USB keyboard plugged in before the pedal: a second port it only sends on, listed before
    // the pedal's among the inputs only.
    gadgets.push_back(std::make_unique<GadgetPedalPorts>("dummy_udc.0", 2, 1));
    gadgets.back()->plug("Keys", [](const juce::MidiMessage&) {});
    auto& pedal = plugPedal();
    ASSERT_TRUE(waitForPedals("KV-20", 1)) << "the kernel's USB pedal is recognised as KV-20";
    const auto pedalPair = pairsOf("KV-20")[0];
    EXPECT_EQ(pedalPair.input.owner.name, "KV-20");
    EXPECT_TRUE(pedalPair.input.info.name.startsWith("KV-20 MIDI 1")) << pedalPair.input.info.name;
    EXPECT_EQ(pedalPair.input.info.identifier, pedalPair.output.info.identifier) << "one port, both ways";

    // A synth that only receives, after it: the two lists are equally long with the pedal at
    // different places, where pairing by position gives the pedal's input another device's output.
    const auto inputs = platform.getAvailableInputs().size();
    const auto outputs = platform.getAvailableOutputs().size();
    OneWayClient synth("Synth", false, juce::jmax(1, inputs - outputs));
    OneWayClient sequencer("Sequencer", true, juce::jmax(0, outputs + 1 - inputs));
    pumpFor(600);
    const auto allInputs = platform.getAvailableInputs();
    const auto allOutputs = platform.getAvailableOutputs();
    std::printf("ports: %d inputs, %d outputs; the pedal at %d and %d\n", allInputs.size(), allOutputs.size(),
                indexOf(allInputs, pedalPair.input.info.identifier),
                indexOf(allOutputs, pedalPair.output.info.identifier));
    EXPECT_EQ(allInputs.size(), allOutputs.size());
    EXPECT_NE(indexOf(allInputs, pedalPair.input.info.identifier),
              indexOf(allOutputs, pedalPair.output.info.identifier));
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
        EXPECT_EQ(pair.input.owner.id, pair.output.owner.id) << pair.input.info.name;

    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000)) << "version read";

    // 7-bit and 14-bit control changes, in order.
    const int before = pedal.getReceived().size();
    controller->setControlChangeParameter({7}, 64);
    controller->setControlChangeParameter({12, 44}, 1000);
    controller->setControlChangeParameter({7}, 5);
    ASSERT_TRUE(pumpUntil([&] { return pedal.getReceived().size() >= before + 4; }, 10000));
    juce::StringArray controls;
    const auto received = pedal.getReceived();
    for (int i = before; i < received.size(); ++i)
        if (received[i].isController())
            controls.add(juce::String(received[i].getControllerNumber()) + "=" +
                         juce::String(received[i].getControllerValue()));
    EXPECT_EQ(controls.joinIntoString(" "), "7=64 44=104 12=7 7=5") << "a 14-bit value: its low byte first";

    // A pattern written and read back.
    Stompdeck::PatterAnimationData pattern{};
    pattern.number = 3;
    pattern.patterns[0] = 0x1234;
    pattern.steps[0] = 12;
    controller->writePatternEditData(pattern);
    ASSERT_TRUE(pumpUntil([&] { return !receiver.writeReplies.isEmpty(); }, 10000));
    EXPECT_EQ(receiver.writeReplies[0], 0);
    controller->readPatternEditData(3);
    ASSERT_TRUE(pumpUntil([&] { return !receiver.readReplies.empty(); }, 10000));
    EXPECT_EQ(receiver.readReplies[0].second, pattern);

    // Long SysEx messages arrive whole.
    for (const int size : {20 * 1024, 100 * 1024})
    {
        const auto message = bigSysEx(size, size);
        controller->sendMidiMessageNow(message);
        const auto arrived = [&]
        {
            for (const auto& m : pedal.getReceived())
                if (sameBytes(m, message))
                    return true;
            return false;
        };
        EXPECT_TRUE(pumpUntil(arrived, 120000)) << size << " bytes arrive whole";
    }
}

TEST_F(UsbPedal, AnOutsidePeerGetsTheVersionThroughTheKernel)
{
    plugPedal();
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    int card = -1, found = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        char* name = nullptr;
        if (snd_card_get_name(card, &name) == 0 && juce::String(name) == "KV-20")
            found = card;
        free(name);
    }
    ASSERT_GE(found, 0) << "the host's USB MIDI card";
    juce::ChildProcess amidi;
    const juce::StringArray command{
        "amidi", "-p", "hw:" + juce::String(found) + ",0,0", "-S", "F0 00 66 0D 00 01 57 00 08 00 F7", "-d",
        "-t",    "3"};
    ASSERT_TRUE(amidi.start(command)) << "amidi is in the machine";
    const auto output = amidi.readAllProcessOutput();
    std::printf("amidi: %s\n", output.toRawUTF8());
    EXPECT_TRUE(output.removeCharacters(" \n").containsIgnoreCase("F000660D000157000900010203F7"))
        << "the version reply";
}

TEST_F(UsbPedal, FlashedThroughTheBootLoaderAndBack)
{
    auto& pedal = plugPedal();
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000));
    updateAndExpectNewVersion(pedal, "USB, 75-byte packets,");

    // Once more with packets too long for one sequencer event.
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    ASSERT_TRUE(writeImage(300));
    updateAndExpectNewVersion(pedal, "USB, 311-byte packets,");
}

// Off the bus mid-way through its boot loader's part and back: it is followed to its new ports and
// its boot loader's part starts over, never with the next packet.
TEST_F(UsbPedal, UnpluggedMidUpdateIsFollowedBackIntoItsBootLoaderAndFinished)
{
    SimulatedPedal::Options options;
    options.unplugAtBootLoaderPacket = 20;
    auto& pedal = plugPedal(options);
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000));

    controller->startUpdateFirmware(image);
    const bool ended = pumpUntil(
        [&]
        {
            return lastStatusIs(Stompdeck::FirmwareUpdateStatus::Failed) ||
                   lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded);
        },
        120000);
    if (!ended || !lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded))
        printDiagnostics(pedal);
    ASSERT_TRUE(lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded));
    EXPECT_EQ(pedal.getBootCount(), 1);
    EXPECT_EQ(pedal.getVersion(), options.versionAfterUpdate);
}

// Cut off mid-way through its boot loader's part for good, by falling silent or by leaving the bus:
// the update ends as Failed and says where. Power-cycled, the pedal is back in its boot loader,
// half-written, and the image kept for it finishes the update byte for byte.
TEST_F(UsbPedal, CutOffMidUpdateThenResumedFromTheKeptImage)
{
    for (const bool silent : {true, false})
    {
        SCOPED_TRACE(silent ? "fallen silent" : "unplugged");
        SimulatedPedal::Options options;
        if (silent)
            options.silentFromBootLoaderPacket = 20;
        image.loadFileAsData(options.image);
        auto& pedal = plugPedal(options);
        ASSERT_TRUE(waitForPedals("KV-20", 1));
        ASSERT_TRUE(open(pairsOf("KV-20")[0]));
        ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000));
        CoreControllerProbe::engine(*controller)->replyTimeoutMs = 3000;
        controller->bootLoaderWaitMs = 3000;
        receiver.statuses.clear();
        controller->startUpdateFirmware(image);
        if (!silent)
        {
            ASSERT_TRUE(pumpUntil([&] { return pedal.getBootLoaderPackets().size() > 20; }, 60000));
            pedal.unplug();
        }
        ASSERT_TRUE(pumpUntil([&] { return updateEnded(); }, 60000));
        ASSERT_TRUE(lastStatusIs(Stompdeck::FirmwareUpdateStatus::Failed));
        const auto said = CoreControllerProbe::engine(*controller)->getOutcome().failureText();
        std::printf("%s: %s\n", silent ? "silent" : "unplugged", said.toRawUTF8());
        EXPECT_TRUE(said.contains(" of 44.")) << said;
        EXPECT_EQ(pedal.getBootCount(), 0);

        // The user unplugs it and plugs it in again.
        pedal.unplug();
        ASSERT_TRUE(pumpUntil(
            [&] { return pairsOf("KV-20").isEmpty() && pairsOf("KV-20 Bootloader").isEmpty(); }, 30000));
        pedal.plugIn();
        ASSERT_TRUE(pumpUntil([&] { return pairsOf("KV-20 Bootloader").size() == 1; }, 30000));
        EXPECT_EQ(pedal.getMode(), SimulatedPedal::Mode::BootLoader);
        ASSERT_TRUE(open(pairsOf("KV-20 Bootloader")[0]));
        // Kept for this pedal: its place on the bus, the same after the replug in its socket.
        const auto pedalId = controller->getCurrentIdentity().location;
        KeptImage::Found kept;
        ASSERT_EQ(controller->findKeptImage(kept), KeptImage::Look::found) << pedalId;
        ASSERT_EQ(KeptImage().find("KV-20", pedalId, kept), KeptImage::Look::found) << pedalId;
        receiver.statuses.clear();
        receiver.versions.clear();
        controller->startUpdateFirmware(kept.image);
        ASSERT_TRUE(pumpUntil([&] { return updateEnded(); }, 120000));
        if (!lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded))
            printDiagnostics(pedal);
        ASSERT_TRUE(lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded));
        expectWholeImage(pedal);
        EXPECT_EQ(pedal.getBootCount(), 1);
        EXPECT_EQ(pedal.getVersion(), options.versionAfterUpdate);
        EXPECT_EQ(KeptImage().find("KV-20", pedalId, kept), KeptImage::Look::none)
            << "gone once it succeeded";

        controller->disconnect();
        pedals.clear();
        gadgets.clear();
        ASSERT_TRUE(waitForPedals("KV-20", 0));
    }
}

// stompdeck-cli, as a user runs it from a shell, beside the application's own port watcher: it
// lists the USB pedal, reads its version and updates it through its boot loader and back.
TEST_F(UsbPedal, TheCommandLineListsReadsAndUpdatesThePedal)
{
    ASSERT_FALSE(cliBinary.empty()) << "the machine was given no stompdeck-cli";
    SimulatedPedal::Options options;
    image.loadFileAsData(options.image);
    auto& pedal = plugPedal(options);
    ASSERT_TRUE(waitForPedals("KV-20", 1));

    const auto list = runCli({"list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const auto listed = juce::JSON::parse(juce::String(list.out));
    juce::StringArray ports; // the pedals among the system's ports
    if (const auto* array = listed["ports"].getArray())
        for (const auto& port : *array)
            if (!port["model"].isVoid())
                ports.add(port["name"].toString() + "|" + port["model"].toString() + "|" +
                          port["mode"].toString());
    ASSERT_EQ(ports.size(), 1) << list.out;
    EXPECT_TRUE(ports[0].startsWith("KV-20 MIDI 1")) << ports[0];
    juce::String id;
    for (const auto& port : *listed["ports"].getArray())
        if (!port["model"].isVoid())
            id = port["id"].toString();
    EXPECT_TRUE(id.startsWith("usb-")) << "its place on the bus: " << list.out;
    EXPECT_TRUE(ports[0].endsWith("|KV-20|normal")) << ports[0];

    const auto version = runCli({"version", "--json"});
    ASSERT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(juce::JSON::parse(juce::String(version.out))["version"].toString(), "1.2.3") << version.out;

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto update = runCli(
        {"update", image.getFullPathName().toStdString(), "--json", "--pedal", id.toStdString()}, 180000);
    std::printf("stompdeck-cli update over USB: %.0f ms, status %d\n",
                juce::Time::getMillisecondCounterHiRes() - startedAt, update.status);
    ASSERT_EQ(update.status, 0) << update.err;
    const auto result = juce::JSON::parse(juce::String(update.out))["results"][0];
    EXPECT_EQ(result["result"].toString(), "updated") << update.out;
    EXPECT_EQ(result["versionAfter"].toString(), "1.3.0") << update.out;
    EXPECT_TRUE(static_cast<bool>(result["toldApart"])) << update.out;
    expectWholeImage(pedal);
    EXPECT_EQ(pedal.getBootCount(), 1);
    EXPECT_EQ(pedal.getVersion(), options.versionAfterUpdate);
}

// The hot-plug case from a shell: stompdeck-cli updates A, which takes its time to enter its boot
// loader; meanwhile B, cut short earlier, is plugged in on another socket in its boot loader.
TEST_F(UsbPedal, TheCommandLineLeavesAPedalPluggedInDuringTheRestartAlone)
{
    ASSERT_FALSE(cliBinary.empty()) << "the machine was given no stompdeck-cli";
    SimulatedPedal::Options slow;
    image.loadFileAsData(slow.image);
    slow.bootLoaderDelayMs = 6000;
    auto& a = plugPedal(slow);
    ASSERT_TRUE(waitForPedals("KV-20", 1));

    ProcessResult update;
    std::thread cli(
        [&] {
            update = runCli({"update", image.getFullPathName().toStdString(), "--json"}, 180000);
        });
    const bool left = pumpUntil([&] { return a.getMode() == SimulatedPedal::Mode::Off; }, 60000);
    SimulatedPedal::Options halfWritten;
    halfWritten.startInBootLoader = true;
    auto& b = plugPedal(halfWritten);
    cli.join();
    ASSERT_TRUE(left) << "A never restarted: " << update.err;
    ASSERT_EQ(update.status, 0) << update.out << update.err;
    const auto result = juce::JSON::parse(juce::String(update.out))["results"][0];
    EXPECT_EQ(result["result"].toString(), "updated") << update.out;
    EXPECT_EQ(result["versionAfter"].toString(), "1.3.0") << update.out;
    EXPECT_TRUE(static_cast<bool>(result["toldApart"])) << update.out;
    expectWholeImage(a);
    EXPECT_EQ(a.getBootCount(), 1);
    EXPECT_TRUE(b.getReceived().isEmpty()) << "B received " << b.getReceived().size() << " messages";
    EXPECT_EQ(b.getMode(), SimulatedPedal::Mode::BootLoader);
}

TEST_F(UsbPedal, TwoPedalsOfOneModelEachHearOnlyTheirOwn)
{
    auto& first = plugPedal();
    auto& second = plugPedal();
    ASSERT_TRUE(waitForPedals("KV-20", 2)) << "two tiles";
    const auto pairs = pairsOf("KV-20");
    EXPECT_NE(pairs[0].input.info.identifier, pairs[1].input.info.identifier);
    EXPECT_NE(pairs[0].input.owner.id, pairs[1].input.owner.id);

    // Which pedal is which: the one that answers.
    ASSERT_TRUE(open(pairs[1]));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000));
    auto& mine = !second.getReceived().isEmpty() ? second : first;
    auto& other = &mine == &second ? first : second;
    const int otherBefore = other.getReceived().size();

    const auto message = bigSysEx(20 * 1024, 7);
    controller->sendMidiMessageNow(message);
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            for (const auto& m : mine.getReceived())
                if (sameBytes(m, message))
                    return true;
            return false;
        },
        60000));
    updateAndExpectNewVersion(mine);
    EXPECT_EQ(other.getReceived().size(), otherBefore) << "not one message reached the other pedal";
    EXPECT_EQ(other.getMode(), SimulatedPedal::Mode::Normal);
}

// A shop plugs in the next pedal while one restarts: B, cut short earlier and sitting in its boot
// loader, appears on another socket (and may take A's old client number) while A takes its time to
// enter its boot loader. A is finished, B receives nothing, and A keeps its identity throughout.
TEST_F(UsbPedal, APedalPluggedInDuringTheRestartReceivesNothing)
{
    controller->bootLoaderWaitMs = 15000; // the default, which an earlier check shortens
    SimulatedPedal::Options slow;
    slow.bootLoaderDelayMs = 6000;
    auto& a = plugPedal(slow);
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    const auto identity = controller->getCurrentIdentity();
    std::printf("pedal A: %s\n", identity.toString().toRawUTF8());
    ASSERT_TRUE(identity.isLasting()) << "the USB device behind the client: " << identity.toString();
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }, 10000));

    receiver.statuses.clear();
    controller->startUpdateFirmware(image);
    ASSERT_TRUE(pumpUntil([&] { return a.getMode() == SimulatedPedal::Mode::Off; }, 30000));
    SimulatedPedal::Options halfWritten;
    halfWritten.startInBootLoader = true;
    auto& b = plugPedal(halfWritten);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (const auto& pair : pairsOf("KV-20 Bootloader"))
                if (!pair.input.owner.identity.isSamePedalAs(identity))
                    return true;
            return false;
        },
        30000))
        << "B shows in its boot loader while A is away";

    const bool succeeded =
        pumpUntil([&] { return lastStatusIs(Stompdeck::FirmwareUpdateStatus::Succeeded); }, 120000);
    if (!succeeded)
        printDiagnostics(a);
    ASSERT_TRUE(succeeded);
    expectWholeImage(a);
    EXPECT_TRUE(b.getReceived().isEmpty()) << "B received " << b.getReceived().size() << " messages";
    EXPECT_EQ(b.getMode(), SimulatedPedal::Mode::BootLoader);
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.3.0"); }, 30000));
    EXPECT_TRUE(controller->getCurrentIdentity().isSamePedalAs(identity))
        << "A back on its new firmware: " << controller->getCurrentIdentity().toString();
    EXPECT_TRUE(Stompdeck::Log::getLogFile().loadFileAsString().contains("is another pedal, not " +
                                                                         identity.toString()));
}

// The same update on the in-process virtual MIDI system, in the same machine, for comparison.
TEST_F(UsbPedal, TheSameUpdateOnTheVirtualPathForComparison)
{
    controller->releaseInstance();
    VirtualMidiPlatform virtualPlatform;
    VirtualPedalPorts ports(virtualPlatform);
    SimulatedPedal::Options options;
    options.restartDelayMs = 300;
    SimulatedPedal pedal(ports, options);
    controller->initialize(virtualPlatform);
    controller->setNoticeReceiver(&receiver);
    pedal.plugIn();
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    updateAndExpectNewVersion(pedal, "virtual, 75-byte packets,");
    ASSERT_TRUE(waitForPedals("KV-20", 1));
    ASSERT_TRUE(open(pairsOf("KV-20")[0]));
    ASSERT_TRUE(writeImage(300));
    updateAndExpectNewVersion(pedal, "virtual, 311-byte packets,");
    controller->disconnect();
    controller->releaseInstance();
    controller->initialize(platform); // for the tear-down
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        cliBinary = argv[1];
    // Kept images go where this run can write and find them.
    ::setenv("XDG_STATE_HOME", "/tmp/usb-state", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
