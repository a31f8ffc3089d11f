// A drop-down list's list: as high as the window's height (kept across a
// relayout), below its field or above it, inside the work area, scrolled;
// the keys and taps that open, pick and close it, and what the dialog hears.
#include "window_fixture.h"

#include "frontend/scripted_frontend.h"

using namespace host::windows;

namespace {

constexpr KeyModifiers kAlt{false, false, true};

class DropTest : public WindowTest {
 protected:
  // The sample dialog's list (7,88 117 x 85 units) with `items` entries, on a
  // 240-pixel-wide screen `height` high.
  void Make(int height, int items = 15) {
    SetScreen(240, height, 96);
    dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0);
    ASSERT_NE(nullptr, dialog);
    combo = GetDlgItem(dialog, 1004);
    for (int i = 0; i < items; ++i) {
      std::u16string item = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i));
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    Log().clear();
  }
  WindowInfo Info() const { return *GetWindowInfo(combo); }
  static int Height(const RECT& r) { return r.bottom - r.top; }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (auto [id, code] : Commands(dialog)) codes.push_back(id == 1004 ? code : -id);
    return codes;
  }
  int Selection() const { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
  void Tap(POINT p) {
    ASSERT_TRUE(PostMouse(WM_LBUTTONDOWN, p));
    ASSERT_TRUE(PostMouse(WM_LBUTTONUP, p));
    PumpPending();
  }
  POINT FieldPoint() const {
    RECT f = Info().fieldRect;
    return {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  }
  // The middle of the list's row `row` (counted from its first shown item).
  POINT RowPoint(int row) const {
    WindowInfo info = Info();
    return {info.listRect.left + 20, info.listRect.top + 1 + row * info.itemHeight + info.itemHeight / 2};
  }
  host::ScriptedFrontEnd fe;
  HWND dialog = nullptr, combo = nullptr;
};

TEST_F(DropTest, TheWindowsHeightIsTheDroppedHeightAcrossARelayout) {
  Make(400);
  RECT captured{};
  GetWindowRect(combo, &captured);
  EXPECT_EQ(DialogUnitsToPixelsY(173) - DialogUnitsToPixelsY(88), Height(captured));
  struct Case {
    int width, height;  // as SetWindowPos gives them
    int rows;           // shown in the dropped list
  };
  // The program's relayout writes the captured height back with a new width.
  for (const Case& c : {Case{200, Height(captured), 7}, Case{150, Height(captured), 7}, Case{200, 60, 2},
                        Case{200, 20, 1}}) {
    SetWindowPos(combo, HWND_TOP, 0, 0, c.width, c.height, SWP_NOMOVE);
    ASSERT_TRUE(PressKey(VK_F4));
    WindowInfo info = Info();
    ASSERT_TRUE(info.dropped);
    EXPECT_EQ(c.rows, info.visibleItems) << c.width << " x " << c.height;
    EXPECT_EQ(c.rows * info.itemHeight + 2, Height(info.listRect)) << c.height;
    EXPECT_EQ(info.fieldRect.bottom, info.listRect.top);  // below the field
    EXPECT_EQ(c.width, info.listRect.right - info.listRect.left);
    EXPECT_EQ(DialogUnitsToPixelsY(12), Height(info.fieldRect));
    RECT dropped{};
    EXPECT_EQ(CB_OKAY, SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
    EXPECT_EQ(info.fieldRect.top, dropped.top);
    EXPECT_EQ(info.listRect.bottom, dropped.bottom);
    ASSERT_TRUE(PressKey(VK_F4));
    EXPECT_FALSE(Info().dropped);
  }
}

TEST_F(DropTest, TheListOpensUpwardWithoutRoomBelowAndStaysInTheWorkArea) {
  struct Case {
    int screenHeight, items;
    bool up;
    int rows;
  };
  // 240 x 320: 105 pixels below the field, 143 above; seven rows need 107.
  for (const Case& c : {Case{320, 15, true, 7}, Case{320, 3, false, 3}, Case{400, 15, false, 7}, Case{260, 15, true, 7}}) {
    Reset();
    ASSERT_NO_FATAL_FAILURE(SetUp());
    Make(c.screenHeight, c.items);
    PressKey(VK_F4);
    WindowInfo info = Info();
    RECT work = WorkArea();
    SCOPED_TRACE(testing::Message() << c.screenHeight << " high, " << c.items << " items");
    EXPECT_EQ(c.rows, info.visibleItems);
    if (c.up) EXPECT_EQ(info.fieldRect.top, info.listRect.bottom);
    else EXPECT_EQ(info.fieldRect.bottom, info.listRect.top);
    EXPECT_GE(info.listRect.top, work.top);
    EXPECT_LE(info.listRect.bottom, work.bottom);
    // A scroll bar only when the entries do not all show.
    EXPECT_EQ(c.items > c.rows, info.scrollBar.right > info.scrollBar.left);
  }
}

TEST_F(DropTest, KeysOpenMovePickAndCancelAndTheDialogHears) {
  Make(400);
  ASSERT_TRUE(PressKey(VK_F4));
  ASSERT_TRUE(PressKey(VK_DOWN));
  ASSERT_TRUE(PressKey(VK_DOWN));
  EXPECT_EQ(2, Info().highlight);
  // Enter picks: the list closes, the dialog does not end.
  ASSERT_TRUE(PressKey(VK_RETURN));
  EXPECT_EQ(2, Selection());
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), Codes());
  // Alt+Down opens; Escape closes and goes back to the item it had.
  Log().clear();
  ASSERT_TRUE(PressKey(VK_DOWN, kAlt));
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  ASSERT_TRUE(PressKey(VK_END));
  EXPECT_EQ(14, Selection());
  EXPECT_EQ(8, Info().topIndex);  // scrolled to show it
  ASSERT_TRUE(PressKey(VK_ESCAPE));
  EXPECT_EQ(2, Selection());
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}), Codes());
  // Closed, Enter and Escape are the dialog's again; the arrows still move the selection.
  Log().clear();
  PressKey(VK_UP);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(1, Selection());
  EXPECT_EQ((std::vector<int>{CBN_SELCHANGE, -IDCANCEL}), Codes());
}

