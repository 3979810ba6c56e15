#include "Cli/PedalSession.h"

#include "Cli/CliContext.h"

#include "Controller/CoreController.h"
#include "Controller/ModelRecognition.h"
#include "Firmware/UpdateController.h"

#include <csignal>

namespace juce
{
// The framework's wait for the next message, as the application's own loop uses it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Stompdeck::Cli
{
PedalSession::PedalSession(MidiPlatform& platform, const juce::Array<Device*>& deviceList)
    : controller(*CoreController::getInstance()), devices(deviceList)
{
    controller.initialize(platform);
    controller.setNoticeReceiver(this);
}

PedalSession::~PedalSession()
{
    controller.disconnect();
    controller.setNoticeReceiver(nullptr);
    controller.releaseInstance();
}

std::atomic<bool> PedalSession::interrupted{false};

void PedalSession::catchInterrupts()
{
    const auto handler = [](int) { interrupted = true; };
    std::signal(SIGINT, handler);
    std::signal(SIGTERM, handler);
}

bool PedalSession::pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition())
    {
        if (interrupted.load())
        {
            const bool updating =
                controller.m_pUpdateController != nullptr && controller.m_pUpdateController->isUpdating();
            fail(updating
                     ? juce::String("interrupted during an update: the pedal may be left in its boot loader; "
                                    "run the same update again to finish it")
                     : juce::String("interrupted"),
                 Exit::interrupted);
        }
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();
        // Waits for the next message as the application does (the port watcher posts one every
        // tick, so the time is looked at again soon): polling would add a sleep to every reply.
        juce::dispatchNextMessageOnSystemQueue(false);
    }
    return true;
}

bool PedalSession::waitForPorts(int timeoutMs)
{
    return pumpUntil([this] { return portLists > 0; }, timeoutMs);
}

juce::Array<PortPair> PedalSession::pairs() const
{
    juce::Array<PortPair> result;
    if (controller.m_pMidiDeviceManager == nullptr)
        return result;
    for (const auto& pair : controller.m_pMidiDeviceManager->getCurrentPairs())
    {
        const auto recognised = recogniseModel(controller, pair.input.info, devices);
        result.add({pair.input.info, pair.output.info, recognised.device, recognised.bootLoader,
                    pair.input.owner.identity});
    }
    return result;
}

bool PedalSession::connect(const PortPair& pair)
{
    versions.clear();
    status.reset();
    return pair.model != nullptr &&
           controller.setCurrentConnectedDeviceByIdentifier(pair.input.identifier, pair.output.identifier,
                                                            makeDeviceConfigParams(*pair.model));
}

void PedalSession::disconnect()
{
    controller.disconnect();
}

juce::String PedalSession::waitForVersion(bool ask, int timeoutMs)
{
    const int before = ask ? versions.size() : 0;
    if (ask && !controller.queryFirmwareVersion())
        return {};
    if (!pumpUntil([&] { return versions.size() > before; }, timeoutMs))
        return {};
    return versions[before];
}

UpdateOutcome PedalSession::update(const std::function<bool()>& start, const Progress& progress)
{
    UpdateOutcome outcome;
    auto* engine = controller.m_pUpdateController.get();
    status.reset();
    // A no-reply pedal may be back with its version before the engine's last pause is over.
    const int versionsBefore = versions.size();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = [started] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };
    if (engine == nullptr || !start())
    {
        outcome.message = "the update could not start";
        return outcome;
    }

    // The engine's own counts: what went out is what is no longer queued.
    int lastSent = -1;
    int total = 0;
    double lastChangeMs = started;
    const auto finished = [this]
    { return status == FirmwareUpdateStatus::Succeeded || status == FirmwareUpdateStatus::Failed; };
    while (!finished())
    {
        pumpUntil([] { return false; }, 50);
        if (finished())
            break;
        total = juce::jmax(total, engine->getTotalMessageCount());
        const int sent = total - engine->getQueuedMessageCount();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (sent != lastSent)
        {
            lastSent = sent;
            lastChangeMs = now;
            if (progress)
                progress(sent, total, seconds());
        }
        else if (now - lastChangeMs > stallTimeoutMs)
        {
            // Stopped answering: cut short as unplugging does, so the engine reports a failure.
            controller.disconnect();
            pumpUntil(finished, 2000);
            outcome.kind = UpdateOutcome::Kind::noAnswer;
            outcome.packets = juce::jmax(0, lastSent);
            outcome.seconds = seconds();
            outcome.message = "the pedal stopped answering";
            return outcome;
        }
    }
    outcome.packets = total;
    outcome.seconds = seconds();
    if (status == FirmwareUpdateStatus::Failed)
    {
        // The controller lets go of a pedal that left mid-update and did not come back.
        const bool gone = controller.getCurrentConnectedDeviceName().isEmpty();
        outcome.kind = gone ? UpdateOutcome::Kind::noAnswer : UpdateOutcome::Kind::failed;
        outcome.message =
            gone ? "the pedal left during the update and did not come back" : "the update failed";
        return outcome;
    }
    if (progress)
        progress(total, total, outcome.seconds);

    // The pedal restarts into its new firmware; the controller follows it and asks its version. A
    // pedal that stays on its normal ports is asked again each time the reply is overdue.
    const auto deadline =
        juce::Time::getMillisecondCounterHiRes() + controller.getBootLoaderWaitMs() + replyTimeoutMs;
    while (versions.size() <= versionsBefore && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        if (pumpUntil([&] { return versions.size() > versionsBefore; }, replyTimeoutMs))
            break;
        const auto name = controller.getCurrentConnectedDeviceName();
        if (name.isNotEmpty() && !IFirmwareHost::isBootLoaderName(name) &&
            controller.checkCurrentLoginDeviceConnectStatus())
            controller.queryFirmwareVersion();
    }
    if (versions.size() <= versionsBefore)
    {
        outcome.kind = UpdateOutcome::Kind::noAnswer;
        outcome.message = "every packet was accepted, but the pedal did not come back with its version";
        return outcome;
    }
    outcome.kind = UpdateOutcome::Kind::updated;
    outcome.versionAfter = versions[versionsBefore];
    return outcome;
}

void PedalSession::firmwareVersionResponse(const juce::String& version)
{
    versions.add(version);
}

void PedalSession::midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>&,
                                                  const juce::Array<juce::MidiDeviceInfo>&, const bool&)
{
    ++portLists;
}

void PedalSession::firmwareUpdateStatusChanged(const FirmwareUpdateStatus& s)
{
    status = s;
}

void PedalSession::writePatternDeviceReply(std::uint8_t s)
{
    patternWriteStatus = s;
}

void PedalSession::readPatternDeviceReply(std::uint8_t s, const PatterAnimationData& data)
{
    patternRead = std::make_pair(static_cast<int>(s), data);
}
} // namespace Stompdeck::Cli
