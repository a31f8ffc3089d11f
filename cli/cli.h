// The program's command line on the host: the dialog's work without a screen,
// on a device image or on exported registry files.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/program.h"

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadCommandLine = 2;

// Runs the command `args` (the words after the executable's name) as
// `exeName`, with the program `load` gives, and returns the exit status. A
// command that reads or writes packages first calls `toSharedRuntime`, when
// given: the package formats' libraries bring the shared C++ runtime.
int RunCommandLine(std::string_view exeName, std::span<const std::string> args, const ProgramLoader& load,
                   void (*toSharedRuntime)() = nullptr);

}  // namespace cli
