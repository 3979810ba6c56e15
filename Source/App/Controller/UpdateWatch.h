#pragma once

#include "Firmware/UpdateProgressText.h"
#include "Firmware/UpdateView.h"

#include <juce_events/juce_events.h>

#include <functional>

class UpdateController;

// Keeps the view of the engine's update and tells the listeners when it changes, on the message
// thread: sampled every sampleMs while anyone listens, and at once when the engine's status moves.
class UpdateWatch : private juce::Timer
{
public:
    UpdateWatch() = default;
    ~UpdateWatch() override;

    // The engine watched, or null (the view then stays as it was last seen).
    void watch(UpdateController* engine);
    const UpdateView& view() const { return current; }

    void addListener(UpdateView::Listener* listener);
    void removeListener(UpdateView::Listener* listener);

    // Reads the engine now; tells the listeners when anything shown changed.
    void refresh();

    static inline int sampleMs = 100;

private:
    void timerCallback() override { refresh(); }

    UpdateController* engine = nullptr;
    UpdateView current;
    UpdateProgressText rate;
    juce::ListenerList<UpdateView::Listener> listeners;
};
