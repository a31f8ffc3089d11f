// Menus: building, reading and tracking popups (the front end picks).
#include "windows/model.h"

using namespace host::windows;
using namespace host::windows::internal;

namespace {

Menu* FindMenu(HMENU menu) {
  auto& menus = S().menus;
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  Lock lock = Locked();
  HMENU handle = reinterpret_cast<HMENU>(S().nextMenu);
  S().nextMenu += 2;
  S().menus[handle].popup = popup;
  return handle;
}

// The item that `id` names: a position with MF_BYPOSITION, else a command,
// searched through the submenus too.
MenuEntry* FindItem(HMENU menu, UINT id, UINT flags) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return id < m->items.size() ? &m->items[id] : nullptr;
  for (MenuEntry& item : m->items) {
    if (!(item.flags & MF_POPUP) && item.id == id) return &item;
    if (item.submenu) {
      if (MenuEntry* found = FindItem(item.submenu, id, flags)) return found;
    }
  }
  return nullptr;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu) {
  Lock lock = Locked();
  Menu* m = FindMenu(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  std::vector<HMENU> subs;
  for (const MenuEntry& item : m->items) {
    if (item.submenu) subs.push_back(item.submenu);
  }
  S().menus.erase(hMenu);
  // Submenus go with their menu.
  for (HMENU sub : subs) DestroyMenu(sub);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  Lock lock = Locked();
  return FindMenu(hMenu) != nullptr;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  Lock lock = Locked();
  Menu* m = FindMenu(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuEntry item;
  item.flags = uFlags & ~static_cast<UINT>(MF_BYPOSITION);
  if (uFlags & MF_POPUP) {
    item.submenu = reinterpret_cast<HMENU>(uIDNewItem);
    if (!FindMenu(item.submenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) item.text = FromPointer(lpNewItem);
  m->items.push_back(std::move(item));
  return TRUE;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  Lock lock = Locked();
  Menu* m = FindMenu(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(nPos)].submenu;
}

int GetMenuItemCount(HMENU hMenu) {
  Lock lock = Locked();
  Menu* m = FindMenu(hMenu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE), -1;
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  Lock lock = Locked();
  Menu* m = FindMenu(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuEntry& item = m->items[static_cast<size_t>(nPos)];
  return item.submenu ? static_cast<UINT>(-1) : item.id;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  Lock lock = Locked();
  if (!FindMenu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE), 0;
  MenuEntry* item = FindItem(hMenu, uIDItem, flags);
  if (!item) return 0;
  // Without a buffer the length is returned.
  if (!lpString || cchMax <= 0) return static_cast<int>(item->text.size());
  return static_cast<int>(CopyText(item->text, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  Lock lock = Locked();
  MenuEntry* item = FindItem(hMenu, uId, uFlags);
  if (!item) return static_cast<UINT>(-1);
  if (item->submenu) {
    Menu* sub = FindMenu(item->submenu);
    return (item->flags & 0xFF) | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return item->flags & 0xFFFF;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  Lock lock = Locked();
  MenuEntry* item = FindItem(hMenu, uIDEnableItem, uEnable);
  if (!item) return -1;
  UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
  item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS) {
  if (!IsUiThread()) return OnUi([&] { return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr); });
  if (!IsMenu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (!(uFlags & TPM_NONOTIFY)) SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  host::FrontEnd* fe = host::CurrentFrontEnd();
  UINT picked = fe ? fe->PickMenuItem(hMenu, uFlags, x, y, hWnd) : 0;
  if (picked) {
    // Only an enabled command of this menu can be chosen.
    Lock lock = Locked();
    MenuEntry* item = FindItem(hMenu, picked, MF_BYCOMMAND);
    if (!item || (item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) picked = 0;
  }
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(picked);
  if (picked && IsWindow(hWnd)) SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

namespace host::windows {

std::vector<MenuItemInfo> MenuItems(HMENU menu) {
  Lock lock = Locked();
  std::vector<MenuItemInfo> out;
  Menu* m = FindMenu(menu);
  if (!m) return out;
  for (const MenuEntry& item : m->items) out.push_back(MenuItemInfo{item.text, item.id, item.flags, item.submenu});
  return out;
}

}  // namespace host::windows
