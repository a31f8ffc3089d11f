// Painting is the front end's: the model has nothing to repaint, and tells
// the front end what to draw.
#include "windows/model.h"

using namespace host::windows;
using namespace host::windows::internal;

// Both painting calls only check the window handle and report success, since no update region is
// kept. GetWindowInfo gives the front end what it draws from: a copy of one window's state, taken
// under the lock. The copy stays usable after the lock is released, even if the window then
// changes or goes away.
BOOL UpdateWindow(HWND hWnd) { return IsWindow(hWnd) ? TRUE : Fail(ERROR_INVALID_WINDOW_HANDLE); }
BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) { return (!hWnd || IsWindow(hWnd)) ? TRUE : Fail(ERROR_INVALID_WINDOW_HANDLE); }

namespace host::windows {

// Returns nullopt for a handle that is no longer in the model, so a caller may hold one past the
// window's end.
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
  // The low style bits mean different things in each control class, so the bit counts as read-only
  // in an edit alone.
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

}  // namespace host::windows
