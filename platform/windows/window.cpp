// Windows: classes, creation and destruction, the hierarchy and stacking
// order, geometry, styles and slots, text, visibility, enabling and focus.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// Destroys `window` and everything below and owned by it: WM_DESTROY goes
// to the parent before its children, WM_NCDESTROY to the children first.
void Unlink(HWND window);

void SendDestroy(HWND window) {
  Call(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Lock lock = Locked();
    if (Window* w = Find(window)) children = w->children;
  }
  for (HWND child : children) {
    if (IsWindow(child)) SendDestroy(child);
  }
}

void SendNcDestroy(HWND window) {
  std::vector<HWND> children;
  {
    Lock lock = Locked();
    if (Window* w = Find(window)) children = w->children;
  }
  for (HWND child : children) SendNcDestroy(child);
  Call(window, WM_NCDESTROY, 0, 0);
}

void Unlink(HWND window) {
  State& s = S();
  Window* w = Find(window);
  if (!w) return;
  for (HWND child : std::vector<HWND>(w->children)) Unlink(child);
  auto& siblings = Siblings(*w);
  std::erase(siblings, window);
  if (s.focus == window) s.focus = nullptr;
  std::erase_if(s.posted, [&](const MSG& m) { return m.hwnd == window; });
  std::erase_if(s.timers, [&](const Timer& t) { return t.window == window; });
  for (auto& [handle, other] : s.windows) {
    if (other->bar == window) other->bar = nullptr;
  }
  s.windows.erase(window);
}

}  // namespace

