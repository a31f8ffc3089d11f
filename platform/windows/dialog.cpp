// Dialogs: creation from templates, dialog units, the dialog manager's
// keyboard handling, the default dialog procedure and the modal loop.
#include "windows/model.h"

#include "resources/host_resources.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// round(n / d) with halves up, for either sign of n (d > 0).
LONG RoundDiv(int64_t n, int64_t d) {
  int64_t twice = 2 * n + d;
  int64_t q = twice / (2 * d);
  if (twice % (2 * d) != 0 && twice < 0) --q;
  return static_cast<LONG>(q);
}

bool IsDialogWindow(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w && w->dialog;
}

LONG_PTR Slot(HWND dialog, int index) {
  Lock lock = Locked();
  Window* w = Find(dialog);
  if (!w) return 0;
  auto it = w->extra.find(index);
  return it == w->extra.end() ? 0 : it->second;
}

// Escape and closing: IDCANCEL, from the dialog's cancel button if it has one.
void Cancel(HWND dialog) {
  HWND cancel = ItemWithId(dialog, IDCANCEL);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

bool TakesTab(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  if (!w) return false;
  DWORD need = WS_TABSTOP | WS_VISIBLE;
  return (w->style & (need | WS_DISABLED)) == need;
}

}  // namespace

namespace host::windows {

LONG DialogUnitsToPixelsX(LONG units) { return RoundDiv(int64_t{units} * 6 * CurrentScreen().dpi, 4 * 96); }
LONG DialogUnitsToPixelsY(LONG units) { return RoundDiv(int64_t{units} * 13 * CurrentScreen().dpi, 8 * 96); }

}  // namespace host::windows

namespace host::windows::internal {

HWND DialogOf(HWND window) {
  Lock lock = Locked();
  for (Window* w = Find(window); w; w = w->parent ? Find(w->parent) : nullptr) {
    if (w->dialog) return w->handle;
  }
  return nullptr;
}

void DialogFocus(HWND control) {
  if (!control) return;
  // The dialog manager selects the whole text of an edit it moves to.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

bool DialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  LRESULT code = msg.hwnd ? SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  if (msg.message == WM_CHAR) {
    // The characters of the keys the dialog manager takes never reach a control.
    return (msg.wParam == u'\t' && !(code & DLGC_WANTTAB)) || msg.wParam == u'\r' || msg.wParam == 0x1B;
  }
  switch (msg.wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE);
      if (next) DialogFocus(next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // The direction pad moves within the focused control's group.
      if (code & DLGC_WANTARROWS) return false;
      HWND focus = GetFocus();
      HWND next = focus ? GetNextDlgGroupItem(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP) : nullptr;
      if (!next || next == focus) return true;
      DialogFocus(next);
      // An automatic radio button that gets the focus so is checked.
      if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
          (GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageW(next, BM_CLICK, 0, 0);
      return true;
    }
    case VK_ESCAPE:
      Cancel(dialog);
      return true;
    case VK_RETURN: {
      // A focused push button is the default one while it has the focus;
      // otherwise the dialog's default id, else IDOK.
      HWND focus = GetFocus();
      if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
        return true;
      }
      LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
      HWND button = ItemWithId(dialog, id);
      if (button && !IsWindowEnabled(button)) {
        MessageBeep(MB_OK);
        return true;
      }
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return true;
    }
    default:
      return false;
  }
}

