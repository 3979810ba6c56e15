// Parameters, patterns, the pedal's replies and the firmware operations of the controller.
#include "Controller/CoreController.h"

#include "Firmware/KeptImage.h"
#include "Firmware/UpdateController.h"
#include "Protocol/MidiMessageBuild.h"
#include "Protocol/PedalReply.h"

namespace
{
// Lets through only SysEx and controller messages. Anything else a builder hands back, such as an
// empty message, is dropped before it reaches the connection.
bool isSendable(const juce::MidiMessage& message)
{
    return message.isSysEx() || message.isController();
}
} // namespace

// With one entry, controls[0] is the control. With more, controls[1] is passed first and
// controls[0] second, and further entries are ignored. True means at least one message was handed
// to sendMidiMessageNow, not that it went out: without a connection that call does nothing.
bool CoreController::setControlChangeParameter(const juce::Array<int>& controls, const double& value)
{
    if (getCurrentConnectedDeviceName().isEmpty() || controls.isEmpty())
        return false;
    // Truncated toward zero; values no int can hold are clamped rather than undefined.
    const double clamped = std::isfinite(value) ? juce::jlimit(-2147483648.0, 2147483647.0, value) : 0.0;
    // So 63.9 is sent as 63 and -2.7 as -2, while NaN and the infinities have already become 0. A
    // float holds whole numbers exactly only up to 16777216; 16777217 would be sent as 16777216.
    const auto sent = static_cast<float>(static_cast<int>(clamped));
    auto* build = MidiMessageBuild::getInstance();

    juce::Array<juce::MidiMessage> messages;
    if (controls.size() == 1)
        messages.add(build->createCCMesageForDeviceWithControlAndValue(controls[0], sent));
    else
        messages = build->createCCMesageForDeviceWithControlAndValue(controls[1], controls[0], sent);

    bool any = false;
    for (const auto& message : messages)
    {
        if (isSendable(message))
        {
            sendMidiMessageNow(message);
            any = true;
        }
    }
    return any;
}

void CoreController::sendMidiMessageNow(const juce::MidiMessage& message)
{
    // The local shared pointer keeps this connection alive until the send returns, even if the
    // current one is replaced meanwhile.
    if (const auto connection = getCurrentConnection(); connection != nullptr)
        connection->sendMidiMessage(message);
}

bool CoreController::isSendingWholeSysEx() const
{
    const auto connection = getCurrentConnection();
    return connection != nullptr && connection->isSendingWholeSysEx();
}

void CoreController::connectedDeviceConfigParamUpdate(Stompdeck::DeviceConfigParams params)
{
    // The caller's copy was made when the argument was passed, so the spin lock is held only for
    // the move and readers on other threads spin briefly.
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    m_currentDeviceConfigParams = std::move(params);
}

void CoreController::writePatternEditData(const Stompdeck::PatterAnimationData& data)
{
    if (getCurrentConnectedDeviceName().isEmpty())
        return;
    const auto message =
        MidiMessageBuild::getInstance()->patternWrite(getCurrentConnectedDeviceConfigParam(), data);
    if (!isSendable(message))
        return;
    sendMidiMessageNow(message);
    patternAwaitingAnswer = data.number;
}

void CoreController::readPatternEditData(const unsigned char& index)
{
    if (getCurrentConnectedDeviceName().isEmpty())
        return;
    const auto message =
        MidiMessageBuild::getInstance()->patternRead(getCurrentConnectedDeviceConfigParam(), index);
    if (isSendable(message))
        sendMidiMessageNow(message);
}

