#include "Firmware/UpdateController.h"

#include "Protocol/MidiMessageBuild.h"

#include <utility>

namespace
{
bool isBootLoaderPacket(int type)
{
    return type == 0x0A || type == 0x0B;
}

// Whether a reply of that type answers a packet of sentType.
bool answers(int sentType, int type)
{
    return isBootLoaderPacket(sentType) ? type == 0x01 : (type == 0x03 || type == 0x05 || type == 0x07);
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

void UpdateController::run()
{
    while (!threadShouldExit())
    {
        if (m_bNoReply.load())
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
    const auto params = host.getCurrentConnectedDeviceConfigParam();
    host.sendMidiMessageNow(MidiMessageBuild::getInstance()->buildSysexMessage_PKT(
        params.protocol, params.modelId(0), params.modelId(1), params.modelId(2), {0x00}, 0x08));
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
    if (m_bUpdating.load() && m_stage.load() == UpdateOutcome::Stage::restartingIntoNewFirmware &&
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
    return static_cast<int>(m_messageQueue.size());
}

UpdateOutcome UpdateController::getOutcome() const
{
    const juce::ScopedLock guard(m_lock);
    auto outcome = m_outcome;
    if (m_bUpdating.load())
    {
        outcome.total = m_nTotalMessageCount;
        outcome.packet = m_nTotalMessageCount - static_cast<int>(m_messageQueue.size());
    }
    return outcome;
}

void UpdateController::setExpectedVersion(const juce::String& version, const juce::String& versionBefore)
{
    const juce::ScopedLock guard(m_lock);
    if (m_bUpdating.load())
        return;
    m_pendingExpectedVersion = version;
    m_pendingVersionBefore = versionBefore;
}

bool UpdateController::loadFirmwareFile2Cache(const juce::File& file)
{
    const juce::ScopedLock guard(m_lock);
    if (m_bUpdating.load())
        return false;              // one image at a time: the running update keeps its own
    m_pendingExpectedVersion = {}; // a file says nothing of its version
    m_messageQueue = MidiMessageBuild::getInstance()->parseSysExMessages(file);
    if (!m_messageQueue.empty())
        m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    return !m_messageQueue.empty();
}

bool UpdateController::setFirmwareFilesData(const juce::Array<Stompdeck::FirmwareItem>& items)
{
    if (isUpdating())
        return false;
    if (items.isEmpty())
    {
        const juce::ScopedLock guard(m_lock);
        return !m_messageQueue.empty();
    }
    const auto& first = items.getReference(0);
    // Only a complete download that passed its check may reach the pedal.
    if (first.downloaded != 1 || first.data == nullptr)
        return false;

    // The same splitter as files on disk: bytes between messages never reach the pedal.
    auto messages =
        MidiMessageBuild::getInstance()->parseSysExMessages(first.data->getData(), first.data->getSize());
    const juce::ScopedLock guard(m_lock);
    if (m_bUpdating.load())
        return false;
    if (!messages.empty())
        m_messageQueue = std::move(messages);
    if (!m_messageQueue.empty())
        m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    return !m_messageQueue.empty();
}

bool UpdateController::fillQueueFromFileChooserIfIdle()
{
    {
        const juce::ScopedLock guard(m_lock);
        if (!m_messageQueue.empty() || m_bUpdating.load())
            return true;
    }
    // The chooser runs on the message thread: the lock stays free meanwhile, or a message-thread
    // call that takes it (a second start, a reset) would wait for us while we wait for it.
    const auto path = host.chooseSyxFile();
    if (path.isEmpty())
        return false;
    auto messages = MidiMessageBuild::getInstance()->parseSysExMessages(juce::File(path));
    // A file with nothing to send starts nothing: an update that sends nothing cannot succeed.
    if (messages.empty())
        return false;
    const juce::ScopedLock guard(m_lock);
    if (m_messageQueue.empty() && !m_bUpdating.load())
    {
        m_pendingExpectedVersion = {}; // a file says nothing of its version
        m_messageQueue = std::move(messages);
        m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    }
    return true;
}

void UpdateController::beginIfIdle()
{
    if (m_bUpdating.load())
        return;
    m_nSentCount = 0;
    m_bWroteFirmware = false;
    m_bAwaiting = false;
    m_bootLoaderRestarts = 0;
    m_bAnsweredTwice = false;
    beginPart();
    m_image.assign(m_messageQueue.begin(), m_messageQueue.end());
    m_outcome = {};
    m_outcome.expectedVersion = std::exchange(m_pendingExpectedVersion, {});
    m_outcome.versionBefore = std::exchange(m_pendingVersionBefore, {});
    setStage(UpdateOutcome::Stage::writing);
    m_status = Stompdeck::FirmwareUpdateStatus::Updating;
    triggerAsyncUpdate();
    m_bUpdating = true;
}

void UpdateController::beginPart()
{
    m_partSent = 0;
    m_partAnswers = 0;
    m_bQuieting = false;
}

void UpdateController::setStage(UpdateOutcome::Stage stage)
{
    if (m_stage.load() != stage)
        m_stageStartedMs = nowMs();
    m_stage = stage;
}

void UpdateController::setProgressFromQueue()
{
    if (m_nTotalMessageCount > 0)
        m_fProgress = static_cast<float>(m_nTotalMessageCount - static_cast<int>(m_messageQueue.size())) /
                      static_cast<float>(m_nTotalMessageCount);
}

void UpdateController::updateFirmware()
{
    if (!fillQueueFromFileChooserIfIdle())
        return;
    const juce::ScopedLock guard(m_lock);
    beginIfIdle();
    // One packet in flight at most, and nothing once the last one is out.
    if (m_bAwaiting || m_bNoReply.load() || m_stage.load() == UpdateOutcome::Stage::restartingIntoNewFirmware)
        return;
    sendNext();
}

void UpdateController::sendNext()
{
    auto* build = MidiMessageBuild::getInstance();
    const bool bootLoader = IFirmwareHost::isBootLoaderName(host.getCurrentConnectedDeviceName());
    while (!m_messageQueue.empty())
    {
        const auto message = m_messageQueue.front();
        const auto type = build->getPacketTypeFromMidiMessage(message);
        if (!bootLoader && isBootLoaderPacket(type))
        {
            // A boot-loader packet waits for the boot loader: the acknowledgement of the restart
            // command must not throw away the first packet of the new firmware.
            setStage(UpdateOutcome::Stage::restartingIntoBootLoader);
            return;
        }
        m_messageQueue.pop_front();
        setProgressFromQueue();
        const bool restart =
            !bootLoader && type == 0x03 && build->getSubPacketTypeFromMidiMessage(message) == 0x30;
        const bool taken =
            bootLoader ? isBootLoaderPacket(type) : (restart || type == 0x04 || type == 0x06 || type == 0x08);
        if (!taken)
            continue; // never reaches a pedal in this mode
        setStage(restart ? UpdateOutcome::Stage::restartingIntoBootLoader : UpdateOutcome::Stage::writing);
        m_bAwaiting = true;
        m_inFlightType = type;
        m_inFlightIsRestart = restart;
        m_sentAtMs = nowMs(); // before it goes: the answer may come before the send returns
        if (m_partSent++ == 0)
            m_partStartedMs = m_sentAtMs;
        sendCounted(message);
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

void UpdateController::replyReceived(int type, double arrivedMs, int code)
{
    const juce::ScopedLock guard(m_lock);
    if (!m_bUpdating.load() || m_bNoReply.load())
        return;
    // Before the part's first packet left, or of another kind: it answers something else.
    if (m_partSent == 0 || arrivedMs <= m_partStartedMs || !answers(m_inFlightType, type))
        return;
    if (m_bQuieting)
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
    if (!m_bAwaiting)
        return;
    m_bAwaiting = false;
    if (code != 0)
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
    if (!isBootLoaderPacket(m_inFlightType) || m_stage.load() != UpdateOutcome::Stage::writing ||
        m_bootLoaderRestarts >= maxBootLoaderRestarts)
    {
        m_outcome.reason = UpdateOutcome::Reason::answeredTwice;
        endOfUpdate(false);
        return;
    }
    m_bAwaiting = false;
    m_bQuieting = true;
    m_quietSinceMs = arrivedMs;
}

void UpdateController::awaitNewFirmware()
{
    setStage(UpdateOutcome::Stage::restartingIntoNewFirmware);
    // A pedal that stays on its ports is asked at once; one in its boot loader restarts first
    // and is asked when it is back (the controller follows it).
    if (!IFirmwareHost::isBootLoaderName(host.getCurrentConnectedDeviceName()))
        queryFirmwareVersion();
}

void UpdateController::pedalCameBack(bool bootLoader)
{
    const juce::ScopedLock guard(m_lock);
    if (!m_bUpdating.load())
        return;
    const auto stage = m_stage.load();
    if (stage == UpdateOutcome::Stage::restartingIntoNewFirmware)
    {
        if (bootLoader)
        {
            m_outcome.reason = UpdateOutcome::Reason::notBooted;
            endOfUpdate(false);
            return;
        }
        m_stageStartedMs = nowMs();
        queryFirmwareVersion();
        return;
    }
    if (m_bNoReply.load())
    {
        // Packets sent while it was away are lost, and a no-reply pedal cannot say which.
        m_outcome.reason = UpdateOutcome::Reason::pedalLeft;
        endOfUpdate(false);
        return;
    }
    if (stage == UpdateOutcome::Stage::restartingIntoBootLoader && (!m_bAwaiting || m_inFlightIsRestart))
    {
        if (!bootLoader)
        {
            m_outcome.reason = UpdateOutcome::Reason::noBootLoader;
            endOfUpdate(false);
            return;
        }
        m_bAwaiting = false; // its restart is the answer to the restart command
        beginPart();
        sendNext();
        return;
    }
    if (bootLoader)
    {
        // What the boot loader had is half-written: it starts over from its first packet.
        restartBootLoaderPart(UpdateOutcome::Reason::tooManyRestarts);
        return;
    }
    if (m_bAwaiting && !isBootLoaderPacket(m_inFlightType))
    {
        // Back on its normal ports before the restart: the packet in flight goes again.
        const auto position =
            static_cast<size_t>(m_nTotalMessageCount - static_cast<int>(m_messageQueue.size()));
        if (position >= 1 && position <= m_image.size())
        {
            m_sentAtMs = nowMs();
            ++m_partSent;
            sendCounted(m_image[position - 1]);
            return;
        }
    }
    // Back on its normal ports while a boot-loader packet awaited its answer: that answer never
    // came, whatever the pedal now runs.
    m_outcome.reason = m_bAwaiting ? UpdateOutcome::Reason::noAnswer : UpdateOutcome::Reason::unplugged;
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
    auto* build = MidiMessageBuild::getInstance();
    m_messageQueue.clear();
    for (const auto& message : m_image)
        if (isBootLoaderPacket(build->getPacketTypeFromMidiMessage(message)))
            m_messageQueue.push_back(message);
    m_bAwaiting = false;
    beginPart();
    setStage(UpdateOutcome::Stage::writing);
    sendNext();
}

void UpdateController::fail(UpdateOutcome::Reason reason)
{
    const juce::ScopedLock guard(m_lock);
    if (!m_bUpdating.load())
        return;
    if (m_outcome.reason == UpdateOutcome::Reason::none)
        m_outcome.reason = reason;
    endOfUpdate(false);
}

int UpdateController::replyTimeout() const
{
    const auto fromModel = host.getCurrentConnectedDeviceConfigParam().replyTimeoutMs;
    return fromModel > 0 ? fromModel : replyTimeoutMs;
}

void UpdateController::checkDeadlines(double now)
{
    const juce::ScopedLock guard(m_lock);
    if (!m_bUpdating.load())
        return;
    const auto stage = m_stage.load();
    if (m_bQuieting)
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
    if (!m_bNoReply.load() && m_bAwaiting && now - sentAt > replyTimeout() && !host.isPedalAway())
        m_outcome.reason = UpdateOutcome::Reason::noAnswer;
    else if (stage == UpdateOutcome::Stage::restartingIntoBootLoader && !m_bAwaiting &&
             now - stageStarted > restartWait)
        m_outcome.reason = UpdateOutcome::Reason::noBootLoader;
    else if (stage == UpdateOutcome::Stage::restartingIntoNewFirmware &&
             now - stageStarted > restartWait + (m_bNoReply.load() ? noReplyPauseMs : 0))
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
            m_bNoReply = false; // no file: asking again every tick would never end
            return;
        }
        {
            const juce::ScopedLock guard(m_lock);
            if (!m_bNoReply.load())
            {
                // Reset while the chooser was open: the file chosen meanwhile is not sent.
                if (!m_bUpdating.load())
                {
                    m_messageQueue.clear();
                    m_nTotalMessageCount = 0;
                }
                return;
            }
            beginIfIdle();
            if (m_messageQueue.empty())
                return; // the last pause is over: the pedal's version ends the update
            const auto message = m_messageQueue.front();
            m_messageQueue.pop_front();
            if (!m_messageQueue.empty() || m_nTotalMessageCount != 1)
                setProgressFromQueue();
            else
                m_bSimulatedProgress = true;
            setStage(UpdateOutcome::Stage::writing);
            sendCounted(message);
            if (m_messageQueue.empty())
                awaitNewFirmware();
        }
        // The lock is free during the pause, so a reset need not wait for it.
        m_pauseInterrupted.wait(noReplyPauseMs);
        if (threadShouldExit() || !m_bNoReply.load())
            return;
    }
}

void UpdateController::sendCounted(const juce::MidiMessage& message)
{
    ++m_nSentCount;
    if (m_bNoReply.load() ||
        isBootLoaderPacket(MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(message)))
        m_bWroteFirmware = true;
    host.sendMidiMessageNow(message);
}

void UpdateController::endOfUpdate(bool completed)
{
    const juce::ScopedLock guard(m_lock);
    m_bNoReply = false;
    m_bSimulatedProgress = false;
    m_fProgress = 0.0f;
    if (m_bUpdating.load())
    {
        m_outcome.total = m_nTotalMessageCount;
        m_outcome.packet = m_nTotalMessageCount - static_cast<int>(m_messageQueue.size());
        m_outcome.stage = m_stage.load();
        // Success only from evidence: everything went out, the end was reached rather than cut
        // short, and at least one message reached the pedal.
        const bool succeeded = completed && m_messageQueue.empty() && m_nSentCount > 0;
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
    m_bAwaiting = false;
    m_bQuieting = false;
    m_stage = UpdateOutcome::Stage::idle;
    m_bUpdating = false;
    m_pauseInterrupted.signal();
}

void UpdateController::resetUpdateOriginalState()
{
    // A reset cuts an update short, even after its last message: the final reply or the final
    // pause had not come yet.
    endOfUpdate(false);
    {
        const juce::ScopedLock guard(m_lock);
        m_messageQueue.clear();
        m_nTotalMessageCount = 0;
    }
    m_pauseInterrupted.signal();
}

float UpdateController::getProgress()
{
    if (m_bSimulatedProgress.load())
    {
        auto current = m_fProgress.load();
        while (!m_fProgress.compare_exchange_weak(current, current + (1.0f - current) / 100.0f))
        {
        }
    }
    return juce::jlimit(0.0f, 1.0f, m_fProgress.load());
}
