// The home screen: a full-screen top-level window under every program, with
// a menu bar of two softkeys whose labels and targets it reads from the
// registry locations of the device data.
#include "homescreen/home_internal.h"

#include "base/chartype.h"
#include "frontend/frontend.h"
#include "shell/host_shell.h"
#include "windows/host_windows.h"

#include <winreg.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace host::homescreen {
namespace {

const WCHAR kClass[] = u"DesktopExplorerWindow";
constexpr UINT kSoftkeyCommand[2] = {1, 2};

struct Home {
  DeviceData data;
  const HomeScreenData* running = nullptr;
  Shown shown;
};

Home*& Running() {
  static Home* home = nullptr;
  return home;
}

bool Opens(HKEY root, const std::u16string& key, HKEY& out) {
  return RegOpenKeyExW(root, key.c_str(), 0, 0, &out) == ERROR_SUCCESS;
}

// A string as the home screen takes it: the text up to the first zero, empty
// when the value is absent. Any stored type is taken as wide characters.
std::u16string ReadText(const Location& at) {
  if (at.Empty()) return {};
  HKEY key = nullptr;
  if (!Opens(at.root, at.key, key)) return {};
  std::u16string text;
  DWORD type = 0, size = 0;
  const LPCWSTR name = at.value.empty() ? nullptr : at.value.c_str();
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    std::vector<WCHAR> buffer(size / 2 + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS)
      text.assign(buffer.data());
  }
  RegCloseKey(key);
  return text;
}

// A DWORD value, or `absent` when there is none of four bytes.
DWORD ReadNumber(HKEY key, LPCWSTR name, DWORD absent) {
  DWORD value = 0, type = 0, size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof(value))
    return absent;
  return value;
}

// "Enabled" as the device's Today screen takes it: absent, the item is
// enabled; else up to four bytes of any type are read into a 32-bit zero, and
// only a value that then holds 1 enables. A longer value does not fit and
// does not enable.
bool EnabledValue(HKEY key) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, u"Enabled", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return true;
  DWORD value = 0;
  size = sizeof(value);
  return RegQueryValueExW(key, u"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         value == 1;
}

// A Today item is enabled when its key exists and its "Enabled" says so.
bool ItemEnabled(const DeviceData& data, const std::u16string& item) {
  if (!data.itemsRoot) return false;
  HKEY key = nullptr;
  if (!Opens(data.itemsRoot, data.itemsKey + u"\\" + item, key)) return false;
  const bool enabled = EnabledValue(key);
  RegCloseKey(key);
  return enabled;
}

std::vector<TodayItem> EnabledItems(const DeviceData& data) {
  std::vector<TodayItem> items;
  if (!data.itemsRoot) return items;
  HKEY key = nullptr;
  if (!Opens(data.itemsRoot, data.itemsKey, key)) return items;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256] = {};
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY item = nullptr;
    if (!Opens(key, name, item)) continue;
    if (EnabledValue(item)) items.push_back({name, ReadNumber(item, u"Order", 0)});
    RegCloseKey(item);
  }
  RegCloseKey(key);
  std::stable_sort(items.begin(), items.end(),
                   [](const TodayItem& a, const TodayItem& b) { return a.order < b.order; });
  return items;
}

std::u16string OrDefault(std::u16string value, const std::u16string& fallback) {
  return value.empty() ? fallback : value;
}

bool SameItem(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return ToUpper(x) == ToUpper(y); });
}

// The Today screen's rows: the owner, then each enabled item but the date's
// band, with the look the device data gives it (an item it does not know
// gets the generic icon and opens nothing).
std::vector<ItemLook> TodayRows(const DeviceData& data, const std::u16string& owner,
                                const std::vector<TodayItem>& items) {
  std::vector<ItemLook> rows;
  if (!owner.empty()) {
    ItemLook row = data.ownerLook;
    row.name = owner;
    rows.push_back(std::move(row));
  }
  for (const TodayItem& item : items) {
    if (SameItem(item.name, data.dateItem)) continue;
    auto known = std::find_if(data.items.begin(), data.items.end(),
                              [&](const ItemLook& look) { return SameItem(look.name, item.name); });
    ItemLook row = known != data.items.end() ? *known : ItemLook{};
    row.name = item.name;
    if (row.icon.empty()) row.icon = data.genericIcon;
    rows.push_back(std::move(row));
  }
  return rows;
}

void Changed(const Home& home) {
  if (FrontEnd* frontEnd = CurrentFrontEnd()) frontEnd->WindowChanged(home.shown.window, WindowChange::Text);
}

