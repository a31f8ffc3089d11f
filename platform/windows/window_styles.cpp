// Styles and slots: GetWindowLong and SetWindowLong with their pointer-sized
// forms, over the styles, the id, the user data and the extra slots.
#include "windows/model.h"

using namespace host::windows;
using namespace host::windows::internal;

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
  // Only a style changes what the front end draws.
  Notify(hWnd, WindowChange::Style);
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