void CoreController::handleSysexMessage(const juce::MidiMessage& message)
{
    const auto reply = Stompdeck::decodePedalReply(
        {message.getRawData(), static_cast<size_t>(std::max(0, message.getRawDataSize()))},
        getCurrentConnectedDeviceConfigParam());
    if (!reply)
        return;

    using Kind = Stompdeck::PedalReply::Kind;
    const bool updating = m_pUpdateController != nullptr && m_pUpdateController->isUpdating();
    switch (reply->kind)
    {
    case Kind::bootLoader:
        if (updating && isBootLoaderModeByDeviceName(getCurrentConnectedDeviceName()))
            m_pUpdateController->replyReceived(*reply, message.getTimeStamp());
        break;
    case Kind::acknowledgement:
        if (updating)
            m_pUpdateController->replyReceived(*reply, message.getTimeStamp());
        break;
    case Kind::version:
        if (m_pUpdateController != nullptr)
            m_pUpdateController->setFirmwareVersionCode(reply->version[0], reply->version[1],
                                                        reply->version[2], reply->version[3],
                                                        message.getTimeStamp());
        versionsRead[versionKey(m_currentIdentity, m_strCurrentInputIdentifier)] = reply->versionText();
        if (m_pNoticeReceiver != nullptr)
            m_pNoticeReceiver->firmwareVersionResponse(reply->versionText());
        break;
    case Kind::patternWritten:
        // Stored: its edits are the pedal's now.
        if (reply->status == 0)
            forgetUnsentPatterns();
        patternAwaitingAnswer.reset();
        if (m_pNoticeReceiver != nullptr)
            m_pNoticeReceiver->writePatternDeviceReply(reply->status);
        break;
    case Kind::patternRead:
        if (m_pNoticeReceiver != nullptr)
            m_pNoticeReceiver->readPatternDeviceReply(reply->status, reply->decodedPattern());
        break;
    case Kind::other:
        break;
    }
}

UpdateController* CoreController::engineForCurrentDevice() const
{
    return getCurrentConnectedDeviceName().isNotEmpty() ? m_pUpdateController.get() : nullptr;
}

void CoreController::startUpdateFirmware()
{
    if (auto* engine = engineForCurrentDevice())
        engine->updateFirmware();
}

void CoreController::keepFile(const Stompdeck::UpdateImage& image)
{
    // The kept image itself, when resuming, stays as it is.
    if (m_pKeptImages != nullptr && image.file().getParentDirectory() == m_pKeptImages->getFolder())
    {
        keptModel = getCurrentConnectedDeviceConfigParam().deviceName;
        keptPedal = keptForModel ? juce::String() : keptPedalKey();
        return;
    }
    keepImage(image.bytes(), image.name());
}

void CoreController::keepItems(const juce::Array<Stompdeck::FirmwareItem>& items)
{
    // Only the first item is kept, and nothing at all when the list is empty or that item has no
    // data.
    if (!items.isEmpty() && items.getReference(0).data != nullptr)
    {
        // The label is the file name at the end of the item's URL; the fixed text stands in when
        // there is none.
        const auto name = juce::URL(items.getReference(0).url).getFileName();
        keepImage(*items.getReference(0).data,
                  name.isNotEmpty() ? name : juce::String("the downloaded firmware"));
    }
}

void CoreController::startUpdateFirmware(const juce::File& file)
{
    startUpdateFirmware(Stompdeck::UpdateImage::read(file));
}

void CoreController::startUpdateFirmware(const Stompdeck::UpdateImage& image)
{
    // An image that yields nothing starts nothing: the engine would otherwise ask for a file itself.
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->load(image))
    {
        keepFile(image);
        beginHistory(image);
        engine->updateFirmware();
    }
}

bool CoreController::startUpdateFirmware(juce::Array<Stompdeck::FirmwareItem> items)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->setFirmwareFilesData(items))
    {
        keepItems(items);
        beginHistory(items);
        engine->updateFirmware();
        return true;
    }
    return false;
}

void CoreController::startUpdateFirmwareWithNoReplyFromDevice(const juce::File& file)
{
    startUpdateFirmwareWithNoReplyFromDevice(Stompdeck::UpdateImage::read(file));
}

void CoreController::startUpdateFirmwareWithNoReplyFromDevice(const Stompdeck::UpdateImage& image)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->load(image))
    {
        keepFile(image);
        beginHistory(image);
        engine->startNoReplyUpdate();
    }
}

