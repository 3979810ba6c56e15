#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Controller/IInvokeNoticeFromBLL.h"

// The window's content: the selection screen or the device page.
class MainComponent : public juce::Component, public IInvokeNoticeFromBLL
{
public:
    MainComponent(int width, int height, juce::Array<Device*>& devices);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;

    void firmwareVersionResponse(const juce::String& version) override;
    void midiDeviceConnectStatusChanged(const juce::Array<juce::MidiDeviceInfo>& inputs,
                                        const juce::Array<juce::MidiDeviceInfo>& outputs,
                                        const bool& devicesAvailable) override;
    void firmwareUpdateStatusChanged(const Stompdeck::FirmwareUpdateStatus& status) override;

private:
    juce::Array<Device*>& devices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
