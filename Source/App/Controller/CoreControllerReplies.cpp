// Parameters, patterns, the pedal's replies and the firmware operations of the controller.
#include "Controller/CoreController.h"

#include "Firmware/KeptImage.h"
#include "Firmware/UpdateController.h"
#include "Protocol/MidiMessageBuild.h"

namespace
{
bool isSendable(const juce::MidiMessage& message)
{
    return message.isSysEx() || message.isController();
}
} // namespace

bool CoreController::setControlChangeParameter(const juce::Array<int>& controls, const double& value)
{
    if (getCurrentConnectedDeviceName().isEmpty() || controls.isEmpty())
        return false;
    // Truncated toward zero; values no int can hold are clamped rather than undefined.
    const double clamped = std::isfinite(value) ? juce::jlimit(-2147483648.0, 2147483647.0, value) : 0.0;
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
    std::shared_ptr<MidiDeviceWrapper> connection;
    {
        const juce::SpinLock::ScopedLockType guard(deviceLock);
        connection = m_pMidiDeviceWrapper;
    }
    if (connection != nullptr)
        connection->sendMidiMessage(message);
}

void CoreController::connectedDeviceConfigParamUpdate(Stompdeck::DeviceConfigParams params)
{
    const juce::SpinLock::ScopedLockType guard(deviceLock);
    m_currentDeviceConfigParams = std::move(params);
}

void CoreController::writePatternEditData(const Stompdeck::PatterAnimationData& data)
{
    if (getCurrentConnectedDeviceName().isEmpty())
        return;
    const auto params = getCurrentConnectedDeviceConfigParam();
    auto* build = MidiMessageBuild::getInstance();
    const auto message =
        build->buildSysexMessageWithSubtype(params.modelId(0), params.modelId(1), params.modelId(2), 0x5E,
                                            0x00, build->transformFilterAnimationDataToSysExFormat(data), 0);
    if (isSendable(message))
        sendMidiMessageNow(message);
}

void CoreController::readPatternEditData(const unsigned char& index)
{
    if (getCurrentConnectedDeviceName().isEmpty())
        return;
    const auto params = getCurrentConnectedDeviceConfigParam();
    auto* build = MidiMessageBuild::getInstance();
    const auto message =
        build->buildSysexMessageWithSubtype(params.modelId(0), params.modelId(1), params.modelId(2), 0x5E,
                                            0x01, build->transform8bitTo7BitData({index}), 0);
    if (isSendable(message))
        sendMidiMessageNow(message);
}

