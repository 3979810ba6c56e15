#include "Firmware/UpdateController.h"

#include "Controller/CoreController.h"
#include "Protocol/MidiMessageBuild.h"

UpdateController::UpdateController() : juce::Thread("UpdateController")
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
    CoreController::getInstance()->firmwareUpdateStatusChanged(status);
}

void UpdateController::queryFirmwareVersion()
{
    auto* controller = CoreController::getInstance();
    const auto params = controller->getCurrentConnectedDeviceConfigParam();
    controller->sendMidiMessageNow(MidiMessageBuild::getInstance()->buildSysexMessage_PKT(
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
    m_messageQueue = CoreController::getInstance()->parseSysExMessages(file);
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

    m_rawMessages.clear();
    std::vector<std::uint8_t> buffer;
    bool inMessage = false;
    const auto* bytes = static_cast<const std::uint8_t*>(first.data->getData());
    for (size_t i = 0; i < first.data->getSize(); ++i)
    {
        const auto byte = bytes[i];
        if (byte == 0xF0)
        {
            buffer.assign(1, 0xF0);
            inMessage = true;
        }
        else if (byte == 0xF7)
        {
            // Bytes before the first F0 never form a message of their own.
            if (inMessage)
            {
                buffer.push_back(0xF7);
                m_rawMessages.push_back(buffer);
            }
        }
        else if (inMessage)
        {
            buffer.push_back(byte);
        }
    }

    const juce::ScopedLock guard(m_lock);
    if (!m_rawMessages.empty())
    {
        m_messageQueue.clear();
        for (const auto& raw : m_rawMessages)
            m_messageQueue.push_back(MidiMessageBuild::getInstance()->buildSysexMessage_Raw(raw));
    }
    if (!m_messageQueue.empty())
        m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    return !m_messageQueue.empty();
}

bool UpdateController::fillQueueFromFileChooserIfIdle()
{
    if (!m_messageQueue.empty() || m_bUpdating.load())
        return true;
    auto* controller = CoreController::getInstance();
    const auto path = controller->chooseSyxFile();
    if (path.isEmpty())
        return false;
    m_messageQueue = controller->parseSysExMessages(juce::File(path));
    m_nTotalMessageCount = static_cast<int>(m_messageQueue.size());
    return true;
}

void UpdateController::beginIfIdle()
{
    if (m_bUpdating.load())
        return;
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
    const juce::ScopedLock guard(m_lock);
    if (!fillQueueFromFileChooserIfIdle())
        return;
    beginIfIdle();

    auto* controller = CoreController::getInstance();
    auto* build = MidiMessageBuild::getInstance();
    while (!m_messageQueue.empty())
    {
        const auto message = m_messageQueue.front();
        m_messageQueue.pop_front();
        setProgressFromQueue();
        const auto type = build->getPacketTypeFromMidiMessage(message);
        if (CoreController::isBootLoaderModeByDeviceName(controller->getCurrentConnectedDeviceName()))
        {
            if (type == 0x0A || type == 0x0B)
            {
                controller->sendMidiMessageNow(message);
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
            controller->sendMidiMessageNow(message);
        return;
    }
    endOfUpdate();
}

void UpdateController::updateFirmwareForNoReply()
{
    auto* controller = CoreController::getInstance();
    for (;;)
    {
        {
            const juce::ScopedLock guard(m_lock);
            if (!fillQueueFromFileChooserIfIdle())
            {
                m_bNoReply = false; // no file: asking again every tick would never end
                return;
            }
            beginIfIdle();
            if (m_messageQueue.empty())
            {
                endOfUpdate();
                return;
            }
            const auto message = m_messageQueue.front();
            m_messageQueue.pop_front();
            if (!m_messageQueue.empty() || m_nTotalMessageCount != 1)
                setProgressFromQueue();
            else
                m_bSimulatedProgress = true;
            controller->sendMidiMessageNow(message);
        }
        // The lock is free during the pause, so a reset need not wait for it.
        m_pauseInterrupted.wait(noReplyPauseMs);
        if (threadShouldExit() || !m_bNoReply.load())
            return;
    }
}

void UpdateController::endOfUpdate()
{
    m_bNoReply = false;
    m_bSimulatedProgress = false;
    m_fProgress = 0.0f;
    if (m_bUpdating.load())
    {
        {
            const juce::ScopedLock guard(m_lock);
            m_status = m_messageQueue.empty() ? Stompdeck::FirmwareUpdateStatus::Succeeded
                                              : Stompdeck::FirmwareUpdateStatus::Failed;
        }
        triggerAsyncUpdate();
    }
    m_bUpdating = false;
}

void UpdateController::resetUpdateOriginalState()
{
    endOfUpdate();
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
