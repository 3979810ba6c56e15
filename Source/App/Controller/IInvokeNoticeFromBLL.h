#pragma once

#include "Catalogue/StompdeckConstants.h"

#include <juce_audio_devices/juce_audio_devices.h>

// What the controller tells the user interface; every call arrives on the message thread.
class IInvokeNoticeFromBLL
{
public:
    virtual void firmwareVersionResponse(const juce::String& version) = 0;
    virtual void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                                const juce::Array<juce::MidiDeviceInfo>& outputs,
                                                const bool& devicesAvailable) = 0;
    virtual void midiDeviceOpenResult(const bool& opened) { juce::ignoreUnused(opened); }
    virtual void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) = 0;
    virtual void writePatternDeviceReply(std::uint8_t status) { juce::ignoreUnused(status); }
    virtual void readPatternDeviceReply(std::uint8_t status, const Stompdeck::PatterAnimationData& data)
    {
        juce::ignoreUnused(status, data);
    }

    // A setting of the open pedal now stands at position without its control having moved: the
    // pedal sent it, or a preset or "Send all" did.
    virtual void controlMovedOnPedal(const juce::String& optionName, double position)
    {
        juce::ignoreUnused(optionName, position);
    }

protected:
    // Protected and not virtual, so nobody can delete a receiver through this interface; the
    // controller only borrows it.
    ~IInvokeNoticeFromBLL() = default;
};