void CoreController::handleSysexMessage(const juce::MidiMessage& message)
{
    const auto params = getCurrentConnectedDeviceConfigParam();
    const auto* b = message.getRawData();
    const int size = message.getRawDataSize();
    if (size < 10 || b[1] != 0x00 || b[2] != 0x66 || b[3] != 0x0D || b[4] != (params.modelId(0) & 0xFF) ||
        b[5] != (params.modelId(1) & 0xFF) || b[6] != (params.modelId(2) & 0xFF))
        return;

    const int t = params.protocol == 1 ? 7 : 8;
    // Bytes past the end read as 0: never outside the message.
    const auto at = [b, size](int index) -> int { return index < size ? b[index] : 0; };
    const int type = at(t);
    const bool updating = m_pUpdateController != nullptr && m_pUpdateController->isUpdating();
    // A byte between the type and the end of an update reply is its result code.
    const int code = size > t + 2 ? at(t + 1) : 0;

    switch (type)
    {
    case 0x01:
        if (updating && isBootLoaderModeByDeviceName(getCurrentConnectedDeviceName()))
            m_pUpdateController->replyReceived(type, message.getTimeStamp(), code);
        break;
    case 0x03:
    case 0x05:
    case 0x07:
        if (updating)
            m_pUpdateController->replyReceived(type, message.getTimeStamp(), code);
        break;
    case 0x09:
        if (m_pUpdateController != nullptr)
            m_pUpdateController->setFirmwareVersionCode(at(t + 1), at(t + 2), at(t + 3), at(t + 4),
                                                        message.getTimeStamp());
        if (m_pNoticeReceiver != nullptr)
            m_pNoticeReceiver->firmwareVersionResponse(
                juce::String(at(t + 2)) + "." + juce::String(at(t + 3)) + "." + juce::String(at(t + 4)));
        break;
    case 0x5E:
        if (m_pNoticeReceiver == nullptr)
            break;
        if (at(t + 1) == 0x00)
            m_pNoticeReceiver->writePatternDeviceReply(static_cast<std::uint8_t>(at(t + 2)));
        else if (at(t + 1) == 0x01 && size < 12)
            m_pNoticeReceiver->readPatternDeviceReply(static_cast<std::uint8_t>(at(t + 2)), {});
        else if (at(t + 1) == 0x01)
            m_pNoticeReceiver->readPatternDeviceReply(
                0, MidiMessageBuild::getInstance()->transformSysExFormatToFilterAnimationData(
                       std::vector<std::uint8_t>(b + 10, b + size - 1)));
        break;
    default:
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

void CoreController::keepFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The kept image itself, when resuming, stays as it is.
    if (m_pKeptImages != nullptr && file.getParentDirectory() == m_pKeptImages->getFolder())
    {
        keptModel = getCurrentConnectedDeviceConfigParam().deviceName;
        return;
    }
    if (file.loadFileAsData(bytes))
        keepImage(bytes, file.getFileName());
}

void CoreController::keepItems(const juce::Array<Stompdeck::FirmwareItem>& items)
{
    if (!items.isEmpty() && items.getReference(0).data != nullptr)
    {
        const auto name = juce::URL(items.getReference(0).url).getFileName();
        keepImage(*items.getReference(0).data,
                  name.isNotEmpty() ? name : juce::String("the downloaded firmware"));
    }
}

void CoreController::startUpdateFirmware(const juce::File& file)
{
    // A file that yields nothing starts nothing: the engine would otherwise ask for a file itself.
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->loadFirmwareFile2Cache(file))
    {
        keepFile(file);
        engine->updateFirmware();
    }
}

void CoreController::startUpdateFirmware(juce::Array<Stompdeck::FirmwareItem> items)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->setFirmwareFilesData(items))
    {
        keepItems(items);
        engine->updateFirmware();
    }
}

void CoreController::startUpdateFirmwareWithNoReplyFromDevice(const juce::File& file)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->loadFirmwareFile2Cache(file))
    {
        keepFile(file);
        engine->startNoReplyUpdate();
    }
}

void CoreController::startUpdateFirmwareWithNoReplyFromDevice(juce::Array<Stompdeck::FirmwareItem> items)
{
    if (auto* engine = engineForCurrentDevice(); engine != nullptr && engine->setFirmwareFilesData(items))
    {
        keepItems(items);
        engine->startNoReplyUpdate();
    }
}

juce::String CoreController::chooseSyxFile()
{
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
                return nullptr;
            },
            const_cast<void*>(static_cast<const void*>(&browse)));
    return result;
}

std::list<juce::MidiMessage> CoreController::parseSysExMessages(const juce::File& file) const
{
    return MidiMessageBuild::getInstance()->parseSysExMessages(file);
}

std::uint8_t CoreController::getPacketTypeFromMidiMessage(const juce::MidiMessage& message) const
{
    return MidiMessageBuild::getInstance()->getPacketTypeFromMidiMessage(message);
}

std::uint8_t CoreController::getSubPacketTypeFromMidiMessage(const juce::MidiMessage& message) const
{
    return MidiMessageBuild::getInstance()->getSubPacketTypeFromMidiMessage(message);
}

void CoreController::firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status)
{
    m_nFirmwareUpdateStatus = static_cast<std::int32_t>(status);
    // Kept until the pedal is back on its new firmware; after anything else it can be resumed.
    if (status == Stompdeck::FirmwareUpdateStatus::Succeeded && keptModel.isNotEmpty() &&
        m_pKeptImages != nullptr)
    {
        m_pKeptImages->remove(keptModel);
        keptModel = {};
    }
    if (m_pNoticeReceiver != nullptr)
        m_pNoticeReceiver->firmwareUpdateStatusChanged(status);
}

float CoreController::getFirmwareUpdateProgress()
{
    return m_pUpdateController != nullptr ? m_pUpdateController->getProgress() : 0.0f;
}
