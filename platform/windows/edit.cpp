// The edit control: its text with a caret and a selection, the keys and
// taps that move them, typing, copy, cut and paste through the host's
// clipboard, and one change to undo.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// Full: nothing fitted; Truncated: changed, but not all of it fitted.
enum class Effect { None, Moved, Changed, Truncated, Full, Refused };

int Length(const Window& w) { return static_cast<int>(w.text.size()); }
int Low(const Window& w) { return std::clamp(std::min(w.selStart, w.selEnd), 0, Length(w)); }
int High(const Window& w) { return std::clamp(std::max(w.selStart, w.selEnd), 0, Length(w)); }
bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Keeps the caret inside the client area, scrolling the text sideways.
void ScrollToCaret(Window& w) {
  const int margin = EditTextMargin();
  const int room = std::max(1, static_cast<int>(ClientRectOf(w).right) - 2 * margin);
  const int caret = TextWidth(w.text.substr(0, static_cast<size_t>(std::clamp(w.selEnd, 0, Length(w)))));
  const int whole = TextWidth(w.text);
  if (caret - w.scrollX > room) w.scrollX = caret - room;
  if (caret < w.scrollX) w.scrollX = caret;
  w.scrollX = std::clamp(w.scrollX, 0, std::max(0, whole - room));
}

// The character boundary nearest to x (client coordinates).
int IndexAt(const Window& w, int x) {
  const int target = x - EditTextMargin() + w.scrollX;
  int best = 0, bestDistance = INT32_MAX;
  for (int i = 0; i <= Length(w); ++i) {
    int distance = std::abs(TextWidth(w.text.substr(0, static_cast<size_t>(i))) - target);
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

void MoveCaret(Window& w, int to, bool extend) {
  w.selEnd = std::clamp(to, 0, Length(w));
  if (!extend) w.selStart = w.selEnd;
  w.typing = false;
  ScrollToCaret(w);
}

// Replaces the selection with `text` (shortened to the limit); the caret ends
// after it. Typing at the caret continues the change undo takes back.
Effect Replace(Window& w, std::u16string text, bool typing, bool undoable = true) {
  const int a = Low(w), b = High(w);
  const int room = std::max(0, w.limit - (Length(w) - (b - a)));
  bool full = false;
  if (static_cast<int>(text.size()) > room) {
    text.resize(static_cast<size_t>(room));
    full = true;
  }
  if (text.empty() && a == b) return full ? Effect::Full : Effect::None;
  if (undoable && !(typing && w.typing && w.canUndo)) {
    w.undoText = w.text;
    w.undoStart = w.selStart;
    w.undoEnd = w.selEnd;
    w.canUndo = true;
  }
  w.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), text);
  w.selStart = w.selEnd = a + static_cast<int>(text.size());
  w.modified = true;
  ScrollToCaret(w);
  w.typing = typing;
  return full ? Effect::Truncated : Effect::Changed;
}

bool Blank(const Window& w, int i) { return w.text[static_cast<size_t>(i)] == u' ' || w.text[static_cast<size_t>(i)] == u'\t'; }

// A word for a double tap: the run of letters (or of anything but blanks)
// around the index.
std::pair<int, int> WordAt(const Window& w, int index) {
  auto blank = [&](int i) { return Blank(w, i); };
  int a = std::clamp(index, 0, Length(w)), b = a;
  if (a == Length(w) && a > 0) --a, b = a;
  if (a < Length(w) && blank(a)) {
    while (b < Length(w) && blank(b)) ++b;
    return {a, b};
  }
  while (a > 0 && !blank(a - 1)) --a;
  while (b < Length(w) && !blank(b)) ++b;
  return {a, b};
}

// Ctrl with an arrow moves by word: right to the start of the next word
// (past this word and the blanks after it), left to the start of this word
// or, at its start, of the one before.
int NextWordStart(const Window& w, int i) {
  while (i < Length(w) && !Blank(w, i)) ++i;
  while (i < Length(w) && Blank(w, i)) ++i;
  return i;
}
int WordStartBefore(const Window& w, int i) {
  while (i > 0 && Blank(w, i - 1)) --i;
  while (i > 0 && !Blank(w, i - 1)) --i;
  return i;
}

