#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The device page's footer: the pedal's firmware version and whether it is up to date.
class DeviceFooterComponent : public juce::Component
{
public:
    DeviceFooterComponent();

    void setFirmwareVersion(const juce::String& version);
    // True when latest is newer than the current version, by its first three numbers.
    bool isLatestVersionThanCurrent(juce::String& latest);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::String currentVersion;
    // The cloud family and model of the open pedal, whose answer the footer waits for.
    juce::String cloudFamily;
    juce::String cloudModel;
    juce::Label version{"version", "Firmware Version"};
    juce::Label uptodate{"uptodate", "Up-to-date"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceFooterComponent)
};
