#pragma once

namespace Stompdeck::QuitSignals
{
// From now on SIGTERM (a session logout, `kill`) and SIGINT (Ctrl+C) ask the running application
// to quit exactly as its close button does, on the message thread, so its shutdown runs and it
// exits with status 0. Call once the application object exists; undone when the framework shuts
// down. Further calls do nothing.
void install();
} // namespace Stompdeck::QuitSignals