// ---- Creation and destruction ----

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  if (!IsUiThread()) {
    return OnUi([&] {
      return CreateWindowExW(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
                             hInstance, lpParam);
    });
  }
  HWND handle = nullptr;
  {
    Lock lock = Locked();
    WindowClass* cls = FindClass(lpClassName);
    if (!cls) return Fail(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    bool child = (dwStyle & WS_CHILD) != 0;
    Window* parent = hWndParent ? Find(hWndParent) : nullptr;
    if (hWndParent && !parent) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (child && !parent) return Fail(ERROR_TLW_WITH_WSCHILD), nullptr;
    BecomeUiThread();

    auto w = std::make_unique<Window>();
    handle = reinterpret_cast<HWND>(S().nextHandle);
    S().nextHandle += 2;
    w->handle = handle;
    w->className = cls->name;
    w->kind = cls->kind;
    w->proc = cls->proc;
    w->instance = hInstance;
    w->text = (lpWindowName && !IS_INTRESOURCE(lpWindowName)) ? std::u16string(lpWindowName) : std::u16string();
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->wndExtra = cls->wndExtra;
    w->dialog = cls->kind == ControlKind::Dialog;
    if (child) {
      w->parent = hWndParent;
      w->id = static_cast<int>(reinterpret_cast<INT_PTR>(hMenu));
    } else if (parent) {
      // The owner of a top-level window is always top-level itself.
      Window* root = parent;
      while (root->parent) root = Find(root->parent);
      w->owner = root->handle;
    }
    if (w->kind == ControlKind::Edit && (dwStyle & ES_MULTILINE)) w->limit = 0x7FFFFFFE;
    RECT work = WorkArea();
    if (!child) {
      if (X == CW_USEDEFAULT) X = work.left, Y = work.top;
      if (nWidth == CW_USEDEFAULT) nWidth = work.right - work.left, nHeight = work.bottom - work.top;
    } else {
      if (X == CW_USEDEFAULT) X = 0, Y = 0;
      if (nWidth == CW_USEDEFAULT) nWidth = 0, nHeight = 0;
    }
    w->rect = RECT{X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    Window* raw = w.get();
    S().windows.emplace(handle, std::move(w));
    if (child) {
      // Children are created beneath their siblings, so creation order is
      // the stacking order from the top (and the dialog's tab order).
      parent->children.push_back(handle);
    } else {
      S().topLevel.insert(S().topLevel.begin(), handle);
      Restack(*raw, HWND_TOP);
    }
  }
  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                   static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  if (Call(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(handle)) return nullptr;
  RECT client{};
  RECT rect{};
  {
    Lock lock = Locked();
    Window* w = Find(handle);
    client = ClientRectOf(*w);
    rect = w->rect;
  }
  Call(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  Call(handle, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  Notify(handle, WindowChange::Created);
  return handle;
}

BOOL DestroyWindow(HWND hWnd) {
  if (!IsUiThread()) return OnUi([&] { return DestroyWindow(hWnd); });
  std::vector<HWND> owned;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->destroying) return TRUE;
    w->destroying = true;
    for (HWND top : S().topLevel) {
      Window* o = Find(top);
      if (o && o->owner == hWnd) owned.push_back(top);
    }
    if (ContainsFocus(hWnd)) S().focus = nullptr;
  }
  // Owned windows go first, as on the device.
  for (HWND o : owned) DestroyWindow(o);
  SendDestroy(hWnd);
  SendNcDestroy(hWnd);
  {
    Lock lock = Locked();
    Unlink(hWnd);
  }
  Notify(hWnd, WindowChange::Destroyed);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  Lock lock = Locked();
  return Find(hWnd) != nullptr;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  while (w && w->parent) {
    if (w->parent == hWndParent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  Lock lock = Locked();
  Window* w = Find(hWndChild);
  Window* p = hWndNewParent ? Find(hWndNewParent) : nullptr;
  if (!w || (hWndNewParent && !p)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  HWND old = w->parent;
  std::erase(Siblings(*w), hWndChild);
  w->parent = hWndNewParent;
  if (p) {
    p->children.insert(p->children.begin(), hWndChild);
  } else {
    S().topLevel.insert(S().topLevel.begin(), hWndChild);
  }
  return old;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (uCmd == GW_OWNER) return w->owner;
  const auto& list = Siblings(*w);
  auto it = std::find(list.begin(), list.end(), hWnd);
  switch (uCmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default: return Fail(ERROR_INVALID_GW_COMMAND), nullptr;
  }
}

// There is no desktop window in the model; null stands for the screen.
HWND GetDesktopWindow() { return nullptr; }

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  Lock lock = Locked();
  Window* w = Find(hDlg);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  for (HWND child : w->children) {
    if (Find(child)->id == nIDDlgItem) return child;
  }
  return Fail(ERROR_CONTROL_ID_NOT_FOUND), nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  return (w->style & WS_CHILD) ? w->id : 0;
}

// ---- Text ----

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  if (!lpString || nMaxCount <= 0) return 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) {
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

// Drawing is the front end's; the model has nothing to repaint.
BOOL UpdateWindow(HWND hWnd) { return IsWindow(hWnd) ? TRUE : Fail(ERROR_INVALID_WINDOW_HANDLE); }
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) { return (!hWnd || IsWindow(hWnd)) ? TRUE : Fail(ERROR_INVALID_WINDOW_HANDLE); }

// ---- Styles and slots ----

namespace {

// Slots that hold pointers: only the pointer-sized accessors reach them.
bool PointerSlot(const Window& w, int index) {
  return index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT ||
         (w.dialog && index == DWL_DLGPROC);
}

bool ExtraSlot(const Window& w, int index) {
  if (index < 0) return false;
  if (w.dialog) return index == DWL_MSGRESULT || index == DWL_DLGPROC || index == DWL_USER;
  return index + static_cast<int>(sizeof(LONG)) <= w.wndExtra;
}

bool GetSlot(HWND hWnd, int index, LONG_PTR& value) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  switch (index) {
    case GWL_STYLE: value = static_cast<LONG>(w->style); return true;
    case GWL_EXSTYLE: value = static_cast<LONG>(w->exStyle); return true;
    case GWL_ID: value = w->id; return true;
    case GWL_USERDATA: value = w->userData; return true;
    case GWL_WNDPROC: value = reinterpret_cast<LONG_PTR>(w->proc); return true;
    case GWL_HINSTANCE: value = reinterpret_cast<LONG_PTR>(w->instance); return true;
    case GWL_HWNDPARENT: value = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner); return true;
    default:
      if (!ExtraSlot(*w, index)) return Fail(ERROR_INVALID_INDEX);
      value = w->extra[index];
      return true;
  }
}

bool SetSlot(HWND hWnd, int index, LONG_PTR value, LONG_PTR& old) {
  WindowChange change = WindowChange::Style;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    switch (index) {
      case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        break;
      case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
      case GWL_ID:
        old = w->id;
        w->id = static_cast<int>(value);
        return true;
      case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return true;
      case GWL_WNDPROC:
        if (!value) return Fail(ERROR_INVALID_PARAMETER);
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return true;
      case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return true;
      case GWL_HWNDPARENT:
        if (w->parent) return Fail(ERROR_INVALID_INDEX);
        old = reinterpret_cast<LONG_PTR>(w->owner);
        w->owner = reinterpret_cast<HWND>(value);
        return true;
      default:
        if (!ExtraSlot(*w, index)) return Fail(ERROR_INVALID_INDEX);
        old = w->extra[index];
        w->extra[index] = value;
        return true;
    }
  }
  Notify(hWnd, change);
  return true;
}

}  // namespace