// The default class's procedure: everything goes through the dialog manager.
LRESULT CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(hWnd, message, wParam, lParam);
}

}  // namespace host::windows::internal

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(Slot(hDlg, DWL_DLGPROC));
  INT_PTR handled = FALSE;
  if (proc) {
    {
      Lock lock = Locked();
      if (Window* w = Find(hDlg)) w->extra[DWL_MSGRESULT] = 0;
    }
    handled = proc(hDlg, Msg, wParam, lParam);
  }
  if (handled) {
    switch (Msg) {
      // These return the procedure's own result; the rest DWL_MSGRESULT.
      case WM_INITDIALOG:
      case WM_GETDLGCODE:
        return handled;
      default:
        return Slot(hDlg, DWL_MSGRESULT);
    }
  }
  if (!IsWindow(hDlg)) return 0;
  switch (Msg) {
    case WM_INITDIALOG:
      return FALSE;
    case WM_CLOSE:
      Cancel(hDlg);
      return 0;
    case DM_GETDEFID: {
      Lock lock = Locked();
      Window* w = Find(hDlg);
      if (w && w->defId) return MAKELONG(w->defId, DC_HASDEFID);
      for (HWND child : w ? w->children : std::vector<HWND>{}) {
        Window* c = Find(child);
        if (c->kind == ControlKind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return MAKELONG(c->id, DC_HASDEFID);
      }
      return 0;
    }
    case DM_SETDEFID: {
      Lock lock = Locked();
      if (Window* w = Find(hDlg)) w->defId = static_cast<int>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND next = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hDlg, GetFocus(), wParam ? TRUE : FALSE);
      if (next) DialogFocus(next);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (first) DialogFocus(first);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0;
    default:
      return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> children;
  {
    Lock lock = Locked();
    Window* w = Find(hDlg);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    children = w->children;
  }
  if (children.empty()) return nullptr;
  // The stacking order is the tab order, as on the device.
  if (bPrevious) std::reverse(children.begin(), children.end());
  auto start = std::find(children.begin(), children.end(), hCtl);
  size_t n = children.size();
  size_t first = start == children.end() ? 0 : static_cast<size_t>(start - children.begin()) + 1;
  for (size_t i = 0; i < n; ++i) {
    HWND c = children[(first + i) % n];
    if (TakesTab(c)) return c;
  }
  return hCtl;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> group;
  {
    Lock lock = Locked();
    Window* w = Find(hDlg);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    const auto& children = w->children;
    auto at = std::find(children.begin(), children.end(), hCtl);
    if (at == children.end()) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    // A group runs from a control with WS_GROUP up to the next one.
    auto first = at;
    while (first != children.begin() && !(Find(*first)->style & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != children.end() && !(Find(*last)->style & WS_GROUP)) ++last;
    group.assign(first, last);
  }
  if (bPrevious) std::reverse(group.begin(), group.end());
  size_t start = static_cast<size_t>(std::find(group.begin(), group.end(), hCtl) - group.begin());
  for (size_t i = 1; i < group.size(); ++i) {
    HWND c = group[(start + i) % group.size()];
    // Labels and frames take no focus.
    if (IsWindowVisible(c) && IsWindowEnabled(c) && !(SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) return c;
  }
  return hCtl;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!lpRect) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsDialogWindow(hDlg)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Each edge on its own, so that adjacent controls share their pixel edges.
  lpRect->left = DialogUnitsToPixelsX(lpRect->left);
  lpRect->right = DialogUnitsToPixelsX(lpRect->right);
  lpRect->top = DialogUnitsToPixelsY(lpRect->top);
  lpRect->bottom = DialogUnitsToPixelsY(lpRect->bottom);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  int dpi = CurrentScreen().dpi;
  return MAKELONG(RoundDiv(int64_t{6} * dpi, 96), RoundDiv(int64_t{13} * dpi, 96));
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  if (!IsUiThread()) return OnUi([&] { return EndDialog(hDlg, nResult); });
  {
    Lock lock = Locked();
    Window* w = Find(hDlg);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    w->ended = true;
    w->result = nResult;
  }
  // The device hides an ended dialog at once; the modal loop destroys it.
  ShowWindow(hDlg, SW_HIDE);
  Wake();
  return TRUE;
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!hDlg || !lpMsg) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (DialogKey(hDlg, *lpMsg)) return TRUE;
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}

namespace {

// A template's rectangle in pixels, each edge converted on its own, so that
// adjacent controls share their pixel edges.
RECT InPixels(short x, short y, short cx, short cy) {
  return RECT{DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(x + cx),
              DialogUnitsToPixelsY(y + cy)};
}

// Where a top-level dialog's template coordinates count from: the work area
// below the title bar (or the owner's client area); DS_ABSALIGN means the
// screen itself, DS_CENTER the middle of the work area.
POINT Origin(DWORD style, const RECT& r, HWND owner) {
  if ((style & WS_CHILD) || (style & DS_ABSALIGN)) return POINT{0, 0};
  const RECT work = WorkArea();
  POINT origin{work.left, work.top};
  if (owner && IsWindow(owner)) {
    POINT p{0, 0};
    ClientToScreen(owner, &p);
    origin = p;
  }
  if (style & DS_CENTER) {
    origin = {work.left + ((work.right - work.left) - (r.right - r.left)) / 2 - r.left,
              work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2 - r.top};
  }
  return origin;
}

// The template's controls inside the dialog; false (the dialog destroyed,
// the control's error kept) when one cannot be made, unless DS_NOFAILCREATE.
bool CreateItems(HWND dialog, const host::resources::DialogTemplate& t, HINSTANCE instance) {
  for (const auto& item : t.items) {
    const RECT r = InPixels(item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                   item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<int>(item.id))), instance,
                                   nullptr);
    if (!control && !(t.style & DS_NOFAILCREATE)) {
      DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error);
      return false;
    }
  }
  return true;
}

