// The program the command line does its work with: its module, loaded as
// the device starts the program, and the calls the module offers for it
// (app/program_calls.h), the one way in.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct ProgramCalls;

namespace cli {

// Gives the program's calls, or null with an error when they cannot be had.
// Called once, and only when a command needs the program.
using ProgramLoader = std::function<const ProgramCalls*(std::string& error)>;

// The program's module `module`, loaded for the rest of the process.
ProgramLoader ModuleLoader(const std::filesystem::path& module);

}  // namespace cli
