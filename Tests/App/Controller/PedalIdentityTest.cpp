/*
 * Checks that the controller stays with the pedal the user chose when ports change, names repeat
 * or several pedals of one model are plugged in. Each case sets up one or more simulated pedals,
 * chooses one and disturbs it by a restart, a replug, a rename or a second pedal. What counts then
 * is which pedal received messages and which identity the controller holds. The last case applies
 * the same question to kept firmware images, which are stored by model and place.
 */
#include "Log/Common.h"
#include "Support/CoreControllerProbe.h"
#include "Support/ControllerFixture.h"
#include "Support/TempFolder.h"

using Status = Stompdeck::FirmwareUpdateStatus;

namespace
{
// A second pedal of the fixture's model on ports of its own.
struct SecondPedal
{
    // Takes the options by value, so changing the fixture's options later does not affect this
    // pedal. It is listed on the platform as soon as it is constructed.
    SecondPedal(VirtualMidiPlatform& platform, SimulatedPedal::Options options) : ports(platform)
    {
        pedal = std::make_unique<SimulatedPedal>(ports, options);
        pedal->plugIn();
    }
    // Declared before the pedal, which uses it: members are destroyed in reverse order, so the
    // pedal goes first.
    VirtualPedalPorts ports;
    std::unique_ptr<SimulatedPedal> pedal;
};

// Four packets, of which the 0x0A and 0x0B ones go to the boot loader. A complete update therefore
// shows three boot-loader packets in the tests below.
const FirmwareImage::Packets shortImage{{0x03, 0x30}, {0x0A, 0}, {0x0A, 0}, {0x0B, 0}};

// Makes a SysEx message of exactly the given size, with F0 and F7 counted in it. The size must be
// at least 3, or the fixed bytes would overwrite one another; the filler stays below 0x80, as
// SysEx data must.
juce::MidiMessage sysExOf(int size)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size), 0x21);
    bytes.front() = 0xF0;
    bytes[1] = 0x7D;
    bytes.back() = 0xF7;
    return juce::MidiMessage(bytes.data(), size, 0.0);
}

// Compares sizes, not contents, so the size asked for has to be one that no other message to the
// pedal has.
bool received(const SimulatedPedal& pedal, int size)
{
    for (const auto& message : pedal.getReceived())
        if (message.getRawDataSize() == size)
            return true;
    return false;
}
} // namespace

// Runs its test once for each way of naming the ports, Kernel and Bare, with the naming as the
// parameter.
class PedalNaming : public ControllerFixture, public ::testing::WithParamInterface<VirtualPedalPorts::Naming>
{
};

TEST_P(PedalNaming, IsRecognisedOpenedAndFollowedThroughItsBootLoader)
{
    VirtualPedalPorts named(platform, GetParam());
    // Built by hand instead of through plugPedal, so that the pedal sits on ports with the naming
    // under test.
    pedal = std::make_unique<SimulatedPedal>(named, options);
    pedal->plugIn();
    ASSERT_TRUE(choose("KV-20"));
    EXPECT_TRUE(controller->isConnectedPortOf("KV-20"));
    // "KV-20" is also the start of "KV-20 Bootloader", so the normal port must not pass for the
    // boot loader's.
    EXPECT_FALSE(controller->isConnectedPortOf("KV-20 Bootloader"));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.2.3"); }));

    writeImage(shortImage);
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.contains("1.3.0"); }, 5000));
    EXPECT_TRUE(controller->isConnectedPortOf("KV-20"));
    // Only a place on the bus tells the pedal apart from others of its model after a restart.
    EXPECT_EQ(controller->wasFollowedByModelOnly(), GetParam() == VirtualPedalPorts::Naming::Bare);
    // A Kernel name yields an identity that outlives a restart and a Bare one does not, which is
    // why the Bare pedal is followed by its model.
    EXPECT_EQ(controller->getCurrentIdentity().isLasting(), GetParam() == VirtualPedalPorts::Naming::Kernel);
    pedal.reset(); // before the ports it uses
}

INSTANTIATE_TEST_SUITE_P(KernelAndBare, PedalNaming,
                         ::testing::Values(VirtualPedalPorts::Naming::Kernel,
                                           VirtualPedalPorts::Naming::Bare));

