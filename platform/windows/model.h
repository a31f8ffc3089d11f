// The window model shared by the window system's sources. One recursive
// mutex guards it; it is never held while a window procedure runs, so a
// procedure may call back into any function.
#pragma once

#include <winuser.h>

#include "frontend/frontend.h"
#include "windows/host_windows.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace host::windows::internal {

using ::host::FrontEnd;
using ::host::WindowChange;

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  int wndExtra = 0;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  ControlKind kind = ControlKind::None;
  bool builtIn = false;
};

struct Window {
  HWND handle = nullptr;
  std::u16string className;
  ControlKind kind = ControlKind::None;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  RECT rect{};  // parent's client coordinates; screen for top-level windows
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // uppermost first
  LONG_PTR userData = 0;
  int wndExtra = 0;
  std::map<int, LONG_PTR> extra;  // window extra slots (DWL_* for dialogs)
  bool fullScreen = false;
  bool menuBar = false;
  HWND bar = nullptr;  // the menu bar this window owns
  bool destroying = false;
  // Dialogs.
  bool dialog = false;
  bool ended = false;
  INT_PTR result = 0;
  int defId = 0;
  bool showWhenRun = false;  // a modal dialog's WS_VISIBLE, for its loop
  // Edits: the selection runs from its anchor (selStart) to the caret (selEnd).
  int selStart = 0, selEnd = 0;
  int limit = 30000;
  bool modified = false;
  int scrollX = 0;         // pixels the text is scrolled to the left
  bool selecting = false;  // the stylus is down and drags a selection
  // The one change that EM_UNDO takes back: the text and selection before it.
  bool canUndo = false;
  bool typing = false;  // the last change was typed at the caret (typing goes on in it)
  std::u16string undoText;
  int undoStart = 0, undoEnd = 0;
  // Comboboxes.
  std::vector<std::u16string> items;
  std::vector<LONG_PTR> itemData;
  int selection = -1;
  bool dropped = false;
  int topIndex = 0;             // first item the list shows
  int highlight = -1;           // the item marked in the dropped list
  int selectionAtDrop = -1;     // Escape goes back to it
  bool tracking = false;        // the stylus is down in the list or on its field
  int thumbGrab = -1;           // the stylus holds the scroll bar's thumb this far below its top
  // Buttons.
  int check = BST_UNCHECKED;
  bool pushed = false;
  HICON bigIcon = nullptr, smallIcon = nullptr;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;
};

struct MenuEntry {
  std::u16string text;
  UINT id = 0;
  UINT flags = 0;
  HMENU submenu = nullptr;
};
struct Menu {
  bool popup = false;
  std::vector<MenuEntry> items;
};

// A posted message; the host's keys and taps carry the key state of their
// moment, which GetKeyState reads once the loop takes them.
using KeyState = std::array<bool, 256>;
// A tap goes to the window under it, or holding the capture, when the loop
// takes it, after what came before it.
struct Posted : MSG {
  Posted(const MSG& m, std::optional<KeyState> k = std::nullopt, std::optional<POINT> at = std::nullopt)
      : MSG(m), keys(k), stylus(at) {}
  std::optional<KeyState> keys;
  std::optional<POINT> stylus;  // screen pixels
};

struct State {
  std::recursive_mutex mutex;
  std::condition_variable_any wake;

  std::vector<WindowClass> classes;
  ATOM nextAtom = 0xC000;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // uppermost first
  uintptr_t nextHandle = 0x10010;
  HWND focus = nullptr;
  std::optional<std::thread::id> uiThread;

  std::deque<Posted> posted;
  std::deque<std::function<void()>> calls;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  std::function<uint64_t()> clock;

  std::optional<Screen> screen;  // unset: the device's own

  std::unordered_map<HMENU, Menu> menus;
  uintptr_t nextMenu = 0x20010;

  HCURSOR cursor = nullptr;
  HWND capture = nullptr;
  KeyState keyDown{};      // what GetKeyState reads: the state of the input taken last
  KeyState pendingKeys{};  // the host's keys as the input posted last left them
};

// Sets the thread's last error and gives the failing result; a call whose
// result is no BOOL returns `Fail(error), result`.
inline bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

State& S();
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock Locked() { return Lock(S().mutex); }

