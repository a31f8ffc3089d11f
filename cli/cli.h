// The program's command line: the dialog's work without a screen, on a device
// image or on exported registry files.
#pragma once

#include <wintypes.h>

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadCommandLine = 2;

// Runs `commandLine` (WinMain's form) and returns the exit status.
int RunCommandLine(LPCWSTR commandLine);

}  // namespace cli
