// Messages: sending (also across threads and to every top-level window),
// posting, the queue and its loop functions, timers on the device clock, and
// calls marshalled onto the user-interface thread.
#include "windows/model.h"

#if QUENDAR_WINDOWS_HAVE_CLOCK
#include "system/host_clock.h"
#endif

#include <algorithm>
#include <chrono>
#include <optional>

using namespace host::windows;
using namespace host::windows::internal;

namespace {

// A filter's range of messages runs from low to high; with both 0 it lets
// every message through.
bool InRange(UINT message, UINT low, UINT high) { return (!low && !high) || (message >= low && message <= high); }

// Decides whether a queued message passes a loop's filter. A window of -1 selects messages that
// carry no window, null selects those of any window, and a real window takes in its children's
// messages too.
bool Matches(const MSG& m, HWND hwnd, UINT low, UINT high) {
  if (!InRange(m.message, low, high)) return false;
  if (hwnd == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
  if (!hwnd) return true;
  return m.hwnd == hwnd || IsChild(hwnd, m.hwnd);
}

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::optional<KeyState> keys = std::nullopt) {
  {
    Lock lock = Locked();
    // A null window is let through: that is a thread message.
    if (hwnd && !Find(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    MSG m{hwnd, message, wParam, lParam, static_cast<DWORD>(Now()), {0, 0}};
    S().posted.push_back(Posted(m, keys));
  }
  // Wake calls into the front end, so the lock taken above is released first.
  Wake();
  return true;
}

}  // namespace

namespace host::windows::internal {

bool PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const KeyState& keys) {
  return Post(window, message, wParam, lParam, keys);
}

// The message is queued with its screen point and no window. Took finds the target when the
// message is taken, so windows that moved, opened or took the capture in between are accounted
// for.
bool PostStylus(UINT message, WPARAM wParam, POINT screen, const KeyState& keys) {
  {
    Lock lock = Locked();
    MSG m{nullptr, message, wParam, 0, static_cast<DWORD>(Now()), screen};
    S().posted.push_back(Posted(m, keys, screen));
  }
  Wake();
  return true;
}

// Finishes a message that has just left the queue, with the lock held by the caller. It returns
// false when a tap has no enabled window to go to, and the caller then drops the message.
bool Took(const Posted& posted, MSG& taken) {
  // The key state changes here and not when the key is posted, so GetKeyState answers for the
  // message being handled even if later keys are already queued.
  if (posted.keys) S().keyDown = *posted.keys;
  if (!posted.stylus) return true;
  POINT client{};
  taken.hwnd = StylusTarget(*posted.stylus, client);
  // With the capture held, a point may lie left of or above the window. The cast to WORD keeps the
  // sign bits: -5 becomes 0xFFFB, which reads back as -5 in a signed 16-bit value.
  taken.lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
  return taken.hwnd != nullptr;
}

uint64_t Now() {
  std::function<uint64_t()> clock;
  {
    Lock lock = Locked();
    // The clock is copied so that SetClock can replace it from another thread while the copy runs.
    clock = S().clock;
  }
  if (clock) return clock();
#if QUENDAR_WINDOWS_HAVE_CLOCK
  return host::clock::Now();
#else
  // Milliseconds count from the first call, on a clock that does not jump when the system time is
  // set.
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
#endif
}

void Wake() {
  // GetMessageW sleeps either on this condition or in the front end's own wait, so both are
  // signalled.
  S().wake.notify_all();
  if (host::FrontEnd* fe = host::CurrentFrontEnd()) fe->Wake();
}

void RunMessage(MSG& msg) {
  HWND dialog = DialogOf(msg.hwnd);
  // A dialog gets the first look at its messages; one it handles as navigation must not be
  // translated or dispatched again.
  if (!dialog || !IsDialogMessageW(dialog, &msg)) {
    // Translating first only queues the WM_CHAR, so the window still handles the key before its
    // character.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void RunCalls() {
  if (!IsUiThread()) return;
  for (;;) {
    std::function<void()> call;
    {
      Lock lock = Locked();
      if (S().calls.empty()) return;
      call = std::move(S().calls.front());
      // The call leaves the queue before it runs, so a message loop inside it cannot run it a
      // second time. It runs outside this lock and may queue more calls, which this loop also
      // picks up.
      S().calls.pop_front();
    }
    call();
  }
}

}  // namespace host::windows::internal

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    // Synchronously to every top-level window, hidden and disabled ones too.
    if (!IsUiThread()) return OnUi([&] { return SendMessageW(hWnd, Msg, wParam, lParam); });
    for (HWND top : TopLevelWindows()) {
      // A window handled earlier in the loop may have destroyed this one.
      if (IsWindow(top)) Call(top, Msg, wParam, lParam);
    }
    return TRUE;
  }
  if (!IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  // Another thread waits here until the user-interface thread has the procedure's result.
  if (!IsUiThread()) return OnUi([&] { return SendMessageW(hWnd, Msg, wParam, lParam); });
  return Call(hWnd, Msg, wParam, lParam);
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) Post(top, Msg, wParam, lParam);
    return TRUE;
  }
  return Post(hWnd, Msg, wParam, lParam);
}

