#pragma once

#include <string>

namespace Stompdeck
{
// A bare X server (Xvfb, a kiosk, remote X without a window manager) has not created the window
// manager's atoms, and the framework only looks up those that exist when it opens the display:
// it then queries properties with atom 0 and Xlib ends the process. Creating them first, before
// the framework opens its display, lets the application run there. False, doing nothing, when no
// X display answers.
bool createWindowManagerAtoms();

// The one line telling the user that the application needs a graphical display and what DISPLAY
// holds, for when createWindowManagerAtoms() found none.
std::string describeMissingDisplay();
} // namespace Stompdeck
