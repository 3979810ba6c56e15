#include "Cli/PedalSession.h"

#include "Cli/CliContext.h"

#include "Controller/CoreController.h"
#include "Controller/ModelRecognition.h"
#include "Firmware/UpdateHistory.h"

#include <csignal>

namespace juce
{
// The framework's wait for the next message, as the application's own loop uses it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Stompdeck::Cli
{
namespace
{
// Reasons the pedal went quiet or away rather than refused or misled the update.
bool leftOrSilent(::UpdateOutcome::Reason reason)
{
    using Reason = ::UpdateOutcome::Reason;
    switch (reason)
    {
    case Reason::noAnswer:
    case Reason::unplugged:
    case Reason::noBootLoader:
    case Reason::notBooted:
    case Reason::pedalLeft:
    case Reason::tooManyRestarts:
        return true;
    case Reason::none:
    case Reason::cancelled:
    case Reason::nothingSent:
    case Reason::refused:
    case Reason::answeredTwice:
        break;
    }
    return false;
}
} // namespace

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
            const bool updating = controller.getUpdateView().running;
            fail(updating
                     ? juce::String("interrupted during an update: the pedal may be left in its boot loader; "
                                    "\"stompdeck-cli update --resume\" finishes it from the kept image")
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
    for (const auto& pair : controller.currentPortPairs())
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
                                                            makeDeviceConfigParams(*pair.model), pair.model);
}

void PedalSession::disconnect()
{
    controller.disconnect();
}

int PedalSession::replyWaitMs() const
{
    const auto fromModel = controller.getCurrentConnectedDeviceConfigParam().replyTimeoutMs;
    return fromModel > 0 ? fromModel : replyTimeoutMs;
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
    status.reset();
    // A no-reply pedal may be back with its version before the engine's last pause is over.
    const int versionsBefore = versions.size();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = [started] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };
    if (!start())
    {
        outcome.message = "the update could not start";
        return outcome;
    }

    // The engine keeps its own deadlines, from the model, and says which one passed; this limit only
    // guards against an engine that never reports, and is well beyond them. Its counts, from the
    // controller's view of the update: what went out is what is no longer queued.
    int lastSent = -1;
    int total = 0;
    double lastChangeMs = started;
    const double stallLimitMs = 2.0 * controller.longestUpdateWaitMs();
    const auto finished = [this]
    { return status == FirmwareUpdateStatus::Succeeded || status == FirmwareUpdateStatus::Failed; };
    // Hears of the update while the wait lasts.
    struct Follow : UpdateView::Listener
    {
        explicit Follow(CoreController& watched) : controller(watched) { controller.addUpdateListener(this); }
        ~Follow() override { controller.removeUpdateListener(this); }
        void updateViewChanged(const UpdateView& view) override { changed(view); }
        CoreController& controller;
        std::function<void(const UpdateView&)> changed;
    } follow(controller);
    follow.changed = [&](const UpdateView& view)
    {
        if (finished() || !view.running)
            return;
        total = juce::jmax(total, view.total);
        const int sent = total - (view.total - view.packet);
        if (sent == lastSent)
            return;
        lastSent = sent;
        lastChangeMs = juce::Time::getMillisecondCounterHiRes();
        if (progress)
            progress(sent, total, seconds());
    };
    follow.changed(controller.getUpdateView());
    while (!finished())
    {
        pumpUntil([] { return false; }, 50);
        if (finished())
            break;
        // Read at every turn as well: the line follows each packet more closely than the view's
        // own sampling would.
        controller.getUpdateView();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // A long message still going out is progress too, though the count stands still.
        if (controller.isSendingWholeSysEx())
            lastChangeMs = now;
        if (now - lastChangeMs > stallLimitMs)
        {
            // Stopped answering: the engine ends the update with that reason, then the pedal is let
            // go as unplugging does.
            controller.stopUpdate(::UpdateOutcome::Reason::noAnswer);
            controller.disconnect();
            pumpUntil(finished, 2000);
            break;
        }
    }
    // The engine's own account, as the application's box gives it: its stage, reason and count.
    const auto ended = controller.getUpdateView().outcome;
    outcome.packets = ended.packet;
    outcome.total = ended.total;
    outcome.reason = Stompdeck::UpdateHistory::reasonName(ended.reason);
    outcome.seconds = seconds();
    if (status != FirmwareUpdateStatus::Succeeded)
    {
        // The controller lets go of a pedal that left mid-update and did not come back.
        const bool gone = controller.getCurrentConnectedDeviceName().isEmpty();
        outcome.stage = ::UpdateOutcome::describe(ended.stage);
        outcome.kind =
            gone || leftOrSilent(ended.reason) ? UpdateOutcome::Kind::noAnswer : UpdateOutcome::Kind::failed;
        outcome.message = ended.failureText();
        return outcome;
    }
    if (progress)
        progress(total, total, outcome.seconds);

    // The engine succeeds only on the version the pedal reported back with its new firmware.
    outcome.versionAfter = ended.version;
    if (outcome.versionAfter.isEmpty() && versions.size() > versionsBefore)
        outcome.versionAfter = versions[versionsBefore];
    if (ended.versionDiffers())
    {
        outcome.kind = UpdateOutcome::Kind::otherVersion;
        outcome.message = ended.successText();
        return outcome;
    }
    outcome.kind = UpdateOutcome::Kind::updated;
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
