#include <afxwin.h>

#include <filesystem>

#include "app/startup.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/runs.h"
#include "host/launcher.h"
#include "image/host_image.h"
#include "registry/host_registry.h"

namespace cli {
namespace {

using host::ToUtf16;
using host::ToUtf8;

int RunStarted(const Command& command, const std::u16string& file) {
  // The version check says why it refuses through the application's message
  // box, which the command line turns into a line.
  if (!CheckOsVersion()) return kExitFailed;
  LoadSettings();
  switch (command.verb) {
    case Verb::Show: return ShowSoftkeys(command, file);
    case Verb::Set: return SetSoftkey(command, file);
    case Verb::Reset: return ResetSoftkeysNow(file);
    case Verb::ShortcutAdd: return AddShortcut(command);
    case Verb::ShortcutList: return ListCatalog();
    case Verb::Package: return MakePackage(command);
    case Verb::PackageShow:
    case Verb::PackageInstall:
    case Verb::Help: break;
  }
  return kExitBadCommandLine;
}

}  // namespace

std::string ProgramName() {
  const CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_pszExeName != nullptr ? ToUtf8(app->m_pszExeName) : "quendar";
}

int RunOnce(const Command& command) {
  std::string error;
  if (!command.registries.empty()) {
    // A bare file: no device files, and the version a device reports by default.
    const std::u16string& file = command.registries.front();
    SetLinePrefix(Printable(file) + ": ");
    if (!host::registry::Mount(std::filesystem::path(ToUtf8(file)), false, error)) {
      Err(ToUtf16(error));
      SetLinePrefix("");
      return kExitFailed;
    }
    const int code = RunStarted(command, file);
    host::registry::Unmount();
    SetLinePrefix("");
    return code;
  }
  host::launcher::Options options;
  options.image = ToUtf8(command.image);
  if (!host::launcher::MountImageForRun(options, ProgramName(), error)) {
    Complain(ProgramName(), error);
    return kExitFailed;
  }
  const int code = RunStarted(command, ToUtf16((host::image::ImageDir() / "registry.reg").string()));
  host::image::UnmountImage();
  return code;
}

int RunCommandLine(LPCWSTR commandLine) {
  const std::string program = ProgramName();
  Command command;
  std::string error;
  if (!ParseCommand(SplitCommandLine(commandLine != nullptr ? commandLine : u""), command, error)) {
    Complain(program, error + " (try '" + program + " --help')");
    return kExitBadCommandLine;
  }
  if (command.verb == Verb::Help) {
    std::string usage = UsageText(program);
    usage.pop_back();  // the line's own end
    OutRaw(usage);
    return kExitDone;
  }
  // A package is read, and installed, by the device's installer: the
  // program does not start for it.
  if (command.verb == Verb::PackageShow) return ShowPackage(command);
  if (command.verb == Verb::PackageInstall) return InstallPackage(command);
  if (command.registries.size() > 1) return RunEach(command);
  return RunOnce(command);
}

}  // namespace cli
