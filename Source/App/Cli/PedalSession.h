#pragma once

#include "Catalogue/Device.h"
#include "Controller/IInvokeNoticeFromBLL.h"
#include "Midi/MidiPlatform.h"

#include <atomic>
#include <functional>
#include <optional>

class CoreController;

namespace Stompdeck::Cli
{
// One pair of MIDI ports as the application sees it, with the model it is recognised as.
struct PortPair
{
    juce::MidiDeviceInfo input;
    juce::MidiDeviceInfo output;
    Device* model = nullptr; // null: not a known pedal
    bool bootLoader = false;
    PedalIdentity identity;
};

// What an update ended with.
struct UpdateOutcome
{
    enum class Kind
    {
        updated,
        failed,       // the engine reported a failure
        noAnswer,     // the pedal stopped answering or did not come back
        otherVersion, // it came back, but not on the version asked for
    };
    Kind kind = Kind::failed;
    juce::String versionBefore; // empty when the pedal was in its boot loader
    juce::String versionAfter;
    int packets = 0; // the engine's count: the packet in flight or last sent, of total
    int total = 0;
    juce::String stage;  // where a failed update stood, in the progress window's words
    juce::String reason; // the engine's reason, as a word (UpdateHistory::reasonName)
    double seconds = 0;
    juce::String message;
    // False when the pedal came back on ports that only its model's name tied to it.
    bool toldApart = true;
};

// The application's controller driven from a console: the message loop runs on the calling thread
// while a call waits. One session per process.
class PedalSession final : private IInvokeNoticeFromBLL
{
public:
    PedalSession(MidiPlatform& platform, const juce::Array<Device*>& devices);
    ~PedalSession();

    // Waits for the port watcher's first list of ports.
    bool waitForPorts(int timeoutMs = 5000);
    juce::Array<PortPair> pairs() const;

    // Opens the pair as the device page does (which also asks for the version); false when the
    // ports cannot be opened.
    bool connect(const PortPair& pair);
    void disconnect();
    // The version the pedal answers with ("1.2.3"), asking once more when ask is true; empty when
    // it does not answer in time.
    juce::String waitForVersion(bool ask, int timeoutMs);

    // Runs an update started by start (which returns false when nothing could start) on the
    // connected pedal, calling progress (packets sent, total, seconds) while it runs; the result
    // is the engine's, which follows the pedal back to read its new version and compares it with
    // what the update expected.
    using Progress = std::function<void(int sent, int total, double seconds)>;
    UpdateOutcome update(const std::function<bool()>& start, const Progress& progress);

    // Runs the message loop until condition holds or the time is up; returns the condition. Ends
    // the command when the user interrupts it (the session's end then lets go of the pedal as
    // quitting the application does, an update cut short included).
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);

    // Set by SIGINT and SIGTERM once catchInterrupts has run.
    static std::atomic<bool> interrupted;
    static void catchInterrupts();

    CoreController& controller;
    const juce::Array<Device*>& devices;

    // How long a reply may take when the connected model's description sets no time; an update's
    // waits are the engine's and the controller's, from the model.
    int replyTimeoutMs = 3000;
    int replyWaitMs() const;
    // How long the cloud service may take to answer or deliver before it counts as unreachable.
    int cloudTimeoutMs = 60000;

private:
    int portLists = 0;
    juce::StringArray versions;
    std::optional<FirmwareUpdateStatus> status;

    void firmwareVersionResponse(const juce::String& version) override;
    void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>&,
                                        const juce::Array<juce::MidiDeviceInfo>&, const bool&) override;
    void firmwareUpdateStatusChanged(const FirmwareUpdateStatus& status) override;
    void writePatternDeviceReply(std::uint8_t status) override;
    void readPatternDeviceReply(std::uint8_t status, const PatterAnimationData& data) override;

public:
    // Pattern replies, as they arrive.
    std::optional<int> patternWriteStatus;
    std::optional<std::pair<int, PatterAnimationData>> patternRead;
};
} // namespace Stompdeck::Cli
