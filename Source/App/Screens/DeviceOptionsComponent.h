#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Screens/DeviceOptionsItemComponent.h"

#include <optional>
#include <vector>

// The parameter editor: the model's name, then one page per description item. Its edits go into
// the undo history it is given, one step per user action (a preset applied is one step).
class DeviceOptionsComponent : public juce::Component
{
public:
    class OptionTitle : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
        Device* device = nullptr;
    };

    DeviceOptionsComponent();

    void setDevice(Device* device);
    // Where edits are kept; null: nowhere.
    void setHistory(juce::UndoManager* history);
    // Every setting of every page, in description order.
    juce::Array<juce::Component*> settings() const;
    // The page that shows a widget, or null.
    DeviceOptionsItemComponent* pageOf(const juce::Component& widget) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    int totalHeight = 60;
    juce::String firmware;
    Device* device = nullptr;
    OptionTitle title;
    juce::Array<std::shared_ptr<DeviceOptionsItemComponent>> items;

private:
    juce::UndoManager* history = nullptr;
    // The changes of the preset being applied, kept as one step.
    std::optional<std::vector<ControlEdit::Change>> pending;

    void record(const ControlEdit::Change& change);
    void keep(std::vector<ControlEdit::Change> changes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsComponent)
};
