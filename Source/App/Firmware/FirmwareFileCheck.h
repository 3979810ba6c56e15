#pragma once

#include "Catalogue/Device.h"
#include "Firmware/UpdateImage.h"

namespace Stompdeck
{
// Checks a firmware file for the model whose parameters are given (reads it once).
FirmwareFileProblem checkFirmwareFile(const juce::File& file, const DeviceConfigParams& params);

// The models, of those given, that take firmware from a file and that this file can update (every
// message addressed to them); empty when the file is unusable or for none of them.
juce::Array<Device*> modelsForFirmwareFile(const juce::File& file, const juce::Array<Device*>& models);

// What the user is told for a problem (empty for none).
juce::String describeFirmwareFileProblem(FirmwareFileProblem problem, const juce::String& modelName);
} // namespace Stompdeck
