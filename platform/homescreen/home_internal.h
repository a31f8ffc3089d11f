// Shared by the device shell's sources.
#pragma once

#include "homescreen/host_homescreen.h"

namespace host::homescreen::internal {

// The home screen's window, or null when none runs.
HWND HomeWindow();

// The shell's part of the device data (its launchers).
void SetShellData(const DeviceData& data);

// Installs the file at `devicePath` with the device's installer and shows
// its result, when the name is a package's (.cab, .cpf, .xml); false, and
// nothing done, for any other file.
bool InstallPackage(const std::u16string& devicePath);

}  // namespace host::homescreen::internal
