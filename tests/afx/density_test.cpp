// The high-resolution marker: the test module has none, so on a 192-dpi
// device it runs as if the screen had 96 dpi, in half the device's pixels;
// a module with the marker sees the device as it is.
#include "afx_fixture.h"

#include "../resources/res_builder.h"

#include <array>

namespace {

using DensityTest = AfxTest;

std::array<LONG, 4> Edges(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

struct Seen {
  int cxScreen = 0, cyScreen = 0, cyCaption = 0, cyMenu = 0;
  LONG baseUnits = 0;
  RECT name{};
};

Seen SeenNow(HWND dialog) {
  Seen seen;
  seen.cxScreen = GetSystemMetrics(SM_CXSCREEN);
  seen.cyScreen = GetSystemMetrics(SM_CYSCREEN);
  seen.cyCaption = GetSystemMetrics(SM_CYCAPTION);
  seen.cyMenu = GetSystemMetrics(SM_CYMENU);
  seen.baseUnits = GetDialogBaseUnits();
  if (dialog) GetWindowRect(GetDlgItem(dialog, IDC_NAME), &seen.name);
  return seen;
}

TEST_F(DensityTest, WithoutTheMarkerTheProgramSeesA96DpiScreenScaledByTwo) {
  host::windows::SetScreen(480, 640, 192);
  CTestDlg dlg;
  Seen seen;
  Then([&] {
    seen = SeenNow(dlg.m_hWnd);
    EXPECT_EQ(host::windows::ProgramScale(), 2);
    const host::windows::Screen device = host::windows::GetDeviceScreen();
    EXPECT_EQ((std::array<int, 3>{device.width, device.height, device.dpi}), (std::array<int, 3>{480, 640, 192}));
  });
  Run(dlg);
  ASSERT_EQ(frontEnd.StepsRun(), 1u);
  EXPECT_EQ(seen.cxScreen, 240);
  EXPECT_EQ(seen.cyScreen, 320);
  EXPECT_EQ(seen.cyCaption, 26);
  EXPECT_EQ(seen.cyMenu, 26);
  EXPECT_EQ(seen.baseUnits, MAKELONG(6, 13));
  // 5, 5, 70 x 12 dialog units at 6 x 13, under the 26-pixel title bar.
  EXPECT_EQ(Edges(seen.name), (std::array<LONG, 4>{8, 26 + 8, 113, 26 + 28}));
  ASSERT_FALSE(dlg.log.empty());
  EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), kFullScreenSize), dlg.log.end());
  // The program ended: the device's own screen again.
  EXPECT_EQ(host::windows::ProgramScale(), 1);
  EXPECT_EQ(host::windows::GetScreen().width, 480);
  EXPECT_EQ(host::windows::GetScreen().dpi, 192);
}

TEST_F(DensityTest, TheWholeFactorRoundsDown) {
  struct Case {
    int dpi;
    int scale;
    int seenWidth;  // of a 480-pixel-wide device
  };
  host::windows::SetProgramModule(TestInstance());
  for (const Case& c : {Case{96, 1, 480}, Case{131, 1, 480}, Case{191, 1, 480}, Case{192, 2, 240},
                        Case{287, 2, 240}, Case{288, 3, 160}}) {
    SCOPED_TRACE(c.dpi);
    host::windows::SetScreen(480, 640, c.dpi);
    EXPECT_EQ(host::windows::ProgramScale(), c.scale);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.seenWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640 / c.scale);
    // Whatever the factor, the program is told 96 dpi.
    EXPECT_EQ(host::windows::GetScreen().dpi, 96);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
  }
}

TEST_F(DensityTest, WithTheMarkerTheProgramSeesTheRealDensity) {
  const HINSTANCE marked = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00510000));
  static const std::vector<BYTE> res = restest::ResBuilder().Add(u"CEUX", u"HI_RES_AWARE", 1033, {1, 0}).bytes();
  std::string error;
  ASSERT_TRUE(host::resources::RegisterModule(marked, res, error)) << error;
  host::windows::SetScreen(480, 640, 192);
  host::windows::SetProgramModule(TestInstance());
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  // A change of program moves the full-screen windows to the new screen.
  HWND full = CreateWindowExW(0, u"static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(host::windows::SetFullScreen(full));
  host::windows::SetProgramModule(marked);
  const Seen seen = SeenNow(nullptr);
  EXPECT_EQ(host::windows::ProgramScale(), 1);
  EXPECT_EQ(seen.cxScreen, 480);
  EXPECT_EQ(seen.cyScreen, 640);
  EXPECT_EQ(seen.cyCaption, 52);
  EXPECT_EQ(seen.baseUnits, MAKELONG(12, 26));
  RECT r{};
  GetWindowRect(full, &r);
  EXPECT_EQ(Edges(r), (std::array<LONG, 4>{0, 52, 480, 640 - 52}));
  DestroyWindow(full);
  host::resources::UnregisterModule(marked);
}

}  // namespace