// Every window belongs to the one user-interface thread, whose queue also
// takes the thread messages, whatever id is given.
BOOL PostThreadMessageW(DWORD, UINT Msg, WPARAM wParam, LPARAM lParam) { return Post(nullptr, Msg, wParam, lParam); }

void PostQuitMessage(int nExitCode) {
  {
    Lock lock = Locked();
    // Quitting is a flag and not a queue entry, which lets PeekMessageW hand out posted messages
    // ahead of it.
    S().quitPending = true;
    S().quitCode = nExitCode;
  }
  Wake();
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return Fail(ERROR_INVALID_PARAMETER);
  // Calls from other threads run before the lock is taken, as they may take long or wait for
  // another thread themselves.
  RunCalls();
  Lock lock = Locked();
  State& s = S();
  auto first = [&] {
    return std::find_if(s.posted.begin(), s.posted.end(),
                        [&](const MSG& m) { return Matches(m, hWnd, wMsgFilterMin, wMsgFilterMax); });
  };
  // Each tap that finds no target is erased, and the search starts over because the erase ends the
  // iterator's life.
  for (auto it = first(); it != s.posted.end(); it = first()) {
    *lpMsg = *it;
    // A message that is only looked at stays as it was queued; key state and stylus target are
    // settled on removal.
    if (!(wRemoveMsg & PM_REMOVE)) return TRUE;
    Posted taken = *it;
    s.posted.erase(it);
    if (Took(taken, *lpMsg)) return TRUE;
  }
  // WM_QUIT comes once the queue is empty, as on the device.
  if (s.quitPending && !hWnd && (!wMsgFilterMin || wMsgFilterMin <= WM_QUIT) && (!wMsgFilterMax || WM_QUIT <= wMsgFilterMax)) {
    *lpMsg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, static_cast<DWORD>(Now()), {0, 0}};
    if (wRemoveMsg & PM_REMOVE) s.quitPending = false;
    return TRUE;
  }
  if (InRange(WM_TIMER, wMsgFilterMin, wMsgFilterMax)) {
    uint64_t now = Now();
    for (Timer& t : s.timers) {
      // Timers are not queued: a WM_TIMER is made up here when one is due and no posted message or
      // quit came first.
      if (t.due > now || (hWnd && t.window != hWnd)) continue;
      *lpMsg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {0, 0}};
      // The next tick counts from now, so missed ticks merge. A 100 ms timer due at 1000 but taken
      // at 1350 gives one message and is next due at 1450.
      if (wRemoveMsg & PM_REMOVE) t.due = now + t.elapse;
      return TRUE;
    }
  }
  return FALSE;
}

// An error is -1, never the FALSE that stands for WM_QUIT.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) return Fail(ERROR_INVALID_PARAMETER), -1;
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), -1;
  for (;;) {
    if (PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    uint64_t wait = 100;
    {
      Lock lock = Locked();
      uint64_t now = Now();
      // Sleeps until the nearest timer, at most 100 ms: one due in 40 ms gives 40. The comparison
      // guards the unsigned subtraction, which would wrap to a huge wait for an overdue timer.
      for (const Timer& t : S().timers) wait = std::min(wait, t.due > now ? t.due - now : 0);
    }
    if (host::FrontEnd* fe = host::CurrentFrontEnd()) {
      // The front end has no more input: the loop ends as if told to quit.
      if (!fe->WaitForInput(std::chrono::milliseconds(wait))) {
        *lpMsg = MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(Now()), {0, 0}};
        return FALSE;
      }
    } else {
      Lock lock = Locked();
      // The lock is given up while asleep, so other threads can post. Timers need no place in the
      // condition, since the wait's length already covers them.
      S().wake.wait_for(lock, std::chrono::milliseconds(wait),
                        [] { return !S().posted.empty() || !S().calls.empty() || S().quitPending; });
    }
  }
}

