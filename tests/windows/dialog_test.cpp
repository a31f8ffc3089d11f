// The dialog manager: initial focus, Tab order, Enter and Escape, the caption
// OK button, and modal dialogs run by the scripted front end to their end.
#include "window_fixture.h"

#include "frontend/scripted_frontend.h"

#include <cstring>

using namespace host::windows;

namespace {

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0x55);
    ASSERT_NE(nullptr, dialog);
  }
  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  int FocusId() const { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
  HWND dialog = nullptr;
};

TEST_F(DialogTest, InitDialogGetsTheFirstTabStopAndTheParameter) {
  auto init = Got(dialog, WM_INITDIALOG);
  ASSERT_EQ(1u, init.size());
  EXPECT_EQ(reinterpret_cast<WPARAM>(Item(1001)), init[0].wParam);
  EXPECT_EQ(0x55, init[0].lParam);
  // TRUE from WM_INITDIALOG: the focus goes to that control.
  EXPECT_EQ(1001, FocusId());
  EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(WindowTest, InitDialogReturningFalseLeavesTheFocusAlone) {
  InitDialogResult() = FALSE;
  HWND dialog = CreateDialogFromTemplate(nullptr, SampleDialog(), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(nullptr, GetFocus());
}

TEST_F(DialogTest, ChildrenStandInTemplateOrder) {
  std::vector<int> ids;
  for (HWND child : Children(dialog)) ids.push_back(GetDlgCtrlID(child));
  ASSERT_EQ(10u, ids.size());
  EXPECT_EQ(1001, ids[1]);
  EXPECT_EQ(1000, ids[6]);
  EXPECT_EQ(1005, ids[9]);
}

TEST_F(DialogTest, TabWalksTheTabStopsInOrderAndWraps) {
  std::vector<int> forward;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(PressKey(VK_TAB));
    forward.push_back(FocusId());
  }
  EXPECT_EQ((std::vector<int>{1008, 1002, 1003, 1004, 1014, 1001}), forward);

  std::vector<int> backward;
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_TAB, true);
    backward.push_back(FocusId());
  }
  EXPECT_EQ((std::vector<int>{1014, 1004, 1003}), backward);

  // Disabled and hidden controls are passed over.
  EnableWindow(Item(1003), FALSE);
  ShowWindow(Item(1014), SW_HIDE);
  SetFocus(Item(1002));
  PressKey(VK_TAB);
  EXPECT_EQ(1004, FocusId());
  PressKey(VK_TAB);
  EXPECT_EQ(1001, FocusId());
}

