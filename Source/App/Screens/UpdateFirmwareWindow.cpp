#include "Screens/UpdateFirmwareWindow.h"

#include "Controller/CoreController.h"
#include "Firmware/UpdateProgressText.h"
#include "Style/Dialogs.h"

UpdateFirmwareWindow::UpdateFirmwareWindow()
    : juce::ThreadWithProgressWindow("Bootloader Mode...", true, true, 10000, {}, nullptr)
{
    show(UpdateProgressText::describe(UpdateOutcome::Stage::idle, 0, 0, std::nullopt));
    if (auto* window = getAlertWindow())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child);
                button != nullptr && button->getName() == "Cancel")
                button->onClick = [this] { cancelPressed(); };
}

UpdateFirmwareWindow::~UpdateFirmwareWindow()
{
    *alive = false;
    stopFollowing();
    stopThread(2000);
}

void UpdateFirmwareWindow::launch()
{
    launchThread();
    auto* controller = CoreController::getInstance();
    if (!following)
        controller->addUpdateListener(this);
    following = true;
    updateViewChanged(controller->getUpdateView());
}

void UpdateFirmwareWindow::stopFollowing()
{
    if (following)
        CoreController::getInstance()->removeUpdateListener(this);
    following = false;
}

double UpdateFirmwareWindow::shownProgress(float engineProgress)
{
    // The framework's bar animates for values outside 0 to 1, hence 1.1; 0.25 is shown as it is.
    return engineProgress <= 0.01f ? 1.1 : static_cast<double>(engineProgress);
}

void UpdateFirmwareWindow::run()
{
    // The thread only keeps the window up until the update ends or the user cancels.
    while (!threadShouldExit())
        wait(pollMs);
}

void UpdateFirmwareWindow::show(const juce::String& message)
{
    if (message == shownText)
        return;
    shownText = message;
    setStatusMessage(message);
}

void UpdateFirmwareWindow::updateViewChanged(const UpdateView& view)
{
    setProgress(shownProgress(view.progress));
    if (view.running)
        show(view.text());
}

void UpdateFirmwareWindow::askToStop(std::function<void(bool)> answer)
{
    Stompdeck::DialogBox box;
    box.title = stopTitle;
    box.text = "The pedal will stay in its boot loader. The update can be finished later from its "
               "UPDATE page.";
    box.icon = juce::MessageBoxIconType::WarningIcon;
    box.buttons = {{"Stop the update", 1}, {"Continue", 0}}; // the last one is the safe answer
    Stompdeck::Dialogs::get().showAsync(box, [answer = std::move(answer)](const Stompdeck::DialogAnswer& a)
                                        { answer(a.result == 1); });
}

void UpdateFirmwareWindow::withdrawStopQuestion()
{
    Stompdeck::Dialogs::get().closeAsync(stopTitle);
}

void UpdateFirmwareWindow::cancelPressed()
{
    if (!CoreController::getInstance()->getUpdateView().wroteFirmware)
    {
        stopNow();
        return;
    }
    askToStop(
        [this, alive = alive](bool stop)
        {
            if (stop && *alive)
                stopNow();
        });
}

void UpdateFirmwareWindow::stopNow()
{
    // The framework's own timer sees the window leave its modal state and ends the thread.
    if (auto* window = getAlertWindow())
        window->exitModalState(0);
}

void UpdateFirmwareWindow::threadComplete(bool userPressedCancel)
{
    stopFollowing();
    if (userPressedCancel)
        CoreController::getInstance()->stopUpdate(UpdateOutcome::Reason::cancelled);
    CoreController::getInstance()->disconnect();
    signalThreadShouldExit();
}
