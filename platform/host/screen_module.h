// The device screen as a module of its own. The executable links no Qt, so
// that a command for the program costs what its files cost; a run that shows
// the device loads the screen's module from the folder the program's module
// is in, as the device loads the program, and keeps it until the process
// ends (Qt is not made to be unloaded).
#pragma once

#include "host/options.h"
#include "resources/host_resources.h"

#include <filesystem>
#include <string>
#include <vector>

namespace host::launcher {

// What a run on the screen is given.
struct ScreenRun {
  std::string exeName;                  // the name Qt and the texts use
  char* argv0 = nullptr;                // Qt's own argv[0]
  const Options* options = nullptr;     // zoom, screenshot, home screenshot
  std::filesystem::path programModule;  // the program the device starts
};

// The module's one entry: boots the mounted image on the screen and runs it
// to its end. Returns the exit code; `error` says why when the run failed
// with something to tell (a screenshot not taken, a box shown instead).
using ScreenEntry = int(const ScreenRun& run, std::string& error);
inline constexpr char kScreenEntryName[] = "QuendarRunScreen";

// Loads the screen's module `module` and runs its entry. A module that cannot
// be loaded is kExitFailed with its error.
int RunOnScreen(const std::filesystem::path& module, const ScreenRun& run, std::string& error);

// A start-up error as the desktop shows one: for a run that would have shown
// the device, started where nobody reads its standard error.
struct ErrorBox {
  std::string title;  // the box's caption
  char* argv0 = nullptr;
  std::string text;
  std::vector<resources::IconImage> icon;  // the program's icon, each of its images; empty: none
};

// The module's entry for it: shows `box` and returns once it is closed.
using ErrorBoxEntry = void(const ErrorBox& box);
inline constexpr char kErrorBoxEntryName[] = "QuendarShowErrorBox";

// Loads the screen's module `module` and shows `box` with it. False when the
// module cannot be loaded or has no such entry.
bool ShowErrorBox(const std::filesystem::path& module, const ErrorBox& box);

}  // namespace host::launcher

extern "C" host::launcher::ScreenEntry QuendarRunScreen;
extern "C" host::launcher::ErrorBoxEntry QuendarShowErrorBox;
