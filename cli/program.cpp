#include "cli/program.h"

#include <optional>

#include "app/program_calls.h"
#include "host/launcher.h"
#include "host/program_module.h"

namespace cli {

ProgramLoader ModuleLoader(const std::filesystem::path& module) {
  return [module](bool fresh, std::string& error) -> const ProgramCalls* {
    // Kept until the process ends: the command line ends it with _exit,
    // without unloading anything. A fresh start unloads it first, which
    // destroys its static objects, and loads it anew, which builds them.
    static std::optional<host::launcher::ProgramModule> program;
    static const ProgramCalls* calls = nullptr;
    if (calls && !fresh) return calls;
    calls = nullptr;
    program.reset();
    program.emplace();
    if (!program->Load(module, host::launcher::ProgramInstance(), error)) return nullptr;
    using Entry = const ProgramCalls* (*)();
    const auto entry = reinterpret_cast<Entry>(program->Find(kProgramCallsName));
    if (entry == nullptr) {
      error = "cannot load the program \"" + module.string() + "\": it has no " + kProgramCallsName;
      return nullptr;
    }
    return calls = entry();
  };
}

}  // namespace cli