TEST_F(DialogTest, TabbingIntoAnEditSelectsItsText) {
  SetDlgItemTextW(dialog, 1002, u"\\Windows\\x.exe");
  SetFocus(Item(1008));
  PressKey(VK_TAB);
  ASSERT_EQ(1002, FocusId());
  DWORD start = 0xdeadbeef, end = 0xdeadbeef;
  SendMessageW(Item(1002), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(0u, start);
  EXPECT_EQ(14u, end);
}

TEST_F(DialogTest, EnterEscapeAndTheFocusedButton) {
  struct Case {
    int focus;
    UINT key;
    int id;
    bool fromButton;
  };
  for (const Case& c : {Case{1001, VK_RETURN, IDOK, false}, Case{1004, VK_RETURN, IDOK, false},
                        Case{1008, VK_RETURN, 1008, true}, Case{1001, VK_ESCAPE, IDCANCEL, false},
                        Case{1014, VK_ESCAPE, IDCANCEL, false}}) {
    SetFocus(Item(c.focus));
    Log().clear();
    ASSERT_TRUE(PressKey(c.key));
    auto commands = Got(dialog, WM_COMMAND);
    ASSERT_EQ(1u, commands.size()) << c.focus << " key " << c.key;
    EXPECT_EQ(MAKEWPARAM(c.id, BN_CLICKED), commands[0].wParam) << c.focus << " key " << c.key;
    EXPECT_EQ(c.fromButton ? reinterpret_cast<LPARAM>(Item(c.focus)) : 0, commands[0].lParam);
  }
  // The key's character never reaches the control.
  EXPECT_EQ(0, GetWindowTextLengthW(Item(1001)));
  // A default id set with DM_SETDEFID takes Enter's place.
  SendMessageW(dialog, DM_SETDEFID, 1014, 0);
  SetFocus(Item(1001));
  Log().clear();
  PressKey(VK_RETURN);
  ASSERT_EQ(1u, Got(dialog, WM_COMMAND).size());
  EXPECT_EQ(MAKEWPARAM(1014, BN_CLICKED), Got(dialog, WM_COMMAND)[0].wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(Item(1014)), Got(dialog, WM_COMMAND)[0].lParam);
}

// Escape and WM_CLOSE send IDCANCEL from the button GetDlgItem finds: the
// first of two that share the id.
TEST_F(DialogTest, CancelComesFromTheFirstCancelButton) {
  HWND first = Child(dialog, IDCANCEL, {0, 0, 10, 10}, u"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  HWND second = Child(dialog, IDCANCEL, {0, 0, 10, 10}, u"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(first, Item(IDCANCEL));
  SetFocus(Item(1001));
  Log().clear();
  ASSERT_TRUE(PressKey(VK_ESCAPE));
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  const auto commands = Got(dialog, WM_COMMAND);
  ASSERT_EQ(2u, commands.size());
  for (const Seen& command : commands) {
    EXPECT_EQ(MAKEWPARAM(IDCANCEL, BN_CLICKED), command.wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(first), command.lParam);
  }
}

TEST_F(DialogTest, OtherKeysReachTheControl) {
  SetFocus(Item(1001));
  PressKey('Q', true);
  PressKey('7');
  WCHAR text[8];
  GetDlgItemTextW(dialog, 1001, text, 8);
  EXPECT_EQ(std::u16string(u"Q7"), std::u16string(text));
}

TEST_F(DialogTest, CaptionOkButton) {
  auto bar = GetTitleBar();
  EXPECT_EQ(dialog, bar.window);
  EXPECT_EQ(u"Sample", bar.caption);
  EXPECT_TRUE(bar.okButton);
  Log().clear();
  ASSERT_TRUE(PressCaptionOk());
  auto commands = Got(dialog, WM_COMMAND);
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ(static_cast<WPARAM>(IDOK), LOWORD(commands[0].wParam));
  // Without WS_EX_CAPTIONOKBTN there is no button to press.
  SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) & ~WS_EX_CAPTIONOKBTN);
  EXPECT_FALSE(GetTitleBar().okButton);
  EXPECT_FALSE(PressCaptionOk());
  EXPECT_EQ(1u, Got(dialog, WM_COMMAND).size());
}

// ---- Modal dialogs ----

struct ModalRun {
  std::vector<int> answers;  // of the boxes the dialog showed
  std::u16string label;      // field 1001 when the dialog ended with IDOK
  bool ownerDisabled = false;
  bool destroyed = false;
};
ModalRun* run = nullptr;

INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      run = reinterpret_cast<ModalRun*>(lParam);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 1008:
          run->answers.push_back(MessageBoxW(dialog, u"Apply?", u"Sample", MB_YESNO | MB_ICONQUESTION));
          return TRUE;
        case IDOK: {
          WCHAR text[32];
          GetDlgItemTextW(dialog, 1001, text, 32);
          run->label = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      run->destroyed = true;
      return FALSE;
  }
  return FALSE;
}

HWND ModalDialog() {
  for (HWND top : TopLevelWindows()) {
    auto info = GetWindowInfo(top);
    if (info && info->kind == ControlKind::Dialog) return top;
  }
  return nullptr;
}

TEST_F(WindowTest, ModalDialogDrivenToItsEnd) {
  HWND owner = TopLevel();
  host::ScriptedFrontEnd fe;
  ModalRun state;
  fe.AnswerNextBox(IDYES)
      .Then([&] {
        state.ownerDisabled = !IsWindowEnabled(owner);
        ASSERT_TRUE(TypeText(GetDlgItem(ModalDialog(), 1001), u"Phone"));
      })
      .Then([&] {
        ASSERT_TRUE(Click(GetDlgItem(ModalDialog(), 1008)));
        // The box is over; the button it came from has the focus again.
        EXPECT_EQ(GetDlgItem(ModalDialog(), 1008), GetFocus());
      })
      .Then([&] { ASSERT_TRUE(PressCaptionOk()); })
      .Then([] { ADD_FAILURE() << "the dialog had ended"; });
  INT_PTR result = DialogBoxFromTemplate(nullptr, SampleDialog(), owner, ModalProc, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ(3u, fe.StepsRun());
  EXPECT_EQ(1u, fe.PendingSteps());
  EXPECT_TRUE(state.ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(u"Phone", state.label);
  EXPECT_EQ((std::vector<int>{IDYES}), state.answers);
  ASSERT_EQ(1u, fe.Boxes().size());
  EXPECT_EQ(u"Apply?", fe.Boxes()[0].text);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), fe.Boxes()[0].type);
  EXPECT_TRUE(fe.Boxes()[0].scripted);
  EXPECT_TRUE(state.destroyed);
  EXPECT_EQ(nullptr, ModalDialog());
}

