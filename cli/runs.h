// The steps of a command line's run.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/program.h"

struct AppState;
struct ProgramCalls;

namespace cli {

class ConsoleFrontEnd;

// What every step of a run works with.
struct Context {
  std::string programName;              // the executable's, as its messages use it
  const ProgramCalls* program = nullptr;  // null for the commands that need no program
  const ProgramLoader* load = nullptr;    // where the program came from
  ConsoleFrontEnd* console = nullptr;
};

// One run of the program: mounts the image or the one registry file the
// command names, starts as the dialog does (version check, settings) and does
// the command. Returns the exit status.
int RunOnce(const Context& context, const Command& command);

// Each of the command's registry files in a run of its own, in a child
// process, up to command.jobs at once; each file's lines are passed on
// together, in the order the files were given. Returns 0 when every run
// succeeded, else 1.
int RunEach(const Context& context, const Command& command);

// The commands, on the mounted device after start-up. `file` is the registry
// file as a line shows it.
int ShowSoftkeys(const Context& context, const Command& command, const std::u16string& file);
int SetSoftkey(const Context& context, const Command& command, const std::string& file);
int ResetSoftkeysNow(const Context& context, const std::string& file);
int AddShortcut(const Context& context, const Command& command);
int ListCatalog(const Context& context);

// The home screen start-up detected, by its command-line name.
const char16_t* HomeScreenName(const AppState& state);
// The Today screen, which reads its softkeys at boot only.
bool IsTodayScreen(const AppState& state);

// softkeys package, on the mounted device after start-up; package show and
// install, on their own.
int MakePackage(const Context& context, const Command& command);
int ShowPackage(const Context& context, const Command& command);
int InstallPackage(const Context& context, const Command& command);

}  // namespace cli