TEST_F(ControllerFixture, TwoPedalsOfOneModelAreTwoPedals)
{
    plugPedal();
    SecondPedal second(platform, options);
    ASSERT_TRUE(
        pumpUntil([&] { return CoreControllerProbe::ports(*controller)->getCurrentPairs().size() == 2; }));
    const auto pairs = CoreControllerProbe::ports(*controller)->getCurrentPairs();
    ASSERT_TRUE(controller->isPortOf(pairs[0].input.info, "KV-20"));
    ASSERT_TRUE(controller->isPortOf(pairs[1].input.info, "KV-20"));
    // Both pairs belong to the same model, so the identifiers are what tells them apart, and the
    // open below relies on them.
    ASSERT_NE(pairs[0].input.info.identifier, pairs[1].input.info.identifier);

    // The pedal plugged second is the one whose ports were listed second.
    ASSERT_TRUE(controller->setCurrentConnectedDeviceByIdentifier(pairs[1].input.info.identifier,
                                                                  pairs[1].output.info.identifier, params()));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    controller->sendMidiMessageNow(sysExOf(300)); // long enough for the whole-SysEx path
    platform.flush();
    EXPECT_TRUE(received(*second.pedal, 300));
    EXPECT_FALSE(received(*pedal, 300)) << "a long SysEx for pedal 2 never reaches pedal 1";

    writeImage(shortImage);
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 10000))
        << "still connected is decided by the ports, not by a name both pedals share";
    EXPECT_EQ(second.pedal->getBootLoaderPackets().size(), 3);
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 0);
    // The first pedal has not even restarted: it got no firmware packet and is still on its normal
    // ports.
    EXPECT_EQ(pedal->getMode(), SimulatedPedal::Mode::Normal);
}

TEST_F(ControllerFixture, AnotherPedalAlreadyInItsBootLoaderIsNotTakenForTheOneBeingUpdated)
{
    auto waiting = options;
    waiting.replyMode = false; // sits in its boot loader
    SecondPedal other(platform, waiting);
    // Set after the copy for the other pedal was made, so it slows just the pedal being updated.
    // For those 800 ms the other one's boot loader is the one listed, and it must be left alone.
    options.restartDelayMs = 800;
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage(shortImage);
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 10000));
    EXPECT_EQ(other.pedal->getFirmwarePacketCount(), 0);
    EXPECT_EQ(pedal->getBootLoaderPackets().size(), 3);
}

TEST_F(ControllerFixture, ABootLoaderThatTakesFiveSecondsIsStillFollowed)
{
    // The test does not lengthen the controller's wait, so the wait the fixture starts with has to
    // outlast these five seconds.
    options.restartDelayMs = 5000;
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    writeImage(shortImage);
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 15000));
    EXPECT_EQ(pedal->getBootLoaderPackets().size(), 3);
}

TEST_F(ControllerFixture, APedalOffTheBusAndBackIsReconnectedOnItsNewPorts)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    const auto oldInput = controller->getCurrentInputIdentifier();

    pedal->unplug(); // both at once, between two looks of the port watcher
    pedal->plugIn();
    // The name is the same before and after, so the change of identifier is what shows that the
    // controller has moved to the new ports.
    ASSERT_TRUE(pumpUntil([&] { return controller->getCurrentInputIdentifier() != oldInput; }, 3000));
    EXPECT_TRUE(controller->isConnectedPortOf("KV-20"));
    // One version from the first open and one from the reconnection.
    ASSERT_TRUE(pumpUntil([&] { return receiver.versions.size() == 2; }, 3000)) << "asked on its new ports";
}

TEST_F(ControllerFixture, APortNumberThatComesBackUnderAnotherNameIsNotThePedal)
{
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    // As the kernel reuses a USB socket's client number for whatever is plugged in next.
    for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
    {
        // The identifiers stay as they were and the names alone change, so a check by identifier
        // would keep the connection to a stranger.
        platform.rename(pair.input.info.identifier, "Other MIDI 1");
        platform.rename(pair.output.info.identifier, "Other MIDI 1");
    }
    ASSERT_TRUE(pumpUntil([&] { return controller->getCurrentConnectedDeviceName().isEmpty(); }, 3000));
    EXPECT_EQ(controller->getCurrentConnection(), nullptr);
}

