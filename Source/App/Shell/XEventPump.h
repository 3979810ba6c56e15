#pragma once

#include <juce_events/juce_events.h>

// The framework reads X events only when the X connection's socket becomes readable. Any call
// that waits for a reply (a tooltip asking where the mouse is, say) reads the events that came
// before it into Xlib's queue instead, and there they stay until the next event arrives: a key
// typed just then acts only when the mouse next moves. This looks for such events and sends the
// application's own window a message that wakes the framework's reader, which takes them all.
class XEventPump : private juce::Timer
{
public:
    XEventPump();
    ~XEventPump() override;

    static constexpr int intervalMs = 20;
    // Events the reader had not taken when they were last looked for, since the start.
    int getWakeCount() const { return wakes; }

private:
    void timerCallback() override;
    int wakes = 0;
    unsigned long wakeAtom = 0;
};
