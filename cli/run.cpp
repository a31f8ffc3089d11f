#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/program_calls.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/runs.h"
#include "cli/text.h"
#include "host/launcher.h"
#include "image/host_image.h"
#include "registry/host_registry.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// "Windows CE 4.21": what the device reports, as the version gate read it.
std::string ReportedVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return "no version";
  return "Windows CE " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
}

// A line about the run: after the file's prefix when there is one, else
// after the program's name.
void RunFailed(const Context& context, const std::string& file, const std::u16string& text) {
  if (file.empty()) Complain(context.programName, host::ToUtf8(text));
  else Err(text);
}

// The dialog's start-up. The version gate's box says why it refused; the
// line adds what the device reports.
bool StartUp(const Context& context, const std::string& file) {
  context.console->Hold();
  const bool started = context.program->startUp();
  const std::vector<ConsoleFrontEnd::Box> boxes = context.console->Release();
  if (started) {
    for (const ConsoleFrontEnd::Box& box : boxes) ConsoleFrontEnd::Write(box);
    return true;
  }
  const std::u16string reported = host::ToUtf16(" (the device reports " + ReportedVersion() + ")");
  if (boxes.empty()) RunFailed(context, file, u"the program did not start" + reported);
  for (const ConsoleFrontEnd::Box& box : boxes) RunFailed(context, file, box.text + reported);
  return false;
}

int RunStarted(const Context& context, const Command& command, const std::string& file) {
  if (!StartUp(context, command.registries.empty() ? std::string() : file)) return kExitFailed;
  switch (command.verb) {
    case Verb::Show: return ShowSoftkeys(context, command, PathText(file));
    case Verb::Set: return SetSoftkey(context, command, file);
    case Verb::Reset: return ResetSoftkeysNow(context, file);
    case Verb::ShortcutAdd: return AddShortcut(context, command);
    case Verb::ShortcutList: return ListCatalog(context);
    case Verb::Package: return MakePackage(context, command);
    case Verb::PackageShow:
    case Verb::PackageInstall:
    case Verb::Help: break;
  }
  return kExitBadCommandLine;
}

// Why the registry file `file` did not mount, after its prefix: the
// registry names the file and the line; the prefix names the file already.
std::u16string MountFailure(const std::string& file, const std::string& error) {
  std::error_code ec;
  const std::string named = fs::absolute(fs::path(file), ec).string() + ":";
  if (ec || error.compare(0, named.size(), named) != 0) return PathText(error);
  std::string rest = error.substr(named.size());
  const size_t colon = rest.find(": ");
  if (colon == std::string::npos || colon == 0 || rest.find_first_not_of("0123456789") != colon) return PathText(error);
  const std::string line = rest.substr(0, colon);
  rest = rest.substr(colon + 2);
  return PathText(line == "0" ? rest : "line " + line + ": " + rest);
}

bool IsMissing(const std::string& file) {
  struct stat st;
  return stat(file.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int RunOnFile(const Context& context, const Command& command) {
  // A bare file: no device files, and the version a device reports by default.
  const std::string& file = command.registries.front();
  SetLinePrefix(Printable(PathText(file)) + ": ");
  std::string error;
  int code = kExitFailed;
  if (IsMissing(file)) {
    Err(u"no such file");
  } else if (!host::registry::Mount(fs::path(file), false, error)) {
    Err(MountFailure(file, error));
  } else {
    code = RunStarted(context, command, file);
    host::registry::Unmount();
  }
  SetLinePrefix("");
  return code;
}

int RunOnImage(const Context& context, const Command& command) {
  host::launcher::Options options;
  options.image = fs::path(command.image);
  std::string error;
  if (!host::launcher::MountImageForRun(options, context.programName, error)) {
    Complain(context.programName, error);
    return kExitFailed;
  }
  const int code = RunStarted(context, command, (host::image::ImageDir() / "registry.reg").string());
  host::image::UnmountImage();
  return code;
}

}  // namespace

int RunOnce(const Context& context, const Command& command) {
  return command.registries.empty() ? RunOnImage(context, command) : RunOnFile(context, command);
}

int RunCommandLine(std::string_view exeName, std::span<const std::string> args, const ProgramLoader& load,
                   void (*toSharedRuntime)()) {
  Context context;
  context.programName = exeName;
  Command command;
  std::string error;
  if (!ParseCommand(args, command, error)) {
    Complain(context.programName, error + " (try '" + context.programName + " --help')");
    return kExitBadCommandLine;
  }
  // The package formats' XML library needs ICU, and ICU the shared C++
  // runtime, which this process may not be built on.
  const bool packages =
      command.verb == Verb::Package || command.verb == Verb::PackageShow || command.verb == Verb::PackageInstall;
  if (packages && toSharedRuntime) toSharedRuntime();
  if (command.verb == Verb::Help) {
    std::string usage = UsageText(context.programName);
    usage.pop_back();  // the line's own end
    OutRaw(usage);
    return kExitDone;
  }
  host::FrontEnd* const before = host::CurrentFrontEnd();
  ConsoleFrontEnd console(before);
  context.console = &console;
  context.load = &load;
  host::SetFrontEnd(&console);
  int code;
  if (command.verb == Verb::PackageShow || command.verb == Verb::PackageInstall) {
    // A package is read, and installed, by the device's installer: the
    // program does not start for it.
    code = command.verb == Verb::PackageShow ? ShowPackage(context, command) : InstallPackage(context, command);
  } else if (!(context.program = load(false, error))) {
    Complain(context.programName, error);
    code = kExitFailed;
  } else {
    code = command.registries.size() > 1 ? RunEach(context, command) : RunOnce(context, command);
  }
  host::SetFrontEnd(before);
  return code;
}

}  // namespace cli
