// Sending, broadcasting, posting and the queue, timers, and calls from
// worker threads.
#include "window_fixture.h"

#include "frontend/scripted_frontend.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace host::windows;

namespace {

// Pumps the user-interface thread's queue until `done` holds; false after
// five seconds of real time.
template <class F>
bool PumpUntil(F done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpPending();
    std::this_thread::yield();
  }
  return true;
}

TEST_F(WindowTest, BroadcastReachesEveryTopLevelWindowAndNoChild) {
  HWND visible = TopLevel();
  HWND hidden = TopLevel(WS_POPUP);
  HWND disabled = TopLevel(WS_POPUP | WS_VISIBLE | WS_DISABLED);
  HWND child = Child(visible, 3);
  HWND dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0);
  Log().clear();
  SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0xF2, 0);
  for (HWND h : {visible, hidden, disabled, dialog}) {
    auto got = Got(h, WM_SETTINGCHANGE);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(0xF2u, got[0].wParam);
    EXPECT_EQ(0, got[0].lParam);
  }
  EXPECT_TRUE(Got(child, WM_SETTINGCHANGE).empty());
  EXPECT_EQ(static_cast<UINT>(WM_WININICHANGE), static_cast<UINT>(WM_SETTINGCHANGE));
}

TEST_F(WindowTest, PostedMessagesComeInOrderAndQuitComesLast) {
  HWND a = TopLevel();
  HWND b = TopLevel();
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageW(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 3, 0));  // a thread message
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x7777770), WM_USER, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());

  MSG msg{};
  // A filter by window leaves the others queued.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_USER + 2), msg.message);
  std::vector<UINT> order;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    order.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ((std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}), order);
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_EQ(1u, Got(a, WM_USER + 1).size());
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A bad argument is an error (-1), not the FALSE of WM_QUIT that would end a
// loop as if it were told to quit; the queue keeps its messages.
TEST_F(WindowTest, GetMessageFailsWithMinusOne) {
  HWND a = TopLevel();
  ASSERT_TRUE(PostMessageW(a, WM_USER, 0, 0));
  MSG msg{};
  struct Case {
    const char* name;
    LPMSG msg;
    HWND window;
    DWORD error;
  };
  const Case cases[] = {
      {"no message record", nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {"no such window", &msg, reinterpret_cast<HWND>(0x7777770), ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(-1, GetMessageW(c.msg, c.window, 0, 0));
    EXPECT_EQ(c.error, GetLastError());
  }
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_USER), msg.message);
}

TEST_F(WindowTest, MessagesOfADestroyedWindowAreDropped) {
  HWND a = TopLevel();
  PostMessageW(a, WM_USER, 0, 0);
  DestroyWindow(a);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, RunOnUiThreadFromAWorker) {
  TopLevel();  // this thread now owns the model
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    EXPECT_FALSE(IsUiThread());
    RunOnUiThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran);  // queued, not run by the worker
  ASSERT_TRUE(PumpUntil([&] { return ran.load(); }));
  EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(WindowTest, RunOnUiThreadDuringAModalDialog) {
  host::ScriptedFrontEnd fe;
  std::atomic<bool> ran{false};
  std::thread worker;
  fe.Then([&] {
    worker = std::thread([&] {
      RunOnUiThread([&] {
        ran = true;
        EndDialog(GetActiveWindow(), 9);
      });
    });
    worker.join();
  });
  EXPECT_EQ(9, DialogBoxFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0));
  EXPECT_TRUE(ran);
}

TEST_F(WindowTest, SendFromAWorkerRunsOnTheUiThread) {
  HWND window = TopLevel();
  std::atomic<bool> done{false};
  LRESULT result = -1;
  std::thread worker([&] {
    result = SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"from worker"));
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(TRUE, result);
  ASSERT_EQ(1u, Got(window, WM_SETTEXT).size());
  WCHAR text[16];
  GetWindowTextW(window, text, 16);
  EXPECT_EQ(std::u16string(u"from worker"), std::u16string(text));
}

TEST_F(WindowTest, TimersFireOnTheClockTheyAreGiven) {
  uint64_t now = 1000;
  SetClock([&] { return now; });
  HWND window = TopLevel();
  EXPECT_EQ(5u, SetTimer(window, 5, 300, nullptr));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  now += 299;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  now += 1;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
  EXPECT_EQ(window, msg.hwnd);
  EXPECT_EQ(5u, msg.wParam);
  // Once taken, the next one is a whole period away.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  now += 300;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(window, 5));
  EXPECT_FALSE(KillTimer(window, 5));
  now += 1000;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A due timer passes a message filter as a posted WM_TIMER would: by the
// filter's range, from low to high, or any message when both are 0.
TEST_F(WindowTest, ADueTimerPassesTheFilterByItsRange) {
  uint64_t now = 1000;
  SetClock([&] { return now; });
  HWND window = TopLevel();
  ASSERT_EQ(5u, SetTimer(window, 5, 300, nullptr));
  now += 300;
  struct Case {
    UINT low, high;
    bool passes;
  };
  for (const Case& c : {Case{0, 0, true}, Case{WM_TIMER, WM_TIMER, true}, Case{WM_KEYDOWN, WM_TIMER, true},
                        Case{0, WM_CHAR, false}, Case{WM_KEYDOWN, WM_CHAR, false}, Case{WM_USER, WM_USER + 5, false}}) {
    MSG msg{};
    EXPECT_EQ(c.passes, PeekMessageW(&msg, nullptr, c.low, c.high, PM_NOREMOVE) != FALSE)
        << std::hex << c.low << ".." << c.high;
    if (c.passes) {
      EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
    }
  }
}

}  // namespace
