// Reset from the menu, with the confirmation and, on the Today screen, the
// offer to restart the device.
#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

const char16_t kConfirm[] = u"Confirm reset both softkeys to default?";
const char16_t kDone[] = u"Softkeys have been reset successfully.";
const char16_t kRestart[] = u"Soft reset now to activate the changes?";
const char16_t kTodayKeys[] = u"Software\\Microsoft\\Today\\Keys";

class ResetTest : public ProgramFixture {
 protected:
  void ExpectFieldsEmpty() {
    for (int id : {IDC_LABEL_LEFT, IDC_TARGET_LEFT, IDC_LABEL_RIGHT, IDC_TARGET_RIGHT}) EXPECT_TRUE(Text(id).IsEmpty()) << id;
  }
};

TEST_F(ResetTest, NoToTheConfirmationChangesNothing) {
  MakeDevice("today");
  const std::string before = RegistryText();
  frontEnd.AnswerNextBox(IDNO);
  Then([&] { ChooseMenu(ID_MENU_RESET); });
  Then([&] { EXPECT_EQ(Text(IDC_LABEL_LEFT), CString(u"Calendar")); });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  EXPECT_EQ(frontEnd.Boxes()[0].text, kConfirm);
  EXPECT_EQ(frontEnd.Boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(Bubbles().empty());
  EXPECT_EQ(RegistryText(), before);
}

TEST_F(ResetTest, TouchFloRefreshesReportsAndEmptiesTheFields) {
  MakeDevice("touchflo");
  host::registry::ClearFlushedKeys();
  std::vector<CString> before, atReport;
  auto fields = [&] {
    std::vector<CString> texts;
    for (int id : {IDC_LABEL_LEFT, IDC_TARGET_LEFT, IDC_LABEL_RIGHT, IDC_TARGET_RIGHT}) texts.push_back(Text(id));
    return texts;
  };
  frontEnd.AnswerNextBox(IDYES);
  // The report shows over the fields as they were; they empty once it is read.
  frontEnd.AnswerNextBox([&](const host::BoxRecord&) {
    atReport = fields();
    return IDOK;
  });
  Then([&] {
    before = fields();
    for (const CString& text : before) ASSERT_FALSE(text.IsEmpty());
    ChooseMenu(ID_MENU_RESET);
  });
  Then([&] {
    ExpectFieldsEmpty();
    EXPECT_TRUE(appState.leftLabel.IsEmpty());
    EXPECT_TRUE(appState.rightTarget.IsEmpty());
  });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 2u);  // no restart question
  EXPECT_EQ(frontEnd.Boxes()[1].text, kDone);
  EXPECT_EQ(frontEnd.Boxes()[1].type, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(atReport, before);
  ASSERT_EQ(frontEnd.WaitCursorSpans().size(), 1u);
  EXPECT_EQ(frontEnd.WaitCursorSpans()[0].boxesBefore, 1u);
  EXPECT_EQ(frontEnd.WaitCursorSpans()[0].boxesAtEnd, 1u);  // the refresh came before the report
  EXPECT_TRUE(Bubbles().empty());
  EXPECT_EQ(host::registry::FlushedKeys(), std::vector<HKEY>{HKEY_LOCAL_MACHINE});
  for (const char16_t* name : {u"SK1", u"SK1CmdParam", u"SK2", u"SK2CmdParam"})
    EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", name), u"");
}

TEST_F(ResetTest, TodayYesThenNoKeepsRunningWithItsState) {
  MakeDevice("today");
  host::registry::ClearFlushedKeys();
  frontEnd.AnswerNextBox(IDYES).AnswerNextBox(IDNO);
  Then([&] { ChooseMenu(ID_MENU_RESET); });
  Then([&] {
    ExpectFieldsEmpty();
    ASSERT_EQ(Bubbles().size(), 1u);
    EXPECT_EQ(Bubbles()[0].html, std::u16string(u"<html><body>") + kDone + u"</body></html>");
    EXPECT_FALSE(appState.homeKeyPath.IsEmpty());
    EXPECT_EQ(appState.versionText, CString(u"0.4.1"));
    EXPECT_EQ(appState.catalogNames.GetCount(), 15);
    ASSERT_TRUE(host::clock::WaitForSleepers(1, std::chrono::seconds(5)));
    AdvanceClock(3000);
    EXPECT_TRUE(Bubbles().empty());
  });
  EXPECT_FALSE(Run());
  ASSERT_EQ(frontEnd.Boxes().size(), 2u);
  EXPECT_EQ(frontEnd.Boxes()[1].text, kRestart);
  EXPECT_EQ(frontEnd.Boxes()[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(frontEnd.WaitCursorSpans().empty());  // no broadcast on the Today screen
  EXPECT_EQ(frontEnd.Restarts(), 0u);
  EXPECT_EQ(host::registry::FlushedKeys(), std::vector<HKEY>{HKEY_CURRENT_USER});
  EXPECT_FALSE(Stored(HKEY_CURRENT_USER, kTodayKeys, nullptr).has_value());
  host::registry::Unmount();
  std::string error;
  ASSERT_TRUE(host::registry::Mount(image_ / "registry.reg", false, error));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTodayKeys, 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(ResetTest, TodayYesThenYesClearsRemovesTheBubbleAndRestarts) {
  MakeDevice("today");
  const unsigned restartsBefore = host::restart::RestartCount();
  frontEnd.AnswerNextBox(IDYES).AnswerNextBox(IDYES);
  Then([&] { ChooseMenu(ID_MENU_RESET); });
  Then([&] { ADD_FAILURE() << "the device should have restarted"; });
  EXPECT_TRUE(Run());
  EXPECT_EQ(host::restart::RestartCount(), restartsBefore + 1);
  EXPECT_EQ(frontEnd.Restarts(), 1u);
  EXPECT_EQ(frontEnd.Boxes().size(), 2u);
  EXPECT_TRUE(Bubbles().empty());
  EXPECT_TRUE(appState.versionText.IsEmpty());
  EXPECT_EQ(appState.catalogNames.GetCount(), 0);
}

TEST_F(ResetTest, RestartThatFailsLeavesTheDialogWithClearedState) {
  MakeDevice("today");
  host::restart::SetRestartFails(true);
  frontEnd.AnswerNextBox(IDYES).AnswerNextBox(IDYES);
  Then([&] { ChooseMenu(ID_MENU_RESET); });
  Then([&] {
    EXPECT_TRUE(IsWindow(Dialog()));
    ExpectFieldsEmpty();
    EXPECT_TRUE(Bubbles().empty());
    EXPECT_TRUE(appState.homeKeyPath.IsEmpty());
    // With the catalogue gone, Add opens nothing and says nothing.
    Click(IDC_ADD_SHORTCUT);
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
  EXPECT_EQ(frontEnd.Boxes().size(), 2u);
  EXPECT_TRUE(fileDialogs.calls().empty());
}

TEST_F(ResetTest, SecondTodayResetInARowShowsNothing) {
  MakeDevice("today");
  frontEnd.AnswerNextBox(IDYES).AnswerNextBox(IDNO).AnswerNextBox(IDYES);
  Then([&] { ChooseMenu(ID_MENU_RESET); });
  Then([&] {
    AdvanceClock(3000);
    ChooseMenu(ID_MENU_RESET);
  });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 3u);
  EXPECT_EQ(frontEnd.Boxes()[2].text, kConfirm);
  EXPECT_TRUE(Bubbles().empty());
}

}  // namespace
