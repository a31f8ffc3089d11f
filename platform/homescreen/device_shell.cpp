// Opening targets as the device shell does.
#include "homescreen/home_internal.h"

#include "base/file_names.h"
#include "base/utf.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "installer/host_installer.h"

#include <winbase.h>
#include <winuser.h>

#include <algorithm>
#include <filesystem>

namespace host::homescreen {
namespace {

namespace fs = std::filesystem;
using internal::Existing;
using internal::kMaxShortcutDepth;
using internal::ReadShortcut;
using internal::ShortcutRead;
using internal::SplitCommandLine;
using internal::Title;
using internal::Unquoted;

struct Program {
  std::u16string path;
  std::function<void(const std::u16string&)> run;
  bool running = false;
};

Program& TheProgram() {
  static Program* program = new Program;
  return *program;
}

DeviceData& Data() {
  static DeviceData* data = new DeviceData;
  return *data;
}

bool SameFile(const fs::path& a, const std::u16string& devicePath) {
  if (a.empty() || devicePath.empty()) return false;
  const fs::path b = Existing(devicePath);
  std::error_code ec;
  return !b.empty() && fs::equivalent(a, b, ec);
}

HWND Owner() { return internal::HomeWindow(); }

void CannotFind(const std::u16string& target) {
  const std::u16string name = Title(target).empty() ? target : Title(target);
  MessageBoxW(Owner(),
              (u"Cannot find '" + name +
               u"' (or one of its components). Make sure the path and filename are correct and that all required "
               u"libraries are available.")
                  .c_str(),
              name.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// This device runs no program but the host's: it says what would have run.
void Started(const std::u16string& program, const std::u16string& arguments) {
  std::u16string line = u"\"" + program + u"\"";
  if (!arguments.empty()) line += u" " + arguments;
  MessageBoxW(Owner(), (Title(program) + u" was started.\n\n" + line).c_str(), Title(program).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

// The device's wait cursor for a span, the cursor before it back at the end.
class Waiting {
 public:
  Waiting() : before_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~Waiting() { SetCursor(before_); }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

 private:
  HCURSOR before_;
};

// "not a cabinet file" as a sentence of its own under the device's result.
std::u16string Sentence(const std::string& reason) {
  std::u16string text = ToUtf16(reason);
  if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = static_cast<char16_t>(text[0] - 32);
  if (!text.empty() && text.back() != u'.') text += u'.';
  return text;
}

// The device's installer takes a package, whatever it holds; as on the
// device, nothing is refreshed: the home screen shows it after a soft reset.
// The device says only whether it succeeded; here the reason follows.
void Install(const fs::path& file, const std::u16string& path) {
  std::string error;
  bool installed;
  {
    Waiting waiting;
    installed = installer::InstallFile(file, error);
  }
  const std::u16string name = path.substr(path.find_last_of(u'\\') + 1);
  std::u16string text = installer::ResultText(name, installed);
  if (!installed) text += u"\n\n" + Sentence(error);
  MessageBoxW(Owner(), text.c_str(), Title(path).c_str(), MB_OK | (installed ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

bool OpenAt(const std::u16string& target, const std::u16string& arguments, int depth) {
  std::u16string path = Unquoted(target);
  if (path.empty()) return false;
  // A program named without its folder is looked for where the device keeps
  // its programs.
  path = internal::WithFolder(path);
  const fs::path file = Existing(path);
  if (file.empty()) {
    CannotFind(path);
    return false;
  }
  std::u16string commandLine;
  const ShortcutRead read = HasExtension(path, u".lnk") ? ReadShortcut(file, commandLine) : ShortcutRead::NotAShortcut;
  if (read == ShortcutRead::Unreadable) {
    CannotFind(path);
    return false;
  }
  if (read == ShortcutRead::Read) {
    if (depth >= kMaxShortcutDepth) {
      CannotFind(path);
      return false;
    }
    std::u16string program, rest;
    SplitCommandLine(commandLine, program, rest);
    if (!arguments.empty()) rest += (rest.empty() ? u"" : u" ") + arguments;
    return OpenAt(program, rest, depth + 1);
  }
  // A launcher's argument is the one file it opens, blanks and all.
  for (const std::u16string& launcher : Data().launchers)
    if (SameFile(file, launcher) && !arguments.empty()) return OpenAt(arguments, {}, depth + 1);
  if (installer::IsPackageName(path)) {
    Install(file, path);
    return true;
  }
  Program& own = TheProgram();
  if (own.run && SameFile(file, own.path)) {
    // Opened again while it runs (from the Start menu over it), the program
    // is already in front: the device switches to it, no second one starts.
    if (own.running) return true;
    auto run = own.run;  // the program may be set again while it runs
    struct Running {
      Running() { TheProgram().running = true; }
      ~Running() { TheProgram().running = false; }  // a restart unwinds through here too
    } running;
    run(arguments);
    return true;
  }
  Started(path, arguments);
  return true;
}

}  // namespace

namespace internal {

void SetShellData(const DeviceData& data) { Data() = data; }
const DeviceData& ShellData() { return Data(); }

bool InstallPackage(const std::u16string& devicePath) {
  if (!installer::IsPackageName(devicePath)) return false;
  const fs::path file = Existing(devicePath);
  if (file.empty()) CannotFind(devicePath);
  else Install(file, devicePath);
  return true;
}

}  // namespace internal

void SetProgram(const std::u16string& devicePath, std::function<void(const std::u16string&)> run) {
  TheProgram() = Program{run ? devicePath : std::u16string(), std::move(run)};
}

const std::u16string& ProgramPath() { return TheProgram().path; }

bool Open(const std::u16string& target, const std::u16string& arguments) { return OpenAt(target, arguments, 0); }

}  // namespace host::homescreen