// A shop plugs in the next pedal while one restarts: a second pedal of the model, in its boot
// loader, appears while the updated one is away. It is never written to; the update waits for its
// own pedal and the log names the other.
TEST_F(ControllerFixture, APedalPluggedInDuringTheRestartIsNotTakenForTheOneBeingUpdated)
{
    options.bootLoaderDelayMs = 1500; // time enough to plug in another
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    // Kept from before the restart: the log line is searched for it, and the pedal followed at the
    // end has to match it.
    const auto identity = controller->getCurrentIdentity();
    ASSERT_TRUE(identity.isLasting());
    writeImage(shortImage);
    controller->startUpdateFirmware(firmwareFile.getFile());
    // The other pedal is plugged in once this one is off the bus, so it turns up exactly while the
    // controller is looking for a boot loader.
    ASSERT_TRUE(pumpUntil([&] { return pedal->getMode() == SimulatedPedal::Mode::Off; }, 5000));

    auto waiting = options;
    waiting.replyMode = false; // sits in its boot loader
    SecondPedal other(platform, waiting);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return Stompdeck::Log::getLogFile().loadFileAsString().contains("is another pedal, not " +
                                                                            identity.toString());
        },
        5000))
        << "the log names the other pedal while the update waits";
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 15000));
    EXPECT_EQ(pedal->getBootLoaderPackets().size(), 3);
    EXPECT_EQ(pedal->getVersion(), options.versionAfterUpdate);
    // Looks at everything received, not just firmware packets, so even a version query to the
    // other pedal would fail here.
    EXPECT_TRUE(other.pedal->getReceived().isEmpty()) << "nothing at all reaches the pedal nobody chose";
    EXPECT_TRUE(controller->getCurrentIdentity().isSamePedalAs(identity));
    EXPECT_FALSE(controller->wasFollowedByModelOnly());
}

// The kept image is the pedal's own: another pedal of the model, cut short too, is not offered it;
// an image kept for the model alone (before images were kept per pedal) still resumes a pedal in
// its boot loader.
TEST_F(ControllerFixture, AKeptImageIsOnePedalsOwn)
{
    // A store in a folder of its own, so records left by other tests cannot be found here.
    CoreControllerProbe::keptImages(*controller) = std::make_unique<KeptImage>(uniqueTempFolder("kept"));
    auto halfWritten = options;
    halfWritten.startInBootLoader = true;
    options = halfWritten;
    plugPedal();
    ASSERT_TRUE(choose("KV-20 Bootloader"));
    const auto first = controller->getCurrentIdentity().location;
    writeImage(shortImage);
    juce::MemoryBlock image;
    ASSERT_TRUE(firmwareFile.getFile().loadFileAsData(image));
    // Stored under the model and this pedal's place, the two keys a lookup goes by.
    ASSERT_TRUE(CoreControllerProbe::keptImages(*controller)->keep("KV-20", first, image, "mine.syx"));

    KeptImage::Found found;
    ASSERT_EQ(controller->findKeptImage(found), KeptImage::Look::found);
    EXPECT_EQ(found.label, "mine.syx");

    SecondPedal other(platform, halfWritten);
    const MidiPortMatch::Pair* second = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (const auto& pair : CoreControllerProbe::ports(*controller)->getCurrentPairs())
                if (pair.input.owner.identity.isLasting() && pair.input.owner.identity.toString() != first)
                    second = &pair;
            return second != nullptr;
        }));
    ASSERT_TRUE(controller->setCurrentConnectedDeviceByIdentifier(second->input.info.identifier,
                                                                  second->output.info.identifier, params()));
    // The second pedal has the same model and state but another place, so the record of the first
    // does not match, and there is none for the model alone yet.
    EXPECT_EQ(controller->findKeptImage(found), KeptImage::Look::none)
        << "the first pedal's image is not its";

    // An empty place makes this the model's record. The lookup that found nothing a moment ago now
    // falls back to it.
    ASSERT_TRUE(CoreControllerProbe::keptImages(*controller)->keep("KV-20", {}, image, "the model's.syx"));
    ASSERT_EQ(controller->findKeptImage(found), KeptImage::Look::found);
    EXPECT_EQ(found.label, "the model's.syx");
    controller->startUpdateFirmware(found.image);
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 15000));
    // Success removes the record that was used, the one without a place, and leaves the one stored
    // under the first pedal's place.
    EXPECT_EQ(CoreControllerProbe::keptImages(*controller)->find("KV-20", {}, found), KeptImage::Look::none)
        << "the record it resumed from is gone once it succeeded";
    EXPECT_EQ(CoreControllerProbe::keptImages(*controller)->find("KV-20", first, found),
              KeptImage::Look::found)
        << "the first pedal's own stays";
    // The fixture's pedal waits in its boot loader as well, yet the resumed update went to the
    // second pedal alone.
    EXPECT_EQ(pedal->getFirmwarePacketCount(), 0);
}
