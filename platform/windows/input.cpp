// The keyboard and the stylus: the key state GetKeyState reads, the mouse
// capture, the window under a point, and the host's input posted as the
// device's own messages.
#include "windows/model.h"

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// Group boxes and plain statics are frames and labels: a tap goes through
// them to what lies beneath.
bool TransparentToTaps(const Window& w) {
  if (w.kind == ControlKind::Static) return !(w.style & SS_NOTIFY);
  if (w.kind == ControlKind::Button) return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
  return false;
}

// A closed combobox is only its field; its window also holds the list's height.
RECT HitRect(const Window& w) { return w.kind == ControlKind::ComboBox ? ComboFieldRect(w) : ScreenRect(w); }

HWND ChildAt(const Window& parent, POINT p) {
  for (HWND child : parent.children) {
    Window* c = Find(child);
    if (!c || !(c->style & WS_VISIBLE) || TransparentToTaps(*c) || !Contains(HitRect(*c), p)) continue;
    HWND deeper = ChildAt(*c, p);
    return deeper ? deeper : child;
  }
  return nullptr;
}

void SetModifiers(State& s, KeyModifiers m) {
  s.keyDown[VK_SHIFT] = m.shift;
  s.keyDown[VK_CONTROL] = m.control;
  s.keyDown[VK_MENU] = m.alt;
}

// The key state with these modifiers (and `vk` down or up), as the posted
// message will carry it.
KeyState StateWith(KeyModifiers m, UINT vk, bool down) {
  Lock lock = Locked();
  KeyState keys = S().pendingKeys;
  keys[VK_SHIFT] = m.shift;
  keys[VK_CONTROL] = m.control;
  keys[VK_MENU] = m.alt;
  if (vk && vk < 256 && vk != VK_PACKET) keys[vk] = down;
  S().pendingKeys = keys;
  return keys;
}

// The target of keys: the focus, else the active window.
HWND KeyTarget() {
  HWND target = GetFocus();
  return target ? target : ActiveWindow();
}

}  // namespace

namespace host::windows::internal {

HWND WindowAt(POINT screen) {
  for (HWND top : S().topLevel) {
    Window* w = Find(top);
    if (!w || !(w->style & WS_VISIBLE) || w->menuBar || !Contains(ScreenRect(*w), screen)) continue;
    HWND child = ChildAt(*w, screen);
    return child ? child : top;
  }
  return nullptr;
}

HWND StylusTarget(POINT screen, POINT& client) {
  Lock lock = Locked();
  HWND target = GetCapture();
  if (!target) target = WindowAt(screen);
  Window* w = Find(target);
  if (!w || (w->style & WS_DISABLED)) return nullptr;
  RECT c = ClientScreenRect(*w);
  client = {screen.x - c.left, screen.y - c.top};
  return target;
}

int TextWidth(const std::u16string& text) {
  if (host::FrontEnd* fe = host::CurrentFrontEnd()) {
    int width = fe->TextWidth(text);
    if (width >= 0) return width;
  }
  // One average character (a horizontal dialog base unit) each.
  return static_cast<int>(text.size()) * DialogUnitsToPixelsX(4);
}

}  // namespace host::windows::internal

// ---- Key state and capture ----

SHORT GetKeyState(int nVirtKey) {
  Lock lock = Locked();
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  return S().keyDown[static_cast<size_t>(nVirtKey)] ? static_cast<SHORT>(0x8000) : 0;
}

HWND SetCapture(HWND hWnd) {
  Lock lock = Locked();
  HWND old = S().capture;
  if (Find(hWnd)) S().capture = hWnd;
  return old;
}

BOOL ReleaseCapture() {
  Lock lock = Locked();
  S().capture = nullptr;
  return TRUE;
}

HWND GetCapture() {
  Lock lock = Locked();
  // A window that went takes its capture with it.
  if (S().capture && !Find(S().capture)) S().capture = nullptr;
  return S().capture;
}

namespace host::windows {

bool PostKey(UINT vk, bool down, KeyModifiers modifiers) {
  if (!IsUiThread()) return OnUi([&] { return PostKey(vk, down, modifiers); });
  HWND target = KeyTarget();
  if (!target) return false;
  const KeyState keys = StateWith(modifiers, LOWORD(vk), down);
  UINT message = modifiers.alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // lParam: a repeat count of one; a release has its previous-state and transition bits.
  LPARAM lParam = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  if (modifiers.alt) lParam |= 1 << 29;
  return PostInput(target, message, vk, lParam, keys);
}

bool PostMouse(UINT message, POINT point, KeyModifiers modifiers) {
  if (!IsUiThread()) return OnUi([&] { return PostMouse(message, point, modifiers); });
  {
    // What lies under the point now; the loop finds it again when it takes the tap.
    POINT client{};
    Lock lock = Locked();
    if (!GetCapture() && !StylusTarget(point, client)) return false;
  }
  const KeyState keys = StateWith(modifiers, 0, false);
  WPARAM held = (message == WM_LBUTTONUP ? 0 : MK_LBUTTON) | (modifiers.shift ? MK_SHIFT : 0) |
                (modifiers.control ? MK_CONTROL : 0);
  return PostStylus(message, held, point, keys);
}

bool PressKey(UINT vk, bool shift) { return PressKey(vk, KeyModifiers{shift, false, false}); }

bool PressKey(UINT vk, KeyModifiers modifiers) {
  if (!IsUiThread()) return OnUi([&] { return PressKey(vk, modifiers); });
  HWND target = KeyTarget();
  if (!target) return false;
  UINT key = LOWORD(vk);
  auto stroke = [&](bool down) {
    {
      Lock lock = Locked();
      SetModifiers(S(), modifiers);
      if (key < 256 && key != VK_PACKET) S().keyDown[key] = down;
    }
    HWND to = KeyTarget();
    if (!to) return;
    UINT message = modifiers.alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    MSG key{to, message, vk, down ? 1 : static_cast<LPARAM>(0xC0000001u), static_cast<DWORD>(Now()), {0, 0}};
    RunMessage(key);
    // The character TranslateMessage posted, and what the key itself posted.
    PumpPending();
  };
  stroke(true);
  stroke(false);
  {
    Lock lock = Locked();
    SetModifiers(S(), KeyModifiers{});
  }
  return true;
}

}  // namespace host::windows
