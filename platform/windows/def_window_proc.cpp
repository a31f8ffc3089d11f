// The default window procedure: text, closing and icons.
#include "windows/model.h"

using namespace host::windows;
using namespace host::windows::internal;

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