void Report(HWND hWnd, Effect effect) {
  switch (effect) {
    case Effect::None: return;
    case Effect::Moved: Notify(hWnd, WindowChange::Selection); return;
    case Effect::Refused: MessageBeep(MB_OK); return;  // the device beeps at what it refuses
    case Effect::Full: SendCommand(hWnd, EN_MAXTEXT); return;
    case Effect::Truncated:
    case Effect::Changed:
      Notify(hWnd, WindowChange::Text);
      SendCommand(hWnd, EN_UPDATE);
      SendCommand(hWnd, EN_CHANGE);
      if (effect == Effect::Truncated) SendCommand(hWnd, EN_MAXTEXT);
      return;
  }
}

// Runs `f` on the edit's window with the lock held, then reports what it did.
template <class F>
LRESULT Act(HWND hWnd, F f, LRESULT result = 0) {
  Effect effect = Effect::None;
  {
    Lock lock = Locked();
    Window* w = Find(hWnd);
    if (!w) return 0;
    effect = f(*w);
  }
  Report(hWnd, effect);
  return result;
}

std::u16string Clipboard() {
  host::FrontEnd* fe = host::CurrentFrontEnd();
  return fe ? fe->ClipboardText() : std::u16string();
}

void ToClipboard(const std::u16string& text) {
  if (host::FrontEnd* fe = host::CurrentFrontEnd()) fe->SetClipboardText(text);
}

std::u16string Selected(HWND hWnd) {
  Lock lock = Locked();
  Window* w = Find(hWnd);
  return w ? w->text.substr(static_cast<size_t>(Low(*w)), static_cast<size_t>(High(*w) - Low(*w))) : std::u16string();
}

bool ReadOnly(const Window& w) { return (w.style & ES_READONLY) != 0; }

