// The framework's X declarations, which its module header gives only when asked.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Shell/XEventPump.h"

XEventPump::XEventPump()
{
    startTimer(intervalMs);
}

XEventPump::~XEventPump()
{
    stopTimer();
}

void XEventPump::timerCallback()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return;
    const auto window = reinterpret_cast<::Window>(juce::ComponentPeer::getPeer(0)->getNativeHandle());
    if (window == 0)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x.xEventsQueued(display, QueuedAlready) == 0)
        return;
    if (wakeAtom == 0)
        wakeAtom = x.xInternAtom(display, "STOMPDECK_WAKE", False);
    // A message of a type nobody handles: it only makes the socket readable.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = static_cast<Atom>(wakeAtom);
    event.xclient.format = 32;
    x.xSendEvent(display, window, False, NoEventMask, &event);
    x.xFlush(display);
    ++wakes;
}
