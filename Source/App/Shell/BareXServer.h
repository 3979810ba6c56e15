#pragma once

namespace Stompdeck
{
// A bare X server (Xvfb, a kiosk, remote X without a window manager) has not created the window
// manager's atoms, and the framework only looks up those that exist when it opens the display:
// it then queries properties with atom 0 and Xlib ends the process. Creating them first, before
// the framework opens its display, lets the application run there. Does nothing without X.
void createWindowManagerAtoms();
} // namespace Stompdeck
