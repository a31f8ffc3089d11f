// Whole runs of the program on the Qt device screen, driven as a user would
// drive it, with the registry and the shortcut files read back afterwards.
// Each test is a whole run of the program and runs in a process of its own.
#include "driver.h"
#include "program_run.h"

#include "host/launcher.h"
#include "qt/application.h"
#include "image/host_image.h"
#include "resources/module_resources.h"
#include "restart/host_restart.h"

#include <windows.h>

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using host::launcher::Options;
using qttest::App;
using qttest::Driver;
using qttest::MakeImage;
using qttest::Mount;
using qttest::RunToEnd;

// A string value as the device registry holds it now; none when absent.
std::optional<std::u16string> RegString(HKEY root, const std::u16string& key, const char16_t* value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, 0, &opened) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  // Asks for the size alone, in bytes; half of it is the count of UTF-16 units. A stored "calc"
  // with its terminator is 10 bytes, so 5 units.
  LONG result = RegQueryValueExW(opened, value, nullptr, &type, nullptr, &size);
  std::u16string text(size / 2, u'\0');
  // A value of no bytes needs no second query and comes back as an empty string.
  if (result == ERROR_SUCCESS && size)
    result = RegQueryValueExW(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(opened);
  // An absent value gives none, a present but empty one gives "". The tests depend on the
  // difference: one home screen's reset deletes its values, the other's blanks them. Stored
  // terminators are stripped below, so that results compare equal to plain literals.
  if (result != ERROR_SUCCESS) return std::nullopt;
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// The whole file, read in binary so that no byte is changed. A path that does not map to the host
// gives "<missing>", which shows up plainly in a failed comparison.
std::string FileBytes(const std::u16string& devicePath) {
  std::filesystem::path host;
  if (host::image::ToHostPath(devicePath, true, host) != 0) return "<missing>";
  std::ifstream in(host, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

QString Q(const char16_t* text) { return QString::fromStdU16String(text); }

// Browse (left or right), pick `file` in `folder` with the filter naming
// `pattern`, confirm.
void AddBrowse(Driver& d, const QString& browse, const QString& pattern, std::function<std::u16string()> folder,
               const QString& file, const char* shot = nullptr) {
  // The condition is always true: the tap needs only its turn. The dialog it opens is awaited by
  // the step after it.
  d.Then("browse", [] { return true; }, [&d, browse] { d.Tap(browse); });
  d.OnShown("filedialog-list", [&d, pattern, folder, file, shot] {
    EXPECT_EQ(d.Text("titlebar"), "Select Target File");
    EXPECT_EQ(d.Text("softkey-0"), "OK");
    EXPECT_EQ(d.Text("softkey-1"), "Cancel");
    d.ChooseFilter(pattern);
    // The folder is a function because it is asked for only now, while the program runs. When the
    // steps are queued, the path of a shortcut still to be saved is an empty string.
    d.OpenFolder(folder());
    d.TapListItem(file);
    if (shot) d.Screenshot(shot);
    d.Softkey(0);
  });
}

// Add the selected catalogue entry as a shortcut; `saved` gets its path.
void AddShortcut(Driver& d, std::u16string& saved, const char* shot = nullptr) {
  // `saved` is captured by reference and filled during the run, so the caller's string must
  // outlive the driver's steps.
  d.Then("add", [] { return true; }, [&d] { d.Tap("control-1014"); });
  d.OnShown("filedialog-name", [&d, &saved, shot] {
    EXPECT_EQ(d.Text("titlebar"), "Save New Shortcut");
    EXPECT_EQ(d.Text("filedialog-name"), "New SMS");
    // The folder is joined to the name with nothing between them, so the property must end in a
    // backslash. Later steps browse to this path and compare the registry with it.
    saved = (d.Find("filedialog-folder")->property("folder").toString() + "New SMS.lnk").toStdU16String();
    if (shot) d.Screenshot(shot);
    d.Softkey(0);
  });
  // Waiting for the box also makes sure that the save is over before a later step looks for the
  // file.
  d.OnShown("messagebox", [&d] {
    EXPECT_EQ(d.Text("messagebox-text"), "Shortcut Added successfully");
    EXPECT_EQ(d.Text("softkey-0"), "OK");
    d.Softkey(0);
  });
}

const char16_t kSmsCommand[] = u"tmail.exe -service \"SMS\" -to \"\" -body \"\"";

// A shortcut file is the target's length, "#" and the target. The length counts UTF-16 units while
// the text is written as UTF-8, so the two differ outside ASCII. kSmsCommand has 40 units, which
// gives "40#tmail.exe ...".
std::string ShortcutBytes(const std::u16string& target) {
  std::string utf8 = QString::fromStdU16String(target).toStdString();
  return std::to_string(target.size()) + "#" + utf8;
}

// Everything up to RunToEnd only queues steps; they run inside it and use these locals by
// reference. The order matters, as each step starts from the screen the one before it left.
TEST(QtRun, TodayScreenBrowseApplyShortcutResetAndRestart) {
  App();
  const auto image = MakeImage("today");
  Mount(image);
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  std::u16string saved;
  const std::u16string left = u"Software\\Microsoft\\Today\\Keys\\112";
  const std::u16string right = u"Software\\Microsoft\\Today\\Keys\\113";

  d.OnShown("control-1001", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    EXPECT_TRUE(d.Shown("caption-ok"));
    EXPECT_EQ(d.Text("softkey-0"), "Menu");
    EXPECT_EQ(d.Text("softkey-1"), "Exit");
    // An absent value becomes "?", so an empty field cannot pass for a match with a value that is
    // not there.
    EXPECT_EQ(d.Text("control-1001"), Q(RegString(HKEY_CURRENT_USER, left, nullptr).value_or(u"?").c_str()));
    EXPECT_EQ(d.Text("control-1002"), Q(RegString(HKEY_CURRENT_USER, left, u"Open").value_or(u"?").c_str()));
    EXPECT_EQ(d.Text("control-1009"), Q(RegString(HKEY_CURRENT_USER, right, nullptr).value_or(u"?").c_str()));
    EXPECT_EQ(d.Text("control-1004"), "New SMS");
    EXPECT_EQ(d.Text("control-1000"), "");  // a group box shows its title, not a text field
    QImage shot = d.Screenshot("today-dialog");
    EXPECT_EQ(shot.size(), QSize(480, 640));
    // The target field takes no typing; the window system refuses it.
    d.TypeInto("control-1002", "xyz");
  });
  // Checked in a step of its own, once the typed keys have had their chance to arrive. The field
  // must still show the registry's target.
  d.Then("typed into the target", [] { return true; }, [&] {
    EXPECT_EQ(d.Text("control-1002"), Q(RegString(HKEY_CURRENT_USER, left, u"Open").value_or(u"?").c_str()));
  });
  AddBrowse(d, "control-1003", "*.exe", [] { return std::u16string(u"\\Windows\\"); }, "calc.exe",
            "today-filedialog");
  d.Then("target chosen", [&] { return d.Text("control-1002") == "\\Windows\\calc.exe"; }, [&] {
    // Choosing a file also fills the label with its name less the extension. The field is cleared
    // first, or the typing would add to "calc".
    EXPECT_EQ(d.Text("control-1001"), "calc");
    d.ClearField("control-1001");
    d.TypeInto("control-1001", "Calculator");
  });
  // Apply waits for the whole label, since the registry is compared with it next.
  d.Then("label typed", [&] { return d.Text("control-1001") == "Calculator"; }, [&] { d.Tap("control-1008"); });
  // The Today screen reports success in a bubble, not a message box. The registry must already
  // hold both values while the bubble is still up.
  d.OnShown("bubble", [&] {
    EXPECT_EQ(d.Text("bubble-title"), "Quendar");
    EXPECT_TRUE(d.Text("bubble-body").contains("Left softkey has been remapped successfully."));
    EXPECT_FALSE(d.Shown("messagebox"));
    EXPECT_EQ(d.Text("softkey-0"), "OK");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, left, nullptr), u"Calculator");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, left, u"Open"), u"\\Windows\\calc.exe");
    d.Screenshot("today-bubble");
    d.Softkey(0);
  });
  // The bubble borrowed the left softkey for its OK; once it is gone the key must say "Menu"
  // again.
  d.Then("bubble dismissed", [&] { return !d.Shown("bubble"); }, [&] { EXPECT_EQ(d.Text("softkey-0"), "Menu"); });
  AddShortcut(d, saved, "today-savedialog");
  // Keeps the path up to and including its last backslash. For "\Windows\New SMS.lnk" that is at
  // index 8, so the first 9 characters remain: "\Windows\".
  AddBrowse(d, "control-1012", "*.lnk", [&] { return saved.substr(0, saved.rfind(u'\\') + 1); }, "New SMS.lnk");
  d.Then("shortcut chosen", [&] { return d.Text("control-1011") == QString::fromStdU16String(saved); }, [&] {
    EXPECT_EQ(d.Text("control-1009"), "New SMS");
    d.Tap("control-1010");
  });
  d.OnShown("bubble", [&] {
    EXPECT_TRUE(d.Text("bubble-body").contains("Right softkey has been remapped successfully."));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, right, nullptr), u"New SMS");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, right, u"Open"), saved);
    d.Softkey(0);
  });
  // While the bubble is up, softkey 0 is its OK, so the menu can be opened only after it has gone.
  d.Then("menu", [&] { return !d.Shown("bubble"); }, [&] { d.Softkey(0); });
  d.OnShown("menu", [&] {
    EXPECT_EQ(d.Text("menu-item-32777"), "Reset");
    EXPECT_EQ(d.Text("menu-item-32772"), "About");
    d.Screenshot("today-menu");
    d.Tap("menu-item-32777");
  });
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(d.Text("messagebox-text"), "Confirm reset both softkeys to default?");
    EXPECT_EQ(d.Text("softkey-0"), "Yes");
    EXPECT_EQ(d.Text("softkey-1"), "No");
    d.Softkey(0);
  });
  // Waits for the text, because the confirmation just answered is a message box too and would
  // satisfy a wait for the box alone.
  d.Then("restart question",
         [&] { return d.Text("messagebox-text") == "Soft reset now to activate the changes?"; }, [&] {
           // The reset has already emptied the fields and deleted the registry value before the
           // restart question is answered.
           for (const char* field : {"control-1001", "control-1002", "control-1009", "control-1011"})
             EXPECT_EQ(d.Text(field), "") << field;
           EXPECT_EQ(RegString(HKEY_CURRENT_USER, left, nullptr), std::nullopt);
           d.Screenshot("today-restart-question");
           d.Softkey(0);
         });

  // A run that ends in a restart still returns 0; deviceRestarted tells it from a plain exit.
  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
  EXPECT_TRUE(frontEnd.deviceRestarted());
  // The registry and the shortcut as the device keeps them.
  Mount(image);
  // The deletions must outlast a new mount of the image. The reset concerns the softkeys only: the
  // shortcut file stays, with its contents unchanged.
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, left, nullptr), std::nullopt);
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, right, u"Open"), std::nullopt);
  EXPECT_EQ(FileBytes(saved), ShortcutBytes(kSmsCommand));
  host::image::UnmountImage();
}

