#include "Firmware/FirmwareFileCheck.h"

namespace Stompdeck
{
FirmwareFileProblem checkFirmwareFile(const juce::File& file, const DeviceConfigParams& params)
{
    return UpdateImage::read(file).check(params);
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
    const auto image = UpdateImage::read(file);
    juce::Array<Device*> found;
    for (auto* model : models)
        if (model != nullptr && model->localupdate &&
            image.check(makeDeviceConfigParams(*model)) == FirmwareFileProblem::none)
            found.add(model);
    return found;
}
} // namespace Stompdeck
