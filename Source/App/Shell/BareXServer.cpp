#include "Shell/BareXServer.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace Stompdeck
{
void createWindowManagerAtoms()
{
    static bool done = false;
    if (done)
        return;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    done = true;
    for (const char* atom : {"WM_STATE", "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(display, atom, False);
    // Kept open: a bare server resets when its last client leaves, and the atoms go with it.
    static Display* const keepAlive = display;
    (void)keepAlive;
}
} // namespace Stompdeck
