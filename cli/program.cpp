#include "cli/program.h"

#include "app/program_calls.h"
#include "host/launcher.h"
#include "host/program_module.h"

namespace cli {

ProgramLoader ModuleLoader(const std::filesystem::path& module) {
  return [module](std::string& error) -> const ProgramCalls* {
    // Kept until the process ends: the command line ends it with _exit,
    // without unloading anything.
    static host::launcher::ProgramModule program;
    if (!program.Load(module, host::launcher::ProgramInstance(), error)) return nullptr;
    using Entry = const ProgramCalls* (*)();
    const auto entry = reinterpret_cast<Entry>(program.Find(kProgramCallsName));
    if (entry == nullptr) {
      error = "cannot load the program \"" + module.string() + "\": it has no " + kProgramCallsName;
      return nullptr;
    }
    return entry();
  };
}

}  // namespace cli