// With the lock held.
Window* Find(HWND window);
Screen CurrentScreen();  // as the program sees it
Screen DeviceScreenNow();
// Whether the running program declared itself high-resolution aware; the
// screen follows a change.
void SetProgramHighResolution(bool aware);
RECT ScreenRect(const Window& w);        // window rectangle, screen pixels
RECT ClientScreenRect(const Window& w);  // client area, screen pixels
RECT ClientRectOf(const Window& w);      // client area, own coordinates
std::vector<HWND>& Siblings(const Window& w);
HWND ItemWithId(HWND dialog, int id);  // GetDlgItem's child, leaving the last error alone
bool Restack(Window& w, HWND after);  // SetWindowPos's insert-after; whether the order changed
bool ContainsFocus(HWND window);  // the focus is the window or inside it
WindowClass* FindClass(LPCWSTR name);
uint64_t Now();

// Posts input of the host with the key state it came with.
bool PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const KeyState& keys);
bool PostStylus(UINT message, WPARAM wParam, POINT screen, const KeyState& keys);
// A posted message taken off the queue: its key state becomes the current
// one, and a tap finds its window (false: none takes it, it is dropped).
bool Took(const Posted& posted, MSG& taken);
// The window a tap at `screen` goes to now and the point in its client
// coordinates; null when none takes it.
HWND StylusTarget(POINT screen, POINT& client);

// Without the lock.
LRESULT Call(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Notify(HWND window, WindowChange change);
void Wake();
void SetTextOf(HWND window, const std::u16string& text);
std::u16string TextOf(HWND window);
// WM_GETTEXT's copy: at most size-1 characters and a zero; the count copied.
LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer);
void SendCommand(HWND control, WORD code);  // WM_COMMAND to the parent
// The focus as the dialog manager gives it (edits get all their text selected).
void DialogFocus(HWND control);
// Whether the dialog manager consumed the key (Tab, Enter, Escape).
bool DialogKey(HWND dialog, const MSG& msg);
HWND DialogOf(HWND window);  // the nearest dialog at or above window

// The owner of a modal message box or dialog takes no input while it runs.
// Released, it is enabled again; reactivated, it returns the focus to the
// control that had it, unless another took the focus meanwhile.
class ModalOwner {
 public:
  explicit ModalOwner(HWND owner);  // disables an enabled owner
  void Release();
  void ReturnFocus();  // after Release
 private:
  HWND owner_;
  HWND focus_;
  bool disabled_;
};

// Runs a message as the loop of its window would: the dialog manager of its
// dialog first, else TranslateMessage and the window's procedure.
void RunMessage(MSG& msg);
void RunCalls();
void BecomeUiThread();

// Runs f on the user-interface thread and waits for its result, as a
// message sent from another thread would.
template <class F>
auto OnUi(F&& f) -> decltype(f()) {
  if (IsUiThread()) return f();
  using R = decltype(f());
  auto done = std::make_shared<std::promise<R>>();
  auto result = done->get_future();
  {
    Lock lock = Locked();
    S().calls.push_back([&f, done] {
      if constexpr (std::is_void_v<R>) {
        f();
        done->set_value();
      } else {
        done->set_value(f());
      }
    });
  }
  Wake();
  return result.get();
}

// The uppermost shown window under a screen point that takes the stylus
// (group boxes and statics without SS_NOTIFY let it through), or null.
HWND WindowAt(POINT screen);
// A combobox's parts on the screen (with the lock held).
RECT ComboFieldRect(const Window& w);
RECT ComboListRect(const Window& w);
int ComboVisibleItems(const Window& w);
// The combobox's parts and list state for drawing.
void FillComboInfo(const Window& w, WindowInfo& info);
// Characters of `text` as wide as the front end draws them (all of it).
int TextWidth(const std::u16string& text);

// The built-in classes' procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);

// Case-insensitive comparison of names and items (ASCII folding, as the
// device's class names and list searches need).
bool EqualNoCase(const std::u16string& a, const std::u16string& b);
int CompareNoCase(const std::u16string& a, const std::u16string& b);
std::u16string FromPointer(LPCWSTR s);

// Whether the point lies in the rectangle, its right and bottom edges outside.
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// A stylus message's coordinates: negative left of and above the window.
inline short SignedX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
inline short SignedY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

}  // namespace host::windows::internal
