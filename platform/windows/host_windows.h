// Host side of the window system: the screen and its chrome, the window model
// as front ends draw it, the user's input as real controls would feed it, and
// the user-interface thread. Device code uses winuser.h; this is for the
// front ends, the shell, the class library and tests.
#pragma once

#include <winuser.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::resources {
struct DialogTemplate;
}

namespace host::windows {

// ---- The screen ----

struct Screen {
  int width = 0;   // pixels
  int height = 0;  // pixels
  int dpi = 96;    // dots per inch; dialog units and the bars scale with dpi / 96
};
// The screen as the running program sees it. A program without the
// high-resolution marker runs as if the screen had 96 dpi, in the device's
// pixels divided by ProgramScale(); the device scales its drawing back up.
Screen GetScreen();
// The device's own screen: the device image's until SetScreen.
Screen GetDeviceScreen();
// The whole factor the device scales the running program's drawing by: 1 for
// a program with the high-resolution marker, else dpi / 96 rounded down (2 at
// 192 dpi; 1, so no change, below 192).
int ProgramScale();
// The module of the program that runs now; its "CEUX" "HI_RES_AWARE"
// resource says whether it is high-resolution aware. Null (the default) runs
// as aware. Full-screen windows and menu bars follow a change.
void SetProgramModule(HINSTANCE module);
// Sets the screen (a test, or the device image at start-up). Full-screen
// windows and menu bars follow, with WM_SIZE where a size changed.
void SetScreen(int width, int height, int dpi);
// Turns the screen: width and height swap; full-screen windows are resized
// to the new space between the bars (WM_SIZE) and menu bars follow.
void RotateScreen();

// Height of the title bar at the top and of the menu bar at the bottom:
// 26 pixels at 96 dpi, scaled with the density.
int TitleBarHeight();
int MenuBarHeight();
// The space between the two bars, in screen pixels.
RECT WorkArea();

// Makes a top-level window full-screen (the space between the bars) and
// keeps it there when the screen turns. False for a bad window or a child.
bool SetFullScreen(HWND window);
bool IsFullScreen(HWND window);

// Registers `bar` as the menu bar of `owner`: the bar is placed along the
// bottom of the screen and is never the active window. False for bad windows.
bool SetMenuBar(HWND owner, HWND bar);
// The menu bar of `owner`, or null.
HWND MenuBarOf(HWND owner);
bool IsMenuBar(HWND window);

// The title bar: what it shows for the active window.
struct TitleBar {
  HWND window = nullptr;  // the active top-level window, or null
  std::u16string caption;
  bool okButton = false;  // the active window has WS_EX_CAPTIONOKBTN
  RECT rect{};            // screen pixels
};
TitleBar GetTitleBar();

// The active window: the uppermost visible top-level window that is not a
// menu bar, or null.
HWND ActiveWindow();

// ---- Dialog units ----

// Dialog units to pixels with the device's base units (6 x 13 at 96 dpi,
// scaled with the density), rounded to the nearest pixel, halves up. Each
// edge of a rectangle is converted on its own.
LONG DialogUnitsToPixelsX(LONG units);
LONG DialogUnitsToPixelsY(LONG units);

// ---- The window model, for drawing ----

enum class ControlKind { None, Button, Edit, Static, ComboBox, Dialog };

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct WindowInfo {
  HWND handle = nullptr;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;   // top-level windows: their owner
  std::u16string className;
  ControlKind kind = ControlKind::None;
  int id = 0;
  std::u16string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};        // window rectangle, screen pixels
  RECT clientRect{};  // client area, screen pixels
  bool visible = false;  // WS_VISIBLE of the window itself
  bool enabled = false;
  bool focused = false;
  bool fullScreen = false;
  bool menuBar = false;
  // Class state.
  bool readOnly = false;                // edits
  int selStart = 0, selEnd = 0;         // edits: the anchor and the caret
  int scrollX = 0;                      // edits: pixels the text is scrolled to the left
  std::vector<std::u16string> items;    // comboboxes
  int selection = -1;                   // comboboxes, CB_ERR for none
  // Comboboxes: the closed field, and the list while it is dropped (screen
  // pixels): its items from topIndex on, each itemHeight high, the one
  // marked, and the scroll bar with its thumb (empty when all items fit).
  RECT fieldRect{};
  bool dropped = false;
  RECT listRect{};
  int topIndex = 0;
  int itemHeight = 0;
  int visibleItems = 0;
  int highlight = -1;
  RECT scrollBar{}, upArrow{}, downArrow{}, thumb{};
  int check = 0;                        // buttons: BST_*
  HICON bigIcon = nullptr, smallIcon = nullptr;
  bool operator==(const WindowInfo&) const = default;
};
std::optional<WindowInfo> GetWindowInfo(HWND window);
// Top-level windows, uppermost first.
std::vector<HWND> TopLevelWindows();
// Children of `window` in stacking order, uppermost first (for a dialog
// this starts as the template order, which is also the tab order).
std::vector<HWND> Children(HWND window);

