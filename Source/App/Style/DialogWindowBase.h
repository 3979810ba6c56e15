#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Style/DialogLookAndFeel.h"

namespace Stompdeck
{
// The application's small dialogs: title bar of 30 with the close button at the left (with it on
// the right the framework leaves the title only the space before it), 500 x 300, not resizable,
// their own look. Closing (close button or escape) deletes the window exactly once: by the modal
// manager when it is modal, by itself otherwise.
class DialogWindowBase : public juce::DialogWindow
{
public:
    DialogWindowBase(const juce::String& title, juce::Component* content);
    ~DialogWindowBase() override;

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

protected:
    // Runs once, before the window hides.
    virtual void aboutToClose() {}

private:
    DialogLookAndFeel lookAndFeel;
    // Set by the first close, so a second request (say escape, then the close button's shortcut)
    // does nothing while the modal manager's deletion is pending.
    bool closing = false;
};
} // namespace Stompdeck
