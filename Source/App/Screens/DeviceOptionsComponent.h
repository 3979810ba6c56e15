#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Catalogue/Device.h"
#include "Screens/CompareBar.h"
#include "Screens/CompareSlots.h"
#include "Screens/DeviceOptionsItemComponent.h"

#include <optional>
#include <vector>

// The parameter editor: the model's name with the A/B bar, then one page per description item.
// Each of the two slots keeps its own undo history, one step per user action (a preset applied is
// one step); switching slots sends the settings that differ, in description order.
class DeviceOptionsComponent : public juce::Component, private juce::ChangeListener
{
public:
    class OptionTitle : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
        Device* device = nullptr;
    };

    DeviceOptionsComponent();
    ~DeviceOptionsComponent() override;

    // Builds the pages for device, each control at the position the open pedal's memory holds.
    void setDevice(Device* device);
    // Moves the control of that option on whichever page holds it, with its lamp, sending nothing.
    void showPosition(const juce::String& optionName, double position);
    // The live slot's undo history.
    juce::UndoManager& history() { return histories[compare.getLive()]; }
    // Forgets both slots' histories (the page is left).
    void forgetHistory();
    // Makes a slot live, sending the settings that differ from the slot shown.
    void switchSlot(CompareSlots::Slot slot);
    // B takes A's settings (sent when B is live); B's history ends.
    void copyAToB();
    const CompareSlots& getCompare() const { return compare; }
    // Every setting of every page, in description order.
    juce::Array<juce::Component*> settings() const;
    // Their positions, in the same order.
    std::vector<double> positions() const;
    // The page that shows a widget, or null.
    DeviceOptionsItemComponent* pageOf(const juce::Component& widget) const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    int totalHeight = 60;
    juce::String firmware;
    Device* device = nullptr;
    OptionTitle title;
    CompareBar compareBar;
    // Sends every control, after one question.
    juce::TextButton sendAllButton{"Send all"};
    static constexpr const char* sendAllQuestion =
        "Send every control of this page to the pedal, in order? Controls showing \u2013 are sent at their "
        "starting values.";
    juce::Array<std::shared_ptr<DeviceOptionsItemComponent>> items;

private:
    CompareSlots compare;
    juce::UndoManager histories[2];
    // The changes of the preset being applied, kept as one step.
    std::optional<std::vector<ControlEdit::Change>> pending;

    void record(const ControlEdit::Change& change);
    void keep(std::vector<ControlEdit::Change> changes);
    void apply(const CompareSlots::Moves& moves);
    void showCompare();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeviceOptionsComponent)
};
