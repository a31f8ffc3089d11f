// The main dialog from start-up to shut-down on each kind of device.
#include <aygshell.h>

#include "commands/feedback.h"
#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

struct StartCase {
  const char* profile;
  const char16_t* leftLabel;
  const char16_t* leftTarget;
  const char16_t* rightLabel;
  const char16_t* rightTarget;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.profile; }

class StartUpTest : public ProgramFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, FillsTheFieldsTheCatalogueAndTheMenuBar) {
  const StartCase& c = GetParam();
  MakeDevice(c.profile);
  bool checked = false;
  Then([&] {
    EXPECT_EQ(Text(IDC_LABEL_LEFT), CString(c.leftLabel));
    EXPECT_EQ(Text(IDC_TARGET_LEFT), CString(c.leftTarget));
    EXPECT_EQ(Text(IDC_LABEL_RIGHT), CString(c.rightLabel));
    EXPECT_EQ(Text(IDC_TARGET_RIGHT), CString(c.rightTarget));

    auto combo = host::windows::GetWindowInfo(Item(IDC_CATALOG));
    ASSERT_TRUE(combo.has_value());
    ASSERT_EQ(combo->items.size(), 15u);
    EXPECT_EQ(combo->items.front(), u"New SMS");
    EXPECT_EQ(combo->items.back(), u"Task Manager");
    EXPECT_EQ(combo->selection, 0);

    auto bar = host::shell::MenuBarOf(Dialog());
    ASSERT_TRUE(bar.has_value());
    ASSERT_EQ(bar->softkeys.size(), 2u);
    EXPECT_EQ(bar->softkeys[0].label, u"Menu");
    ASSERT_TRUE(bar->softkeys[0].hasPopup);
    ASSERT_EQ(bar->softkeys[0].popup.size(), 3u);
    EXPECT_EQ(bar->softkeys[0].popup[0].text, u"Reset");
    EXPECT_TRUE(bar->softkeys[0].popup[1].separator);
    EXPECT_EQ(bar->softkeys[0].popup[2].text, u"About");
    EXPECT_EQ(bar->softkeys[1].label, u"Exit");

    auto title = host::windows::GetTitleBar();
    EXPECT_EQ(title.caption, u"Quendar");
    EXPECT_TRUE(title.okButton);
    // The first control that takes the focus is the left label.
    EXPECT_EQ(GetFocus(), Item(IDC_LABEL_LEFT));
    checked = true;
  });
  EXPECT_FALSE(Run());
  EXPECT_TRUE(checked);
  EXPECT_TRUE(frontEnd.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, StartUpTest,
    ::testing::Values(
        StartCase{"today", u"Calendar", u"\\Windows\\Start Menu\\Calendar.lnk", u"Contacts",
                  u"\\Windows\\Start Menu\\Contacts.lnk"},
        StartCase{"touchflo", u"Messaging", u"\\Windows\\Start Menu\\Messaging.lnk", u"Contacts",
                  u"\\Windows\\Start Menu\\Contacts.lnk"},
        StartCase{"touchflo3d", u"Phone", u"\\Windows\\cprog.exe", u"Contacts", u"\\Windows\\Start Menu\\Contacts.lnk"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.profile); });

TEST_F(ProgramFixture, TargetFieldsRefuseTypingAndLabelsTakeIt) {
  MakeDevice("today");
  Then([&] {
    EXPECT_FALSE(host::windows::TypeText(Item(IDC_TARGET_LEFT), u"x"));
    EXPECT_EQ(Text(IDC_TARGET_LEFT), CString(u"\\Windows\\Start Menu\\Calendar.lnk"));
    EXPECT_TRUE(host::windows::TypeText(Item(IDC_LABEL_RIGHT), u"!"));
    EXPECT_EQ(Text(IDC_LABEL_RIGHT), CString(u"Contacts!"));
    EXPECT_FALSE(host::windows::TypeText(Item(IDC_CATALOG), u"x"));
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(ProgramFixture, OldSystemShowsItsMessageOnceAndReadsNothing) {
  host::image::DeviceInfo old;
  old.osMajor = 4;
  old.osMinor = 21;
  MakeDevice("touchflo3d", old);
  bool stepRan = false;
  Then([&] { stepRan = true; });
  EXPECT_FALSE(Run());
  EXPECT_FALSE(stepRan);  // the dialog ended during its initialisation
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  const host::BoxRecord& box = frontEnd.Boxes()[0];
  EXPECT_EQ(box.text, u"This application only works on Windows Mobile 5.0 and above.");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(box.caption, u"Quendar");
  // No registry read: the TouchFLO 3D device was never detected.
  EXPECT_FALSE(appState.isManila3D);
  EXPECT_EQ(appState.lastRegResult, ERROR_SUCCESS);
  EXPECT_EQ(appState.regDataSize, 0u);
  EXPECT_NE(appState.ownerWindow, nullptr);
}

TEST_F(ProgramFixture, FiveZeroPassesTheGate) {
  host::image::DeviceInfo five;
  five.osMajor = 5;
  five.osMinor = 0;
  MakeDevice("today", five);
  bool stepRan = false;
  Then([&] { stepRan = true; });
  Run();
  EXPECT_TRUE(stepRan);
  EXPECT_TRUE(frontEnd.Boxes().empty());
}

TEST_F(ProgramFixture, FailedMenuBarEndsBeforeTheOwnerIsSet) {
  MakeDevice("today");
  host::afx::FailNextMenuBar();
  bool stepRan = false;
  Then([&] { stepRan = true; });
  EXPECT_FALSE(Run());
  EXPECT_FALSE(stepRan);
  EXPECT_EQ(appState.ownerWindow, nullptr);
  EXPECT_TRUE(frontEnd.Boxes().empty());
  // Destruction cleared the load-time state all the same.
  EXPECT_TRUE(appState.versionText.IsEmpty());
}

TEST_F(ProgramFixture, ExitClearsTheStateAndRemovesTheBubble) {
  MakeDevice("today");
  Then([&] {
    ShowNotification(CWnd::FromHandle(Dialog()), CString(u"hello"));
    ASSERT_EQ(Bubbles().size(), 1u);
    // The right softkey, "Exit".
    ASSERT_TRUE(host::shell::PressSoftkey(host::windows::MenuBarOf(Dialog()), 1));
  });
  Then([&] { ADD_FAILURE() << "the dialog should have ended"; });
  Run();
  EXPECT_TRUE(Bubbles().empty());
  EXPECT_EQ(appState.catalogNames.GetCount(), 0);
  EXPECT_TRUE(appState.leftLabel.IsEmpty());
  EXPECT_TRUE(appState.homeKeyPath.IsEmpty());
}

TEST_F(ProgramFixture, CaptionOkEndsTheProgram) {
  MakeDevice("today");
  Then([&] { ASSERT_TRUE(host::windows::PressCaptionOk()); });
  Then([&] { ADD_FAILURE() << "the dialog should have ended"; });
  Run();
  EXPECT_TRUE(IsWindow(appState.ownerWindow) == FALSE);
}

TEST_F(ProgramFixture, ThreeDShutDownRemovesNoBubble) {
  MakeDevice("touchflo3d");
  // A bubble under the program's own id, left by someone else: only a
  // removal would take it down.
  SHNOTIFICATIONDATA data = {};
  data.cbStruct = 88;
  data.dwID = NotificationId;
  data.npPriority = SHNP_INFORM;
  data.csDuration = static_cast<DWORD>(-1);
  data.clsid = NotificationClassId;
  data.pszTitle = u"other";
  data.pszHTML = u"<html><body>x</body></html>";
  Then([&] { ASSERT_EQ(SHNotificationAdd(&data), S_OK); });
  Run();
  ASSERT_EQ(Bubbles().size(), 1u);
  EXPECT_EQ(Bubbles()[0].title, u"other");
}

TEST_F(ProgramFixture, AboutShowsThreeLines) {
  MakeDevice("today");
  Then([&] { ChooseMenu(ID_MENU_ABOUT); });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  const host::BoxRecord& box = frontEnd.Boxes()[0];
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
  const std::u16string& text = box.text;
  EXPECT_EQ(text.rfind(u"Version 0.4.1\n", 0), 0u) << host::ToUtf8(text);
  EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 2);
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
  EXPECT_NE(text.find(u"\nDeveloped by "), std::u16string::npos);
}

TEST_F(ProgramFixture, SettingChangeBroadcastReachesTheDialogHarmlessly) {
  MakeDevice("today");
  Then([&] {
    SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, 0xF2, 0);
    EXPECT_EQ(Text(IDC_LABEL_LEFT), CString(u"Calendar"));
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

}  // namespace
