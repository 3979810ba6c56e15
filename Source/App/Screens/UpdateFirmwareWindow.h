#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The progress window of a firmware update; its thread follows the engine's progress.
class UpdateFirmwareWindow : public juce::ThreadWithProgressWindow
{
public:
    UpdateFirmwareWindow();
    ~UpdateFirmwareWindow() override;

    void run() override;
    void threadComplete(bool userPressedCancel) override;

    // What the bar shows for an engine progress: the busy animation until real progress arrives.
    static double shownProgress(float engineProgress);

    static inline int pollMs = 100;
};
