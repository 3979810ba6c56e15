#pragma once

#include "Firmware/UpdateProgressText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The progress window of a firmware update. The engine's progress, stage and packet count are
// read on the message thread by the window's timer: the framework's bar reads its value there.
class UpdateFirmwareWindow : public juce::ThreadWithProgressWindow
{
public:
    UpdateFirmwareWindow();
    ~UpdateFirmwareWindow() override;

    // Shows the window and starts following the engine.
    void launch();
    void run() override;
    void threadComplete(bool userPressedCancel) override;

    // What the bar shows for an engine progress: the busy animation until real progress arrives.
    static double shownProgress(float engineProgress);

    static inline int pollMs = 100;
    // The text the window shows now.
    juce::String getShownText() const { return shownText; }

    // Cancel: at once before anything of the new firmware was written; afterwards only once the
    // user confirms, since the pedal then stays in its boot loader.
    void cancelPressed();
    // The confirmation both Cancel and closing the main window ask for; answer gets true for stop.
    static void askToStop(std::function<void(bool)> answer);
    static constexpr const char* stopTitle = "Stop the update?";
    // Closes the question when the update ended without it: nothing is left to stop.
    static void withdrawStopQuestion();

private:
    UpdateProgressText text;
    juce::String shownText;
    void show(const juce::String& message);
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Its own timer: the framework's window keeps the one it derives from.
    struct Poller : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } poller;
    void follow();
    void stopNow();
};
