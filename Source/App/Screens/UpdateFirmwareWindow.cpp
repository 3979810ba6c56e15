#include "Screens/UpdateFirmwareWindow.h"
#include "Controller/CoreController.h"

UpdateFirmwareWindow::UpdateFirmwareWindow()
    : juce::ThreadWithProgressWindow("Bootloader Mode...", true, true, 10000, {}, nullptr)
{
}

UpdateFirmwareWindow::~UpdateFirmwareWindow()
{
    stopThread(2000);
}

double UpdateFirmwareWindow::shownProgress(float engineProgress)
{
    return engineProgress <= 0.01f ? 1.1 : static_cast<double>(engineProgress);
}

void UpdateFirmwareWindow::run()
{
    while (!threadShouldExit())
    {
        wait(pollMs);
        setProgress(shownProgress(CoreController::getInstance()->getFirmwareUpdateProgress()));
    }
}

void UpdateFirmwareWindow::threadComplete(bool)
{
    CoreController::getInstance()->disconnect();
    signalThreadShouldExit();
}
