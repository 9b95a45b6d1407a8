// Readiness of the desktop the probe runs on: a window manager that has
// announced itself, and a compositor that holds its selection.
#pragma once

#include <chrono>

namespace probe {

// Waits on the root's PropertyNotify and on XFixes selection events; false
// when what was asked for is not there within the time-out.
bool WaitDesktopReady(bool windowManager, bool compositor, std::chrono::milliseconds timeout);

} // namespace probe