// A restart asked for from a tapped menu item must unwind the program on the
// window system's own stack: Qt supports no exception through its event
// dispatch, so none of Qt's event handlers may be running when it starts.
class RestartWatch : public host::qt::QtFrontEnd {
 public:
  // The depth is taken before the base class handles the restart, so that it is the depth at the
  // moment of the call.
  void DeviceRestarted() override {
    depthAtRestart = host::qt::Application::DispatchDepth();
    QtFrontEnd::DeviceRestarted();
  }
  // -1 means that DeviceRestarted was never called, so a 0 proves both that it was and that no
  // handler was running.
  int depthAtRestart = -1;
};

TEST(QtRun, RestartFromTheMenuUnwindsOutsideQtEventHandlers) {
  App();
  Mount(MakeImage("today"));
  RestartWatch frontEnd;
  Driver d(frontEnd);
  int depthInStep = 0;
  // Both counters are compared with their values from before the run, so whatever they held
  // already does not matter.
  const int escapedBefore = host::qt::Application::EscapedExceptions();
  const unsigned restartsBefore = host::restart::RestartCount();
  d.OnShown("control-1001", [&] {
    // The steps run from a Qt timer: the guard sees the handler.
    depthInStep = host::qt::Application::DispatchDepth();
    d.Softkey(0);
  });
  d.OnShown("menu", [&] { d.Tap("menu-item-32777"); });
  d.OnShown("messagebox", [&] { d.Softkey(0); });
  d.Then("restart question",
         [&] { return d.Text("messagebox-text") == "Soft reset now to activate the changes?"; }, [&] { d.Softkey(0); });

  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
  // Shows that the depth counter does see a running handler; without this, the 0 expected at the
  // restart would prove nothing.
  EXPECT_GT(depthInStep, 0);
  EXPECT_TRUE(frontEnd.deviceRestarted());
  EXPECT_EQ(host::restart::RestartCount(), restartsBefore + 1);
  EXPECT_EQ(frontEnd.depthAtRestart, 0);
  // No exception may have got out of a Qt event handler during the run.
  EXPECT_EQ(host::qt::Application::EscapedExceptions(), escapedBefore);
}

