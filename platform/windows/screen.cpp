// The screen and its chrome (title bar, menu bar), full-screen windows and
// turning the screen, system metrics, message boxes, beeps, cursors and the
// reset between tests.
#include "windows/model.h"

#if QUENDAR_WINDOWS_HAVE_IMAGE
#include "image/host_image.h"
#endif

#include <algorithm>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// Derives bars, work area and metrics from the current screen, which is the device's own or one
// set by SetScreen, divided down for a program that isn't high-resolution aware. A change is
// stored under the lock first; FollowScreen then moves full-screen windows and menu bars and tells
// the front end. Message boxes, beeps and the wait cursor also go to the front end. Lengths are
// given for 96 dpi and rounded to the nearest pixel, so 26 becomes 52 at 192 dpi and 33 at 120.
int Scaled(int pixelsAt96) { return (pixelsAt96 * CurrentScreen().dpi + 48) / 96; }

// Puts full-screen windows and menu bars where the current screen wants them.
void FollowScreen() {
  // The moves are gathered under the lock and made after it, because SetWindowPos calls window
  // procedures, which may change the list of windows.
  std::vector<std::pair<HWND, RECT>> moves;
  {
    Lock lock = Locked();
    RECT work = WorkArea();
    Screen screen = CurrentScreen();
    int bar = MenuBarHeight();
    for (HWND top : S().topLevel) {
      Window* w = Find(top);
      // The menu bar test comes first, so a window that is both is placed as a bar.
      if (w->menuBar) moves.push_back({top, RECT{0, screen.height - bar, screen.width, screen.height}});
      else if (w->fullScreen) moves.push_back({top, work});
    }
  }
  // If an earlier move destroyed a later window, SetWindowPos fails for it and the loop goes on.
  for (auto& [window, r] : moves) {
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Told last, so the front end finds the windows already in their new places.
  if (host::FrontEnd* fe = host::CurrentFrontEnd()) fe->ScreenChanged();
}

// The running program's marker (user-interface thread, under the lock).
bool programHighResolution = true;

// Device pixels per program pixel, whole numbers only: 192 dpi gives 2, 144 gives 1. Below 96 the
// division gives 0, which is raised to 1 because CurrentScreen divides by it.
int ScaleFor(const Screen& device) { return programHighResolution ? 1 : std::max(1, device.dpi / 96); }

const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
const HCURSOR kWaitCursor = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32514));

}  // namespace

namespace host::windows::internal {

// Takes the lock itself; the mutex is recursive, so callers may hold it already.
Screen CurrentScreen() {
  Lock lock = Locked();
  Screen device = DeviceScreenNow();
  if (programHighResolution) return device;
  const int scale = ScaleFor(device);
  // A 480 by 640 screen at 192 dpi appears as 240 by 320 at 96. The reported dpi is 96 whatever
  // the scale.
  return Screen{device.width / scale, device.height / scale, 96};
}

void SetProgramHighResolution(bool aware) {
  {
    Lock lock = Locked();
    // An unchanged setting stops here, so no window is moved and the front end isn't told.
    if (programHighResolution == aware) return;
    programHighResolution = aware;
  }
  FollowScreen();
}

Screen DeviceScreenNow() {
  Lock lock = Locked();
  // A screen that was set goes before the device's until Reset clears it.
  if (S().screen) return *S().screen;
#if QUENDAR_WINDOWS_HAVE_IMAGE
  const auto& device = host::image::Device();
  return Screen{static_cast<int>(device.screenWidth), static_cast<int>(device.screenHeight), static_cast<int>(device.dpi)};
#else
  // A VGA device, until a device image says otherwise.
  return Screen{480, 640, 192};
#endif
}

}  // namespace host::windows::internal

