// Shared by the device shell's sources.
#pragma once

#include "homescreen/host_homescreen.h"

namespace host::homescreen::internal {

// The home screen's window, or null when none runs.
HWND HomeWindow();

// The shell's part of the device data (its launchers).
void SetShellData(const DeviceData& data);

}  // namespace host::homescreen::internal
