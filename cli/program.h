// The program the command line does its work with: its module, loaded as
// the device starts the program, and the calls the module offers for it
// (app/program_calls.h), the one way in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct ProgramCalls;

namespace cli {

// Gives the program's calls, or null with an error when they cannot be had;
// called when a command needs the program. `fresh` asks for the program as a
// new process starts it, from its load-time state, even where it was loaded
// and used before: a file run in a batch's own process needs that.
using ProgramLoader = std::function<const ProgramCalls*(bool fresh, std::string& error)>;

// The program's module `module`, loaded once for the rest of the process,
// and again for each fresh start.
ProgramLoader ModuleLoader(const std::filesystem::path& module);

}  // namespace cli
