#pragma once

#include "Catalogue/Device.h"

#include <juce_audio_devices/juce_audio_devices.h>

class CoreController;

namespace Stompdeck
{
// The model a pedal's input port is recognised as, and whether it is the model's boot loader.
struct RecognisedModel
{
    Device* device = nullptr;
    bool bootLoader = false;
};

// By the controller's port rule, against the model's normal and boot-loader names; a later model of
// the list that matches wins, as the carousel has always chosen.
RecognisedModel recogniseModel(const CoreController& controller, const juce::MidiDeviceInfo& input,
                               const juce::Array<Device*>& devices);
} // namespace Stompdeck
