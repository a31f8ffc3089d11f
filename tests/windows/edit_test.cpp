// The edit control as the device's: keys and characters act at the caret or
// on the selection, Shift extends it, the clipboard and undo, read-only
// fields, and the stylus placing the caret and selecting.
#include "window_fixture.h"

#include "frontend/scripted_frontend.h"

using namespace host::windows;

namespace {

struct Stroke {
  UINT vk;
  KeyModifiers modifiers;
};
using Strokes = std::vector<Stroke>;

constexpr KeyModifiers kShift{true, false, false};
constexpr KeyModifiers kCtrl{false, true, false};

// Characters as the host's keyboard gives them.
Strokes Type(const std::u16string& text) {
  Strokes out;
  for (char16_t ch : text) out.push_back({static_cast<UINT>(MAKELONG(VK_PACKET, ch)), {}});
  return out;
}
Strokes Key(UINT vk, KeyModifiers m = {}, int times = 1) { return Strokes(static_cast<size_t>(times), Stroke{vk, m}); }
Strokes operator+(Strokes a, const Strokes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EditKeysTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0);
    ASSERT_NE(nullptr, dialog);
    edit = GetDlgItem(dialog, 1001);
    readOnly = GetDlgItem(dialog, 1002);
  }
  static std::u16string Text(HWND w) {
    WCHAR buffer[64] = {};
    GetWindowTextW(w, buffer, 64);
    return buffer;
  }
  static std::pair<DWORD, DWORD> Sel(HWND w) {
    DWORD a = 0xdeadbeef, b = 0xdeadbeef;
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  static void Press(const Strokes& strokes) {
    for (const Stroke& s : strokes) ASSERT_TRUE(PressKey(s.vk, s.modifiers));
  }
  // A stylus event at character boundary `index` of the edit (one average
  // character each, as the scripted front end measures no text).
  void Stylus(UINT message, int index, KeyModifiers m = {}) {
    RECT r{};
    GetWindowRect(edit, &r);
    const int x = r.left + 1 + EditTextMargin() + index * DialogUnitsToPixelsX(4);
    ASSERT_TRUE(PostMouse(message, POINT{x, (r.top + r.bottom) / 2}, m));
    PumpPending();
  }
  host::ScriptedFrontEnd fe;
  HWND dialog = nullptr, edit = nullptr, readOnly = nullptr;
};

