// Opening targets as the device shell does, and the Start menu.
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

// A shortcut that leads to itself, or round a circle, ends here.
constexpr int kMaxShortcutDepth = 8;

// The file's name without folder and extension, as the shell titles it.
std::u16string Title(const std::u16string& path) {
  std::u16string name = path.substr(path.find_last_of(u"\\/") == std::u16string::npos ? 0 : path.find_last_of(u"\\/") + 1);
  if (size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

std::u16string Unquoted(std::u16string s) {
  while (!s.empty() && s.front() == u' ') s.erase(0, 1);
  while (!s.empty() && s.back() == u' ') s.pop_back();
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  return s;
}

// A command line's program and the rest: the program is quoted, or runs to
// the first blank.
void SplitCommandLine(const std::u16string& line, std::u16string& program, std::u16string& arguments) {
  std::u16string s = line;
  while (!s.empty() && s.front() == u' ') s.erase(0, 1);
  size_t end;
  if (!s.empty() && s.front() == u'"') {
    end = s.find(u'"', 1);
    program = s.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
    end = end == std::u16string::npos ? s.size() : end + 1;
  } else {
    end = s.find(u' ');
    program = s.substr(0, end);
    if (end == std::u16string::npos) end = s.size();
  }
  arguments = s.substr(end);
  while (!arguments.empty() && arguments.front() == u' ') arguments.erase(0, 1);
}

// The host file of an existing device path, or empty.
fs::path Existing(const std::u16string& devicePath) {
  fs::path out;
  if (image::ToHostPath(devicePath, true, out) != 0) return {};
  return out;
}

bool SameFile(const fs::path& a, const std::u16string& devicePath) {
  if (a.empty() || devicePath.empty()) return false;
  const fs::path b = Existing(devicePath);
  std::error_code ec;
  return !b.empty() && fs::equivalent(a, b, ec);
}

// Larger than any shortcut: "N#" and a command line of MAX_PATH characters.
constexpr size_t kMaxShortcutBytes = 64 * 1024;

enum class ShortcutRead { Read, NotAShortcut, Unreadable };

// A shortcut file holds "N#command line", N the length of what follows. Only a
// regular file is read: a folder or a FIFO under a shortcut's name is refused
// at once, never waited on.
ShortcutRead ReadShortcut(const fs::path& file, std::u16string& commandLine) {
  std::string bytes;
  if (image::ReadRegularFile(file, bytes, kMaxShortcutBytes) != 0) return ShortcutRead::Unreadable;
  const size_t hash = bytes.find('#');
  if (hash == std::string::npos || hash == 0) return ShortcutRead::NotAShortcut;
  for (size_t i = 0; i < hash; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return ShortcutRead::NotAShortcut;
  std::string line = bytes.substr(hash + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == '\0')) line.pop_back();
  commandLine = ToUtf16(line);
  return ShortcutRead::Read;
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
  if (path.front() != u'\\' && path.front() != u'/') path = u"\\Windows\\" + path;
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

struct StartEntry {
  std::u16string label;
  std::u16string target;  // empty: File Explorer
};

std::vector<StartEntry> Shortcuts(const std::u16string& folder) {
  std::vector<StartEntry> out;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"\\*.lnk").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::u16string name = found.cFileName;
    out.push_back({Title(name), folder + u"\\" + name});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(out.begin(), out.end(), [](const StartEntry& a, const StartEntry& b) { return a.label < b.label; });
  return out;
}

}  // namespace

namespace internal {

void SetShellData(const DeviceData& data) { Data() = data; }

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

bool OpenStartMenu() {
  HWND home = Owner();
  if (!home || !IsWindow(home)) return false;
  std::vector<StartEntry> entries;
  if (!TheProgram().path.empty()) entries.push_back({Title(TheProgram().path), TheProgram().path});
  const std::u16string startMenu = u"\\Windows\\Start Menu";
  const std::vector<StartEntry> top = Shortcuts(startMenu);
  const std::vector<StartEntry> programs = Shortcuts(startMenu + u"\\Programs");
  constexpr UINT kFirst = 100;
  HMENU menu = CreatePopupMenu();
  std::vector<StartEntry> all;
  auto add = [&](HMENU to, const StartEntry& entry) {
    // A menu marks mnemonics with "&"; a file's name is shown as it stands.
    std::u16string text;
    for (char16_t c : entry.label) text += c == u'&' ? std::u16string(u"&&") : std::u16string(1, c);
    AppendMenuW(to, MF_STRING, kFirst + all.size(), text.c_str());
    all.push_back(entry);
  };
  for (const StartEntry& entry : entries) add(menu, entry);
  for (const StartEntry& entry : top) add(menu, entry);
  HMENU sub = CreatePopupMenu();
  add(sub, StartEntry{u"File Explorer", {}});
  for (const StartEntry& entry : programs) add(sub, entry);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Programs");
  RECT work{};
  GetWindowRect(home, &work);
  const UINT picked =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, work.left, work.top, 0, home, nullptr));
  DestroyMenu(menu);
  if (picked < kFirst || picked - kFirst >= all.size()) return true;
  if (all[picked - kFirst].target.empty()) RunFileExplorer();
  else Open(all[picked - kFirst].target);
  return true;
}

}  // namespace host::homescreen
