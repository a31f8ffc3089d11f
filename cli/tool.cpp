// The executable's way into the command line.
#include "cli/cli.h"
#include "host/launcher.h"

namespace host::launcher {

int RunProgramTool(std::string_view exeName, std::span<const std::string> args, const std::filesystem::path& module,
                   void (*toSharedRuntime)()) {
  return cli::RunCommandLine(exeName, args, cli::ModuleLoader(module), toSharedRuntime);
}

}  // namespace host::launcher
