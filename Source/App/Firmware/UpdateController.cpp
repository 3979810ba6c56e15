#include "Firmware/UpdateController.h"

#include "Protocol/MidiMessageBuild.h"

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
        wait(200);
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

void UpdateController::setFirmwareVersionCode(int code, int major, int minor, int patch)
{
    {
        const juce::SpinLock::ScopedLockType guard(m_versionLock);
        m_firmwareVersionCode = {code, major, minor, patch};
    }
    sendChangeMessage();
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

bool UpdateController::loadFirmwareFile2Cache(const juce::File& file)
{
    const juce::ScopedLock guard(m_lock);
    m_messageQueue = MidiMessageBuild::getInstance()->parseSysExMessages(file);
    if (!m_messageQueue.empty())
        m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    return !m_messageQueue.empty();
}

bool UpdateController::setFirmwareFilesData(const juce::Array<Stompdeck::FirmwareItem>& items)
{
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
    m_status = Stompdeck::FirmwareUpdateStatus::Updating;
    triggerAsyncUpdate();
    m_bUpdating = true;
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

    auto* build = MidiMessageBuild::getInstance();
    while (!m_messageQueue.empty())
    {
        const auto message = m_messageQueue.front();
        m_messageQueue.pop_front();
        setProgressFromQueue();
        const auto type = build->getPacketTypeFromMidiMessage(message);
        if (IFirmwareHost::isBootLoaderName(host.getCurrentConnectedDeviceName()))
        {
            if (type == 0x0A || type == 0x0B)
            {
                sendCounted(message);
                return;
            }
            continue; // skipped until a boot-loader packet goes out
        }
        if (type == 0x0A || type == 0x0B)
        {
            // A boot-loader packet waits for the boot loader: the acknowledgement of the restart
            // command must not throw away the first packet of the new firmware.
            m_messageQueue.push_front(message);
            setProgressFromQueue();
            return;
        }
        if ((type == 0x03 && build->getSubPacketTypeFromMidiMessage(message) == 0x30) || type == 0x04 ||
            type == 0x06 || type == 0x08)
            sendCounted(message);
        return;
    }
    // Reached on a trigger: the reply to the last message sent, or the hand-over to the boot
    // loader finding nothing more to send.
    endOfUpdate(true);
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
                m_messageQueue.clear();
                m_nTotalMessageCount = 0;
                return;
            }
            beginIfIdle();
            if (m_messageQueue.empty())
            {
                // The pause after the last message is over: that is the end of a no-reply update.
                endOfUpdate(true);
                return;
            }
            const auto message = m_messageQueue.front();
            m_messageQueue.pop_front();
            if (!m_messageQueue.empty() || m_nTotalMessageCount != 1)
                setProgressFromQueue();
            else
                m_bSimulatedProgress = true;
            sendCounted(message);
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
    host.sendMidiMessageNow(message);
}

void UpdateController::endOfUpdate(bool completed)
{
    m_bNoReply = false;
    m_bSimulatedProgress = false;
    m_fProgress = 0.0f;
    if (m_bUpdating.load())
    {
        {
            const juce::ScopedLock guard(m_lock);
            // Success only from evidence: everything went out, the end was reached rather than
            // cut short, and at least one message reached the pedal.
            const bool succeeded = completed && m_messageQueue.empty() && m_nSentCount > 0;
            m_status = succeeded ? Stompdeck::FirmwareUpdateStatus::Succeeded
                                 : Stompdeck::FirmwareUpdateStatus::Failed;
        }
        triggerAsyncUpdate();
    }
    m_bUpdating = false;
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