bool CoreController::startUpdateFirmwareWithNoReplyFromDevice(juce::Array<Stompdeck::FirmwareItem> items)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->setFirmwareFilesData(items))
    {
        keepItems(items);
        beginHistory(items);
        engine->startNoReplyUpdate();
        return true;
    }
    return false;
}

// Returns an empty string when no chooser is set or the user cancels. Off the message thread it
// blocks until the dialog closes, so the caller must not hold a lock the message thread needs.
juce::String CoreController::chooseSyxFile()
{
    // A copy of the shared pointer, so the chooser outlives its dialog even if setFileChooser
    // replaces it meanwhile.
    auto chooser = m_pFileChooser;
    if (chooser == nullptr)
        return {};
    juce::String result;
    const auto browse = [&chooser, &result]
    {
        if (chooser->browseForFileToOpen())
            result = chooser->getResult();
    };
    // A dialog belongs on the message thread, whoever asks.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        browse();
    else
        juce::MessageManager::getInstance()->callFunctionOnMessageThread(
            [](void* f) -> void*
            {
                (*static_cast<decltype(browse)*>(f))();
                // The path travels back through result, not through this return value. Capturing
                // locals by reference works because callFunctionOnMessageThread waits until the
                // function has run.
                return nullptr;
            },
            const_cast<void*>(static_cast<const void*>(&browse)));
    return result;
}

void CoreController::firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status)
{
    m_nFirmwareUpdateStatus = static_cast<std::int32_t>(status);
    if (status == Stompdeck::FirmwareUpdateStatus::Succeeded ||
        status == Stompdeck::FirmwareUpdateStatus::Failed)
        endHistory(status == Stompdeck::FirmwareUpdateStatus::Succeeded);
    // Kept until the pedal is back on its new firmware; after anything else it can be resumed.
    if (status == Stompdeck::FirmwareUpdateStatus::Succeeded && keptModel.isNotEmpty() &&
        m_pKeptImages != nullptr)
    {
        m_pKeptImages->remove(keptModel, keptPedal);
        keptModel = {};
        keptPedal = {};
        keptForModel = false;
    }
    // The view holds the new status before anyone hears of it.
    updateWatch.refresh();
    if (m_pNoticeReceiver != nullptr)
        m_pNoticeReceiver->firmwareUpdateStatusChanged(status);
}

void CoreController::stopUpdate(UpdateOutcome::Reason reason)
{
    if (m_pUpdateController != nullptr && m_pUpdateController->isUpdating())
        m_pUpdateController->fail(reason);
}

void CoreController::expectVersion(const juce::String& expected, const juce::String& before)
{
    if (m_pUpdateController != nullptr)
        m_pUpdateController->setExpectedVersion(expected, before);
}

std::array<int, 4> CoreController::getFirmwareVersionCode() const
{
    return m_pUpdateController != nullptr ? m_pUpdateController->getFirmwareVersionCode()
                                          : std::array<int, 4>{0, 0, 0, 0};
}

void CoreController::setUpdateWaits(int noReplyPauseMs, int replyTimeoutMs)
{
    if (m_pUpdateController == nullptr)
        return;
    m_pUpdateController->noReplyPauseMs = noReplyPauseMs;
    m_pUpdateController->replyTimeoutMs = replyTimeoutMs;
}

int CoreController::longestUpdateWaitMs() const
{
    const int engineWaits = m_pUpdateController != nullptr
                                ? m_pUpdateController->replyTimeout() + m_pUpdateController->noReplyPauseMs
                                : 0;
    return getBootLoaderWaitMs() + engineWaits;
}

juce::Array<MidiPortMatch::Pair> CoreController::currentPortPairs() const
{
    return m_pMidiDeviceManager != nullptr ? m_pMidiDeviceManager->getCurrentPairs()
                                           : juce::Array<MidiPortMatch::Pair>();
}
