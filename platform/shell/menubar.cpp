// SHInitDialog and the softkey menu bar.
#include <aygshell.h>

#include "resources/host_resources.h"
#include "shell/host_shell.h"
#include "shell/shell_internal.h"
#include "frontend/frontend.h"
#include "windows/host_windows.h"

#include <algorithm>
#include <mutex>

BOOL SHInitDialog(PSHINITDLGINFO pshidi) {
  if (!pshidi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(pshidi->hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!(pshidi->dwMask & SHIDIM_FLAGS)) return TRUE;
  DWORD flags = pshidi->dwFlags;
  if (flags & SHIDIF_DONEBUTTON) {
    // The title bar's OK button is the window's extended style here.
    SetWindowLongW(pshidi->hDlg, GWL_EXSTYLE, GetWindowLongW(pshidi->hDlg, GWL_EXSTYLE) | WS_EX_CAPTIONOKBTN);
  }
  // There is no input panel on this device, so sizing around it and sizing
  // full-screen come to the same: the space between the two bars.
  if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
    host::windows::SetFullScreen(pshidi->hDlg);
  }
  return TRUE;
}

namespace host::shell {
namespace {

struct Key {
  std::u16string label;
  UINT command = 0;
  BYTE state = 0;
  BYTE style = 0;
  // Index of the popup among the menu's top-level items; -1 for none.
  int popup = -1;
  bool mnemonics = true;
};

struct Bar {
  HWND window = nullptr;
  HWND owner = nullptr;
  std::vector<resources::MenuItem> menu;  // top-level items of the bar's menu
  std::vector<Key> keys;
};

struct State {
  std::mutex mutex;
  std::vector<Bar> bars;  // creation order
};

State& Bars() {
  static State* state = new State;
  return *state;
}

// Set while a softkey's popup is tracked (user-interface thread only).
std::optional<OpenSoftkey> openSoftkey;

const WCHAR kBarClass[] = u"menu_worker";

LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Registered on every use: the window system's test reset drops the classes
// that programs registered.
bool RegisterBarClass() {
  WNDCLASSW cls{};
  cls.lpfnWndProc = BarProc;
  cls.lpszClassName = kBarClass;
  return RegisterClassW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::vector<MenuBarItem> ToItems(const std::vector<resources::MenuItem>& items) {
  std::vector<MenuBarItem> out;
  for (const auto& item : items) {
    MenuBarItem shown;
    shown.text = item.text;
    shown.id = item.id;
    shown.separator = (item.flags & MF_SEPARATOR) != 0 || (item.id == 0 && item.text.empty() && !(item.flags & MF_POPUP));
    shown.grayed = (item.flags & MF_GRAYED) != 0;
    shown.children = ToItems(item.children);
    out.push_back(std::move(shown));
  }
  return out;
}

MenuBar Snapshot(const Bar& bar) {
  MenuBar out;
  out.window = bar.window;
  out.owner = bar.owner;
  for (const Key& key : bar.keys) {
    MenuBarSoftkey shown;
    shown.label = key.label;
    shown.mnemonics = key.mnemonics;
    shown.command = key.command;
    shown.enabled = (key.state & TBSTATE_ENABLED) != 0;
    shown.hasPopup = key.popup >= 0;
    if (shown.hasPopup) shown.popup = ToItems(bar.menu[static_cast<size_t>(key.popup)].children);
    out.softkeys.push_back(std::move(shown));
  }
  return out;
}

HMENU BuildPopup(const std::vector<resources::MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  for (const auto& item : items) {
    if (item.flags & MF_POPUP) {
      AppendMenuW(menu, MF_POPUP | (item.flags & MF_GRAYED), reinterpret_cast<UINT_PTR>(BuildPopup(item.children)),
                  item.text.c_str());
    } else if ((item.flags & MF_SEPARATOR) || (item.id == 0 && item.text.empty())) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.flags & MF_GRAYED), item.id, item.text.c_str());
    }
  }
  return menu;
}