BOOL TranslateMessage(const MSG* lpMsg) {
  // Keys struck with Alt arrive as WM_SYSKEYDOWN and so give no character here.
  if (!lpMsg || lpMsg->message != WM_KEYDOWN) return FALSE;
  // Only the low word is the key; with VK_PACKET the high word holds the character.
  UINT vk = LOWORD(lpMsg->wParam);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  WCHAR ch = 0;
  // A character the host's layout gave travels with its VK_PACKET.
  if (vk == VK_PACKET) ch = static_cast<WCHAR>(HIWORD(lpMsg->wParam));
  // Ctrl with a letter gives its control character (Ctrl+C is 0x03).
  else if (vk >= 'A' && vk <= 'Z') ch = static_cast<WCHAR>(control ? vk - 'A' + 1 : shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9') ch = control ? 0 : static_cast<WCHAR>(vk);
  // Ctrl+Backspace gives DEL, which an edit takes as deleting a word.
  else if (vk == VK_BACK && control) ch = 0x7F;
  else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) ch = static_cast<WCHAR>(vk);
  // Zero means the key has no character, as with an arrow key or Ctrl with a digit.
  if (!ch) return FALSE;
  Post(lpMsg->hwnd, WM_CHAR, ch, lpMsg->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  // A timer with a callback carries it in lParam. It runs in place of the window's procedure, so
  // it works without a window too.
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, static_cast<DWORD>(Now()));
    return 0;
  }
  if (!lpMsg->hwnd) return 0;
  if (!IsWindow(lpMsg->hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  return Call(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// ---- Timers ----

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  Lock lock = Locked();
  State& s = S();
  if (hWnd && !Find(hWnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  // Without a window the system picks the id.
  if (!hWnd) nIDEvent = s.nextTimerId++;
  uint64_t due = Now() + uElapse;
  for (Timer& t : s.timers) {
    // Setting a timer again under the same window and id restarts it with the new values instead
    // of adding a second one.
    if (t.window == hWnd && t.id == nIDEvent) {
      t = Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, due};
      return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
    }
  }
  s.timers.push_back(Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, due});
  lock.unlock();
  Wake();
  // Zero would mean failure, so a window's timer with id 0 is reported as 1, though it is stored
  // under 0.
  return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  Lock lock = Locked();
  auto& timers = S().timers;
  // A timer set without a window is found by a null window and the id that SetTimer returned.
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == hWnd && t.id == uIDEvent; });
  if (it == timers.end()) return Fail(ERROR_INVALID_PARAMETER);
  timers.erase(it);
  return TRUE;
}

// ---- Host side ----

namespace host::windows {

void RunOnUiThread(std::function<void()> call) {
  // An empty function would throw when RunCalls invokes it.
  if (!call) return;
  {
    Lock lock = Locked();
    // The caller does not wait: the call runs at the next RunCalls, even when it was queued from
    // the user-interface thread itself.
    S().calls.push_back(std::move(call));
  }
  Wake();
}

// Handles posted messages and calls until both queues are empty, including what the handlers add
// meanwhile. Timers and a pending quit are left for the message loop.
void PumpPending() {
  if (!IsUiThread()) return;
  for (;;) {
    RunCalls();
    MSG msg;
    {
      Lock lock = Locked();
      if (S().posted.empty()) {
        if (S().calls.empty()) return;
        // A call slipped in after RunCalls and before the lock, so go round again.
        continue;
      }
      Posted taken = S().posted.front();
      S().posted.pop_front();
      msg = taken;
      if (!Took(taken, msg)) continue;
    }
    // Runs after the lock above is released, because the window's procedure may post, send or
    // wait.
    RunMessage(msg);
  }
}

void SetClock(std::function<uint64_t()> now) {
  Lock lock = Locked();
  // An empty function brings the built-in clock back. Due times of running timers are not
  // converted to the new clock.
  S().clock = std::move(now);
}

}  // namespace host::windows
