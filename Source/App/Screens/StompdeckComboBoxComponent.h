#pragma once

#include "Screens/StompdeckWidget.h"

// A list: the option's key texts, or, for the "preset" event, the files of the model's preset
// folder. Nothing is selected at the start. The wheel moves it one entry per notch only while it
// has the keyboard focus (a preset list never: each entry is a preset applied); otherwise the wheel
// goes to the page.
class StompdeckComboBoxComponent : public juce::ComboBox, public StompdeckWidget
{
public:
    explicit StompdeckComboBoxComponent(Device::Option* option);

    // The selected preset file's full path; void when nothing (or no preset file) is selected.
    juce::var getEventValue() const override;
    // After the chosen preset was read (or could not be): nothing stays selected, so that choosing
    // the same preset again applies it again; the list names the preset read, else the one before.
    void presetRead(bool read) override;
    Event getEvent() const override;

    // Its entry (-1: none); NaN for a preset list, which is no setting.
    double getPosition() const override;
    // Below 0 nothing is selected (false); else the entry as setSelectedIndexFromValue puts it.
    bool setPositionQuietly(double position) override;
    // The entry, a preset list's too (-1: none).
    std::optional<double> getSentPosition() const override { return getSelectedItemIndex(); }
    // The nearest entry (NaN: the first).
    double presetPosition(double value) const override;

    // Selects the entry at value truncated toward zero, limited to the list (NaN: the first entry);
    // does nothing when the list is empty.
    void setSelectedIndexFromValue(double value, juce::NotificationType notification);

    bool isPresetList() const;

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    juce::String getTooltip() override;
    // The preset folder named by the option's "path", under the folder holding the model's devices
    // folder (beside the executable for an option not read from a model folder).
    juce::File presetFolder() const;
    // The files of a preset folder, in the order the list shows them (by name, digits as numbers).
    static juce::Array<juce::File> listPresetFiles(const juce::File& folder);

private:
    void knownChanged(bool known) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompdeckComboBoxComponent)
};
