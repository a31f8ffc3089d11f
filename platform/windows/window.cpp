// Window objects: creation and destruction, and the hierarchy of parents,
// owners and children.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace host::windows::internal {

HWND ItemWithId(HWND dialog, int id) {
  Lock lock = Locked();
  Window* w = Find(dialog);
  if (!w) return nullptr;
  // The first in the stacking order, should two share the id.
  for (HWND child : w->children) {
    if (Find(child)->id == id) return child;
  }
  return nullptr;
}

}  // namespace host::windows::internal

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

// CW_USEDEFAULT: a top-level window fills the work area; a child starts
// empty in its parent's corner.
void ApplyDefaultPlace(bool child, CREATESTRUCTW& cs) {
  const RECT work = child ? RECT{} : WorkArea();
  if (cs.x == CW_USEDEFAULT) cs.x = work.left, cs.y = work.top;
  if (cs.cx == CW_USEDEFAULT) cs.cx = work.right - work.left, cs.cy = work.bottom - work.top;
}

// The new window's record, made from its class and what it is created with,
// and linked into the model: the handle.
HWND AddWindow(const WindowClass& cls, Window* parent, const CREATESTRUCTW& cs) {
  const DWORD style = static_cast<DWORD>(cs.style);
  const bool child = (style & WS_CHILD) != 0;
  auto w = std::make_unique<Window>();
  HWND handle = reinterpret_cast<HWND>(S().nextHandle);
  S().nextHandle += 2;
  w->handle = handle;
  w->className = cls.name;
  w->kind = cls.kind;
  w->proc = cls.proc;
  w->instance = cs.hInstance;
  w->text = (cs.lpszName && !IS_INTRESOURCE(cs.lpszName)) ? std::u16string(cs.lpszName) : std::u16string();
  w->style = style;
  w->exStyle = cs.dwExStyle;
  w->wndExtra = cls.wndExtra;
  w->dialog = cls.kind == ControlKind::Dialog;
  if (child) {
    w->parent = parent->handle;
    w->id = static_cast<int>(reinterpret_cast<INT_PTR>(cs.hMenu));
  } else if (parent) {
    // The owner of a top-level window is always top-level itself.
    Window* root = parent;
    while (root->parent) root = Find(root->parent);
    w->owner = root->handle;
  }
  if (w->kind == ControlKind::Edit && (style & ES_MULTILINE)) w->limit = 0x7FFFFFFE;
  w->rect = RECT{cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy)};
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
  return handle;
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
  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                   static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  HWND handle = nullptr;
  {
    Lock lock = Locked();
    WindowClass* cls = FindClass(lpClassName);
    if (!cls) return Fail(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    const bool child = (dwStyle & WS_CHILD) != 0;
    Window* parent = hWndParent ? Find(hWndParent) : nullptr;
    if (hWndParent && !parent) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (child && !parent) return Fail(ERROR_TLW_WITH_WSCHILD), nullptr;
    BecomeUiThread();
    ApplyDefaultPlace(child, cs);
    handle = AddWindow(*cls, parent, cs);
  }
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

// ---- The hierarchy ----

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
  if (!Find(hDlg)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  HWND item = ItemWithId(hDlg, nIDDlgItem);
  return item ? item : (Fail(ERROR_CONTROL_ID_NOT_FOUND), nullptr);
}

int GetDlgCtrlID(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  return (w->style & WS_CHILD) ? w->id : 0;
}

// ---- Host side ----

namespace host::windows {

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