LONG GetWindowLongW(HWND hWnd, int nIndex) {
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (w && PointerSlot(*w, nIndex)) return Fail(ERROR_INVALID_INDEX), 0;  // 64-bit host: pointers need the Ptr form
  }
  LONG_PTR value = 0;
  return GetSlot(hWnd, nIndex, value) ? static_cast<LONG>(value) : 0;
}

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (w && PointerSlot(*w, nIndex)) return Fail(ERROR_INVALID_INDEX), 0;
  }
  LONG_PTR old = 0;
  return SetSlot(hWnd, nIndex, dwNewLong, old) ? static_cast<LONG>(old) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  LONG_PTR value = 0;
  return GetSlot(hWnd, nIndex, value) ? value : 0;
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  LONG_PTR old = 0;
  return SetSlot(hWnd, nIndex, dwNewLong, old) ? old : 0;
}

// ---- Default handling ----

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  switch (Msg) {
    case WM_SETTEXT:
      SetTextOf(hWnd, FromPointer(reinterpret_cast<LPCWSTR>(lParam)));
      return TRUE;
    case WM_GETTEXT:
      return CopyText(TextOf(hWnd), wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(TextOf(hWnd).size());
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETICON: {
      HICON old = nullptr;
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return 0;
        HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
      }
      Notify(hWnd, WindowChange::Icon);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    }
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// ---- Host side: the model for drawing ----

namespace host::windows {

std::optional<WindowInfo> GetWindowInfo(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  if (!w) return std::nullopt;
  WindowInfo info;
  info.handle = w->handle;
  info.parent = w->parent;
  info.owner = w->owner;
  info.className = w->className;
  info.kind = w->kind;
  info.id = w->id;
  info.text = w->text;
  info.style = w->style;
  info.exStyle = w->exStyle;
  info.rect = ScreenRect(*w);
  info.clientRect = ClientScreenRect(*w);
  info.visible = (w->style & WS_VISIBLE) != 0;
  info.enabled = !(w->style & WS_DISABLED);
  info.focused = S().focus == window;
  info.fullScreen = w->fullScreen;
  info.menuBar = w->menuBar;
  info.readOnly = (w->style & ES_READONLY) != 0 && w->kind == ControlKind::Edit;
  info.selStart = w->selStart;
  info.selEnd = w->selEnd;
  info.scrollX = w->scrollX;
  info.items = w->items;
  info.selection = w->selection;
  if (w->kind == ControlKind::ComboBox) FillComboInfo(*w, info);
  info.check = w->check;
  info.bigIcon = w->bigIcon;
  info.smallIcon = w->smallIcon;
  return info;
}

std::vector<HWND> TopLevelWindows() {
  Lock lock = Locked();
  return S().topLevel;
}

std::vector<HWND> Children(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w ? w->children : std::vector<HWND>{};
}

}  // namespace host::windows