// A drop-down list takes no text: a letter selects the next item that
// begins with it, whatever its case, from the selection on and round again.
TEST_F(DropTest, ALetterSelectsTheNextItemBeginningWithIt) {
  Make(400, 0);
  for (const WCHAR* item : {u"Calendar", u"Mail", u"camera", u"Contacts"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Log().clear();
  struct Step {
    UINT key;
    int selection;
  };
  for (const Step& step : {Step{'C', 2}, Step{'C', 3}, Step{'C', 0}, Step{'X', 0}, Step{'M', 1}}) {
    ASSERT_TRUE(PressKey(step.key));
    EXPECT_EQ(step.selection, Selection()) << static_cast<char>(step.key);
  }
  EXPECT_EQ(u"Mail", Info().text);
  EXPECT_EQ((std::vector<int>(4, CBN_SELCHANGE)), Codes());
}

TEST_F(DropTest, TapsOpenPickScrollAndCloseTheList) {
  Make(400);
  Tap(FieldPoint());
  ASSERT_TRUE(Info().dropped);
  EXPECT_EQ(combo, GetCapture());
  // A tap on the scroll bar's lower arrow scrolls one item; one on a row picks it.
  WindowInfo info = Info();
  Tap(POINT{(info.downArrow.left + info.downArrow.right) / 2, (info.downArrow.top + info.downArrow.bottom) / 2});
  EXPECT_EQ(1, Info().topIndex);
  EXPECT_TRUE(Info().dropped);
  Tap(RowPoint(3));
  EXPECT_EQ(4, Selection());
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), Codes());
  // While the list is down the combobox holds the stylus: a tap elsewhere closes it, choosing nothing.
  Log().clear();
  Tap(FieldPoint());
  RECT button{};
  GetWindowRect(GetDlgItem(dialog, 1008), &button);
  Tap(POINT{button.left + 3, button.top + 3});
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ(combo, GetFocus());
  EXPECT_EQ(4, Selection());
  EXPECT_EQ((std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}), Codes());
  // A drag from the field into the list lifts on the item to pick.
  Log().clear();
  ASSERT_TRUE(PostMouse(WM_LBUTTONDOWN, FieldPoint()));
  ASSERT_TRUE(PostMouse(WM_MOUSEMOVE, RowPoint(1)));
  ASSERT_TRUE(PostMouse(WM_LBUTTONUP, RowPoint(1)));
  PumpPending();
  EXPECT_EQ(Info().topIndex + 1, Selection());
  EXPECT_FALSE(Info().dropped);
}