TEST_F(EditKeysTest, KeySequences) {
  struct Case {
    const char* name;
    int selStart, selEnd;  // before the keys; -1: the whole text
    Strokes keys;
    std::u16string text;
    DWORD start, end;  // EM_GETSEL afterwards
  };
  const Case cases[] = {
      {"typing over the selection", 0, -1, Type(u"Mail"), u"Mail", 4, 4},
      {"typing in the middle", 3, 3, Type(u"XY"), u"CalXYendar", 5, 5},
      {"Home then a letter", 0, -1, Key(VK_HOME) + Type(u"X"), u"XCalendar", 1, 1},
      {"Home then Delete", 0, -1, Key(VK_HOME) + Key(VK_DELETE), u"alendar", 0, 0},
      {"End then Backspace", 0, 0, Key(VK_END) + Type(u"\b"), u"Calenda", 7, 7},
      {"Delete at the end", 8, 8, Key(VK_DELETE), u"Calendar", 8, 8},
      {"Backspace at the start", 0, 0, Type(u"\b"), u"Calendar", 0, 0},
      {"Backspace removes the selection", 2, 5, Type(u"\b"), u"Cadar", 2, 2},
      {"Left and Right in the middle", 4, 4, Key(VK_LEFT, {}, 2) + Key(VK_RIGHT) + Type(u"-"), u"Cal-endar", 4, 4},
      {"Left collapses a selection to its start", 2, 5, Key(VK_LEFT) + Type(u"-"), u"Ca-lendar", 3, 3},
      {"Right collapses a selection to its end", 2, 5, Key(VK_RIGHT) + Type(u"-"), u"Calen-dar", 6, 6},
      {"Shift+Left extends from the caret", 8, 8, Key(VK_LEFT, kShift, 3), u"Calendar", 5, 8},
      {"Shift+Left then typing", 8, 8, Key(VK_LEFT, kShift, 3) + Type(u"X"), u"CalenX", 6, 6},
      {"Shift+Home then Delete", 4, 4, Key(VK_HOME, kShift) + Key(VK_DELETE), u"ndar", 0, 0},
      {"Shift+End from the middle", 3, 3, Key(VK_END, kShift), u"Calendar", 3, 8},
      {"Shift+Right past the end", 7, 7, Key(VK_RIGHT, kShift, 3), u"Calendar", 7, 8},
      {"Ctrl+Z takes typing back", 0, -1, Type(u"Mail") + Key('Z', kCtrl), u"Calendar", 0, 8},
      {"Ctrl+Z twice redoes", 0, -1, Type(u"Mail") + Key('Z', kCtrl, 2), u"Mail", 4, 4},
      {"undo after a caret move takes back one change", 8, 8,
       Type(u"ab") + Key(VK_HOME) + Type(u"c") + Key('Z', kCtrl), u"Calendarab", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(edit, u"Calendar");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    Press(c.keys);
    EXPECT_EQ(c.text, Text(edit));
    EXPECT_EQ(std::make_pair(c.start, c.end), Sel(edit));
  }
}

TEST_F(EditKeysTest, ClipboardThroughCtrlKeys) {
  struct Case {
    const char* name;
    Strokes keys;
    std::u16string clipboardBefore;
    std::u16string text, clipboard;
  };
  // Each case starts on "Calendar" with "Cal" selected.
  const Case cases[] = {
      {"Ctrl+C copies, End, Ctrl+V pastes", Key('C', kCtrl) + Key(VK_END) + Key('V', kCtrl), u"", u"CalendarCal", u"Cal"},
      {"Ctrl+X cuts", Key('X', kCtrl), u"x", u"endar", u"Cal"},
      {"Shift+Delete cuts", Key(VK_DELETE, kShift), u"x", u"endar", u"Cal"},
      {"Ctrl+V replaces the selection", Key('V', kCtrl), u"Mail", u"Mailendar", u"Mail"},
      {"a single line pastes the first line", Key('V', kCtrl), u"ab\r\ncd", u"abendar", u"ab\r\ncd"},
      {"Ctrl+Z takes a paste back", Key('V', kCtrl) + Key('Z', kCtrl), u"Mail", u"Calendar", u"Mail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fe.SetClipboardText(c.clipboardBefore);
    SetWindowTextW(edit, u"Calendar");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, 3);
    Press(c.keys);
    EXPECT_EQ(c.text, Text(edit));
    EXPECT_EQ(c.clipboard, fe.ClipboardText());
  }
  // Nothing selected: copy and cut leave the clipboard alone.
  fe.SetClipboardText(u"kept");
  SendMessageW(edit, EM_SETSEL, 2, 2);
  Press(Key('C', kCtrl) + Key('X', kCtrl));
  EXPECT_EQ(u"kept", fe.ClipboardText());
}

TEST_F(EditKeysTest, PasteStopsAtTheLimit) {
  SendMessageW(edit, EM_LIMITTEXT, 10, 0);
  SetWindowTextW(edit, u"Calendar");
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 8, 8);
  fe.SetClipboardText(u"12345");
  Log().clear();
  Press(Key('V', kCtrl));
  EXPECT_EQ(u"Calendar12", Text(edit));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1001, EN_UPDATE}, {1001, EN_CHANGE}, {1001, EN_MAXTEXT}}),
            Commands(dialog));
}

TEST_F(EditKeysTest, ReadOnlyAllowsOnlySelectionAndCopy) {
  const std::u16string path = u"\\Windows\\calc.exe";
  SetWindowTextW(readOnly, path.c_str());
  SetFocus(readOnly);
  SendMessageW(readOnly, EM_SETSEL, 0, -1);
  fe.SetClipboardText(u"pasted");
  Log().clear();
  Press(Type(u"x\b") + Key(VK_DELETE) + Key(VK_BACK, kCtrl) + Key(VK_DELETE, kShift) + Key('X', kCtrl) +
        Key('V', kCtrl) + Key('Z', kCtrl));
  EXPECT_EQ(path, Text(readOnly));
  EXPECT_EQ(u"pasted", fe.ClipboardText());
  EXPECT_TRUE(Commands(dialog).empty());
  // Typing and deleting beep; the clipboard keys are quietly refused.
  EXPECT_EQ(4u, fe.Beeps().size());
  // Selecting and copying work.
  Press(Key(VK_HOME) + Key(VK_RIGHT, kShift, 8) + Key('C', kCtrl));
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{8}), Sel(readOnly));
  EXPECT_EQ(u"\\Windows", fe.ClipboardText());
}

