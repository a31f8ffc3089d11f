// The host's keys as the device's: posted messages that the loop runs
// through the dialog manager, with the modifiers GetKeyState reads; Space on
// a button, the direction pad within a group.
#include "window_fixture.h"

#include "frontend/scripted_frontend.h"

using namespace host::windows;

namespace {

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0);
    ASSERT_NE(nullptr, dialog);
  }
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  int FocusId() const { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
  HWND dialog = nullptr;
};

TEST_F(KeyboardTest, PostedKeysRunThroughTheDialogManagerWithTheirModifiers) {
  SetFocus(Item(1003));
  // Shift+Tab posted: the dialog manager reads Shift when the loop runs it.
  ASSERT_TRUE(PostKey(VK_TAB, true, KeyModifiers{true, false, false}));
  // Nothing happens, and the key state stays, until the loop takes the key.
  EXPECT_EQ(1003, FocusId());
  EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
  PumpPending();
  EXPECT_EQ(1002, FocusId());
  EXPECT_NE(0, GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_NE(0, GetKeyState(VK_TAB) & 0x8000);
  ASSERT_TRUE(PostKey(VK_TAB, false, KeyModifiers{}));
  PumpPending();
  EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_EQ(0, GetKeyState(VK_TAB) & 0x8000);
  // A letter goes to the focused edit as WM_KEYDOWN, then the WM_CHAR that
  // TranslateMessage made of it with the Shift of its own moment, though
  // the next key was posted without it.
  SetFocus(Item(1001));
  ASSERT_TRUE(PostKey('A', true, KeyModifiers{true, false, false}));
  ASSERT_TRUE(PostKey(MAKELONG(VK_PACKET, u'\u00e9'), true, KeyModifiers{}));
  PumpPending();
  WCHAR text[8] = {};
  GetDlgItemTextW(dialog, 1001, text, 8);
  EXPECT_EQ(std::u16string(u"A\u00e9"), std::u16string(text));
  // No window at all: nothing takes the key.
  DestroyWindow(dialog);
  EXPECT_FALSE(PostKey(VK_TAB, true, KeyModifiers{}));
}

TEST_F(KeyboardTest, SpaceClicksTheFocusedButtonOnItsRelease) {
  SetFocus(Item(1008));
  Log().clear();
  ASSERT_TRUE(PostKey(VK_SPACE, true, KeyModifiers{}));
  PumpPending();
  EXPECT_TRUE(Commands(dialog).empty());
  EXPECT_NE(0, SendMessageW(Item(1008), BM_GETSTATE, 0, 0) & BST_PUSHED);
  ASSERT_TRUE(PostKey(VK_SPACE, false, KeyModifiers{}));
  PumpPending();
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1008, BN_CLICKED}}), Commands(dialog));
  EXPECT_EQ(0, SendMessageW(Item(1008), BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The focus leaving a pressed button takes the press with it.
  Log().clear();
  SetFocus(Item(1003));
  PostKey(VK_SPACE, true, KeyModifiers{});
  PumpPending();
  SetFocus(Item(1014));
  PostKey(VK_SPACE, false, KeyModifiers{});
  PumpPending();
  EXPECT_TRUE(Commands(dialog).empty());
}

TEST_F(KeyboardTest, TheDirectionPadMovesWithinTheGroup) {
  // Groups begin at WS_GROUP: {"Label:", 1001, 1008} and {"Target:", 1002, 1003, 1000, 1004, 1014,
  // 1005}; labels and group boxes are passed over.
  struct Case {
    int from;
    UINT key;
    int to;
  };
  for (const Case& c : {Case{1008, VK_UP, 1001}, Case{1008, VK_LEFT, 1001}, Case{1008, VK_DOWN, 1001},
                        Case{1003, VK_UP, 1002}, Case{1003, VK_RIGHT, 1004}, Case{1014, VK_DOWN, 1002}}) {
    SetFocus(Item(c.from));
    ASSERT_TRUE(PressKey(c.key));
    EXPECT_EQ(c.to, FocusId()) << c.from << " key " << c.key;
  }
  // An edit keeps its arrows; the dialog manager selects the text of one it moves to.
  SetDlgItemTextW(dialog, 1002, u"\\x.exe");
  SetFocus(Item(1002));
  PressKey(VK_DOWN);
  EXPECT_EQ(1002, FocusId());
  SetFocus(Item(1003));
  PressKey(VK_UP);
  DWORD start = 1, end = 1;
  SendMessageW(Item(1002), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(6u, end);
}

}  // namespace
