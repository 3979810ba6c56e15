#pragma once

#include "Catalogue/Device.h"
#include "Catalogue/StompdeckConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <list>

namespace Stompdeck
{
// Why a .syx file cannot update a model, before anything is sent.
enum class FirmwareFileProblem
{
    none,
    unreadable, // missing, a folder, or its bytes cannot be read
    notAFile,   // a pipe, a device or a socket: reading it could block for ever
    tooLarge,   // more than MidiMessageBuild::maxImageFileBytes
    noMessages, // not one complete SysEx message
    otherModel  // a message not addressed to the model (maker identifier and address bytes)
};

// Whether every message carries the maker's identifier and these address bytes.
bool isAddressedTo(const juce::MidiMessage& message, const DeviceConfigParams& params);

// Checks a firmware image for the model whose parameters are given.
FirmwareFileProblem checkFirmwareMessages(const std::list<juce::MidiMessage>& messages,
                                          const DeviceConfigParams& params);
FirmwareFileProblem checkFirmwareFile(const juce::File& file, const DeviceConfigParams& params);

// The models, of those given, that take firmware from a file and that this file can update (every
// message addressed to them); empty when the file is unusable or for none of them.
juce::Array<Device*> modelsForFirmwareFile(const juce::File& file, const juce::Array<Device*>& models);

// What the user is told for a problem (empty for none).
juce::String describeFirmwareFileProblem(FirmwareFileProblem problem, const juce::String& modelName);
} // namespace Stompdeck