TEST_F(WindowTest, ModalDialogEndsCancelledWhenTheScriptRunsOut) {
  host::ScriptedFrontEnd fe;
  ModalRun state;
  fe.Then([] { ASSERT_TRUE(Click(GetDlgItem(ModalDialog(), 1008))); });
  EXPECT_EQ(IDCANCEL, DialogBoxFromTemplate(nullptr, SampleDialog(), nullptr, ModalProc, reinterpret_cast<LPARAM>(&state)));
  // The unanswered question got No and was recorded as such.
  EXPECT_EQ((std::vector<int>{IDNO}), state.answers);
  ASSERT_EQ(1u, fe.Boxes().size());
  EXPECT_FALSE(fe.Boxes()[0].scripted);
  EXPECT_TRUE(state.destroyed);
}

INT_PTR CALLBACK EndAtOnceProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    EndDialog(dialog, 42);
    return TRUE;
  }
  if (message == WM_SHOWWINDOW) ADD_FAILURE() << "an ended dialog was shown";
  return FALSE;
}

TEST_F(WindowTest, DialogEndedDuringInitNeverRunsItsLoop) {
  host::ScriptedFrontEnd fe;
  fe.Then([] { ADD_FAILURE() << "the loop ran"; });
  EXPECT_EQ(42, DialogBoxFromTemplate(nullptr, SampleDialog(), nullptr, EndAtOnceProc, 0));
  EXPECT_EQ(1u, fe.PendingSteps());
  EXPECT_TRUE(TopLevelWindows().empty());
}

TEST_F(WindowTest, ModalDialogWithoutFrontEndEndsCancelled) {
  ModalRun state;
  EXPECT_EQ(IDCANCEL, DialogBoxFromTemplate(nullptr, SampleDialog(), nullptr, ModalProc, reinterpret_cast<LPARAM>(&state)));
  EXPECT_TRUE(state.destroyed);
}

INT_PTR CALLBACK EndOnOkProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dialog, 7);
    return TRUE;
  }
  return FALSE;
}

// A DLGTEMPLATE in memory, laid out as a resource holds it.
class TemplateBytes {
 public:
  void Word(WORD w) { bytes_.push_back(static_cast<BYTE>(w)), bytes_.push_back(static_cast<BYTE>(w >> 8)); }
  void Dword(DWORD d) { Word(static_cast<WORD>(d)), Word(static_cast<WORD>(d >> 16)); }
  void String(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char16_t* text) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy}) Word(static_cast<WORD>(v));
    Word(id);
    Word(0xFFFF);
    Word(atom);
    String(text);
    Word(0);
  }
  const DLGTEMPLATE* Get() {
    // DWORD-aligned storage, as a resource is.
    storage_.assign((bytes_.size() + 3) / 4, 0);
    std::memcpy(storage_.data(), bytes_.data(), bytes_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(storage_.data());
  }

 private:
  std::vector<BYTE> bytes_;
  std::vector<uint32_t> storage_;
};

TEST_F(WindowTest, DialogBoxIndirectFromATemplateInMemory) {
  TemplateBytes t;
  t.Dword(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT);
  t.Dword(0);
  t.Word(2);
  for (short v : {0, 0, 100, 50}) t.Word(static_cast<WORD>(v));
  t.Word(0);  // no menu
  t.Word(0);  // default class
  t.String(u"Memory");
  t.Word(8);
  t.String(u"MS Shell Dlg");
  t.Item(ES_AUTOHSCROLL | WS_TABSTOP, 5, 5, 60, 12, 300, 0x0081, u"start");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 70, 5, 25, 12, IDOK, 0x0080, u"OK");

  host::ScriptedFrontEnd fe;
  fe.Then([] {
    HWND dialog = ModalDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(u"Memory", GetWindowInfo(dialog)->text);
    HWND edit = GetDlgItem(dialog, 300);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(u"Edit", GetWindowInfo(edit)->className);
    EXPECT_EQ(u"start", GetWindowInfo(edit)->text);
    RECT r{};
    GetWindowRect(edit, &r);
    EXPECT_EQ(8, r.left);    // 5 units: 7.5 -> 8
    EXPECT_EQ(98, r.right);  // 65 units: 97.5 -> 98
    EXPECT_EQ(edit, GetFocus());
    ASSERT_TRUE(PressKey(VK_RETURN));
  });
  EXPECT_EQ(7, DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, EndOnOkProc, 0));
  EXPECT_EQ(1u, fe.StepsRun());
}

}  // namespace
