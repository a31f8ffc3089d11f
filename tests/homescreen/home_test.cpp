// The emulated device with its home screen, driven through the scripted front
// end: boot, the program started on top, what each home screen reads and
// when, its softkeys opening their targets, the Start menu and restarts.
#include "homescreen/host_homescreen.h"
#include "host/launcher.h"
#include "installer/host_installer.h"

#include "filedialog/scripted_file_dialogs.h"
#include "frontend/scripted_frontend.h"
#include "resources/host_resources.h"
#include "resources/module_resources.h"
#include "resources/resource.h"
#include "restart/host_restart.h"
#include "shell/host_shell.h"
#include "system/host_clock.h"
#include "tests/support/device_fixture.h"
#include "tests/support/enabled_forms.h"
#include "windows/host_windows.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using host::homescreen::Shown;
namespace launcher = host::launcher;

const std::u16string kCannotFindContacts =
    u"Cannot find 'Contacts' (or one of its components). Make sure the path and filename are correct and that all "
    u"required libraries are available.";

class HomeTest : public DeviceFixture {
 protected:
  void SetUp() override {
    host::windows::Reset();
    host::clock::UseManualClock();
    host::shell::ClearBubbles();
    std::string error;
    host::resources::UnregisterModule(launcher::ProgramInstance());
    ASSERT_TRUE(host::resources::RegisterModule(launcher::ProgramInstance(), {g_moduleResources, g_moduleResourcesSize},
                                                error))
        << error;
  }

  void TearDown() override {
    host::shell::ClearBubbles();
    host::windows::Reset();
    DeviceFixture::TearDown();
  }

  // Boots the mounted image and runs it until the script is done. Every
  // start of the program begins from its load-time state.
  int Boot(bool startProgram = true) {
    launcher::DeviceRun run;
    run.startProgram = startProgram;
    return launcher::RunDevice(frontEnd, &fileDialogs, [this](const std::u16string& arguments) {
      ++starts;
      ResetAppState();
      return launcher::LinkedProgram()(arguments);
    }, run);
  }

  void Then(std::function<void()> step) { frontEnd.Then(std::move(step)); }

  static Shown Home() {
    auto shown = host::homescreen::Current();
    EXPECT_TRUE(shown.has_value()) << "no home screen runs";
    return shown.value_or(Shown{});
  }
  static void PressHomeSoftkey(int index) { ASSERT_TRUE(host::shell::PressSoftkey(Home().menuBar, index)); }

  HWND Item(int id) const { return GetDlgItem(appState.ownerWindow, id); }
  void Type(int id, const std::u16string& text) {
    SetDlgItemTextW(appState.ownerWindow, id, u"");
    ASSERT_TRUE(host::windows::TypeText(Item(id), text));
  }
  void Click(int id) { ASSERT_TRUE(host::windows::Click(Item(id))); }
  void ChooseMenu(UINT command) {
    frontEnd.PickNextMenuItem(command);
    ASSERT_TRUE(host::shell::PressSoftkey(host::windows::MenuBarOf(appState.ownerWindow), 0));
  }
  static void ExitProgram() { ASSERT_TRUE(host::windows::PressCaptionOk()); }
  static bool ProgramUp() { return appState.ownerWindow && IsWindow(appState.ownerWindow); }

  const host::BoxRecord& LastBox() const {
    static const host::BoxRecord none;
    return frontEnd.Boxes().empty() ? none : frontEnd.Boxes().back();
  }

  host::ScriptedFrontEnd frontEnd;
  host::ScriptedFileDialogs fileDialogs;
  int starts = 0;
};

// ---- Boot ----

TEST_F(HomeTest, TheDefaultRunStartsTheProgramOnTopAndEndingItShowsTheHomeScreen) {
  MakeDevice("today");
  Then([&] {
    ASSERT_TRUE(ProgramUp());
    EXPECT_EQ(host::windows::ActiveWindow(), appState.ownerWindow);
    EXPECT_EQ(Home().name, u"Today");
    ExitProgram();
  });
  Then([&] {
    EXPECT_FALSE(ProgramUp());
    EXPECT_EQ(host::windows::ActiveWindow(), Home().window);
    auto bar = host::shell::MenuBarOf(Home().window);
    ASSERT_TRUE(bar.has_value());
    ASSERT_EQ(bar->softkeys.size(), 2u);
    EXPECT_EQ(bar->softkeys[0].label, u"Calendar");
    EXPECT_EQ(bar->softkeys[1].label, u"Contacts");
  });
  EXPECT_EQ(Boot(), launcher::kExitOk);
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
  EXPECT_EQ(starts, 1);
}