TEST_F(EditKeysTest, TheDialogsFirstFocusSelectsAllAndTypingReplacesIt) {
  // As the program fills its fields in WM_INITDIALOG, before the focus is set.
  struct Filler {
    static INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM, LPARAM) {
      if (m == WM_INITDIALOG) SetDlgItemTextW(h, 1001, u"Calendar");
      return m == WM_INITDIALOG ? TRUE : FALSE;
    }
  };
  DestroyWindow(dialog);
  dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, Filler::Proc, 0);
  edit = GetDlgItem(dialog, 1001);
  ASSERT_EQ(edit, GetFocus());
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{8}), Sel(edit));
  Press(Type(u"Mail"));
  EXPECT_EQ(u"Mail", Text(edit));
}

// Ctrl with an arrow moves by word, as the device's edit does: right to the
// start of the next word, left to the start of this word or the one before;
// with Shift it selects as far. Ctrl+Backspace deletes as far as Ctrl+Left
// would move, or the selection.
TEST_F(EditKeysTest, CtrlKeysMoveSelectAndDeleteByWord) {
  constexpr KeyModifiers kShiftCtrl{true, true, false};
  struct Case {
    const char* name;
    int selStart, selEnd;
    Strokes keys;
    DWORD start, end;
    std::u16string text = u"New  Mail now";  // afterwards
  };
  // "New  Mail now": words start at 0, 5 and 10; the text ends at 13.
  const Case cases[] = {
      {"Ctrl+Right from the start", 0, 0, Key(VK_RIGHT, kCtrl), 5, 5},
      {"Ctrl+Right word by word to the end", 0, 0, Key(VK_RIGHT, kCtrl, 4), 13, 13},
      {"Ctrl+Right inside a word", 6, 6, Key(VK_RIGHT, kCtrl), 10, 10},
      {"Ctrl+Right from a blank", 3, 3, Key(VK_RIGHT, kCtrl), 5, 5},
      {"Ctrl+Left from the end", 13, 13, Key(VK_LEFT, kCtrl), 10, 10},
      {"Ctrl+Left inside a word", 7, 7, Key(VK_LEFT, kCtrl), 5, 5},
      {"Ctrl+Left at a word's start", 5, 5, Key(VK_LEFT, kCtrl), 0, 0},
      {"Ctrl+Left at the start", 0, 0, Key(VK_LEFT, kCtrl), 0, 0},
      {"Ctrl+Right collapses a selection", 1, 2, Key(VK_RIGHT, kCtrl), 5, 5},
      {"Shift+Ctrl+Right selects a word", 0, 0, Key(VK_RIGHT, kShiftCtrl), 0, 5},
      {"Shift+Ctrl+Right twice", 0, 0, Key(VK_RIGHT, kShiftCtrl, 2), 0, 10},
      {"Shift+Ctrl+Left from the end", 13, 13, Key(VK_LEFT, kShiftCtrl), 10, 13},
      {"Shift+Ctrl+Left back past the anchor", 7, 7, Key(VK_RIGHT, kShiftCtrl) + Key(VK_LEFT, kShiftCtrl), 5, 7},
      {"Ctrl+Backspace from the end", 13, 13, Key(VK_BACK, kCtrl), 10, 10, u"New  Mail "},
      {"Ctrl+Backspace twice", 13, 13, Key(VK_BACK, kCtrl, 2), 5, 5, u"New  "},
      {"Ctrl+Backspace inside a word", 7, 7, Key(VK_BACK, kCtrl), 5, 5, u"New  il now"},
      {"Ctrl+Backspace at a word's start", 5, 5, Key(VK_BACK, kCtrl), 0, 0, u"Mail now"},
      {"Ctrl+Backspace from a blank", 4, 4, Key(VK_BACK, kCtrl), 0, 0, u" Mail now"},
      {"Ctrl+Backspace at the start", 0, 0, Key(VK_BACK, kCtrl), 0, 0},
      {"Ctrl+Backspace removes a selection", 1, 3, Key(VK_BACK, kCtrl), 1, 1, u"N  Mail now"},
      {"Ctrl+Z brings the word back selected", 13, 13, Key(VK_BACK, kCtrl) + Key('Z', kCtrl), 10, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextW(edit, u"New  Mail now");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    Press(c.keys);
    EXPECT_EQ(c.text, Text(edit));
    EXPECT_EQ(std::make_pair(c.start, c.end), Sel(edit));
  }
  // Typing after a word step lands there.
  SendMessageW(edit, EM_SETSEL, 0, 0);
  Press(Key(VK_RIGHT, kCtrl) + Type(u"E-"));
  EXPECT_EQ(u"New  E-Mail now", Text(edit));
}

// WM_SETTEXT puts the caret at the start with nothing selected, whatever was
// selected before; EM_LIMITTEXT(0) lifts the limit rather than setting none.
TEST_F(EditKeysTest, SetTextPutsTheCaretAtTheStartAndLimitZeroLiftsTheLimit) {
  SetFocus(edit);
  SetWindowTextW(edit, u"Calendar");
  SendMessageW(edit, EM_SETSEL, 2, 6);
  ASSERT_TRUE(SetWindowTextW(edit, u"Contacts"));
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{0}), Sel(edit));
  Press(Type(u"X"));
  EXPECT_EQ(u"XContacts", Text(edit));

  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  SetWindowTextW(edit, u"");
  Press(Type(u"abcd"));
  EXPECT_EQ(u"abc", Text(edit));
  SendMessageW(edit, EM_LIMITTEXT, 0, 0);
  EXPECT_GT(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 60);
  SendMessageW(edit, EM_SETSEL, 3, 3);
  Press(Type(std::u16string(50, u'z')));
  EXPECT_EQ(u"abc" + std::u16string(50, u'z'), Text(edit));
}

