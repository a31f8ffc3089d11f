#include "host/startup_error.h"

#include "base/utf.h"
#include "host/launcher.h"
#include "host/program_module.h"
#include "host/screen_module.h"
#include "resources/host_resources.h"

#include <unistd.h>

namespace host::launcher {
namespace {

// The class library's main frame resource (IDR_MAINFRAME): the application's
// own icon, which the desktop shows for it.
constexpr WORD kMainIcon = 128;
constexpr WORD kVersionType = 16;  // RT_VERSION

// The product name from the registered version resource; empty without one.
std::string ProductName() {
  const auto bytes = resources::Find(ProgramInstance(), resources::ResId{true, kVersionType, {}}, resources::ResId{true, 1, {}});
  resources::VersionInfo info;
  std::string why;
  if (!bytes || !resources::ParseVersionInfo(*bytes, info, why)) return {};
  for (const auto& [key, value] : info.strings)
    if (key == u"ProductName") return ToUtf8(value);
  return {};
}

}  // namespace

void ShowWhereNoTerminal(const StartupErrorBox& where, const std::string& text) {
  if (isatty(STDERR_FILENO)) return;
  ErrorBox box;
  box.title = where.exeName;
  box.argv0 = where.argv0;
  box.text = text;
  // The program may be what failed to load; the box then goes without its
  // name and icon.
  ProgramModule program;
  std::string error;
  if (program.Load(where.programModule, ProgramInstance(), error)) {
    if (std::string name = ProductName(); !name.empty()) box.title = name;
    resources::LoadIconGroup(ProgramInstance(), resources::ResId{true, kMainIcon, {}}, box.icon, error);
  }
  ShowErrorBox(where.screenModule, box);
}

}  // namespace host::launcher