TEST_F(HomeTest, TheTodayScreenShowsItsOwnerAndEnabledItemsInTheirOrder) {
  MakeDevice("touchflo");
  // TouchFLO off (an "Enabled" of 2 is not 1): the device falls back to the
  // Today screen, whose items then leave out the disabled ones.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\TouchFLO", 0, 0, &key), 0);
  const DWORD two = 2, off = 0;
  ASSERT_EQ(RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Calendar", 0, 0, &key), 0);
  ASSERT_EQ(RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), 4), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Tasks", 0, 0, &key), 0);
  const DWORD first = 0;
  ASSERT_EQ(RegSetValueExW(key, u"Order", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&first), 4), 0);
  Then([&] {
    const Shown home = Home();
    EXPECT_EQ(home.look, host::homescreen::Look::Today);
    EXPECT_EQ(home.owner, u"Robin Hale");
    std::vector<std::u16string> names;
    for (const auto& item : home.items) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Date", u"Tasks"}));
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

// The same table the program's detection runs against: the device shows the
// TouchFLO screen exactly when the program finds TouchFLO.
TEST_F(HomeTest, EachStoredFormOfEnabledAsTheProgramsDetectionTakesIt) {
  MakeDevice("touchflo");
  for (const EnabledForm& form : EnabledForms()) {
    SCOPED_TRACE(form.name);
    HKEY item = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\TouchFLO", 0, 0, &item), 0);
    ASSERT_EQ(StoreEnabled(item, form), 0);
    RegCloseKey(item);
    ASSERT_TRUE(host::homescreen::StartHomeScreen(launcher::DeviceDataOfImage()));
    EXPECT_EQ(Home().name, form.enabled ? u"TouchFLO" : u"Today");
    // The Today screen's list of items reads "Enabled" the same way.
    HKEY date = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Date", 0, 0, &date), 0);
    ASSERT_EQ(StoreEnabled(date, form), 0);
    RegCloseKey(date);
    host::homescreen::DeviceData today = launcher::DeviceDataOfImage();
    today.homeScreens = {today.homeScreens.back()};
    ASSERT_TRUE(host::homescreen::StartHomeScreen(today));
    const auto items = Home().items;
    const bool listed = std::any_of(items.begin(), items.end(), [](const auto& i) { return i.name == u"Date"; });
    EXPECT_EQ(listed, form.enabled);
    host::homescreen::StopHomeScreen();
  }
}

// ---- When each home screen reads ----

struct Kind {
  const char* profile;
  std::u16string name;
  bool readsOnBroadcast;
  std::u16string leftLabel;       // as the image starts
  std::u16string leftDefault;     // the home screen's own default
  std::u16string leftDefaultCommand;
  HKEY root;
  std::u16string key;             // where the left label lives
  std::u16string labelValue;
};

const Kind kToday{"today", u"Today", false, u"Calendar", u"Calendar", u"\\Windows\\Start Menu\\Calendar.lnk",
                  HKEY_CURRENT_USER, u"Software\\Microsoft\\Today\\Keys\\112", u""};
const Kind kTouchFlo{"touchflo", u"TouchFLO", true, u"Messaging", u"Messaging",
                     u"\\Program Files\\Trovik\\OpenShortcut.exe", HKEY_LOCAL_MACHINE,
                     u"Software\\HTC\\Manila2D\\Home", u"SK1"};
const Kind kTouchFlo3D{"touchflo3d", u"TouchFLO 3D", true, u"Phone", u"Phone", u"\\Windows\\cprog.exe",
                       HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila", u"HomeLSKText"};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.profile; }

class EachKind : public HomeTest, public ::testing::WithParamInterface<Kind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::Values(kToday, kTouchFlo, kTouchFlo3D),
                         [](const auto& info) { return std::string(info.param.profile); });

// Any wParam: the TouchFLO screens read again, the Today screen only at boot.
TEST_P(EachKind, ABroadcastRereadsOnlyTheTouchFloScreens) {
  const Kind& kind = GetParam();
  MakeDevice(kind.profile);
  Then([&] {
    EXPECT_EQ(Home().name, kind.name);
    EXPECT_EQ(Home().labels[0], kind.leftLabel);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(kind.root, kind.key.c_str(), 0, 0, &key), 0);
    const std::u16string text = u"Inbox";
    ASSERT_EQ(RegSetValueExW(key, kind.labelValue.empty() ? nullptr : kind.labelValue.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), 12),
              0);
    RegCloseKey(key);
    SendMessageW(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    EXPECT_EQ(Home().labels[0], kind.readsOnBroadcast ? u"Inbox" : kind.leftLabel);
    EXPECT_EQ(Home().reads, kind.readsOnBroadcast ? 2u : 1u);
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

class TouchFloKind : public HomeTest, public ::testing::WithParamInterface<Kind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, TouchFloKind, ::testing::Values(kTouchFlo, kTouchFlo3D),
                         [](const auto& info) { return std::string(info.param.profile); });

TEST_P(TouchFloKind, ApplyChangesTheLabelAtOnce) {
  MakeDevice(GetParam().profile);
  Then([&] {
    EXPECT_EQ(Home().labels[0], GetParam().leftLabel);
    Type(IDC_LABEL_LEFT, u"Inbox");
    Click(IDC_APPLY_LEFT);
    EXPECT_EQ(LastBox().text, u"Left softkey has been remapped successfully.");
    // Taken up by the refresh, while the program still runs.
    EXPECT_EQ(Home().labels[0], u"Inbox");
    ExitProgram();
  });
  Then([&] { EXPECT_EQ(host::shell::MenuBarOf(Home().window)->softkeys[0].label, u"Inbox"); });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
}

TEST_P(TouchFloKind, ResetShowsTheHomeScreensDefaults) {
  const Kind& kind = GetParam();
  MakeDevice(kind.profile);
  frontEnd.AnswerNextBox(IDOK).AnswerNextBox(IDYES);
  Then([&] {
    Type(IDC_LABEL_LEFT, u"Inbox");
    Click(IDC_APPLY_LEFT);
    ASSERT_EQ(Home().labels[0], u"Inbox");
    ChooseMenu(ID_MENU_RESET);
    EXPECT_EQ(LastBox().text, u"Softkeys have been reset successfully.");
    const Shown home = Home();
    EXPECT_EQ(home.labels[0], kind.leftDefault);
    EXPECT_EQ(home.labels[1], u"Contacts");
    EXPECT_EQ(home.commands[0], kind.leftDefaultCommand);
  });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

// Each value falls back to its own default when absent or empty, whatever the
// others hold: after Reset the TouchFLO launcher is stored with an empty
// argument, and the softkey still opens Messaging.
TEST_F(HomeTest, EachSoftkeyValueFallsBackToItsOwnDefault) {
  MakeDevice("touchflo");
  const std::u16string launcher = u"\\Program Files\\Trovik\\OpenShortcut.exe";
  const std::u16string messaging = u"\\Windows\\Start Menu\\Messaging.lnk";
  struct Case {
    const char* name;
    std::optional<std::u16string> label, command, arguments;  // none: absent
    std::u16string shownLabel, shownCommand, shownArguments;
  } cases[] = {
      {"AsResetLeavesThem", u"", launcher, u"", u"Messaging", launcher, messaging},
      {"AllAbsent", {}, {}, {}, u"Messaging", launcher, messaging},
      {"AllEmpty", u"", u"", u"", u"Messaging", launcher, messaging},
      {"OnlyTheArgumentStored", {}, {}, u"\\Windows\\notes.exe", u"Messaging", launcher, u"\\Windows\\notes.exe"},
      {"OnlyTheCommandStored", u"Calc", u"\\Windows\\calc.exe", {}, u"Calc", u"\\Windows\\calc.exe", messaging},
      {"AllStored", u"Notes", launcher, u"\\Windows\\notes.exe", u"Notes", launcher, u"\\Windows\\notes.exe"},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", 0, 0, &key), 0);
  auto store = [&](const char16_t* name, const std::optional<std::u16string>& value) -> LONG {
    if (!value) {
      const LONG removed = RegDeleteValueW(key, name);
      return removed == ERROR_FILE_NOT_FOUND ? 0 : removed;
    }
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                          static_cast<DWORD>((value->size() + 1) * 2));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(store(u"SK1", c.label), 0);
    ASSERT_EQ(store(u"SK1Cmd", c.command), 0);
    ASSERT_EQ(store(u"SK1CmdParam", c.arguments), 0);
    ASSERT_TRUE(host::homescreen::StartHomeScreen(launcher::DeviceDataOfImage()));
    const Shown home = Home();
    EXPECT_EQ(home.labels[0], c.shownLabel);
    EXPECT_EQ(home.commands[0], c.shownCommand);
    EXPECT_EQ(home.arguments[0], c.shownArguments);
    host::homescreen::StopHomeScreen();
  }
  RegCloseKey(key);
}

TEST_F(HomeTest, AfterResetTheTouchFloSoftkeyOpensMessaging) {
  MakeDevice("touchflo");
  frontEnd.AnswerNextBox(IDYES);
  Then([&] {
    ChooseMenu(ID_MENU_RESET);
    EXPECT_EQ(LastBox().text, u"Softkeys have been reset successfully.");
    PressHomeSoftkey(0);
    EXPECT_EQ(LastBox().text, u"tmail was started.\n\n\"\\Windows\\tmail.exe\"");
  });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(HomeTest, TheTodayScreenKeepsItsLabelUntilTheDeviceRestarts) {
  MakeDevice("today");
  Then([&] {
    Type(IDC_LABEL_LEFT, u"Inbox");
    Click(IDC_APPLY_LEFT);
    ASSERT_EQ(host::shell::Bubbles().size(), 1u);
    EXPECT_EQ(Home().labels[0], u"Calendar");
    ExitProgram();
  });
  Then([&] {
    EXPECT_EQ(Home().labels[0], u"Calendar");
    host::restart::PressResetButton();
  });
  Then([&] {
    EXPECT_EQ(Home().labels[0], u"Inbox");
    EXPECT_EQ(Home().reads, 1u);
    EXPECT_FALSE(ProgramUp());  // a restart boots to the home screen alone
  });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 3u);
  EXPECT_EQ(starts, 1);
}

// The restart offered after Reset: nothing of the program stays, and the
// home screen reads again, now the defaults of its device data.
TEST_F(HomeTest, ResetAndRestartOnTheTodayScreenShowItsDefaults) {
  MakeDevice("today");
  frontEnd.AnswerNextBox(IDYES).AnswerNextBox(IDYES);  // confirm, restart
  const unsigned restarts = host::restart::RestartCount();
  HWND dialog = nullptr, home = nullptr;
  Then([&] {
    Type(IDC_LABEL_LEFT, u"Inbox");
    Click(IDC_APPLY_LEFT);
    dialog = appState.ownerWindow;
    home = Home().window;
    ChooseMenu(ID_MENU_RESET);
    ADD_FAILURE() << "the restart came back";
  });
  Then([&] {
    EXPECT_FALSE(IsWindow(dialog));
    const Shown shown = Home();
    EXPECT_NE(shown.window, home);
    EXPECT_EQ(shown.reads, 1u);
    for (HWND top : host::windows::TopLevelWindows())
      EXPECT_TRUE(top == shown.window || top == shown.menuBar) << "a window left from before the restart";
    EXPECT_TRUE(host::shell::Bubbles().empty());
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Today\\Keys\\112", 0, 0, &key), 0);
    EXPECT_EQ(shown.labels[0], u"Calendar");
    EXPECT_EQ(shown.labels[1], u"Contacts");
    EXPECT_EQ(shown.commands[0], u"\\Windows\\Start Menu\\Calendar.lnk");
  });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
  EXPECT_EQ(host::restart::RestartCount(), restarts + 1);
}

// ---- Softkeys open their targets ----

// A catalogue shortcut made by the program, chosen as the left target.
TEST_P(EachKind, ACatalogueShortcutOnASoftkeyShowsItsCommandLine) {
  const Kind& kind = GetParam();
  MakeDevice(kind.profile);
  Then([&] {
    ASSERT_TRUE(host::windows::SelectComboItem(Item(IDC_CATALOG), 0));  // New SMS
    fileDialogs.Confirm();
    Click(IDC_ADD_SHORTCUT);
    fileDialogs.Choose(u"\\Windows\\Start Menu\\Programs\\New SMS.lnk");
    Click(IDC_BROWSE_LEFT);
    Click(IDC_APPLY_LEFT);
    ExitProgram();
  });
  Then([&] {
    if (!kind.readsOnBroadcast) host::restart::PressResetButton();
  });
  Then([&] {
    EXPECT_EQ(Home().labels[0], u"New SMS");
    PressHomeSoftkey(0);
    EXPECT_EQ(LastBox().text, u"tmail was started.\n\n\"\\Windows\\tmail.exe\" -service \"SMS\" -to \"\" -body \"\"");
    EXPECT_EQ(LastBox().caption, u"tmail");
  });
  Boot();
  EXPECT_EQ(frontEnd.StepsRun(), 3u);
}

TEST_P(EachKind, AMissingTargetGetsTheShellsErrorBox) {
  MakeDevice(GetParam().profile);
  std::filesystem::remove(HostPath(u"\\Windows\\Start Menu\\Contacts.lnk"));
  Then([&] {
    EXPECT_EQ(Home().labels[1], u"Contacts");
    PressHomeSoftkey(1);
    EXPECT_EQ(LastBox().text, kCannotFindContacts);
    EXPECT_EQ(LastBox().caption, u"Contacts");
    EXPECT_EQ(LastBox().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
  EXPECT_EQ(frontEnd.Boxes().size(), 1u);
}

// A shortcut that is a folder or a FIFO cannot be read: the shell's error box,
// at once, and the device goes on.
TEST_F(HomeTest, AShortcutThatIsNoFileGetsTheErrorBoxAtOnce) {
  MakeDevice("today");
  const std::filesystem::path lnk = HostPath(u"\\Windows\\Start Menu\\Contacts.lnk");
  std::atomic<bool> hung{false};
  Then([&] {
    for (bool fifo : {false, true}) {
      std::filesystem::remove_all(lnk);
      if (fifo) ASSERT_EQ(::mkfifo(lnk.c_str(), 0644), 0);
      else std::filesystem::create_directory(lnk);
      // Lets a reader that waits on the FIFO go, so that a hang fails here.
      std::atomic<bool> done{false};
      std::thread watchdog([&] {
        for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
          hung = true;
          const int fd = ::open(lnk.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      });
      const size_t boxes = frontEnd.Boxes().size();
      PressHomeSoftkey(1);
      done = true;
      watchdog.join();
      ASSERT_EQ(frontEnd.Boxes().size(), boxes + 1) << (fifo ? "fifo" : "folder");
      EXPECT_EQ(LastBox().text, kCannotFindContacts);
      EXPECT_EQ(LastBox().type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    }
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
  EXPECT_FALSE(hung);
}

TEST_F(HomeTest, OpeningTargetsAsTheDeviceShellDoes) {
  MakeDevice("touchflo");
  struct Case {
    std::u16string target, arguments;
    std::u16string box;  // empty: the program started
  } cases[] = {
      {u"\\Windows\\calc.exe", u"", u"calc was started.\n\n\"\\Windows\\calc.exe\""},
      // Shortcut arguments come first, the caller's after them.
      {u"\\WINDOWS\\start menu\\calendar.lnk", u"-x", u"poutlook was started.\n\n\"\\Windows\\poutlook.exe\" calendar -x"},
      {u"\\Program Files\\Trovik\\OpenShortcut.exe", u"\\Windows\\Start Menu\\Messaging.lnk",
       u"tmail was started.\n\n\"\\Windows\\tmail.exe\""},
      {u"\\Program Files\\Trovik\\OpenShortcut.exe", u"\"\\Windows\\Start Menu\\Contacts.lnk\"",
       u"poutlook was started.\n\n\"\\Windows\\poutlook.exe\" contacts"},
      {u"\"\\Windows\\notes.exe\"", u"", u"notes was started.\n\n\"\\Windows\\notes.exe\""},
      {u"\\Program Files\\Quendar\\Quendar.exe", u"", u""},
      // The launcher with nothing to open is a program like any other.
      {u"\\Program Files\\Trovik\\OpenShortcut.exe", u"",
       u"OpenShortcut was started.\n\n\"\\Program Files\\Trovik\\OpenShortcut.exe\""},
  };
  Then([&] {
    for (const Case& c : cases) {
      const size_t boxes = frontEnd.Boxes().size();
      const int before = starts;
      EXPECT_TRUE(host::homescreen::Open(c.target, c.arguments));
      if (c.box.empty()) {
        EXPECT_EQ(starts, before + 1) << host::ToUtf8(c.target);
      } else {
        ASSERT_EQ(frontEnd.Boxes().size(), boxes + 1) << host::ToUtf8(c.target);
        EXPECT_EQ(LastBox().text, c.box);
        EXPECT_EQ(LastBox().type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
      }
    }
    EXPECT_FALSE(host::homescreen::Open(u"\\Windows\\Start Menu\\Contacts2.lnk"));
    EXPECT_FALSE(host::homescreen::Open(u""));
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(HomeTest, AShortcutLeadingToItselfEndsInTheErrorBox) {
  MakeDevice("today");
  {
    std::ofstream loop(HostPath(u"\\Windows\\Loop.lnk"), std::ios::binary);
    loop << "18#\\Windows\\Loop.lnk";
  }
  Then([&] {
    EXPECT_FALSE(host::homescreen::Open(u"\\Windows\\Loop.lnk"));
    EXPECT_EQ(LastBox().caption, u"Loop");
  });
  Boot(false);
  EXPECT_EQ(frontEnd.Boxes().size(), 1u);
}

// ---- The Start menu ----

TEST_F(HomeTest, TheStartMenuListsTheProgramAndTheStartMenuShortcuts) {
  MakeDevice("today");
  // A file name's '&' is text, not the menu's mnemonic mark: doubled, it is shown.
  std::ofstream(HostPath(u"\\Windows\\Start Menu\\Tips & Tricks.lnk"), std::ios::binary) << "9#\"\\x.exe\"";
  Then([&] {
    frontEnd.PickNextMenuItem(100);  // its first entry
    ASSERT_TRUE(host::homescreen::OpenStartMenu());
  });
  Then([&] {
    EXPECT_TRUE(ProgramUp());
    ExitProgram();
  });
  Boot(false);
  ASSERT_EQ(frontEnd.Menus().size(), 1u);
  EXPECT_EQ(frontEnd.Menus()[0].items, (std::vector<std::u16string>{u"Quendar", u"Calendar", u"Contacts",
                                                                    u"Messaging", u"Settings", u"Tips && Tricks",
                                                                    u"Programs"}));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
}

// Each entry's icon is the one the device data names for what it runs: a
// shortcut's target, a launcher's argument, the program's own path; the
// catalogue's shortcuts theirs where their program is known, others the
// generic one.
TEST_F(HomeTest, EachTargetShowsTheIconOfWhatItRuns) {
  MakeDevice("touchflo");
  const auto shortcut = [&](const char16_t* name, const std::string& commandLine) {
    std::ofstream(HostPath((std::u16string(u"\\Windows\\Start Menu\\") + name).c_str()), std::ios::binary)
        << std::to_string(commandLine.size()) + "#" + commandLine;
  };
  shortcut(u"New SMS.lnk", "tmail.exe -service \"SMS\" -to \"\" -body \"\"");
  shortcut(u"New Mail.lnk", "tmail.exe -to \"\" -body \"\"");
  shortcut(u"Calendar [Day].lnk", "poutlook.exe calendar -vd ?outres.dll,-10002");
  shortcut(u"Task Manager.lnk", "taskmgr.exe");
  shortcut(u"Not a word.lnk", "poutlook.exe calendars");
  shortcut(u"Again.lnk", "\"\\Windows\\Start Menu\\Calendar.lnk\"");
  shortcut(u"Launched.lnk", "\"\\Program Files\\Trovik\\OpenShortcut.exe\" \\Windows\\Start Menu\\Messaging.lnk");
  shortcut(u"Itself.lnk", "\"\\Windows\\Start Menu\\Itself.lnk\"");
  ASSERT_TRUE(host::homescreen::StartHomeScreen(launcher::DeviceDataOfImage()));
  const struct {
    std::u16string target, icon;
  } cases[] = {
      {u"\\Windows\\calc.exe", u"calculator"},
      {u"\"\\WINDOWS\\Calc.EXE\"", u"calculator"},
      {u"\\Windows\\Start Menu\\Calendar.lnk", u"calendar"},
      {u"\\Windows\\Start Menu\\Contacts.lnk", u"contacts"},
      {u"\\Windows\\Start Menu\\Programs\\Pictures & Videos.lnk", u"pictures"},
      {u"\\Program Files\\Quendar\\Quendar.exe", u"quendar"},
      {u"\\Windows\\Start Menu\\New SMS.lnk", u"messages"},
      {u"\\Windows\\Start Menu\\New Mail.lnk", u"mail"},
      {u"\\Windows\\Start Menu\\Calendar [Day].lnk", u"calendar"},
      {u"\\Windows\\Start Menu\\Task Manager.lnk", u"program"},
      {u"\\Windows\\Start Menu\\Not a word.lnk", u"program"},
      {u"\\Windows\\Start Menu\\Again.lnk", u"calendar"},
      {u"\\Windows\\Start Menu\\Launched.lnk", u"mail"},
      {u"\\Windows\\Start Menu\\Itself.lnk", u"program"},
      {u"\\Windows\\Start Menu\\Missing.lnk", u"program"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::homescreen::IconOf(c.target), c.icon) << host::ToUtf8(c.target);
  host::homescreen::StopHomeScreen();
}

// The direction pad on the home screen: up and down move through the Today
// screen's rows, left and right through the TouchFLO tabs, each stopping at
// the ends; Enter opens what the marked one opens, and nothing where it
// opens nothing.
class DirectionPad : public HomeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DirectionPad, MovesThroughTheRowsOrTabsAndOpens) {
  MakeDevice(GetParam());
  const bool today = std::string(GetParam()) == "today";
  const UINT back = today ? VK_UP : VK_LEFT, on = today ? VK_DOWN : VK_RIGHT;
  std::vector<int> marks;
  int last = -1;
  const auto press = [&](UINT vk) {
    ASSERT_TRUE(host::windows::PostKey(vk, true, {}));
    ASSERT_TRUE(host::windows::PostKey(vk, false, {}));
  };
  Then([&] {
    last = static_cast<int>(Home().entries.size()) - 1;
    marks.push_back(Home().selected);
    press(today ? VK_LEFT : VK_UP);  // the other axis moves nothing
    press(on);
  });
  Then([&] {
    marks.push_back(Home().selected);
    for (int i = 0; i < 12; ++i) press(on);  // past the last
  });
  Then([&] {
    marks.push_back(Home().selected);
    for (int i = 0; i < 12; ++i) press(back);  // past the first
  });
  Then([&] {
    marks.push_back(Home().selected);
    press(on);
    press(VK_RETURN);  // the second: the Calendar row, the People tab
  });
  Then([&] {
    marks.push_back(Home().selected);
    ASSERT_FALSE(frontEnd.Boxes().empty());
    EXPECT_EQ(LastBox().text.substr(0, 21), u"poutlook was started.");
    EXPECT_NE(LastBox().text.find(today ? u"calendar" : u"contacts"), std::u16string::npos);
    press(back);
    press(VK_RETURN);  // the owner's row opens Settings, the Home tab nothing
  });
  Then([&] { marks.push_back(static_cast<int>(frontEnd.Boxes().size())); });
  Boot(false);
  EXPECT_EQ(last, today ? 2 : 9);  // the owner, Calendar, Tasks; ten tabs
  EXPECT_EQ(marks, (std::vector<int>{today ? -1 : 0, today ? 0 : 1, last, 0, 1, today ? 2 : 1}));
  if (today) {
    EXPECT_EQ(LastBox().text.substr(0, 19), u"ctlpnl was started.");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectionPad, ::testing::Values("today", "touchflo3d"),
                         [](const auto& info) { return std::string(info.param); });

// ---- Packages ----

std::u16string ManilaLabel() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila", 0, 0, &key) != ERROR_SUCCESS) return u"(none)";
  WCHAR text[64] = {};
  DWORD size = sizeof(text) - sizeof(WCHAR);
  const LONG result = RegQueryValueExW(key, u"HomeLSKText", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(text) : u"(none)";
}

TEST_F(HomeTest, APackageOpensWithTheInstallerWhereverFilesOpenAndRefreshesNothing) {
  MakeDevice("touchflo3d");
  auto labelled = [](const std::string& label) {
    return "<wap-provisioningdoc><characteristic type=\"Registry\"><characteristic type=\"HKLM\\Software\\HTC\\Manila\">"
           "<parm name=\"HomeLSKText\" value=\"" + label + "\" datatype=\"string\"/></characteristic></characteristic>"
           "</wap-provisioningdoc>";
  };
  auto writeCabinet = [&](const char16_t* path, const std::string& label) {
    std::vector<uint8_t> cabinet;
    std::string error;
    ASSERT_TRUE(host::installer::WriteCabinet(labelled(label), cabinet, error)) << error;
    std::ofstream(HostPath(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(cabinet.data()), static_cast<std::streamsize>(cabinet.size()));
  };
  writeCabinet(u"\\My Documents\\good.cpf", "Mail");
  writeCabinet(u"\\My Documents\\other.cab", "Other");
  {
    std::ofstream(HostPath(u"\\My Documents\\bad.cab"), std::ios::binary) << "no cabinet";
    std::ofstream(HostPath(u"\\My Documents\\notes.xml"), std::ios::binary) << labelled("Notes");
    std::ofstream(HostPath(u"\\My Documents\\readme.txt"), std::ios::binary) << "text";
    std::ofstream(HostPath(u"\\Windows\\Start Menu\\Programs\\Remap.lnk"), std::ios::binary)
        << "24#\"\\My Documents\\good.cpf\"";
  }
  // A link that stays inside the image leads to the package; one out of it
  // leads nowhere.
  std::filesystem::create_symlink("../My Documents/other.cab", HostPath(u"\\Windows\\linked.cab"));
  std::filesystem::create_symlink("/etc/passwd", HostPath(u"\\My Documents\\out.cab"));
  // File Explorer: a package installs over it, which stays in its folder;
  // another file closes it and opens, and it comes back.
  fileDialogs.Choose(u"\\My Documents\\notes.xml");
  fileDialogs.Choose(u"\\My Documents\\readme.txt");
  fileDialogs.Cancel();
  Then([&] {
    EXPECT_TRUE(host::homescreen::Open(u"\\My Documents\\bad.cab"));
    EXPECT_EQ(LastBox().text, u"Installation of bad.cab was unsuccessful.\n\nNot a cabinet file.");
    EXPECT_EQ(LastBox().caption, u"bad");
    EXPECT_EQ(ManilaLabel(), u"Phone");
    EXPECT_FALSE(host::homescreen::Open(u"\\My Documents\\out.cab"));
    EXPECT_EQ(LastBox().text.rfind(u"Cannot find 'out'", 0), 0u) << "not a file of the image's";

    // Through a shortcut, as from the Start menu or a softkey, and through a link.
    EXPECT_TRUE(host::homescreen::Open(u"\\Windows\\Start Menu\\Programs\\Remap.lnk"));
    EXPECT_EQ(LastBox().text, u"Installation of good.cpf was successful.");
    EXPECT_EQ(LastBox().caption, u"good");
    EXPECT_EQ(ManilaLabel(), u"Mail");
    EXPECT_TRUE(host::homescreen::Open(u"\\Windows\\linked.cab"));
    EXPECT_EQ(LastBox().text, u"Installation of linked.cab was successful.");
    EXPECT_EQ(ManilaLabel(), u"Other");
    // As on the device, the home screen shows it only once it reads again.
    EXPECT_EQ(Home().labels[0], u"Phone");

    const size_t boxes = frontEnd.Boxes().size();
    const size_t spans = frontEnd.WaitCursorSpans().size();
    host::homescreen::RunFileExplorer();
    ASSERT_EQ(frontEnd.Boxes().size(), boxes + 2);
    EXPECT_EQ(frontEnd.Boxes()[boxes].text, u"Installation of notes.xml was successful.");
    EXPECT_EQ(frontEnd.Boxes()[boxes + 1].text, u"readme was started.\n\n\"\\My Documents\\readme.txt\"");
    EXPECT_EQ(ManilaLabel(), u"Notes");
    // The device's wait cursor while the installer works, gone before its box.
    ASSERT_EQ(frontEnd.WaitCursorSpans().size(), spans + 1);
    EXPECT_EQ(frontEnd.WaitCursorSpans()[spans].boxesBefore, boxes);
    EXPECT_EQ(frontEnd.WaitCursorSpans()[spans].boxesAtEnd, boxes);
    EXPECT_FALSE(frontEnd.WaitCursorSpans()[spans].open);
  });
  Boot(false);
  ASSERT_EQ(fileDialogs.calls().size(), 2u);
  EXPECT_EQ(fileDialogs.calls()[0].title, std::optional<std::u16string>(u"File Explorer"));
  EXPECT_EQ(fileDialogs.calls()[0].openedIn, u"\\My Documents\\");
  EXPECT_EQ(fileDialogs.calls()[0].outcomes, (std::vector<host::ConfirmResult>{host::ConfirmResult::Opened,
                                                                               host::ConfirmResult::Accepted}));
  EXPECT_TRUE(fileDialogs.calls()[0].accepted);
  EXPECT_EQ(fileDialogs.calls()[1].openedIn, u"\\My Documents\\");
  EXPECT_FALSE(fileDialogs.calls()[1].accepted);
}

// ---- Device data ----

TEST_F(HomeTest, AnImageWithoutAHomeScreenFileGetsItsKindsOwn) {
  MakeDevice("touchflo");
  std::filesystem::remove(HostPath(u"\\Windows\\homescreens.ini"));
  const host::homescreen::DeviceData data = launcher::DeviceDataOfImage();
  std::vector<std::u16string> names;
  for (const auto& home : data.homeScreens) names.push_back(home.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"TouchFLO 3D", u"TouchFLO", u"Today"}));
  Then([&] {
    EXPECT_EQ(Home().name, u"TouchFLO");
    EXPECT_EQ(Home().labels[0], u"Messaging");
  });
  Boot(false);
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST(DeviceDataTest, RefusesWhatItDoesNotUnderstandNamingTheLine) {
  const std::string keys = "left.key=HKLM\\A\nright.key=HKLM\\A\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "no [Home NAME] section"},
      {"look=today\n", "line 1: expected a section before the first value"},
      {"[Home A]\nlook=metro\n", "line 2: expected look=today, touchflo or touchflo3d"},
      {"[Home A]\nleft.key=HKEY_USERS\\X\n", "line 2: expected a registry key"},
      {"[Home A]\n" + keys + "left.colour=red\n", "line 4: expected a known softkey field"},
      {"[Shell]\nwallpaper=x\n", "line 2: expected launcher, owner.key"},
      {"[Home]\n", "line 1: expected [Shell], [Icons] or [Home NAME]"},
      {"[Shell]\nitem.Calendar=calendar\n", "line 2: expected item.NAME.icon"},
      {"[Shell]\nowner.colour=red\n", "line 2: expected owner.icon"},
      {"[Icons]\nprogram=calculator\n", "line 2: expected program=ICON COMMAND LINE"},
      {"[Icons]\nprogram= \"\\Windows\\calc.exe\"\n", "line 2: expected program=ICON COMMAND LINE"},
      {"[Icons]\nwallpaper=x\n", "line 2: expected generic, explorer, programs or program"},
      {"[Home A]\n" + keys + "tab.Home=home\n", "line 4: expected tab.NAME.icon"},
      {"[Home A\n", "line 1: expected a section name ending in ']'"},
      {"[Home A]\nleft.key=HKLM\\A\n", "home screen \"A\": each softkey needs its key"},
  };
  for (const Case& c : cases) {
    host::homescreen::DeviceData data;
    std::string error;
    EXPECT_FALSE(host::homescreen::ParseDeviceData(c.text, data, error)) << c.text;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
  host::homescreen::DeviceData data;
  std::string error;
  ASSERT_TRUE(host::homescreen::ParseDeviceData("; note\n[Home A]\nrefresh=broadcast\nleft.key=HKCU\\K\nleft.label=@\n"
                                                "left.command=Open\nright.key=HKLM\\L\nright.arguments=Args\n",
                                                data, error))
      << error;
  const auto& home = data.homeScreens.at(0);
  EXPECT_TRUE(home.refreshOnBroadcast);
  EXPECT_TRUE(home.tabs.empty());
  EXPECT_EQ(home.keys[0].label.value, u"");
  EXPECT_EQ(home.keys[0].command.value, u"Open");
  EXPECT_TRUE(home.keys[0].arguments.Empty());  // none named: none read
  EXPECT_EQ(home.keys[1].arguments.root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(home.keys[1].arguments.key, u"L");

  // Rows, tabs and icons: names in the order the file first gives them, a
  // name's fields gathered wherever they stand.
  ASSERT_TRUE(host::homescreen::ParseDeviceData(
      "[Shell]\nowner.icon=owner\nitem.My.Item.icon=tasks\nitem.Calendar.icon=calendar\n"
      "item.My.Item.opens=\"\\Windows\\a b.exe\" x\ndate.item=Date\n"
      "[Icons]\ngeneric=program\nprogram=mail \\Windows\\tmail.exe\n"
      "program=messages \"\\Windows\\tmail.exe\" -service \"SMS\"\n"
      "[Home A]\n" + keys + "tab.Home.icon=home\ntab.People.icon=people\ntab.Home.opens=x.exe\n",
      data, error))
      << error;
  EXPECT_EQ(data.ownerLook.icon, u"owner");
  ASSERT_EQ(data.items.size(), 2u);
  EXPECT_EQ(data.items[0], (host::homescreen::ItemLook{u"My.Item", u"tasks", u"", u"\"\\Windows\\a b.exe\" x"}));
  EXPECT_EQ(data.items[1].name, u"Calendar");
  EXPECT_EQ(data.dateItem, u"Date");
  EXPECT_EQ(data.genericIcon, u"program");
  ASSERT_EQ(data.programIcons.size(), 2u);
  EXPECT_EQ(data.programIcons[1].icon, u"messages");
  EXPECT_EQ(data.programIcons[1].program, u"\\Windows\\tmail.exe");
  EXPECT_EQ(data.programIcons[1].arguments, u"-service \"SMS\"");
  const auto& tabs = data.homeScreens.at(0).tabs;
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], (host::homescreen::ItemLook{u"Home", u"home", u"", u"x.exe"}));
  EXPECT_EQ(tabs[1].name, u"People");
}

}  // namespace