TEST_F(EditKeysTest, StylusPlacesTheCaretAndSelects) {
  SetWindowTextW(edit, u"New Mail now");
  SetFocus(GetDlgItem(dialog, 1008));
  // A tap takes the focus, with no select-all, the caret where it landed.
  Stylus(WM_LBUTTONDOWN, 4);
  Stylus(WM_LBUTTONUP, 4);
  EXPECT_EQ(edit, GetFocus());
  EXPECT_EQ(std::make_pair(DWORD{4}, DWORD{4}), Sel(edit));
  Press(Type(u"E-"));
  EXPECT_EQ(u"New E-Mail now", Text(edit));
  // A drag selects from where it began, also backwards; the edit holds the
  // stylus until it lifts, even outside it.
  Stylus(WM_LBUTTONDOWN, 6);
  EXPECT_EQ(edit, GetCapture());
  Stylus(WM_MOUSEMOVE, 2);
  Stylus(WM_MOUSEMOVE, -5);
  Stylus(WM_LBUTTONUP, -5);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ(std::make_pair(DWORD{0}, DWORD{6}), Sel(edit));
  // Shift with a tap extends from where the selection began; a double tap
  // selects the word under it.
  Stylus(WM_LBUTTONDOWN, 10, kShift);
  Stylus(WM_LBUTTONUP, 10, kShift);
  EXPECT_EQ(std::make_pair(DWORD{6}, DWORD{10}), Sel(edit));
  Stylus(WM_LBUTTONDBLCLK, 8);
  Stylus(WM_LBUTTONUP, 8);
  EXPECT_EQ(std::make_pair(DWORD{4}, DWORD{10}), Sel(edit));
  Press(Type(u"Text"));
  EXPECT_EQ(u"New Text now", Text(edit));
  // A double tap past the last word selects that word, not nothing.
  Stylus(WM_LBUTTONDBLCLK, 15);
  Stylus(WM_LBUTTONUP, 15);
  EXPECT_EQ(std::make_pair(DWORD{9}, DWORD{12}), Sel(edit));
}

TEST_F(EditKeysTest, ALongTextScrollsToKeepTheCaretInside) {
  const std::u16string text(60, u'w');
  SetWindowTextW(edit, text.c_str());
  SetFocus(edit);
  RECT client{};
  GetClientRect(edit, &client);
  const int room = client.right - 2 * EditTextMargin();
  Press(Key(VK_END));
  auto info = GetWindowInfo(edit);
  ASSERT_TRUE(info);
  EXPECT_EQ(60 * DialogUnitsToPixelsX(4) - room, info->scrollX);
  Press(Key(VK_HOME));
  EXPECT_EQ(0, GetWindowInfo(edit)->scrollX);
}

}  // namespace
