#include "Style/DialogWindowBase.h"

namespace Stompdeck
{
DialogWindowBase::DialogWindowBase(const juce::String& title, juce::Component* content)
    : juce::DialogWindow(title, DialogLookAndFeel::background, true, true)
{
    setLookAndFeel(&lookAndFeel);
    setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, true);
    setTitleBarHeight(30);
    setSize(500, 300);
    setResizable(false, false);
    setContentOwned(content, false);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

// Also deleted without a close (by the modal manager at shutdown); the look-and-feel member dies
// before the base class, so the window lets go of it here.
DialogWindowBase::~DialogWindowBase()
{
    setLookAndFeel(nullptr);
}

void DialogWindowBase::closeButtonPressed()
{
    if (closing)
        return;
    closing = true;

    aboutToClose();
    // Asked before hiding: hiding alone already ends a modal state.
    const bool modal = isCurrentlyModal(false);
    if (modal)
        exitModalState(0);
    setVisible(false);
    setLookAndFeel(nullptr);
    if (!modal)
        delete this;
}

bool DialogWindowBase::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}
} // namespace Stompdeck
