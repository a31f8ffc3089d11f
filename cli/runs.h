// The steps of a command line's run.
#pragma once

#include <string>

#include "cli/command_line.h"

namespace cli {

// The program's name, as its messages and the default image use it.
std::string ProgramName();

// One run of the program: mounts the image or the one registry file the
// command names, starts as the dialog does (version check, settings) and does
// the command. Returns the exit status.
int RunOnce(const Command& command);

// Each of the command's registry files in a run of its own, a child process
// of this executable, up to command.jobs at once; each file's lines are
// passed on together, in the order the files were given. Returns 0 when every
// run succeeded, else 1.
int RunEach(const Command& command);

// The commands, on the mounted device after start-up. `file` is the registry
// file as the user named it.
int ShowSoftkeys(const Command& command, const std::u16string& file);
int SetSoftkey(const Command& command, const std::u16string& file);
int ResetSoftkeysNow(const std::u16string& file);
int AddShortcut(const Command& command);
int ListCatalog();

// The home screen start-up detected, by its command-line name.
const char16_t* HomeScreenName();

// softkeys package, on the mounted device after start-up; package show and
// install, on their own.
int MakePackage(const Command& command);
int ShowPackage(const Command& command);
int InstallPackage(const Command& command);

}  // namespace cli