struct MenuItemInfo {
  std::u16string text;
  UINT id = 0;          // command; 0 for separators and popups
  UINT flags = 0;       // MF_*
  HMENU submenu = nullptr;
};
// The items of a menu, in order; empty for a bad handle.
std::vector<MenuItemInfo> MenuItems(HMENU menu);

// ---- The user's input, as the real controls would deliver it ----

// Modifier keys held with a key or a tap.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// Each call works synchronously on the user-interface thread and returns
// false when the input cannot be delivered (no such window, hidden or
// disabled, a control that takes no such input).

// A tap on a window: a button is clicked (BM_CLICK: WM_COMMAND BN_CLICKED to
// the parent); an edit or combobox takes the focus with the caret at the end.
bool Click(HWND window);
// Gives `window` the focus (as a tap would) and types `text` into it one
// character at a time (WM_CHAR). A read-only edit refuses the characters
// (and beeps), and returns false; so does a drop-down list.
bool TypeText(HWND window, const std::u16string& text);
// A key press and release to the focused window, run through the dialog
// manager of its dialog at once: Tab and Shift+Tab move the focus, Enter
// sends IDOK (or the focused push button's id), Escape IDCANCEL; other keys
// reach the control (WM_KEYDOWN, its WM_CHAR, WM_KEYUP).
bool PressKey(UINT vk, bool shift = false);
bool PressKey(UINT vk, KeyModifiers modifiers);
// The user picks item `index` of a combobox's list: the selection changes
// and the parent gets WM_COMMAND CBN_SELCHANGE.
bool SelectComboItem(HWND combo, int index);
// The title bar's OK button: WM_COMMAND IDOK to the active window. False when
// it has no such button.
bool PressCaptionOk();

// ---- The host's keyboard and stylus ----
// What a front end feeds in as the device's own input. The messages are
// posted; the loop that gets them runs them through the dialog manager and
// TranslateMessage (which makes WM_CHAR), as on the device.

// A key pressed (down) or released: GetKeyState then reads the modifiers and
// the key, and WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP with Alt)
// goes to the focused window, else the active one. A character of the
// host's layout that no key gives comes as VK_PACKET with the character in
// the high word. False when no window takes keys.
bool PostKey(UINT vk, bool down, KeyModifiers modifiers);
// The stylus at `point` (screen pixels): WM_LBUTTONDOWN, WM_MOUSEMOVE,
// WM_LBUTTONUP or WM_LBUTTONDBLCLK to the window that holds the capture, else
// to the uppermost shown and enabled window under the point, in its client
// coordinates. False when it reaches no window.
bool PostMouse(UINT message, POINT point, KeyModifiers modifiers = {});
// The combobox whose list is dropped, or null.
HWND DroppedComboBox();
// Pixels between an edit's client edge and its text, on either side.
int EditTextMargin();

// ---- Dialogs from parsed templates ----

// As CreateDialogIndirectParamW / DialogBoxIndirectParamW, from a template
// the resource loader parsed (or a test built).
HWND CreateDialogFromTemplate(HINSTANCE instance, const resources::DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              LPARAM param);
INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const resources::DialogTemplate& dialog, HWND owner, DLGPROC proc,
                              LPARAM param);

// ---- Threads ----

// True on the user-interface thread: the thread that created the first
// window (any thread, before there is one).
bool IsUiThread();
// Queues `call` to run on the user-interface thread, from the message loop;
// any thread may call it; it does not wait.
void RunOnUiThread(std::function<void()> call);
// Runs queued calls and dispatches posted messages until none is left; for
// front ends that run a loop of their own (a Qt message box). UI thread only.
void PumpPending();

// The clock timers run on, in milliseconds: the device clock unless a test
// gives its own (null: back to the device clock).
void SetClock(std::function<uint64_t()> now);

// Destroys every window (without messages), every menu and queued message,
// and forgets the user-interface thread and the screen: between tests.
void Reset();

}  // namespace host::windows