TEST_F(DropTest, TheListNeverStaysDownWithoutTheFocus) {
  Make(400);
  PressKey(VK_F4);
  SetFocus(GetDlgItem(dialog, 1014));
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ(nullptr, DroppedComboBox());
  SetFocus(combo);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(combo, DroppedComboBox());
  EnableWindow(combo, FALSE);
  EXPECT_FALSE(Info().dropped);
  EXPECT_EQ(nullptr, GetCapture());
}

// Page Down and Page Up move the mark a list's page less one item, as the
// device's list does; the thumb follows the scrolling from the upper arrow
// down to the lower one.
TEST_F(DropTest, PagesMoveByTheRowsShownLessOneAndTheThumbFollows) {
  Make(400);  // 15 items, 7 rows
  ASSERT_TRUE(PressKey(VK_F4));
  const WindowInfo top = Info();
  ASSERT_EQ(7, top.visibleItems);
  EXPECT_EQ(top.upArrow.bottom, top.thumb.top);
  ASSERT_TRUE(PressKey(VK_NEXT));
  EXPECT_EQ(6, Info().highlight);
  EXPECT_EQ(0, Info().topIndex);
  ASSERT_TRUE(PressKey(VK_NEXT));
  EXPECT_EQ(12, Info().highlight);
  EXPECT_EQ(6, Info().topIndex);
  const WindowInfo scrolled = Info();
  EXPECT_GT(scrolled.thumb.top, top.thumb.top);
  EXPECT_EQ(Height(top.thumb), Height(scrolled.thumb));
  ASSERT_TRUE(PressKey(VK_NEXT));
  EXPECT_EQ(14, Info().highlight);
  EXPECT_EQ(8, Info().topIndex);
  EXPECT_EQ(Info().downArrow.top, Info().thumb.bottom);
  ASSERT_TRUE(PressKey(VK_PRIOR));
  EXPECT_EQ(8, Info().highlight);
  EXPECT_EQ(8, Info().topIndex);
  // Closed, a page is one item.
  ASSERT_TRUE(PressKey(VK_RETURN));
  ASSERT_TRUE(PressKey(VK_NEXT));
  EXPECT_EQ(9, Selection());
}

// A combobox reaching past the screen's right edge drops its list shifted
// inside, as wide as its field.
TEST_F(DropTest, AtTheRightEdgeTheListShiftsInside) {
  Make(400);
  RECT before{};
  GetWindowRect(combo, &before);
  POINT at{200, before.top};
  ScreenToClient(dialog, &at);
  ASSERT_TRUE(SetWindowPos(combo, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(PressKey(VK_F4));
  const WindowInfo info = Info();
  ASSERT_GT(info.fieldRect.right, 240);
  EXPECT_EQ(240, info.listRect.right);
  EXPECT_EQ(info.fieldRect.right - info.fieldRect.left, info.listRect.right - info.listRect.left);
  // Its scroll bar moved with it, inside the border.
  EXPECT_EQ(info.listRect.right - 1, info.scrollBar.right);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), info.scrollBar.right - info.scrollBar.left);
}

// A disabled combobox does not drop for CB_SHOWDROPDOWN, and its parent
// hears nothing.
TEST_F(DropTest, ShowDropDownLeavesADisabledBoxClosed) {
  Make(400);
  EnableWindow(combo, FALSE);
  Log().clear();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_FALSE(Info().dropped);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(nullptr, DroppedComboBox());
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(std::vector<int>{}, Codes());
}

// A drop-down's own field takes typed letters and Backspace; the characters
// of the control keys, Ctrl+Backspace's DEL among them, are no text in it.
TEST_F(WindowTest, ADropDownsFieldTakesNoControlCharacters) {
  host::ScriptedFrontEnd fe;
  HWND combo = Child(TopLevel(), 5, {0, 0, 100, 80}, u"ComboBox", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN);
  SetFocus(combo);
  const KeyModifiers ctrl{false, true, false};
  for (UINT vk : {UINT{'N'}, UINT{'E'}, UINT{'W'}, UINT{VK_BACK}, UINT{VK_TAB}}) ASSERT_TRUE(PressKey(vk));
  ASSERT_TRUE(PressKey(VK_BACK, ctrl));
  ASSERT_TRUE(PressKey('Q', ctrl));
  WCHAR text[16] = {};
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(u"ne"), std::u16string(text));
}

}  // namespace