// Reads the bar's keys from its resources; a Win32 error or 0.
DWORD LoadBar(const SHMENUBARINFO& info, Bar& bar) {
  if (info.dwFlags & SHCMBF_EMPTYBAR) return 0;
  using resources::ResId;
  const ResId menuType = ResId::FromPointer(MAKEINTRESOURCE(4));     // RT_MENU
  const ResId rcdataType = ResId::FromPointer(MAKEINTRESOURCE(10));  // RT_RCDATA
  std::string error;
  auto loadMenu = [&](UINT id) -> DWORD {
    auto bytes = resources::Find(info.hInstRes, menuType, ResId::FromPointer(MAKEINTRESOURCE(id)));
    if (!bytes) return ERROR_RESOURCE_NAME_NOT_FOUND;
    if (!resources::ParseMenuTemplate(*bytes, bar.menu, error)) return ERROR_INVALID_DATA;
    return 0;
  };
  if (info.dwFlags & SHCMBF_HMENU) {
    // A plain menu: each top-level item is a softkey.
    if (DWORD e = loadMenu(info.nToolBarId)) return e;
    for (size_t i = 0; i < bar.menu.size(); ++i) {
      const auto& item = bar.menu[i];
      Key key{item.text, item.id, static_cast<BYTE>((item.flags & MF_GRAYED) ? 0 : TBSTATE_ENABLED), 0, -1};
      if (item.flags & MF_POPUP) key.popup = static_cast<int>(i);
      bar.keys.push_back(std::move(key));
    }
    return 0;
  }
  auto description = resources::Find(info.hInstRes, rcdataType, ResId::FromPointer(MAKEINTRESOURCE(info.nToolBarId)));
  if (!description) return ERROR_RESOURCE_NAME_NOT_FOUND;
  resources::MenuBarDescription parsed;
  if (!resources::ParseMenuBar(*description, parsed, error)) return ERROR_INVALID_DATA;
  if (DWORD e = loadMenu(parsed.menuId)) return e;
  for (const auto& button : parsed.buttons) {
    Key key;
    key.command = button.command;
    key.state = button.state;
    key.style = button.style;
    auto label = resources::LoadString(info.hInstRes, button.stringId);
    if (!label) return ERROR_RESOURCE_NAME_NOT_FOUND;
    key.label = *label;
    if (button.submenu != NOMENU) {
      if (button.submenu >= bar.menu.size() || !(bar.menu[button.submenu].flags & MF_POPUP)) return ERROR_INVALID_DATA;
      key.popup = button.submenu;
    }
    bar.keys.push_back(std::move(key));
  }
  return 0;
}

}  // namespace

namespace internal {
void ForgetDeadMenuBars() {
  State& state = Bars();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.bars, [](const Bar& bar) { return !IsWindow(bar.window) || !IsWindow(bar.owner); });
}
}  // namespace internal

std::optional<MenuBar> MenuBarOf(HWND owner) {
  internal::ForgetDeadMenuBars();
  State& state = Bars();
  std::lock_guard lock(state.mutex);
  for (auto it = state.bars.rbegin(); it != state.bars.rend(); ++it) {
    if (it->owner == owner) return Snapshot(*it);
  }
  return std::nullopt;
}

std::optional<MenuBar> MenuBarByWindow(HWND window) {
  internal::ForgetDeadMenuBars();
  State& state = Bars();
  std::lock_guard lock(state.mutex);
  for (const Bar& bar : state.bars) {
    if (bar.window == window) return Snapshot(bar);
  }
  return std::nullopt;
}

