// The notification bubble on the device clock, and the home-screen refresh.
#include <aygshell.h>

#include "commands/feedback.h"
#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

class BubbleTest : public ProgramFixture {
 protected:
  void Show(const char16_t* text) { ShowNotification(CWnd::FromHandle(Dialog()), CString(text)); }

  // Until the worker is asleep, the clock cannot be moved past its deadline.
  void WaitForWorkers(size_t count) { ASSERT_TRUE(host::clock::WaitForSleepers(count, std::chrono::seconds(5))); }
};

TEST_F(BubbleTest, ShownWithTheRecordAndRemovedAfterThreeSeconds) {
  MakeDevice("today");
  Then([&] {
    Show(u"Left softkey has been remapped successfully.");
    auto bubbles = Bubbles();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].title, u"Quendar");
    EXPECT_EQ(bubbles[0].html, u"<html><body>Left softkey has been remapped successfully.</body></html>");
    ASSERT_TRUE(bubbles[0].expiresAt.has_value());
    EXPECT_EQ(*bubbles[0].expiresAt - bubbles[0].addedAt, 5000u);
    // The record as the program filled it in.
    EXPECT_EQ(0, memcmp(&bubbles[0].clsid, &NotificationClassId, sizeof(CLSID)));
    EXPECT_EQ(bubbles[0].id, NotificationId);
    EXPECT_EQ(bubbles[0].priority, static_cast<DWORD>(SHNP_INFORM));
    EXPECT_EQ(bubbles[0].flags, static_cast<DWORD>(SHNF_SILENT));
    EXPECT_EQ(bubbles[0].sink, Dialog());
    EXPECT_EQ(bubbles[0].lParam, 0);
    EXPECT_EQ(bubbles[0].icon, nullptr);
    ASSERT_EQ(bubbles[0].softkeys.size(), 1u);
    EXPECT_EQ(bubbles[0].softkeys[0].title, u"OK");
    EXPECT_EQ(bubbles[0].softkeys[0].command, 1000u);
    EXPECT_EQ(bubbles[0].softkeys[0].flags, static_cast<DWORD>(NOTIF_SOFTKEY_FLAGS_DISMISS));
    WaitForWorkers(1);
    AdvanceClock(2999);
    EXPECT_EQ(Bubbles().size(), 1u);
    AdvanceClock(1);
    EXPECT_TRUE(Bubbles().empty());
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

class NoBubbleTest : public BubbleTest, public ::testing::WithParamInterface<std::pair<const char*, const char16_t*>> {};

TEST_P(NoBubbleTest, ShowsNothingAndStartsNoWorker) {
  MakeDevice(GetParam().first);
  Then([&] {
    Show(GetParam().second);
    EXPECT_TRUE(Bubbles().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(host::clock::Sleepers(), 0u);
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoBubbleTest,
                         ::testing::Values(std::make_pair("today", u""), std::make_pair("touchflo3d", u"text")),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(BubbleTest, TouchFloTwoDStillShowsABubble) {
  MakeDevice("touchflo");
  Then([&] {
    Show(u"text");
    EXPECT_EQ(Bubbles().size(), 1u);
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(BubbleTest, TheFirstWorkerTakesDownASecondBubble) {
  MakeDevice("today");
  Then([&] {
    Show(u"first");
    WaitForWorkers(1);
    AdvanceClock(1000);
    Show(u"second");
    WaitForWorkers(2);
    ASSERT_EQ(Bubbles().size(), 1u);
    EXPECT_EQ(Bubbles()[0].html, u"<html><body>second</body></html>");
    AdvanceClock(2000);
    EXPECT_TRUE(Bubbles().empty());
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(BubbleTest, OkSoftkeyDismissesAndItsCommandChangesNothing) {
  MakeDevice("today");
  Then([&] {
    Show(u"text");
    WaitForWorkers(1);
    ASSERT_TRUE(host::shell::PressBubbleSoftkey(NotificationClassId, NotificationId, 0));
    EXPECT_TRUE(Bubbles().empty());
  });
  Then([&] {
    // Command 1000 reached the dialog, which has no handler for it.
    EXPECT_EQ(Text(IDC_LABEL_LEFT), CString(u"Calendar"));
    EXPECT_TRUE(IsWindow(Dialog()));
    AdvanceClock(3000);
    EXPECT_TRUE(Bubbles().empty());
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
  EXPECT_TRUE(frontEnd.Boxes().empty());
}

// A top-level window of the test that hears the broadcast, and whether the
// wait cursor showed when it did.
struct IniListener {
  static inline host::ScriptedFrontEnd* frontEnd = nullptr;
  static inline std::vector<std::pair<WPARAM, bool>> heard;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WININICHANGE) heard.push_back({wParam, frontEnd->WaitCursorShowing()});
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

TEST_F(BubbleTest, RefreshBroadcastsUnderTheWaitCursor) {
  MakeDevice("touchflo");
  IniListener::frontEnd = &frontEnd;
  IniListener::heard.clear();
  Then([&] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = IniListener::Proc;
    cls.lpszClassName = u"ini_listener";
    ASSERT_TRUE(RegisterClassW(&cls));
    HWND listener = CreateWindowExW(0, u"ini_listener", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(listener, nullptr);
    RefreshHomeScreen();
    ASSERT_EQ(frontEnd.WaitCursorSpans().size(), 1u);
    EXPECT_FALSE(frontEnd.WaitCursorShowing());
    EXPECT_EQ(IniListener::heard, (std::vector<std::pair<WPARAM, bool>>{{0xF2, true}}));
    DestroyWindow(listener);
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

}  // namespace
