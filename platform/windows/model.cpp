// The window model's state and what every part of the window system shares:
// finding windows and classes, rectangles in screen pixels, calling a
// window's procedure, telling the front end, and the user-interface thread.
#include "windows/model.h"

#include <algorithm>

namespace host::windows::internal {

State& S() {
  // Never destroyed: windows may still be torn down during exit.
  static State* state = [] {
    auto* s = new State;
    // Each built-in class is registered with an atom beside its name, because FindClass accepts
    // either: 0x0080 and "button" both give the first one.
    auto builtIn = [&](const char16_t* name, WNDPROC proc, ControlKind kind, ATOM atom) {
      WindowClass c;
      c.name = name;
      c.proc = proc;
      c.kind = kind;
      c.atom = atom;
      c.builtIn = true;
      s->classes.push_back(c);
    };
    builtIn(u"Button", ButtonProc, ControlKind::Button, 0x0080);
    builtIn(u"Edit", EditProc, ControlKind::Edit, 0x0081);
    builtIn(u"Static", StaticProc, ControlKind::Static, 0x0082);
    builtIn(u"ComboBox", ComboBoxProc, ControlKind::ComboBox, 0x0085);
    builtIn(u"#32770", DialogProc, ControlKind::Dialog, 0x8002);
    return s;
  }();
  return *state;
}

// Null means the window is gone or never was, which is how the other functions test a handle. The
// map owns the window, so the pointer is for use under the lock.
Window* Find(HWND window) {
  auto& windows = S().windows;
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

// A null pointer becomes an empty string, since constructing a string from null is undefined.
std::u16string FromPointer(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Folds the letters a to z alone; accented letters still differ by case.
static char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text begins the other, the shorter sorts first: "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) == 0; }

WindowClass* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& c : S().classes) {
    // A small number in place of a pointer is an atom, so this test must come before anything
    // reads the name as text.
    if (IS_INTRESOURCE(name) ? c.atom == LOWORD(name) : EqualNoCase(c.name, name)) return &c;
  }
  return nullptr;
}

// Returns the live list itself, so changes to it change the window order. If the parent is no
// longer found, the top-level list serves.
std::vector<HWND>& Siblings(const Window& w) {
  if (w.parent) {
    if (Window* p = Find(w.parent)) return p->children;
  }
  return S().topLevel;
}

// Top-level windows have no frame of their own: the device draws captions in
// its title bar. A child's WS_BORDER is one pixel, a client edge two.
static int Inset(const Window& w) {
  if (!(w.style & WS_CHILD)) return 0;
  // The client edge is tested first, so a child with both styles is inset by 2, not 3.
  if (w.exStyle & WS_EX_CLIENTEDGE) return 2;
  return (w.style & WS_BORDER) ? 1 : 0;
}

// A child's rectangle is stored relative to its parent's client area. This and ClientScreenRect
// call each other up to the top: a child at (10, 20) in a top-level window at (0, 26) lands at
// (10, 46), and with a one-pixel border its own children start from (11, 47).
RECT ScreenRect(const Window& w) {
  RECT r = w.rect;
  if (w.parent) {
    if (Window* p = Find(w.parent)) {
      RECT pc = ClientScreenRect(*p);
      r.left += pc.left;
      r.right += pc.left;
      r.top += pc.top;
      r.bottom += pc.top;
    }
  }
  return r;
}

RECT ClientScreenRect(const Window& w) {
  RECT r = ScreenRect(w);
  int inset = Inset(w);
  r.left += inset;
  r.top += inset;
  // Keeps a tiny window from turning inside out: from 0 to 1 with an inset of 2, left becomes 2
  // and right is held at 2, a width of zero.
  r.right = std::max(r.left, r.right - inset);
  r.bottom = std::max(r.top, r.bottom - inset);
  return r;
}

RECT ClientRectOf(const Window& w) {
  RECT r = ClientScreenRect(w);
  return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

void BecomeUiThread() {
  Lock lock = Locked();
  // The first thread to get here stays the user-interface thread; later calls change nothing.
  if (!S().uiThread) S().uiThread = std::this_thread::get_id();
}

LRESULT Call(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Lock lock = Locked();
    Window* w = Find(window);
    if (!w) return 0;
    // The procedure is copied out and run after this lock is released, since it may destroy its
    // own window. It runs on the calling thread; SendMessageW does any switch beforehand.
    proc = w->proc;
  }
  return proc ? proc(window, message, wParam, lParam) : 0;
}

void Notify(HWND window, WindowChange change) {
  // The front end hears of changes made on the user-interface thread alone.
  if (!IsUiThread()) return;
  if (FrontEnd* fe = CurrentFrontEnd()) fe->WindowChanged(window, change);
}

void SetTextOf(HWND window, const std::u16string& text) {
  {
    Lock lock = Locked();
    Window* w = Find(window);
    if (!w) return;
    w->text = text;
  }
  // Told after the text is stored, so a front end that reads it back gets the new one.
  Notify(window, WindowChange::Text);
}

std::u16string TextOf(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w ? w->text : std::u16string();
}

LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || size == 0) return 0;
  // The size counts the terminator: "Hello" with a size of 4 is copied as "Hel" and gives 3.
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

void SendCommand(HWND control, WORD code) {
  HWND parent = nullptr;
  int id = 0;
  {
    Lock lock = Locked();
    Window* w = Find(control);
    if (!w || !w->parent) return;
    parent = w->parent;
    id = w->id;
  }
  // The id is the low word and the code the high one: id 5 with code 0x0300 gives 0x03000005. The
  // control's handle in lParam tells this from a menu command, which carries 0 there.
  Call(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

}  // namespace host::windows::internal

using namespace host::windows::internal;

namespace host::windows {

bool IsUiThread() {
  Lock lock = Locked();
  // Until BecomeUiThread has run, any thread counts as the user-interface thread, so calls run
  // directly.
  return !S().uiThread || *S().uiThread == std::this_thread::get_id();
}

}  // namespace host::windows
