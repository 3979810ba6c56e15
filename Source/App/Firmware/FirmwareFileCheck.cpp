#include "Firmware/FirmwareFileCheck.h"

#include "Catalogue/FileAccess.h"
#include "Protocol/MidiMessageBuild.h"

namespace Stompdeck
{
bool isAddressedTo(const juce::MidiMessage& message, const DeviceConfigParams& params)
{
    const auto* b = message.getRawData();
    // Start, maker (3), address (3), a type and the end: anything shorter carries no packet.
    if (message.getRawDataSize() < 9 || b[0] != 0xF0)
        return false;
    return b[1] == 0x00 && b[2] == 0x66 && b[3] == 0x0D && b[4] == (params.modelId(0) & 0xFF) &&
           b[5] == (params.modelId(1) & 0xFF) && b[6] == (params.modelId(2) & 0xFF);
}

FirmwareFileProblem checkFirmwareMessages(const std::list<juce::MidiMessage>& messages,
                                          const DeviceConfigParams& params)
{
    if (messages.empty())
        return FirmwareFileProblem::noMessages;
    for (const auto& message : messages)
        if (!isAddressedTo(message, params))
            return FirmwareFileProblem::otherModel;
    return FirmwareFileProblem::none;
}

FirmwareFileProblem checkFirmwareFile(const juce::File& file, const DeviceConfigParams& params)
{
    // Judged before a byte is read.
    if (file.exists() && !file.isDirectory() && !MidiMessageBuild::isPlainImageFile(file))
        return FirmwareFileProblem::notAFile;
    if (MidiMessageBuild::isPlainImageFile(file) && !MidiMessageBuild::isImageFileSize(file))
        return FirmwareFileProblem::tooLarge;
    juce::MemoryBlock bytes;
    switch (Files::readUpTo(file, MidiMessageBuild::maxImageFileBytes, bytes))
    {
    case Files::ReadProblem::none:
        break;
    case Files::ReadProblem::notAFile:
        return file.isDirectory() ? FirmwareFileProblem::unreadable : FirmwareFileProblem::notAFile;
    case Files::ReadProblem::tooLarge:
        return FirmwareFileProblem::tooLarge;
    case Files::ReadProblem::missing:
    case Files::ReadProblem::unreadable:
        return FirmwareFileProblem::unreadable;
    }
    return checkFirmwareMessages(
        MidiMessageBuild::getInstance()->parseSysExMessages(bytes.getData(), bytes.getSize()), params);
}

juce::String describeFirmwareFileProblem(FirmwareFileProblem problem, const juce::String& modelName)
{
    switch (problem)
    {
    case FirmwareFileProblem::unreadable:
        return "The file cannot be read. Nothing was sent to the device.";
    case FirmwareFileProblem::notAFile:
        return "The file is not a regular file. Nothing was sent to the device.";
    case FirmwareFileProblem::tooLarge:
        return "The file is larger than 16 MiB, more than any firmware. Nothing was sent to the device.";
    case FirmwareFileProblem::noMessages:
        return "The file holds no firmware messages. Nothing was sent to the device.";
    case FirmwareFileProblem::otherModel:
        return "The file is not firmware for " + modelName + ". Nothing was sent to the device.";
    case FirmwareFileProblem::none:
        break;
    }
    return {};
}
juce::Array<Device*> modelsForFirmwareFile(const juce::File& file, const juce::Array<Device*>& models)
{
    juce::Array<Device*> found;
    for (auto* model : models)
        if (model != nullptr && model->localupdate &&
            checkFirmwareFile(file, makeDeviceConfigParams(*model)) == FirmwareFileProblem::none)
            found.add(model);
    return found;
}
} // namespace Stompdeck
