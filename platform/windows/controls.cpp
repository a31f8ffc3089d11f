// The predefined buttons (push buttons, check boxes, group boxes) and
// statics, and the input helpers of every control for tests and the shell
// (edits and comboboxes have files of their own).
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

DWORD StyleOf(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w ? w->style : 0;
}

bool Enabled(HWND window) { return !(StyleOf(window) & WS_DISABLED); }

}  // namespace

namespace host::windows::internal {

// ---- Buttons ----

LRESULT CALLBACK ButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD type = StyleOf(hWnd) & BS_TYPEMASK;
  switch (message) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_GROUPBOX: return DLGC_STATIC;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        default: return DLGC_BUTTON;
      }
    case BM_CLICK: {
      // A group box is a frame, not a button; a disabled button ignores taps.
      if (type == BS_GROUPBOX || !Enabled(hWnd)) return 0;
      bool toggled = false;
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return 0;
        if (type == BS_AUTOCHECKBOX) w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, toggled = true;
        if (type == BS_AUTO3STATE) w->check = (w->check + 1) % 3, toggled = true;
        if (type == BS_AUTORADIOBUTTON) w->check = BST_CHECKED, toggled = true;
      }
      if (toggled) Notify(hWnd, WindowChange::Selection);
      SendCommand(hWnd, BN_CLICKED);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // Space presses a focused button; its release clicks it.
      if (wParam != VK_SPACE || type == BS_GROUPBOX) return 0;
      bool click = false;
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return 0;
        click = message == WM_KEYUP && w->pushed;
        w->pushed = message == WM_KEYDOWN;
      }
      Notify(hWnd, WindowChange::Selection);
      if (click) SendMessageW(hWnd, BM_CLICK, 0, 0);
      return 0;
    }
    case WM_KILLFOCUS: {
      Lock lock = Locked();
      if (Window* w = Find(hWnd)) w->pushed = false;
      return 0;
    }
    case BM_GETCHECK: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      return w ? w->check : 0;
    }
    case BM_SETCHECK: {
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return 0;
        w->check = static_cast<int>(wParam);
      }
      Notify(hWnd, WindowChange::Selection);
      return 0;
    }
    case BM_GETSTATE: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      if (!w) return 0;
      return w->check | (w->pushed ? BST_PUSHED : 0) | (S().focus == hWnd ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: {
      Lock lock = Locked();
      if (Window* w = Find(hWnd)) w->pushed = wParam != 0;
      return 0;
    }
    case BM_SETSTYLE: {
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return 0;
        w->style = (w->style & ~0xFFFFu) | LOWORD(wParam);
      }
      Notify(hWnd, WindowChange::Style);
      return 0;
    }
    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}

// ---- Statics ----

LRESULT CALLBACK StaticProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace host::windows::internal

namespace host::windows {

// ---- The user's input ----

namespace {

// A tap reaches only a window that is shown and enabled.
bool Reachable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

ControlKind KindOf(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w ? w->kind : ControlKind::None;
}

void FocusWithCaretAtEnd(HWND window) {
  if (GetFocus() != window) SetFocus(window);
  if (KindOf(window) == ControlKind::Edit) {
    int length = GetWindowTextLengthW(window);
    SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(length), length);
  }
}

}  // namespace

bool Click(HWND window) {
  if (!IsUiThread()) return OnUi([&] { return Click(window); });
  if (!Reachable(window)) return false;
  DWORD style = StyleOf(window);
  switch (KindOf(window)) {
    case ControlKind::Button:
      if ((style & BS_TYPEMASK) == BS_GROUPBOX) return false;
      SetFocus(window);
      SendMessageW(window, BM_CLICK, 0, 0);
      return true;
    case ControlKind::Edit:
    case ControlKind::ComboBox:
      FocusWithCaretAtEnd(window);
      return true;
    case ControlKind::Static:
      if (!(style & SS_NOTIFY)) return false;
      SendCommand(window, STN_CLICKED);
      return true;
    default:
      return false;
  }
}

bool TypeText(HWND window, const std::u16string& text) {
  if (!IsUiThread()) return OnUi([&] { return TypeText(window, text); });
  if (!Reachable(window)) return false;
  DWORD style = StyleOf(window);
  ControlKind kind = KindOf(window);
  if (kind == ControlKind::ComboBox && (style & 0x3) == CBS_DROPDOWNLIST) return false;
  if (kind != ControlKind::Edit && kind != ControlKind::ComboBox) return false;
  FocusWithCaretAtEnd(window);
  bool readOnly = kind == ControlKind::Edit && (style & ES_READONLY);
  for (char16_t ch : text) {
    if (!IsWindow(window)) return false;
    SendMessageW(window, WM_CHAR, ch, 1);
  }
  return !readOnly;
}

bool SelectComboItem(HWND combo, int index) {
  if (!IsUiThread()) return OnUi([&] { return SelectComboItem(combo, index); });
  if (!Reachable(combo) || KindOf(combo) != ControlKind::ComboBox) return false;
  int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  if (index < 0 || index >= count) return false;
  if (GetFocus() != combo) SetFocus(combo);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendCommand(combo, CBN_SELCHANGE);
  return true;
}

}  // namespace host::windows
