// Window positions: rectangles, points mapped between windows, moving,
// sizing and restacking (SetWindowPos), showing and hiding.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace host::windows::internal {

// Places `window` among its siblings as SetWindowPos's insert-after says.
// Topmost top-level windows stay above the others.
bool Restack(Window& w, HWND after) {
  // A reference to the model's own sibling list. The new order is worked out in a copy and stored
  // only at the end, so an early return leaves the list as it was.
  auto& list = Siblings(w);
  HWND self = w.handle;
  bool topLevel = !w.parent;
  if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    // A child never takes the topmost flag, but the request still moves it to the top of its
    // siblings.
    if (topLevel) {
      if (after == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
      else w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    // Both values go on as a plain move to the top. The clamp below then puts a window that lost
    // the flag just under the topmost ones.
    after = HWND_TOP;
  }
  if (after == self) return false;
  std::vector<HWND> order = list;
  std::erase(order, self);
  size_t at = 0;
  if (after == HWND_TOP) {
    at = 0;
  } else if (after == HWND_BOTTOM) {
    at = order.size();
  } else {
    auto it = std::find(order.begin(), order.end(), after);
    if (it == order.end()) return false;  // not a sibling: the order stays
    at = static_cast<size_t>(it - order.begin()) + 1;
  }
  if (topLevel) {
    // Below every topmost window unless topmost itself; above none of them otherwise.
    auto isTopmost = [](HWND h) {
      Window* o = Find(h);
      return o && (o->exStyle & WS_EX_TOPMOST);
    };
    // Counts the topmost windows at the head of the list and clamps the place to that border. With
    // two topmost windows above two plain ones, a plain window sent to the top goes from 0 to 2,
    // and a topmost one sent to the bottom goes from 4 to 2.
    size_t firstPlain = 0;
    while (firstPlain < order.size() && isTopmost(order[firstPlain])) ++firstPlain;
    if (w.exStyle & WS_EX_TOPMOST) at = std::min(at, firstPlain);
    else at = std::max(at, firstPlain);
  }
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), self);
  // Comparing whole orders makes a move to the place the window already had count as no change, so
  // SetWindowPos sends no ZOrder notice.
  bool changed = order != list;
  list = std::move(order);
  return changed;
}

}  // namespace host::windows::internal

// Gives screen pixels for children too, although their stored rect is relative to the parent's
// client area.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  *lpRect = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  *lpRect = ClientRectOf(*w);
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // The client area's corner is the origin: with the client area at (10, 62), the screen point
  // (15, 70) becomes (5, 8).
  RECT c = ClientScreenRect(*w);
  lpPoint->x -= c.left;
  lpPoint->y -= c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (!lpPoint) return Fail(ERROR_INVALID_PARAMETER);
  Lock lock = Locked();
  Window* w = Find(hWnd);
  if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  RECT c = ClientScreenRect(*w);
  lpPoint->x += c.left;
  lpPoint->y += c.top;
  return TRUE;
}

// A null handle on either side stands for the screen, whose origin is (0, 0).
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  Lock lock = Locked();
  POINT from{0, 0}, to{0, 0};
  if (hWndFrom) {
    Window* w = Find(hWndFrom);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    RECT c = ClientScreenRect(*w);
    from = {c.left, c.top};
  }
  if (hWndTo) {
    Window* w = Find(hWndTo);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
    RECT c = ClientScreenRect(*w);
    to = {c.left, c.top};
  }
  // One offset serves all the points. From a client area at (100, 50) to one at (30, 20) it is
  // (70, 30), so (5, 5) becomes (75, 35).
  LONG dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; lpPoints && i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // The offset is returned even without points, x in the low word and y in the high one. Zero can
  // mean a failure or two equal origins.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Runs on the user-interface thread. The model is changed under the lock, and the window procedure
// and front end hear of it only after the lock is released.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  if (!IsUiThread()) return OnUi([&] { return SetWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags); });
  bool moved = false, sized = false, restacked = false, shown = false, hidden = false;
  RECT client{}, rect{};
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    RECT oldClient = ClientRectOf(*w);
    RECT r = w->rect;
    // Negative sizes become empty, as on the device.
    cx = std::max(0, cx);
    cy = std::max(0, cy);
    // Right and bottom shift by the same distance as left and top, so the size survives a move
    // with SWP_NOSIZE: moving left from 10 to 30 takes right from 110 to 130.
    if (!(uFlags & SWP_NOMOVE)) {
      r.right += X - r.left;
      r.bottom += Y - r.top;
      r.left = X;
      r.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE)) {
      r.right = r.left + cx;
      r.bottom = r.top + cy;
    }
    moved = r.left != w->rect.left || r.top != w->rect.top;
    w->rect = r;
    if (!(uFlags & SWP_NOZORDER)) restacked = Restack(*w, hWndInsertAfter);
    // The flag is set only when the style bit really flips, so showing a visible window sends no
    // message.
    if ((uFlags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) w->style |= WS_VISIBLE, shown = true;
    if ((uFlags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) w->style &= ~static_cast<DWORD>(WS_VISIBLE), hidden = true;
    client = ClientRectOf(*w);
    rect = w->rect;
    // WM_SIZE depends on the client area, so the old and new client rectangles are compared, not
    // the window's.
    sized = client.right != oldClient.right || client.bottom != oldClient.bottom;
  }
  // From here only copied values are used: a procedure may move or destroy the window, which would
  // leave the Window pointer stale.
  if (shown || hidden) Call(hWnd, WM_SHOWWINDOW, shown ? TRUE : FALSE, 0);
  if (moved) Call(hWnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
  if (sized) Call(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  if (moved || sized) Notify(hWnd, WindowChange::Geometry);
  if (restacked) Notify(hWnd, WindowChange::ZOrder);
  if (shown || hidden) Notify(hWnd, WindowChange::Style);
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the window was visible before, not whether the call worked. The lock is dropped
// before SetWindowPos, which may wait for the user-interface thread and would deadlock with it
// held.
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool wasVisible = false;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // Any command other than SW_HIDE just shows the window.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, flags | (nCmdShow == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
  return wasVisible ? TRUE : FALSE;
}

// A window is visible only if it and each ancestor up to the top level have WS_VISIBLE; an unknown
// handle gives FALSE.
BOOL IsWindowVisible(HWND hWnd) {
  Lock lock = Locked();
  for (Window* w = Find(hWnd); w; w = w->parent ? Find(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}