void Read(Home& home) {
  const HomeScreenData& screen = *home.running;
  Shown& shown = home.shown;
  for (int i = 0; i < 2; ++i) {
    const SoftkeyData& key = screen.keys[i];
    // Each value on its own: one left empty (as a reset leaves the TouchFLO
    // launcher's argument) takes its own default, whatever the others hold.
    shown.labels[i] = OrDefault(ReadText(key.label), key.defaultLabel);
    shown.commands[i] = OrDefault(ReadText(key.command), key.defaultCommand);
    shown.arguments[i] = OrDefault(ReadText(key.arguments), key.defaultArguments);
    if (shown.menuBar) shell::SetSoftkeyLabel(shown.menuBar, i, shown.labels[i]);
  }
  if (screen.look == Look::Today) {
    shown.owner = ReadText(home.data.owner);
    shown.items = EnabledItems(home.data);
    shown.entries = TodayRows(home.data, shown.owner, shown.items);
  } else {
    shown.entries = screen.tabs;
    // A TouchFLO screen always has a tab in front: the first at start.
    if (shown.selected < 0 && !shown.entries.empty()) shown.selected = 0;
  }
  if (shown.selected >= static_cast<int>(shown.entries.size()))
    shown.selected = static_cast<int>(shown.entries.size()) - 1;
  ++shown.reads;
  Changed(home);
}


// The direction pad: up and down move through the Today screen's rows, left
// and right through a TouchFLO screen's tabs, Enter opens what is marked.
void DirectionKey(Home& home, UINT vk) {
  Shown& shown = home.shown;
  const int count = static_cast<int>(shown.entries.size());
  const bool today = shown.look == Look::Today;
  const UINT back = today ? VK_UP : VK_LEFT, on = today ? VK_DOWN : VK_RIGHT;
  if ((vk == back || vk == on) && count > 0) {
    const int to = shown.selected < 0 ? 0 : std::clamp(shown.selected + (vk == on ? 1 : -1), 0, count - 1);
    if (to != shown.selected) {
      shown.selected = to;
      Changed(home);
    }
    return;
  }
  if (vk != VK_RETURN || shown.selected < 0 || shown.selected >= count) return;
  const std::u16string opens = shown.entries[static_cast<size_t>(shown.selected)].opens;
  if (opens.empty()) return;
  std::u16string program, arguments;
  internal::SplitCommandLine(opens, program, arguments);
  Open(program, arguments);
}

LRESULT CALLBACK HomeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Home* home = Running();
  if (!home || home->shown.window != window) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_WININICHANGE:
      // The TouchFLO screens take up what was written at once; the Today
      // screen reads only when it starts.
      if (home->running->refreshOnBroadcast) Read(*home);
      return 0;
    case WM_KEYDOWN:
      DirectionKey(*home, static_cast<UINT>(wParam));
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      for (int i = 0; i < 2; ++i) {
        if (id != kSoftkeyCommand[i]) continue;
        const std::u16string command = home->shown.commands[i], arguments = home->shown.arguments[i];
        if (!command.empty()) Open(command, arguments);
        return 0;
      }
      return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

namespace internal {
HWND HomeWindow() { return Running() ? Running()->shown.window : nullptr; }
}  // namespace internal

std::optional<Shown> Current() {
  if (!Running() || !IsWindow(Running()->shown.window)) return std::nullopt;
  return Running()->shown;
}

const HomeScreenData& RunningHomeScreen(const DeviceData& data) {
  // The first enabled home screen runs; the last is the device's own when
  // none is.
  for (const HomeScreenData& screen : data.homeScreens)
    if (screen.item.empty() || ItemEnabled(data, screen.item)) return screen;
  return data.homeScreens.back();
}

bool StartHomeScreen(const DeviceData& data) {
  StopHomeScreen();
  if (data.homeScreens.empty()) return false;
  internal::SetShellData(data);
  auto home = std::make_unique<Home>();
  home->data = data;
  home->running = &RunningHomeScreen(home->data);
  WNDCLASSW cls{};
  cls.lpfnWndProc = HomeProc;
  cls.lpszClassName = kClass;
  if (!RegisterClassW(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  home->shown.name = home->running->name;
  home->shown.look = home->running->look;
  // The Today screen's title bar says "Start", as the device's does.
  const LPCWSTR caption = home->shown.look == Look::Today ? u"Start" : u"";
  Running() = home.release();
  HWND window = CreateWindowExW(0, kClass, caption, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    StopHomeScreen();
    return false;
  }
  Home& running = *Running();
  running.shown.window = window;
  windows::SetFullScreen(window);
  std::vector<shell::MenuBarSoftkey> keys(2);
  for (int i = 0; i < 2; ++i) keys[i].command = kSoftkeyCommand[i];
  running.shown.menuBar = shell::CreateMenuBar(window, keys);
  Read(running);
  // Below whatever the device starts next.
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNA);
  return true;
}

void StopHomeScreen() {
  Home* home = Running();
  if (!home) return;
  Running() = nullptr;
  if (IsWindow(home->shown.window)) DestroyWindow(home->shown.window);
  delete home;
}

}  // namespace host::homescreen