TEST(QtRun, TouchFlo3dTurnBrowseApplyShortcutAboutResetExit) {
  App();
  const auto image = MakeImage("touchflo3d");
  Mount(image);
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  Driver d(frontEnd);
  std::u16string saved;
  const std::u16string key = u"Software\\HTC\\Manila";
  // Filled in the first step, before the screen turns, and used to judge both the landscape layout
  // and the return to portrait.
  std::map<QString, QRect> portrait;
  const QStringList layoutIds = {"control-1005", "control-1013", "control-1000", "control-1014", "control-1012",
                                 "control-1003", "control-1011", "control-1002", "control-1010", "control-1008",
                                 "control-1004", "control-1001", "control-1009"};

  d.OnShown("control-1001", [&] {
    EXPECT_EQ(d.Text("titlebar"), "Quendar");
    EXPECT_EQ(d.Text("control-1001"), Q(RegString(HKEY_LOCAL_MACHINE, key, u"HomeLSKText").value_or(u"?").c_str()));
    EXPECT_EQ(d.Text("control-1011"), Q(RegString(HKEY_LOCAL_MACHINE, key, u"HomeRSKPath").value_or(u"?").c_str()));
    for (const QString& id : layoutIds) portrait[id] = d.Find(id)->geometry();
    d.Screenshot("touchflo3d-dialog");
    d.Key(Qt::Key_F9);
  });
  // F9 turns the 480x640 screen; the grabbed picture's size shows when the turn is done, and only
  // then are positions read.
  d.Then("landscape", [&] { return frontEnd.Grab().size() == QSize(640, 480); }, [&] {
    // The layout stretched to the new width: boxes M inside both edges, the
    // buttons in one column, the label fields where they were.
    const int margin = d.Find("control-1005")->x();
    // QRect's right() is the last column inside, x + width - 1, hence the + 1. With a margin of 10
    // the box must end at 630, where right() is 629.
    for (const char* box : {"control-1005", "control-1013", "control-1000"})
      EXPECT_EQ(d.Find(box)->geometry().right() + 1, 640 - margin) << box;
    const int column = d.Find("control-1014")->x();
    for (const char* button : {"control-1012", "control-1003", "control-1010", "control-1008"})
      EXPECT_EQ(d.Find(button)->x(), column) << button;
    // The buttons must have moved right with the wider screen, while the label field keeps its
    // exact rectangle.
    EXPECT_GT(column, portrait["control-1014"].x());
    EXPECT_EQ(d.Find("control-1001")->geometry(), portrait["control-1001"]);
    EXPECT_EQ(d.Text("softkey-1"), "Exit");
    d.Screenshot("touchflo3d-landscape");
    d.Key(Qt::Key_R, Qt::ControlModifier);
  });
  // Turning back must restore each listed control exactly; a shift left over from the landscape
  // layout would show here.
  d.Then("portrait again", [&] { return frontEnd.Grab().size() == QSize(480, 640); }, [&] {
    for (const QString& id : layoutIds) EXPECT_EQ(d.Find(id)->geometry(), portrait[id]) << id.toStdString();
  });
  AddBrowse(d, "control-1003", "*.exe", [] { return std::u16string(u"\\Windows\\"); }, "calc.exe");
  d.Then("apply left", [&] { return d.Text("control-1002") == "\\Windows\\calc.exe"; }, [&] { d.Tap("control-1008"); });
  // This home screen reports success in a message box and no bubble. The label was not edited, so
  // it is the "calc" taken from the file name.
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(d.Text("messagebox-text"), "Left softkey has been remapped successfully.");
    EXPECT_FALSE(d.Shown("bubble"));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeLSKText"), u"calc");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeLSKPath"), u"\\Windows\\calc.exe");
    // The arguments value must exist and be empty; an absent one would compare unequal to "".
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeLSKArguments"), u"");
    d.Screenshot("touchflo3d-messagebox");
    d.Softkey(0);
  });
  AddShortcut(d, saved);
  AddBrowse(d, "control-1012", "*.lnk", [&] { return saved.substr(0, saved.rfind(u'\\') + 1); }, "New SMS.lnk",
            "touchflo3d-filedialog");
  d.Then("apply right", [&] { return d.Text("control-1011") == QString::fromStdU16String(saved); },
         [&] { d.Tap("control-1010"); });
  d.OnShown("messagebox", [&] {
    EXPECT_EQ(d.Text("messagebox-text"), "Right softkey has been remapped successfully.");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeRSKPath"), saved);
    d.Softkey(0);
  });
  // The box has to be gone first, since softkey 0 is its OK until then.
  d.Then("about", [&] { return !d.Shown("messagebox"); }, [&] { d.Softkey(0); });
  d.OnShown("menu", [&] { d.Tap("menu-item-32772"); });
  d.OnShown("messagebox", [&] {
    const QStringList lines = d.Text("messagebox-text").split('\n');
    // A wrong count leaves the step here, before a line that may not exist is read.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Version 0.4.1");
    d.Softkey(0);
  });
  d.Then("reset", [&] { return !d.Shown("messagebox"); }, [&] { d.Softkey(0); });
  d.OnShown("menu", [&] { d.Tap("menu-item-32777"); });
  d.OnShown("messagebox", [&] { d.Softkey(0); });  // the confirmation: Yes
  // The confirmation and the success report are both message boxes, so the text tells which one is
  // up.
  d.Then("reset done", [&] { return d.Text("messagebox-text") == "Softkeys have been reset successfully."; }, [&] {
    d.Softkey(0);
  });
  // With the report closed the dialog is back without a restart question. Here the reset blanks
  // the values instead of deleting them, so the text is "" and not none.
  d.Then("no restart question", [&] { return !d.Shown("messagebox"); }, [&] {
    EXPECT_EQ(d.Text("control-1001"), "");
    EXPECT_EQ(d.Text("control-1011"), "");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeLSKText"), u"");
    EXPECT_EQ(d.Text("softkey-1"), "Exit");
    d.Softkey(1);
  });

  EXPECT_EQ(RunToEnd(frontEnd, d), 0);
  // The run ended through the Exit softkey, so no restart may have been recorded.
  EXPECT_FALSE(frontEnd.deviceRestarted());
  Mount(image);
  // After a new mount the path is still there and empty, and the saved shortcut has outlived the
  // reset.
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, u"HomeRSKPath"), u"");
  EXPECT_EQ(FileBytes(saved), ShortcutBytes(kSmsCommand));
  host::image::UnmountImage();
}

}  // namespace
