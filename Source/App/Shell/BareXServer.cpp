#include "Shell/BareXServer.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

namespace
{
// Kept open for the whole run: a bare server resets when its last client leaves, and the atoms go
// with it. Volatile so that the compiler keeps the store and a leak checker sees it held.
Display* volatile keptOpen = nullptr;
} // namespace

namespace Stompdeck
{
bool createWindowManagerAtoms()
{
    static bool done = false;
    if (done)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    done = true;
    for (const char* atom : {"WM_STATE", "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
        XInternAtom(display, atom, False);
    keptOpen = display;
    return true;
}

std::string describeMissingDisplay()
{
    const char* name = std::getenv("DISPLAY");
    const std::string start =
        "Stompdeck needs a graphical display: DISPLAY, the X display its window opens on, ";
    if (name == nullptr || *name == '\0')
        return start + "is not set (a desktop session sets it, for example to :0).";
    return start + "is \"" + name + "\" and no X server there accepts the connection.";
}
} // namespace Stompdeck