namespace host::windows {

Screen GetScreen() { return CurrentScreen(); }

Screen GetDeviceScreen() { return DeviceScreenNow(); }

int ProgramScale() {
  Lock lock = Locked();
  return ScaleFor(DeviceScreenNow());
}

// Negative sizes become 0, and a dpi of 0 or less becomes 96.
void SetScreen(int width, int height, int dpi) {
  if (!IsUiThread()) return OnUi([&] { SetScreen(width, height, dpi); });
  {
    Lock lock = Locked();
    S().screen = Screen{std::max(0, width), std::max(0, height), dpi > 0 ? dpi : 96};
  }
  FollowScreen();
}

void RotateScreen() {
  if (!IsUiThread()) return OnUi([] { RotateScreen(); });
  {
    Lock lock = Locked();
    Screen s = DeviceScreenNow();
#if QUENDAR_WINDOWS_HAVE_IMAGE
    // The device itself turns, unless a test set a screen of its own.
    if (!S().screen) {
      // The swapped size goes to the device, and the override stays unset, so later reads still
      // follow the device.
      host::image::SetScreen(s.height, s.width);
    } else {
      std::swap(s.width, s.height);
      S().screen = s;
    }
#else
    std::swap(s.width, s.height);
    S().screen = s;
#endif
  }
  FollowScreen();
}

int TitleBarHeight() { return Scaled(26); }
int MenuBarHeight() { return Scaled(26); }

// The space between the bars: at 480 by 640 and 192 dpi it runs from y 52 to 588. On a screen too
// low for both bars it is empty rather than inverted.
RECT WorkArea() {
  Screen s = CurrentScreen();
  return RECT{0, TitleBarHeight(), s.width, std::max(TitleBarHeight(), s.height - MenuBarHeight())};
}

bool SetFullScreen(HWND window) {
  if (!IsUiThread()) return OnUi([&] { return SetFullScreen(window); });
  {
    Lock lock = Locked();
    Window* w = Find(window);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (w->parent) return Fail(ERROR_INVALID_PARAMETER);
    // The flag outlasts this call: FollowScreen uses it to fit the window again after each screen
    // change.
    w->fullScreen = true;
  }
  RECT work = WorkArea();
  return SetWindowPos(window, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                      SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

bool IsFullScreen(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w && w->fullScreen;
}

// Both windows must exist and differ, and the bar must be top-level. The owner remembers its bar,
// while the bar itself only carries a flag.
bool SetMenuBar(HWND owner, HWND bar) {
  if (!IsUiThread()) return OnUi([&] { return SetMenuBar(owner, bar); });
  {
    Lock lock = Locked();
    Window* o = Find(owner);
    Window* b = Find(bar);
    if (!o || !b || b->parent || owner == bar) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    o->bar = bar;
    b->menuBar = true;
  }
  Screen s = CurrentScreen();
  // Without SWP_NOZORDER the bar is also raised, though not above topmost windows unless it is
  // one.
  SetWindowPos(bar, HWND_TOP, 0, s.height - MenuBarHeight(), s.width, MenuBarHeight(), SWP_NOACTIVATE);
  return true;
}

HWND MenuBarOf(HWND owner) {
  Lock lock = Locked();
  Window* o = Find(owner);
  return o ? o->bar : nullptr;
}

bool IsMenuBar(HWND window) {
  Lock lock = Locked();
  Window* w = Find(window);
  return w && w->menuBar;
}

// The uppermost visible top-level window that isn't a menu bar. It depends on neither the focus
// nor whether the window is enabled.
HWND ActiveWindow() {
  Lock lock = Locked();
  for (HWND top : S().topLevel) {
    Window* w = Find(top);
    if ((w->style & WS_VISIBLE) && !w->menuBar) return top;
  }
  return nullptr;
}

TitleBar GetTitleBar() {
  TitleBar bar;
  HWND active = ActiveWindow();
  Lock lock = Locked();
  bar.rect = RECT{0, 0, CurrentScreen().width, TitleBarHeight()};
  // ActiveWindow has released its lock by now, so the handle is looked up again. With no window,
  // only the bar's rectangle is filled in.
  if (Window* w = Find(active)) {
    bar.window = active;
    bar.caption = w->text;
    bar.okButton = (w->exStyle & WS_EX_CAPTIONOKBTN) != 0;
  }
  return bar;
}

bool PressCaptionOk() {
  if (!IsUiThread()) return OnUi([] { return PressCaptionOk(); });
  TitleBar bar = GetTitleBar();
  // Nothing is sent while the active window is disabled, for instance as the owner of a modal
  // dialog.
  if (!bar.window || !bar.okButton || !IsWindowEnabled(bar.window)) return false;
  SendMessageW(bar.window, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  return true;
}

// Drops the windows without sending them any message. The counters for handles, menus, atoms and
// timers run on, so a handle kept from before doesn't match a new window.
void Reset() {
  Lock lock = Locked();
  State& s = S();
  s.windows.clear();
  s.topLevel.clear();
  s.focus = nullptr;
  s.uiThread.reset();
  s.posted.clear();
  s.calls.clear();
  s.quitPending = false;
  s.timers.clear();
  s.clock = nullptr;
  s.screen.reset();
  s.menus.clear();
  s.cursor = nullptr;
  s.capture = nullptr;
  s.keyDown = {};
  s.pendingKeys = {};
  // Set directly rather than through SetProgramHighResolution, so FollowScreen doesn't run in the
  // middle of the reset.
  programHighResolution = true;
  std::erase_if(s.classes, [](const WindowClass& c) { return !c.builtIn; });
}

}  // namespace host::windows

// ---- System metrics ----

int GetSystemMetrics(int nIndex) {
  Screen s = CurrentScreen();
  switch (nIndex) {
    case SM_CXSCREEN: return s.width;
    case SM_CYSCREEN: return s.height;
    case SM_CXFULLSCREEN: return s.width;
    // The height left between the bars: 640 - 52 - 52 = 536 at 192 dpi.
    case SM_CYFULLSCREEN: return std::max(0, s.height - TitleBarHeight() - MenuBarHeight());
    case SM_CYCAPTION: return TitleBarHeight();
    case SM_CYMENU: return MenuBarHeight();
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return Scaled(1);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return Scaled(13);
    case SM_CXICON:
    case SM_CYICON: return Scaled(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return Scaled(16);
    default: return 0;
  }
}

// ---- Message boxes and beeps ----

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  if (!IsUiThread()) return OnUi([&] { return MessageBoxW(hWnd, lpText, lpCaption, uType); });
  if (hWnd && !IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  host::FrontEnd* fe = host::CurrentFrontEnd();
  if (!fe) return Fail(ERROR_NOT_SUPPORTED), 0;
  // The box is modal over its owner's top-level window.
  HWND owner = hWnd;
  {
    Lock lock = Locked();
    // Climbs to the top-level window, so disabling it covers the box's whole window tree even when
    // a child was passed.
    for (Window* w = Find(owner); w && w->parent; w = Find(w->parent)) owner = w->parent;
  }
  ModalOwner modal(owner);
  // The lock isn't held here, so other calls can use the model while the box is up. A null caption
  // becomes "Error".
  int answer = fe->MessageBox(owner, FromPointer(lpText), lpCaption ? std::u16string(lpCaption) : std::u16string(u"Error"), uType);
  // The owner must be enabled again before it can get its focus back.
  modal.Release();
  modal.ReturnFocus();
  return answer;
}

// Succeeds even without a front end to make the sound.
BOOL MessageBeep(UINT uType) {
  if (host::FrontEnd* fe = host::CurrentFrontEnd()) fe->Beeped(uType);
  return TRUE;
}

// ---- Cursors ----

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  // Only the system's own cursors exist on this device.
  if (hInstance) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  if (lpCursorName == IDC_WAIT) return kWaitCursor;
  if (lpCursorName == IDC_ARROW) return kArrowCursor;
  return Fail(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR old = nullptr;
  {
    Lock lock = Locked();
    old = S().cursor;
    S().cursor = hCursor;
  }
  // The front end hears only of a switch to or from the wait cursor, and after the lock is
  // released. Going from no cursor to the arrow tells it nothing.
  if ((old == kWaitCursor) != (hCursor == kWaitCursor)) {
    if (host::FrontEnd* fe = host::CurrentFrontEnd()) fe->WaitCursorChanged(hCursor == kWaitCursor);
  }
  return old;
}

HCURSOR GetCursor() {
  Lock lock = Locked();
  return S().cursor;
}
