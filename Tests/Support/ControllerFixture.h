/*
 * Runs the process-wide controller against a simulated pedal, so a test can act on it and then
 * read the notices it gave. A test adjusts the options, plugs the pedal, chooses it by name and
 * lets the message loop run while the receiver records what comes back. The same options describe
 * the pedal and the parameters handed over when it is chosen, which keeps the two sides in
 * agreement. SetUp lends the controller objects that belong to the fixture, and TearDown takes the
 * receiver back and releases the controller before those objects are destroyed.
 */
#pragma once

#include <gtest/gtest.h>

#include "Controller/CoreController.h"
#include "Support/CoreControllerProbe.h"
#include "Firmware/UpdateController.h"
#include "Midi/VirtualMidiPlatform.h"
#include "Demo/SimulatedPedal.h"
#include "Protocol/MidiMessageBuild.h"
#include "Support/FirmwareImage.h"
#include "Support/MessageLoop.h"
#include "Support/TempFolder.h"

// Records every notice the controller gives, in order.
class RecordingReceiver : public IInvokeNoticeFromBLL
{
public:
    // One timeline across versions, open results and update statuses, for tests that check their
    // relative order. Port list changes, pattern replies and control moves go only to their own
    // members.
    juce::StringArray events;
    juce::StringArray versions;
    juce::Array<bool> openResults;
    juce::Array<Stompdeck::FirmwareUpdateStatus> statuses;
    juce::Array<int> writeReplies;
    std::vector<std::pair<int, Stompdeck::PatterAnimationData>> readReplies;
    int portListChanges = 0;
    std::vector<std::pair<juce::String, double>> moves;

    void firmwareVersionResponse(const juce::String& version) override
    {
        versions.add(version);
        events.add("version " + version);
    }
    void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>&,
                                        const juce::Array<juce::MidiDeviceInfo>&, const bool&) override
    {
        ++portListChanges;
    }
    void midiDeviceOpenResult(const bool& opened) override
    {
        openResults.add(opened);
        events.add(opened ? "opened" : "not opened");
    }
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) override
    {
        statuses.add(status);
        // The text holds the enumerator's number, so expected strings depend on the order of the
        // enumeration.
        events.add("status " + juce::String(static_cast<int>(status)));
    }
    void writePatternDeviceReply(std::uint8_t status) override { writeReplies.add(status); }
    void controlMovedOnPedal(const juce::String& optionName, double position) override
    {
        moves.emplace_back(optionName, position);
    }
    void readPatternDeviceReply(std::uint8_t status, const Stompdeck::PatterAnimationData& data) override
    {
        readReplies.emplace_back(status, data);
    }
};

// What the controller is given for a simulated pedal of these options.
inline Stompdeck::DeviceConfigParams paramsOf(const SimulatedPedal::Options& options)
{
    Stompdeck::DeviceConfigParams p;
    p.deviceName = options.deviceName;
    p.dfuName = options.dfuName;
    p.protocol = options.protocol;
    // The same three address bytes go into the packets writeImage builds.
    p.modelIds = {options.address[0], options.address[1], options.address[2]};
    return p;
}

// Stands in for the modal file dialog.
class FakeFileChooser : public IFileChooser
{
public:
    juce::String path;
    int asked = 0;
    bool browseForFileToOpen() override
    {
        ++asked;
        // An empty path plays the user cancelling; the request is counted either way.
        return path.isNotEmpty();
    }
    juce::String getResult() override { return path; }
};

// The real controller on the virtual MIDI system with one simulated pedal.
class ControllerFixture : public ::testing::Test
{
protected:
    VirtualMidiPlatform platform;
    // Built from platform, so it must be declared after it; destruction then runs the other way,
    // ports before platform.
    VirtualPedalPorts ports{platform};
    std::unique_ptr<SimulatedPedal> pedal;
    RecordingReceiver receiver;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    CoreController* controller = CoreController::getInstance();
    SimulatedPedal::Options options;
    juce::TemporaryFile firmwareFile{".syx"};

    void SetUp() override
    {
        // A static flag outlives each test, so it is put back before initialize runs.
        MidiDeviceManager::runOnceSoftStart = false;
        // Each test's pedals start with nothing remembered, whatever ran before it in this process.
        ::setenv("XDG_STATE_HOME", uniqueTempFolder("state").getFullPathName().toRawUTF8(), 1);
        options.restartDelayMs = 300;
        controller->initialize(platform);
        controller->setNoticeReceiver(&receiver);
        controller->setFileChooser(chooser);
        CoreControllerProbe::engine(*controller)->noReplyPauseMs = 200;
    }

    void TearDown() override
    {
        controller->disconnect();
        // The receiver is a member of this fixture and ends with it, so the controller's pointer
        // to it is withdrawn first.
        controller->setNoticeReceiver(nullptr);
        controller->releaseInstance();
        pedal.reset();
        // Messages still queued get a short time to run while the platform and the ports exist.
        pumpFor(20);
    }

    void plugPedal()
    {
        pedal = std::make_unique<SimulatedPedal>(ports, options);
        pedal->plugIn();
    }

    Stompdeck::DeviceConfigParams params() const { return paramsOf(options); }

    // Waits for the port watcher to list a pedal of that model name (or boot-loader name), then
    // chooses it.
    bool choose(const juce::String& name)
    {
        auto& manager = *CoreControllerProbe::ports(*controller);
        const MidiPortMatch::Pair* found = nullptr;
        // The assignment to found doubles as the true result. The default limit of 20000 ms is
        // raised to 60000, and to 240000 in a thread sanitizer build.
        if (!pumpUntil(
                [&]
                {
                    for (const auto& pair : manager.getCurrentPairs())
                        if (controller->isPortOf(pair.input.info, name))
                            return (found = &pair) != nullptr;
                    return false;
                }))
            return false;
        // The name only selects the ports; the protocol and model ids come from options, so both
        // must describe the same pedal.
        return controller->setCurrentConnectedDeviceByIdentifier(found->input.info.identifier,
                                                                 found->output.info.identifier, params());
    }

    // A .syx image of packets (type, sub type) addressed to the pedal.
    void writeImage(const std::vector<std::pair<int, int>>& packets)
    {
        const auto bytes = FirmwareImage::build(options.address, packets, {0x01, 0x02, 0x03});
        firmwareFile.getFile().replaceWithData(bytes.getData(), bytes.getSize());
        // Kept for a pedal plugged later, while one already plugged is told directly, so this
        // works before or after plugPedal.
        options.image = bytes;
        if (pedal != nullptr)
            pedal->expectImage(bytes);
    }

    bool statusIs(Stompdeck::FirmwareUpdateStatus status)
    {
        // Only the latest status counts; one already passed through gives false, as does an empty
        // list.
        return !receiver.statuses.isEmpty() && receiver.statuses.getLast() == status;
    }
};
