#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DeviceOptionsItemComponent;

// One step of the editor's undo history: the controls one user action moved (one for a drag, a
// typed value or a key; all of them for a preset), each with its position before and after. Undo
// and redo put each control back in the order the action moved them, and send it as the action
// did. A control or page gone since (the editor rebuilt) is passed over.
class ControlEdit : public juce::UndoableAction
{
public:
    struct Change
    {
        juce::Component::SafePointer<DeviceOptionsItemComponent> page;
        juce::Component::SafePointer<juce::Component> widget;
        double before = 0.0;
        double after = 0.0;
    };

    explicit ControlEdit(std::vector<Change> changes);

    // The first perform is the edit itself, already sent: it does nothing.
    bool perform() override;
    bool undo() override;

    const std::vector<Change>& getChanges() const { return changes; }

private:
    std::vector<Change> changes;
    bool done = false;

    void put(bool after);
};
