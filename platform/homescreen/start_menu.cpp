// The Start menu: the program, the Start Menu folder's shortcuts and the
// Programs folder, each with the icon of what it opens.
#include "homescreen/home_internal.h"

#include <winbase.h>
#include <winuser.h>

#include <algorithm>
#include <map>
#include <vector>

namespace host::homescreen {
namespace {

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
    out.push_back({internal::Title(name), folder + u"\\" + name});
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(out.begin(), out.end(), [](const StartEntry& a, const StartEntry& b) { return a.label < b.label; });
  return out;
}

// The icons of the Start menus open now (one may open over what another
// started), by menu and position.
std::map<HMENU, std::vector<std::u16string>>& OpenIcons() {
  static auto* icons = new std::map<HMENU, std::vector<std::u16string>>;
  return *icons;
}

// Keeps a menu's icons for as long as it is open: a restart unwinds
// through it too.
class IconsShown {
 public:
  IconsShown(std::map<HMENU, std::vector<std::u16string>> icons) : icons_(std::move(icons)) {
    for (const auto& [menu, list] : icons_) OpenIcons()[menu] = list;
  }
  ~IconsShown() {
    for (const auto& [menu, list] : icons_) OpenIcons().erase(menu);
  }
  IconsShown(const IconsShown&) = delete;
  IconsShown& operator=(const IconsShown&) = delete;

 private:
  std::map<HMENU, std::vector<std::u16string>> icons_;
};

}  // namespace

std::u16string StartMenuIcon(HMENU menu, int position) {
  auto it = OpenIcons().find(menu);
  if (it == OpenIcons().end() || position < 0 || position >= static_cast<int>(it->second.size())) return {};
  return it->second[static_cast<size_t>(position)];
}

bool OpenStartMenu() {
  HWND home = internal::HomeWindow();
  if (!home || !IsWindow(home)) return false;
  const DeviceData& data = internal::ShellData();
  std::vector<StartEntry> entries;
  if (!ProgramPath().empty()) entries.push_back({internal::Title(ProgramPath()), ProgramPath()});
  const std::u16string startMenu = u"\\Windows\\Start Menu";
  const std::vector<StartEntry> top = Shortcuts(startMenu);
  const std::vector<StartEntry> programs = Shortcuts(startMenu + u"\\Programs");
  constexpr UINT kFirst = 100;
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  std::vector<StartEntry> all;
  std::map<HMENU, std::vector<std::u16string>> icons;
  auto add = [&](HMENU to, const StartEntry& entry) {
    // A menu marks mnemonics with "&"; a file's name is shown as it stands.
    std::u16string text;
    for (char16_t c : entry.label) text += c == u'&' ? std::u16string(u"&&") : std::u16string(1, c);
    AppendMenuW(to, MF_STRING, kFirst + all.size(), text.c_str());
    icons[to].push_back(entry.target.empty() ? data.explorerIcon : IconOf(entry.target));
    all.push_back(entry);
  };
  for (const StartEntry& entry : entries) add(menu, entry);
  for (const StartEntry& entry : top) add(menu, entry);
  add(sub, StartEntry{u"File Explorer", {}});
  for (const StartEntry& entry : programs) add(sub, entry);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Programs");
  icons[menu].push_back(data.programsIcon);
  RECT work{};
  GetWindowRect(home, &work);
  UINT picked = 0;
  {
    IconsShown shown(std::move(icons));
    picked = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, work.left, work.top, 0, home, nullptr));
  }
  DestroyMenu(menu);
  if (picked < kFirst || picked - kFirst >= all.size()) return true;
  if (all[picked - kFirst].target.empty()) RunFileExplorer();
  else Open(all[picked - kFirst].target);
  return true;
}

}  // namespace host::homescreen
