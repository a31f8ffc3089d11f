// Enabling and the focus: which window takes the keys, and which window is
// the active one.
#include "windows/model.h"

using namespace host::windows;
using namespace host::windows::internal;

namespace host::windows::internal {

// Climbs from the focused window through its parents, so a window counts as containing its own
// focus. It takes no lock itself; EnableWindow calls it with the lock held.
bool ContainsFocus(HWND window) {
  HWND f = S().focus;
  while (f) {
    if (f == window) return true;
    Window* w = Find(f);
    f = w ? w->parent : nullptr;
  }
  return false;
}

// The focus is read before the owner is disabled, because EnableWindow drops a focus inside it. An
// owner that was already disabled leaves disabled_ false, so Release won't enable it.
ModalOwner::ModalOwner(HWND owner)
    : owner_(owner), focus_(GetFocus()), disabled_(owner && IsWindowEnabled(owner)) {
  if (disabled_) EnableWindow(owner_, FALSE);
}

void ModalOwner::Release() {
  if (disabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
}

// Works only after Release, as SetFocus refuses a window inside a disabled one. A focus set
// elsewhere meanwhile is kept.
void ModalOwner::ReturnFocus() {
  if (disabled_ && IsWindow(owner_) && focus_ && IsWindow(focus_) && !GetFocus()) SetFocus(focus_);
}

}  // namespace host::windows::internal

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  if (!IsUiThread()) return OnUi([&] { return EnableWindow(hWnd, bEnable); });
  bool wasDisabled = false, changed = false, dropFocus = false;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Equal means a change: disabling an enabled window compares false with false.
    changed = wasDisabled == (bEnable != FALSE);
    if (bEnable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    dropFocus = !bEnable && ContainsFocus(hWnd);
  }
  // A window that is disabled loses the focus.
  if (dropFocus) SetFocus(nullptr);
  if (changed) {
    Call(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    Notify(hWnd, WindowChange::Style);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

HWND SetFocus(HWND hWnd) {
  if (!IsUiThread()) return OnUi([&] { return SetFocus(hWnd); });
  HWND old = nullptr;
  {
    Lock lock = Locked();
    old = S().focus;
    if (hWnd) {
      Window* w = Find(hWnd);
      if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
      // A disabled window, or one inside a disabled window, takes no focus.
      for (Window* a = w; a; a = a->parent ? Find(a->parent) : nullptr) {
        if (a->style & WS_DISABLED) return nullptr;
      }
    }
    if (old == hWnd) return old;
    // Stored before any message goes out, so a WM_KILLFOCUS handler calling GetFocus already sees
    // the new window.
    S().focus = hWnd;
  }
  if (old && IsWindow(old)) {
    Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    Notify(old, WindowChange::Focus);
  }
  // The WM_KILLFOCUS handler may have moved the focus or destroyed this window, so both are
  // checked again.
  if (hWnd && IsWindow(hWnd) && GetFocus() == hWnd) {
    Call(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    Notify(hWnd, WindowChange::Focus);
  }
  return old;
}

HWND GetFocus() {
  Lock lock = Locked();
  return S().focus;
}

HWND GetActiveWindow() { return ActiveWindow(); }
HWND GetForegroundWindow() { return ActiveWindow(); }

HWND SetActiveWindow(HWND hWnd) {
  HWND old = ActiveWindow();
  // The active window follows from stacking order, so raising the window is what activates it.
  if (!SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) return nullptr;
  return old;
}

// SetActiveWindow also returns null on success when no window was active before, hence the second
// test.
BOOL SetForegroundWindow(HWND hWnd) { return SetActiveWindow(hWnd) || ActiveWindow() == hWnd; }
