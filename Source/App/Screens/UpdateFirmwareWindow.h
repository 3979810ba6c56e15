#pragma once

#include "Firmware/UpdateView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The progress window of a firmware update: it shows the controller's view of the update (the
// bar, the stage, packet k of n and the time left), told of each change on the message thread,
// where the framework's bar reads its value.
class UpdateFirmwareWindow : public juce::ThreadWithProgressWindow, private UpdateView::Listener
{
public:
    UpdateFirmwareWindow();
    ~UpdateFirmwareWindow() override;

    // Shows the window and starts following the update.
    void launch();
    void run() override;
    void threadComplete(bool userPressedCancel) override;

    // What the bar shows for an engine progress: the busy animation until real progress arrives.
    static double shownProgress(float engineProgress);

    // How often the window's thread looks whether it should end.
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
    juce::String shownText;
    bool following = false;
    void show(const juce::String& message);
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    void updateViewChanged(const UpdateView& view) override;
    void stopFollowing();
    void stopNow();
};