// Typed characters; the control characters of Ctrl+C, X, V and Z are the
// clipboard and undo, as the device's edit takes them.
LRESULT OnChar(HWND hWnd, WCHAR ch) {
  switch (ch) {
    case 0x03: return SendMessageW(hWnd, WM_COPY, 0, 0);
    case 0x16: return SendMessageW(hWnd, WM_PASTE, 0, 0);
    case 0x18: return SendMessageW(hWnd, WM_CUT, 0, 0);
    case 0x1A: return SendMessageW(hWnd, WM_UNDO, 0, 0);
    default: break;
  }
  return Act(hWnd, [&](Window& w) {
    const bool multiline = (w.style & ES_MULTILINE) != 0;
    if (ch == u'\t' || ch == 0x1B || (ch == u'\r' && !multiline)) return Effect::None;
    if (ch < 0x20 && ch != u'\b' && ch != u'\r') return Effect::None;
    if (ReadOnly(w)) return Effect::Refused;
    // Backspace takes the character before the caret, Ctrl+Backspace (DEL)
    // the word before it, as Ctrl+Left would move; either takes a selection.
    if (ch == u'\b' || ch == 0x7F) {
      if (Low(w) == High(w)) {
        const int from = ch == u'\b' ? Low(w) - 1 : WordStartBefore(w, Low(w));
        if (from < 0 || from == Low(w)) return Effect::None;
        w.selStart = from;
        w.selEnd = High(w);
      }
      return Replace(w, u"", false);
    }
    if ((w.style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return Effect::Refused;
    if ((w.style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = static_cast<WCHAR>(ch - 32);
    if ((w.style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = static_cast<WCHAR>(ch + 32);
    return Replace(w, std::u16string(1, ch == u'\r' ? u'\n' : ch), true);
  });
}

LRESULT OnKeyDown(HWND hWnd, UINT vk) {
  const bool shift = Held(VK_SHIFT), control = Held(VK_CONTROL);
  if (vk == VK_DELETE && shift) return SendMessageW(hWnd, WM_CUT, 0, 0);
  if (vk == VK_INSERT && control) return SendMessageW(hWnd, WM_COPY, 0, 0);
  if (vk == VK_INSERT && shift) return SendMessageW(hWnd, WM_PASTE, 0, 0);
  return Act(hWnd, [&](Window& w) {
    const int caret = std::clamp(w.selEnd, 0, Length(w));
    const bool selection = Low(w) != High(w);
    switch (vk) {
      case VK_LEFT:
        if (control) MoveCaret(w, WordStartBefore(w, caret), shift);
        // Without Shift an arrow first collapses a selection to its side.
        else MoveCaret(w, shift ? caret - 1 : (selection ? Low(w) : caret - 1), shift);
        return Effect::Moved;
      case VK_RIGHT:
        if (control) MoveCaret(w, NextWordStart(w, caret), shift);
        else MoveCaret(w, shift ? caret + 1 : (selection ? High(w) : caret + 1), shift);
        return Effect::Moved;
      case VK_HOME: MoveCaret(w, 0, shift); return Effect::Moved;
      case VK_END: MoveCaret(w, Length(w), shift); return Effect::Moved;
      case VK_DELETE:
        if (ReadOnly(w)) return Effect::Refused;
        if (!selection) {
          if (caret == Length(w)) return Effect::None;
          w.selStart = caret;
          w.selEnd = caret + 1;
        }
        return Replace(w, u"", false);
      default: return Effect::None;
    }
  });
}

LRESULT OnMouse(HWND hWnd, UINT message, WPARAM keys, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    // A tap gives the edit the focus without the dialog manager's select-all.
    if (GetFocus() != hWnd) SetFocus(hWnd);
    if (GetFocus() != hWnd) return 0;
  }
  bool capture = false, release = false;
  LRESULT result = Act(hWnd, [&](Window& w) {
    const int at = IndexAt(w, SignedX(lParam));
    switch (message) {
      case WM_LBUTTONDOWN:
        MoveCaret(w, at, (keys & MK_SHIFT) != 0);
        w.selecting = capture = true;
        return Effect::Moved;
      case WM_LBUTTONDBLCLK: {
        auto [a, b] = WordAt(w, at);
        w.selStart = a;
        MoveCaret(w, b, true);
        w.selecting = false;
        return Effect::Moved;
      }
      case WM_MOUSEMOVE:
        if (!w.selecting || !(keys & MK_LBUTTON)) return Effect::None;
        MoveCaret(w, at, true);
        return Effect::Moved;
      default:  // WM_LBUTTONUP
        release = w.selecting;
        w.selecting = false;
        return Effect::None;
    }
  });
  if (capture) SetCapture(hWnd);
  if (release && GetCapture() == hWnd) ReleaseCapture();
  return result;
}

}  // namespace

namespace host::windows {

int EditTextMargin() { return DialogUnitsToPixelsX(1); }

}  // namespace host::windows

namespace host::windows::internal {

LRESULT CALLBACK EditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      DWORD style = static_cast<DWORD>(GetWindowLongW(hWnd, GWL_STYLE));
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_CHAR: return OnChar(hWnd, static_cast<WCHAR>(wParam));
    case WM_KEYDOWN: return OnKeyDown(hWnd, static_cast<UINT>(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: return OnMouse(hWnd, message, wParam, lParam);
    case WM_SETFOCUS:
      SendCommand(hWnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Act(hWnd, [](Window& w) {
        w.selecting = false;
        w.typing = false;
        return Effect::None;
      });
      SendCommand(hWnd, EN_KILLFOCUS);
      return 0;
    case WM_COPY: {
      std::u16string text = Selected(hWnd);
      if (!text.empty()) ToClipboard(text);
      return 0;
    }
    case WM_CUT: {
      std::u16string text;
      Act(hWnd, [&](Window& w) {
        if (ReadOnly(w) || Low(w) == High(w)) return Effect::None;
        text = w.text.substr(static_cast<size_t>(Low(w)), static_cast<size_t>(High(w) - Low(w)));
        return Replace(w, u"", false);
      });
      if (!text.empty()) ToClipboard(text);
      return 0;
    }
    case WM_CLEAR:
      return Act(hWnd, [](Window& w) { return ReadOnly(w) ? Effect::None : Replace(w, u"", false); });
    case WM_PASTE: {
      std::u16string text = Clipboard();
      // A single line takes the clipboard's text up to its first line break.
      if (!(GetWindowLongW(hWnd, GWL_STYLE) & ES_MULTILINE)) text = text.substr(0, text.find_first_of(u"\r\n"));
      return Act(hWnd, [&](Window& w) { return ReadOnly(w) ? Effect::None : Replace(w, text, false); });
    }
    case WM_UNDO:
    case EM_UNDO: {
      bool undone = false;
      Act(hWnd, [&](Window& w) {
        if (!w.canUndo || ReadOnly(w)) return Effect::None;
        // Undoing again takes the undo back, as on the device.
        std::swap(w.text, w.undoText);
        std::swap(w.selStart, w.undoStart);
        std::swap(w.selEnd, w.undoEnd);
        w.typing = false;
        w.modified = true;
        ScrollToCaret(w);
        undone = true;
        return Effect::Changed;
      });
      return undone ? TRUE : FALSE;
    }
    case EM_CANUNDO: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      return (w && w->canUndo) ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER: {
      Lock lock = Locked();
      if (Window* w = Find(hWnd)) w->canUndo = false;
      return 0;
    }
    case WM_SETTEXT: {
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return FALSE;
        w->text = FromPointer(reinterpret_cast<LPCWSTR>(lParam));
        w->selStart = w->selEnd = 0;
        w->scrollX = 0;
        w->modified = false;
        w->canUndo = w->typing = false;
      }
      // A single-line edit reports text set by the program too.
      if (GetWindowLongW(hWnd, GWL_STYLE) & ES_MULTILINE) Notify(hWnd, WindowChange::Text);
      else Report(hWnd, Effect::Changed);
      return TRUE;
    }
    case EM_SETREADONLY: {
      {
        Lock lock = Locked();
        Window* w = Find(hWnd);
        if (!w) return FALSE;
        if (wParam) w->style |= ES_READONLY;
        else w->style &= ~static_cast<DWORD>(ES_READONLY);
      }
      Notify(hWnd, WindowChange::Style);
      return TRUE;
    }
    case EM_SETSEL:
      return Act(hWnd, [&](Window& w) {
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        int end = static_cast<int>(lParam);
        if (start == -1) {
          // Removes the selection, leaving the caret where it was.
          w.selStart = w.selEnd;
        } else {
          if (end < 0 || end > Length(w)) end = Length(w);
          w.selStart = std::clamp(start, 0, Length(w));
          w.selEnd = end;
        }
        w.typing = false;
        ScrollToCaret(w);
        return Effect::Moved;
      });
    case EM_GETSEL: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      if (!w) return 0;
      DWORD a = static_cast<DWORD>(Low(*w)), b = static_cast<DWORD>(High(*w));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_REPLACESEL:
      // wParam: whether the change can be undone.
      return Act(hWnd, [&](Window& w) { return Replace(w, FromPointer(reinterpret_cast<LPCWSTR>(lParam)), false, wParam != 0); });
    case EM_LIMITTEXT: {
      Lock lock = Locked();
      if (Window* w = Find(hWnd)) w->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      return 0;
    }
    case EM_GETLIMITTEXT: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      return w ? w->limit : 0;
    }
    case EM_GETMODIFY: {
      Lock lock = Locked();
      Window* w = Find(hWnd);
      return (w && w->modified) ? TRUE : FALSE;
    }
    case EM_SETMODIFY: {
      Lock lock = Locked();
      if (Window* w = Find(hWnd)) w->modified = wParam != 0;
      return 0;
    }
    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}

}  // namespace host::windows::internal