bool PressSoftkey(HWND window, int index) {
  internal::ForgetDeadMenuBars();
  HWND owner = nullptr;
  Key key;
  std::vector<resources::MenuItem> popupItems;
  {
    State& state = Bars();
    std::lock_guard lock(state.mutex);
    auto bar = std::find_if(state.bars.begin(), state.bars.end(), [&](const Bar& b) { return b.window == window; });
    if (bar == state.bars.end() || index < 0 || index >= static_cast<int>(bar->keys.size())) return false;
    key = bar->keys[static_cast<size_t>(index)];
    owner = bar->owner;
    if (key.popup >= 0) popupItems = bar->menu[static_cast<size_t>(key.popup)].children;
  }
  if (!(key.state & TBSTATE_ENABLED)) return false;
  if (key.popup < 0) {
    SendMessageW(owner, WM_COMMAND, MAKEWPARAM(key.command, 0), 0);
    return true;
  }
  // The popup rises from the key's half of the bar; the choice reaches the
  // owner as WM_COMMAND, as a menu's does.
  RECT barRect{};
  GetWindowRect(window, &barRect);
  int keys = 2;
  int x = index == 0 ? barRect.left : barRect.left + (barRect.right - barRect.left) * index / keys;
  HMENU popup = BuildPopup(popupItems);
  // Known while the popup is tracked, so that the bar shows the key held down.
  std::optional<OpenSoftkey> outer = openSoftkey;
  openSoftkey = OpenSoftkey{window, index};
  struct Restore {
    std::optional<OpenSoftkey> value;
    ~Restore() { openSoftkey = value; }  // a restart may unwind through here
  } restore{outer};
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN, x, barRect.top, 0, owner, nullptr);
  DestroyMenu(popup);
  return true;
}

std::optional<OpenSoftkey> SoftkeyMenuOpen() { return openSoftkey; }

HWND CreateMenuBar(HWND owner, const std::vector<MenuBarSoftkey>& keys) {
  if (!IsWindow(owner) || !RegisterBarClass()) return nullptr;
  Bar bar;
  bar.owner = owner;
  for (const MenuBarSoftkey& key : keys)
    bar.keys.push_back(Key{key.label, key.command, static_cast<BYTE>(key.enabled ? TBSTATE_ENABLED : 0), 0, -1, false});
  HWND window = CreateWindowExW(0, kBarClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  bar.window = window;
  host::windows::SetMenuBar(owner, window);
  State& state = Bars();
  std::lock_guard lock(state.mutex);
  state.bars.push_back(std::move(bar));
  return window;
}

bool SetSoftkeyLabel(HWND window, int index, const std::u16string& label) {
  internal::ForgetDeadMenuBars();
  {
    State& state = Bars();
    std::lock_guard lock(state.mutex);
    auto bar = std::find_if(state.bars.begin(), state.bars.end(), [&](const Bar& b) { return b.window == window; });
    if (bar == state.bars.end() || index < 0 || index >= static_cast<int>(bar->keys.size())) return false;
    bar->keys[static_cast<size_t>(index)].label = label;
  }
  if (host::FrontEnd* frontEnd = host::CurrentFrontEnd()) frontEnd->WindowChanged(window, host::WindowChange::Text);
  return true;
}

}  // namespace host::shell

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi) {
  using namespace host::shell;
  if (!pmbi || pmbi->cbSize != sizeof(SHMENUBARINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(pmbi->hwndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Bar bar;
  bar.owner = pmbi->hwndParent;
  if (DWORD error = LoadBar(*pmbi, bar)) {
    SetLastError(error);
    return FALSE;
  }
  if (!RegisterBarClass()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HWND window = CreateWindowExW(0, kBarClass, u"", WS_POPUP | ((pmbi->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE), 0, 0, 0,
                                0, pmbi->hwndParent, nullptr, pmbi->hInstRes, nullptr);
  if (!window) return FALSE;
  bar.window = window;
  host::windows::SetMenuBar(pmbi->hwndParent, window);
  {
    State& state = Bars();
    std::lock_guard lock(state.mutex);
    state.bars.push_back(std::move(bar));
  }
  pmbi->hwndMB = window;
  return TRUE;
}
