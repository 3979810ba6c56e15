#include "Firmware/UpdateController.h"

#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"

#include <utility>

namespace
{
using Stompdeck::isBootLoaderPacket;
using Stompdeck::PacketSubType;
using Stompdeck::PacketType;

// Whether a reply of that kind answers a packet of sentType: the boot loader answers its own.
bool answers(PacketType sentType, Stompdeck::PedalReply::Kind kind)
{
    return kind == (isBootLoaderPacket(sentType) ? Stompdeck::PedalReply::Kind::bootLoader
                                                 : Stompdeck::PedalReply::Kind::acknowledgement);
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

UpdateController::UpdateController(IFirmwareHost& h) : juce::Thread("UpdateController"), host(h)
{
    startThread();
}

UpdateController::~UpdateController()
{
    signalThreadShouldExit();
    m_pauseInterrupted.signal();
    stopThread(2000);
    cancelPendingUpdate();
}

bool UpdateController::canMove(State from, State to)
{
    switch (to)
    {
    case State::idle:
        return true; // an update can end, and a request be dropped, at any point
    case State::noReplyStarting:
    case State::starting:
        return from == State::idle;
    case State::awaitingAnswer:
    case State::awaitingRestartAnswer:
    case State::awaitingBootLoader:
    case State::awaitingNewFirmware:
        // Where the next packet of a reply-mode update leads: from its start, an answer, the
        // pedal back on new ports, or the end of a quiet. A packet sent again stays awaited.
        return from == State::starting || from == State::awaitingAnswer ||
               from == State::awaitingRestartAnswer || from == State::awaitingBootLoader ||
               from == State::quieting;
    case State::quieting:
        return from == State::awaitingAnswer;
    case State::pausing:
        return from == State::noReplyStarting || from == State::pausing;
    case State::noReplyAwaitingNewFirmware:
        return from == State::pausing;
    }
    return false;
}

bool UpdateController::isRunning(State state)
{
    return state != State::idle && state != State::noReplyStarting;
}

bool UpdateController::isNoReply(State state)
{
    return state == State::noReplyStarting || state == State::pausing ||
           state == State::noReplyAwaitingNewFirmware;
}

bool UpdateController::isAwaitingAnswer(State state)
{
    return state == State::awaitingAnswer || state == State::awaitingRestartAnswer;
}

UpdateOutcome::Stage UpdateController::stageShown(State state)
{
    switch (state)
    {
    case State::idle:
    case State::noReplyStarting:
        return UpdateOutcome::Stage::idle;
    case State::starting:
    case State::awaitingAnswer:
    case State::quieting:
    case State::pausing:
        return UpdateOutcome::Stage::writing;
    case State::awaitingRestartAnswer:
    case State::awaitingBootLoader:
        return UpdateOutcome::Stage::restartingIntoBootLoader;
    case State::awaitingNewFirmware:
    case State::noReplyAwaitingNewFirmware:
        return UpdateOutcome::Stage::restartingIntoNewFirmware;
    }
    return UpdateOutcome::Stage::idle;
}

void UpdateController::moveTo(State next)
{
    const auto from = m_state.load();
    jassert(canMove(from, next));
    if (stageShown(from) != stageShown(next))
        m_stageStartedMs = nowMs();
    m_state = next;
}

void UpdateController::run()
{
    while (!threadShouldExit())
    {
        if (isNoReply(m_state.load()))
            updateFirmwareForNoReply();
        checkDeadlines(nowMs());
        wait(watchdogTickMs);
    }
}

void UpdateController::handleAsyncUpdate()
{
    const auto status = m_status.load();
    host.firmwareUpdateStatusChanged(status);
}

void UpdateController::queryFirmwareVersion()
{
    host.sendMidiMessageNow(
        MidiMessageBuild::getInstance()->versionQuery(host.getCurrentConnectedDeviceConfigParam()));
}

void UpdateController::setFirmwareVersionCode(int code, int major, int minor, int patch, double arrivedMs)
{
    {
        const juce::SpinLock::ScopedLockType guard(m_versionLock);
        m_firmwareVersionCode = {code, major, minor, patch};
    }
    sendChangeMessage();

    const juce::ScopedLock guard(m_lock);
    // Only an answer given after the last packet proves the new firmware runs.
    if (stageShown(m_state.load()) == UpdateOutcome::Stage::restartingIntoNewFirmware &&
        arrivedMs >= m_stageStartedMs)
    {
        m_outcome.version = juce::String(major) + "." + juce::String(minor) + "." + juce::String(patch);
        endOfUpdate(true);
    }
}

std::array<int, 4> UpdateController::getFirmwareVersionCode() const
{
    const juce::SpinLock::ScopedLockType guard(m_versionLock);
    return m_firmwareVersionCode;
}

int UpdateController::getTotalMessageCount() const
{
    const juce::ScopedLock guard(m_lock);
    return m_nTotalMessageCount;
}

int UpdateController::getQueuedMessageCount() const
{
    const juce::ScopedLock guard(m_lock);
    return static_cast<int>(m_queue.size());
}

UpdateOutcome UpdateController::getOutcome() const
{
    const juce::ScopedLock guard(m_lock);
    auto outcome = m_outcome;
    if (isUpdating())
    {
        outcome.total = m_nTotalMessageCount;
        outcome.packet = m_nTotalMessageCount - static_cast<int>(m_queue.size());
    }
    return outcome;
}

void UpdateController::setExpectedVersion(const juce::String& version, const juce::String& versionBefore)
{
    const juce::ScopedLock guard(m_lock);
    if (isUpdating())
        return;
    m_pendingExpectedVersion = version;
    m_pendingVersionBefore = versionBefore;
}

void UpdateController::adopt(const Stompdeck::UpdateImage& image)
{
    if (image.file() != juce::File())
        m_pendingExpectedVersion = {}; // a file says nothing of its version
    m_image = image;
    m_queue.clear();
    for (std::size_t i = 0; i < image.packets().size(); ++i)
        m_queue.push_back(i);
    if (!m_queue.empty())
        m_nTotalMessageCount = static_cast<int>(m_queue.size());
}

bool UpdateController::load(const Stompdeck::UpdateImage& image)
{
    const juce::ScopedLock guard(m_lock);
    if (isUpdating())
        return false; // one image at a time: the running update keeps its own
    adopt(image);
    return !m_queue.empty();
}

bool UpdateController::loadFirmwareFile2Cache(const juce::File& file)
{
    return load(Stompdeck::UpdateImage::read(file));
}

bool UpdateController::setFirmwareFilesData(const juce::Array<Stompdeck::FirmwareItem>& items)
{
    if (isUpdating())
        return false;
    if (items.isEmpty())
    {
        const juce::ScopedLock guard(m_lock);
        return !m_queue.empty();
    }
    const auto& first = items.getReference(0);
    // Only a complete download that passed its check may reach the pedal.
    if (first.downloaded != 1 || first.data == nullptr)
        return false;

    // The same splitter as files on disk: bytes between messages never reach the pedal.
    const auto image = Stompdeck::UpdateImage::fromBytes(*first.data, juce::URL(first.url).getFileName());
    const juce::ScopedLock guard(m_lock);
    if (isUpdating())
        return false;
    if (!image.isEmpty())
        adopt(image);
    return !m_queue.empty();
}

bool UpdateController::fillQueueFromFileChooserIfIdle()
{
    {
        const juce::ScopedLock guard(m_lock);
        if (!m_queue.empty() || isUpdating())
            return true;
    }
    // The chooser runs on the message thread: the lock stays free meanwhile, or a message-thread
    // call that takes it (a second start, a reset) would wait for us while we wait for it.
    const auto path = host.chooseSyxFile();
    if (path.isEmpty())
        return false;
    const auto image = Stompdeck::UpdateImage::read(juce::File(path));
    // A file with nothing to send starts nothing: an update that sends nothing cannot succeed.
    if (image.isEmpty())
        return false;
    const juce::ScopedLock guard(m_lock);
    if (m_queue.empty() && !isUpdating())
        adopt(image);
    return true;
}

void UpdateController::begin()
{
    m_nSentCount = 0;
    m_bWroteFirmware = false;
    m_bootLoaderRestarts = 0;
    m_bAnsweredTwice = false;
    beginPart();
    m_outcome = {};
    m_outcome.expectedVersion = std::exchange(m_pendingExpectedVersion, {});
    m_outcome.versionBefore = std::exchange(m_pendingVersionBefore, {});
    m_stageStartedMs = nowMs();
    m_status = Stompdeck::FirmwareUpdateStatus::Updating;
    triggerAsyncUpdate();
}

void UpdateController::beginPart()
{
    m_partSent = 0;
    m_partAnswers = 0;
}

void UpdateController::setProgressFromQueue()
{
    if (m_nTotalMessageCount > 0)
        m_fProgress = static_cast<float>(m_nTotalMessageCount - static_cast<int>(m_queue.size())) /
                      static_cast<float>(m_nTotalMessageCount);
}

void UpdateController::startNoReplyUpdate()
{
    m_pauseInterrupted.reset();
    const juce::ScopedLock guard(m_lock);
    if (m_state.load() == State::idle)
        moveTo(State::noReplyStarting);
}

void UpdateController::updateFirmware()
{
    if (!fillQueueFromFileChooserIfIdle())
        return;
    const juce::ScopedLock guard(m_lock);
    const auto state = m_state.load();
    if (state == State::idle)
    {
        begin();
        moveTo(State::starting);
    }
    // One packet in flight at most, and nothing once the last one is out; a pedal awaited in its
    // boot loader may be there now.
    else if (state != State::awaitingBootLoader)
        return;
    sendNext();
}

void UpdateController::sendNext()
{
    const bool bootLoader = IFirmwareHost::isBootLoaderName(host.getCurrentConnectedDeviceName());
    while (!m_queue.empty())
    {
        const auto position = m_queue.front();
        const auto& packet = m_image.packets()[position];
        if (!bootLoader && isBootLoaderPacket(packet.type))
        {
            // A boot-loader packet waits for the boot loader: the acknowledgement of the restart
            // command must not throw away the first packet of the new firmware.
            moveTo(State::awaitingBootLoader);
            return;
        }
        m_queue.pop_front();
        setProgressFromQueue();
        const bool restart = !bootLoader && packet.type == PacketType::command &&
                             packet.subType == PacketSubType::restartIntoBootLoader;
        const bool taken = bootLoader ? isBootLoaderPacket(packet.type)
                                      : (restart || packet.type == PacketType::applicationData ||
                                         packet.type == PacketType::applicationEnd ||
                                         packet.type == PacketType::versionQuery);
        if (!taken)
            continue; // never reaches a pedal in this mode
        moveTo(restart ? State::awaitingRestartAnswer : State::awaitingAnswer);
        m_inFlightType = packet.type;
        m_inFlightPosition = position;
        m_sentAtMs = nowMs(); // before it goes: the answer may come before the send returns
        if (m_partSent++ == 0)
            m_partStartedMs = m_sentAtMs;
        sendCounted(position);
        return;
    }
    if (m_nSentCount == 0)
    {
        m_outcome.reason = UpdateOutcome::Reason::nothingSent;
        endOfUpdate(false);
        return;
    }
    awaitNewFirmware();
}

void UpdateController::replyReceived(const Stompdeck::PedalReply& reply, double arrivedMs)
{
    const juce::ScopedLock guard(m_lock);
    const auto state = m_state.load();
    if (!isRunning(state) || isNoReply(state))
        return;
    // Before the part's first packet left, or of another kind: it answers something else.
    if (m_partSent == 0 || arrivedMs <= m_partStartedMs || !answers(m_inFlightType, reply.kind))
        return;
    if (state == State::quieting)
    {
        m_quietSinceMs = juce::jmax(m_quietSinceMs, arrivedMs);
        return;
    }
    // The protocol numbers nothing, so answers are counted: one packet is in flight at most, and
    // one that left after this reply arrived cannot be what it answers.
    const int sentBefore = m_partSent - (arrivedMs <= m_sentAtMs ? 1 : 0);
    if (++m_partAnswers > sentBefore)
    {
        answeredTwice(arrivedMs);
        return;
    }
    if (!isAwaitingAnswer(state))
        return;
    if (reply.code != 0)
    {
        m_outcome.reason = UpdateOutcome::Reason::refused;
        endOfUpdate(false);
        return;
    }
    sendNext();
}

void UpdateController::answeredTwice(double arrivedMs)
{
    m_bAnsweredTwice = true;
    // Only a boot-loader part still being written can start over; after its last packet the pedal
    // may already be restarting, and the application's part has no second run.
    if (!isBootLoaderPacket(m_inFlightType) || m_state.load() != State::awaitingAnswer ||
        m_bootLoaderRestarts >= maxBootLoaderRestarts)
    {
        m_outcome.reason = UpdateOutcome::Reason::answeredTwice;
        endOfUpdate(false);
        return;
    }
    moveTo(State::quieting);
    m_quietSinceMs = arrivedMs;
}

void UpdateController::awaitNewFirmware()
{
    moveTo(isNoReply(m_state.load()) ? State::noReplyAwaitingNewFirmware : State::awaitingNewFirmware);
    // A pedal that stays on its ports is asked at once; one in its boot loader restarts first
    // and is asked when it is back (the controller follows it).
    if (!IFirmwareHost::isBootLoaderName(host.getCurrentConnectedDeviceName()))
        queryFirmwareVersion();
}

void UpdateController::pedalCameBack(bool bootLoader)
{
    const juce::ScopedLock guard(m_lock);
    switch (m_state.load())
    {
    case State::idle:
    case State::noReplyStarting:
        return;
    case State::awaitingNewFirmware:
    case State::noReplyAwaitingNewFirmware:
        if (bootLoader)
        {
            m_outcome.reason = UpdateOutcome::Reason::notBooted;
            endOfUpdate(false);
            return;
        }
        m_stageStartedMs = nowMs();
        queryFirmwareVersion();
        return;
    case State::pausing:
        // Packets sent while it was away are lost, and a no-reply pedal cannot say which.
        m_outcome.reason = UpdateOutcome::Reason::pedalLeft;
        endOfUpdate(false);
        return;
    case State::awaitingRestartAnswer:
    case State::awaitingBootLoader:
        if (!bootLoader)
        {
            m_outcome.reason = UpdateOutcome::Reason::noBootLoader;
            endOfUpdate(false);
            return;
        }
        // Its restart is the answer to the restart command.
        beginPart();
        sendNext();
        return;
    case State::starting: // never outside the lock
    case State::quieting:
    case State::awaitingAnswer:
        break;
    }
    if (bootLoader)
    {
        // What the boot loader had is half-written: it starts over from its first packet.
        restartBootLoaderPart(UpdateOutcome::Reason::tooManyRestarts);
        return;
    }
    const bool awaiting = m_state.load() == State::awaitingAnswer;
    if (awaiting && !isBootLoaderPacket(m_inFlightType))
    {
        // Back on its normal ports before the restart: the packet in flight goes again.
        m_sentAtMs = nowMs();
        ++m_partSent;
        sendCounted(m_inFlightPosition);
        return;
    }
    // Back on its normal ports while a boot-loader packet awaited its answer: that answer never
    // came, whatever the pedal now runs.
    m_outcome.reason = awaiting ? UpdateOutcome::Reason::noAnswer : UpdateOutcome::Reason::unplugged;
    endOfUpdate(false);
}

void UpdateController::restartBootLoaderPart(UpdateOutcome::Reason whenExhausted)
{
    if (++m_bootLoaderRestarts > maxBootLoaderRestarts)
    {
        m_outcome.reason = whenExhausted;
        endOfUpdate(false);
        return;
    }
    m_queue.clear();
    const auto& packets = m_image.packets();
    for (std::size_t i = 0; i < packets.size(); ++i)
        if (isBootLoaderPacket(packets[i].type))
            m_queue.push_back(i);
    beginPart();
    sendNext();
}

void UpdateController::fail(UpdateOutcome::Reason reason)
{
    const juce::ScopedLock guard(m_lock);
    if (!isUpdating())
        return;
    if (m_outcome.reason == UpdateOutcome::Reason::none)
        m_outcome.reason = reason;
    endOfUpdate(false);
}

int UpdateController::replyTimeout() const
{
    const auto fromModel = host.getCurrentConnectedDeviceConfigParam().replyTimeoutMs;
    return fromModel > 0 ? fromModel : replyTimeoutMs.load();
}

void UpdateController::checkDeadlines(double now)
{
    const juce::ScopedLock guard(m_lock);
    const auto state = m_state.load();
    if (!isRunning(state))
        return;
    if (state == State::quieting)
    {
        if (now - m_quietSinceMs > answersQuietMs)
            restartBootLoaderPart(UpdateOutcome::Reason::answeredTwice);
        return;
    }
    // A long message still going out: what follows it is timed from the end of its transfer.
    if (host.isSendingWholeSysEx())
    {
        m_transferSeenMs = now;
        return;
    }
    const double sentAt = std::max(m_sentAtMs, m_transferSeenMs);
    const double stageStarted = std::max(m_stageStartedMs, m_transferSeenMs);
    const double restartWait = host.getBootLoaderWaitMs() + replyTimeout();
    // A pedal whose ports went answers nothing: the host's wait for it ends the update as an unplug.
    if (isAwaitingAnswer(state) && now - sentAt > replyTimeout() && !host.isPedalAway())
        m_outcome.reason = UpdateOutcome::Reason::noAnswer;
    else if (state == State::awaitingBootLoader && now - stageStarted > restartWait)
        m_outcome.reason = UpdateOutcome::Reason::noBootLoader;
    else if (stageShown(state) == UpdateOutcome::Stage::restartingIntoNewFirmware &&
             now - stageStarted > restartWait + (isNoReply(state) ? noReplyPauseMs.load() : 0))
        m_outcome.reason = UpdateOutcome::Reason::notBooted;
    else
        return;
    // Nothing more goes out: the update is over and the box says why.
    endOfUpdate(false);
}

void UpdateController::updateFirmwareForNoReply()
{
    for (;;)
    {
        if (!fillQueueFromFileChooserIfIdle())
        {
            // No file: asking again every tick would never end.
            const juce::ScopedLock guard(m_lock);
            if (m_state.load() == State::noReplyStarting)
                moveTo(State::idle);
            return;
        }
        {
            const juce::ScopedLock guard(m_lock);
            const auto state = m_state.load();
            if (!isNoReply(state))
            {
                // Reset while the chooser was open: the file chosen meanwhile is not sent.
                if (!isRunning(state))
                {
                    m_queue.clear();
                    m_nTotalMessageCount = 0;
                }
                return;
            }
            if (state == State::noReplyStarting)
                begin();
            if (m_queue.empty())
                return; // the last pause is over: the pedal's version ends the update
            const auto position = m_queue.front();
            m_queue.pop_front();
            if (!m_queue.empty() || m_nTotalMessageCount != 1)
                setProgressFromQueue();
            moveTo(State::pausing);
            sendCounted(position);
            if (m_queue.empty())
                awaitNewFirmware();
        }
        // The lock is free during the pause, so a reset need not wait for it.
        m_pauseInterrupted.wait(noReplyPauseMs);
        if (threadShouldExit() || !isNoReply(m_state.load()))
            return;
    }
}

void UpdateController::sendCounted(std::size_t position)
{
    const auto& packet = m_image.packets()[position];
    ++m_nSentCount;
    if (isNoReply(m_state.load()) || isBootLoaderPacket(packet.type))
        m_bWroteFirmware = true;
    host.sendMidiMessageNow(packet.message);
}

void UpdateController::endOfUpdate(bool completed)
{
    const juce::ScopedLock guard(m_lock);
    m_fProgress = 0.0f;
    const auto state = m_state.load();
    if (isRunning(state))
    {
        m_outcome.total = m_nTotalMessageCount;
        m_outcome.packet = m_nTotalMessageCount - static_cast<int>(m_queue.size());
        m_outcome.stage = stageShown(state);
        // Success only from evidence: everything went out, the end was reached rather than cut
        // short, and at least one message reached the pedal.
        const bool succeeded = completed && m_queue.empty() && m_nSentCount > 0;
        // Once the pedal answered twice, whatever ended the update may rest on a false answer.
        if (!succeeded && m_bAnsweredTwice && m_outcome.reason != UpdateOutcome::Reason::cancelled)
            m_outcome.reason = UpdateOutcome::Reason::answeredTwice;
        if (!succeeded && m_outcome.reason == UpdateOutcome::Reason::none)
            m_outcome.reason = UpdateOutcome::Reason::unplugged;
        m_status =
            succeeded ? Stompdeck::FirmwareUpdateStatus::Succeeded : Stompdeck::FirmwareUpdateStatus::Failed;
        // Written now, not when the screens hear of it: an update cut off by a quit leaves its line too.
        if (!succeeded)
            juce::Logger::writeToLog("Firmware update failed: " + m_outcome.failureText());
        triggerAsyncUpdate();
    }
    moveTo(State::idle);
    m_pauseInterrupted.signal();
}

void UpdateController::resetUpdateOriginalState()
{
    // A reset cuts an update short, even after its last message: the final reply or the final
    // pause had not come yet.
    endOfUpdate(false);
    {
        const juce::ScopedLock guard(m_lock);
        m_queue.clear();
        m_image = {};
        m_nTotalMessageCount = 0;
    }
    m_pauseInterrupted.signal();
}

float UpdateController::getProgress()
{
    // A one-message no-reply image has no steps to show: the bar creeps during its pause.
    if (m_state.load() == State::noReplyAwaitingNewFirmware && m_nTotalMessageCount.load() == 1)
    {
        auto current = m_fProgress.load();
        while (!m_fProgress.compare_exchange_weak(current, current + (1.0f - current) / 100.0f))
        {
        }
    }
    return juce::jlimit(0.0f, 1.0f, m_fProgress.load());
}