// The dialog's window and controls, positioned and sized in pixels, then
// WM_INITDIALOG. Modal dialogs are shown by their loop.
HWND BuildDialog(HINSTANCE instance, const host::resources::DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                 bool modal) {
  DWORD style = t.style;
  bool visible = (style & WS_VISIBLE) != 0;
  style &= ~static_cast<DWORD>(WS_VISIBLE);
  if (!(style & WS_CHILD)) style |= WS_POPUP;

  const RECT r = InPixels(t.x, t.y, t.cx, t.cy);
  const POINT origin = Origin(style, r, owner);
  LPCWSTR cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
  HWND dialog = CreateWindowExW(t.exStyle, cls, t.caption.c_str(), style, r.left + origin.x, r.top + origin.y,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  {
    Lock lock = Locked();
    Window* w = Find(dialog);
    w->dialog = true;
    w->extra[DWL_DLGPROC] = reinterpret_cast<LONG_PTR>(proc);
  }
  if (!CreateItems(dialog, t, instance)) return nullptr;
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (first && !TakesTab(first)) first = nullptr;
  LRESULT focus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  if (focus && first && IsWindow(first)) DialogFocus(first);
  bool ended = false;
  {
    Lock lock = Locked();
    ended = Find(dialog)->ended;
  }
  if (visible && !ended && !modal) ShowWindow(dialog, SW_SHOW);
  if (modal && visible) {
    Lock lock = Locked();
    Find(dialog)->showWhenRun = true;
  }
  return dialog;
}

INT_PTR RunModal(HWND dialog) {
  for (;;) {
    {
      Lock lock = Locked();
      Window* w = Find(dialog);
      if (!w) return -1;
      if (w->ended) return w->result;
    }
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Leave the quit for the outer loop; the dialog ends as cancelled.
        PostQuitMessage(static_cast<int>(msg.wParam));
        EndDialog(dialog, IDCANCEL);
        continue;
      }
      if (!IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      continue;
    }
    host::FrontEnd* fe = host::CurrentFrontEnd();
    // No more input will ever come: the dialog ends as if cancelled.
    if (!fe || !fe->WaitForInput(std::chrono::milliseconds(100))) EndDialog(dialog, IDCANCEL);
  }
}

}  // namespace

namespace host::windows {

HWND CreateDialogFromTemplate(HINSTANCE instance, const resources::DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              LPARAM param) {
  if (!IsUiThread()) return OnUi([&] { return CreateDialogFromTemplate(instance, dialog, owner, proc, param); });
  if (owner && !IsWindow(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return BuildDialog(instance, dialog, owner, proc, param, false);
}

INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const resources::DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              LPARAM param) {
  if (!IsUiThread()) return OnUi([&] { return DialogBoxFromTemplate(instance, dialog, owner, proc, param); });
  if (owner && !IsWindow(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE), -1;
  HWND window = BuildDialog(instance, dialog, owner, proc, param, true);
  if (!window) return -1;
  ModalOwner modal(owner);
  bool ended = false, visible = false;
  {
    Lock lock = Locked();
    Window* w = Find(window);
    ended = w->ended;
    visible = w->showWhenRun;
  }
  if (visible && !ended) ShowWindow(window, SW_SHOW);
  INT_PTR result = RunModal(window);
  modal.Release();
  if (IsWindow(window)) DestroyWindow(window);
  modal.ReturnFocus();
  return result;
}

}  // namespace host::windows
