// Adding catalogue shortcuts through the save dialog, and choosing one of them
// as a softkey target afterwards.
#include <commdlg.h>

#include <map>

#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

// The closing backslash belongs to the expected value: the tests compare this text whole with the
// dialog's initial folder and with the stored shortcut folder.
const char16_t kPrograms[] = u"\\Windows\\Start Menu\\Programs\\";
const char16_t kAdded[] = u"Shortcut Added successfully";
const char kNewSms[] = "tmail.exe -service \"SMS\" -to \"\" -body \"\"";

// A test queues the answers to the dialogs and boxes to come, lets Run play its step, and then
// compares the files, boxes and recorded dialog calls.
class ShortcutTest : public ProgramFixture {
 protected:
  std::string FileBytes(const char* relativePath) {
    // A file that cannot be opened yields a marker instead of an empty string, so a test can tell
    // an absent shortcut from an empty one.
    std::ifstream in(host::image::FilesRoot() / relativePath, std::ios::binary);
    if (!in) return "(missing)";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A shortcut file holds the length of its target, a '#', and the target: "taskmgr.exe" has 11
  // characters and gives "11#taskmgr.exe".
  static std::string ShortcutBytes(const std::string& target) { return std::to_string(target.size()) + "#" + target; }

  const host::FileDialogCall& Call(size_t i) { return fileDialogs.calls().at(i); }

  // Every entry of the Programs folder with its bytes.
  std::map<std::string, std::string> Programs() {
    // Keyed by name, because a directory iterator gives its entries in no fixed order and two
    // snapshots must compare equal.
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(host::image::FilesRoot() / kProgramsHost)) {
      const std::string name = entry.path().filename().string();
      // A folder is recorded by a marker alone; what lies inside it is not compared.
      entries[name] = entry.is_directory() ? "<dir>" : FileBytes((std::string(kProgramsHost) + "/" + name).c_str());
    }
    return entries;
  }

  // Answers the save dialog's "replace it?" with yes for the first entry, New SMS.
  void ConfirmReplace() {
    // Queued before the run, since the question comes up while the click below is still being
    // handled.
    frontEnd.AnswerNextBox(IDYES);
    Then([&] {
      // The answer must be in place before the click, because the click opens the dialog.
      fileDialogs.Confirm();
      Click(IDC_ADD_SHORTCUT);
    });
    Run();
  }

  // The same folder as kPrograms, as a host path under FilesRoot. It has no leading slash: joining
  // an absolute path would drop the root.
  static constexpr const char* kProgramsHost = "Windows/Start Menu/Programs";
};

TEST_F(ShortcutTest, FirstEntryProposedAndCreatedUnchanged) {
  MakeDevice("today");
  Then([&] {
    fileDialogs.Confirm();
    Click(IDC_ADD_SHORTCUT);
  });
  Run();
  // Asserted rather than expected, so that the test stops before Call(0) asks for a call that was
  // not recorded.
  ASSERT_EQ(fileDialogs.calls().size(), 1u);
  const host::FileDialogCall& call = Call(0);
  EXPECT_EQ(call.kind, host::FileDialogKind::Save);
  EXPECT_EQ(call.structSize, 76u);
  EXPECT_EQ(call.owner, appState.ownerWindow);
  EXPECT_EQ(call.file, u"New SMS");
  EXPECT_EQ(call.maxFile, 260u);
  EXPECT_EQ(call.maxFileTitle, 260u);
  EXPECT_FALSE(call.fileTitleBuffer);
  EXPECT_EQ(call.initialDir, kPrograms);
  EXPECT_EQ(call.title, u"Save New Shortcut");
  EXPECT_EQ(call.flags, static_cast<DWORD>(OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_EQ(call.defExt, u"lnk");
  EXPECT_EQ(call.filterIndex, 0u);
  // The text has nulls inside it, so the comparison passes a length: 22 characters and a null, 5
  // and a null, then the literal's own terminator make 30.
  const char16_t kList[] = u"Shortcut Files (*.lnk)\0*.lnk\0";
  EXPECT_EQ(call.filterList, std::u16string(kList, std::size(kList)));

  EXPECT_EQ(FileBytes("Windows/Start Menu/Programs/New SMS.lnk"), ShortcutBytes(kNewSms));
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  EXPECT_EQ(frontEnd.Boxes()[0].text, kAdded);
  EXPECT_EQ(frontEnd.Boxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(ShortcutTest, NextSaveOpensWhereTheLastOneWent) {
  MakeDevice("today");
  Then([&] {
    // Entry 14 is the one whose proposed name is checked below as "Task Manager". A failed
    // assertion here leaves only the step; the checks after Run still execute.
    ASSERT_TRUE(host::windows::SelectComboItem(Item(IDC_CATALOG), 14));
    // The folder is given without a closing backslash, yet the next dialog is expected to open
    // with one.
    fileDialogs.Type(u"\\My Documents", u"tasks");
    Click(IDC_ADD_SHORTCUT);
    fileDialogs.Cancel();
    Click(IDC_ADD_SHORTCUT);
  });
  Run();
  ASSERT_EQ(fileDialogs.calls().size(), 2u);
  EXPECT_EQ(Call(0).file, u"Task Manager");
  // The default extension was added to the typed name.
  EXPECT_EQ(FileBytes("My Documents/tasks.lnk"), ShortcutBytes("taskmgr.exe"));
  EXPECT_EQ(Call(1).initialDir, u"\\My Documents\\");
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);  // the cancel said nothing
  EXPECT_EQ(appState.shortcutFolder, CString());  // cleared at shut-down
}

TEST_F(ShortcutTest, AFolderConfirmedMovesTheNextDialogThereAndSavesNothing) {
  MakeDevice("today");
  Then([&] {
    fileDialogs.ChooseFolder(u"\\My Documents");
    Click(IDC_ADD_SHORTCUT);
    // Checked inside the step, because the program clears this folder when it shuts down and
    // nothing would be left to compare after Run.
    EXPECT_EQ(appState.shortcutFolder, CString(u"\\My Documents\\"));
    fileDialogs.Cancel();
    Click(IDC_ADD_SHORTCUT);
  });
  Run();
  ASSERT_EQ(fileDialogs.calls().size(), 2u);
  EXPECT_EQ(Call(1).initialDir, u"\\My Documents\\");
  EXPECT_TRUE(frontEnd.Boxes().empty());
  EXPECT_EQ(FileBytes("My Documents/New SMS.lnk"), "(missing)");
  EXPECT_EQ(FileBytes("Windows/Start Menu/Programs/New SMS.lnk"), "(missing)");
}

TEST_F(ShortcutTest, CancelKeepsTheFolderAndSaysNothing) {
  MakeDevice("today");
  Then([&] {
    fileDialogs.Cancel();
    Click(IDC_ADD_SHORTCUT);
    EXPECT_EQ(appState.shortcutFolder, CString(kPrograms));
  });
  Run();
  EXPECT_TRUE(frontEnd.Boxes().empty());
  // Without this, the check for no boxes would also pass if the step had never run.
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(ShortcutTest, FailedCreationSaysNothing) {
  MakeDevice("today");
  const auto folder = host::image::FilesRoot() / "Windows/Start Menu/Programs";
  // Read and execute let the folder be listed and entered, but without write permission no new
  // entry can be made in it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Then([&] {
    fileDialogs.Confirm();
    Click(IDC_ADD_SHORTCUT);
  });
  Run();
  // Write permission comes back before the checks, so that an early exit from them cannot leave
  // the folder locked.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(fileDialogs.calls().size(), 1u);
  EXPECT_TRUE(frontEnd.Boxes().empty());
  EXPECT_EQ(FileBytes("Windows/Start Menu/Programs/New SMS.lnk"), "(missing)");
}

TEST_F(ShortcutTest, ConfirmedOverwriteReplacesTheOldShortcut) {
  MakeDevice("today");
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // program starts.
  std::ofstream(host::image::FilesRoot() / "Windows/Start Menu/Programs/New SMS.lnk") << "5#old.x";
  frontEnd.AnswerNextBox(IDYES);  // the save dialog's "replace it?"
  Then([&] {
    fileDialogs.Confirm();
    Click(IDC_ADD_SHORTCUT);
  });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 2u);
  // The mask ignores the icon and other bits, which this test does not pin down.
  EXPECT_EQ(frontEnd.Boxes()[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(frontEnd.Boxes()[1].text, kAdded);
  EXPECT_EQ(FileBytes("Windows/Start Menu/Programs/New SMS.lnk"), ShortcutBytes(kNewSms));
  // Nothing is left beside it.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(host::image::FilesRoot() / "Windows/Start Menu/Programs")) {
    // With a start position of 0, rfind matches only at the beginning, so this is a prefix test: a
    // leftover such as "New SMS.lnk.new" would raise the count to 2.
    if (entry.path().filename().string().rfind("New SMS", 0) == 0) ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ShortcutTest, AShortcutMadeHereBecomesATarget) {
  MakeDevice("touchflo3d");
  frontEnd.AnswerNextBox(IDOK);  // "Shortcut Added successfully"
  Then([&] {
    ASSERT_TRUE(host::windows::SelectComboItem(Item(IDC_CATALOG), 7));  // Calendar [Day]
    fileDialogs.Confirm();
    Click(IDC_ADD_SHORTCUT);
    // The second dialog gets its own answer, set after the first click has used up the
    // confirmation. It picks the file that click has just created.
    fileDialogs.Choose(u"\\Windows\\Start Menu\\Programs\\Calendar [Day].lnk");
    Click(IDC_BROWSE_RIGHT);
    // The label comes from the file's name, without its folder and extension.
    EXPECT_EQ(Text(IDC_LABEL_RIGHT), CString(u"Calendar [Day]"));
    Click(IDC_APPLY_RIGHT);
  });
  Run();
  EXPECT_EQ(FileBytes("Windows/Start Menu/Programs/Calendar [Day].lnk"),
            ShortcutBytes("poutlook.exe calendar -vd ?outres.dll,-10002"));
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila", u"HomeRSKText"), u"Calendar [Day]");
  // The softkey stores the path of the shortcut file itself, not the command line written in it.
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila", u"HomeRSKPath"),
            u"\\Windows\\Start Menu\\Programs\\Calendar [Day].lnk");
  ASSERT_EQ(frontEnd.Boxes().size(), 2u);
  EXPECT_EQ(frontEnd.Boxes()[1].text, u"Right softkey has been remapped successfully.");
}

// Files beside the old shortcut, under any name a replace might pick, are the
// user's: they are kept byte for byte.
TEST_F(ShortcutTest, ReplacingKeepsEveryFileItDidNotMake) {
  MakeDevice("today");
  const auto programs = host::image::FilesRoot() / kProgramsHost;
  std::ofstream(programs / "New SMS.lnk") << "5#old.x";
  std::ofstream(programs / "New SMS.lnk.new") << "mine";
  // Differs from the shortcut's name in case as well, so a replace that picks spare names must not
  // treat it as free on a file system that ignores case.
  std::ofstream(programs / "new sms.lnk.~1") << "mine too";
  // A folder can occupy a candidate name just as a file can.
  std::filesystem::create_directory(programs / "New SMS.lnk.~2");
  // Taken before the run with one entry changed, so the comparison catches any added, lost or
  // altered neighbour as well as a wrong shortcut.
  auto expected = Programs();
  expected["New SMS.lnk"] = ShortcutBytes(kNewSms);
  ConfirmReplace();
  EXPECT_EQ(Programs(), expected);
  ASSERT_EQ(frontEnd.Boxes().size(), 2u);
  EXPECT_EQ(frontEnd.Boxes()[1].text, kAdded);
}

// When the new shortcut cannot be made, or cannot take the old one's place,
// the old one keeps its bytes, nothing is left beside it and nothing is said.
class FailedReplace : public ShortcutTest {
 protected:
  // Makes `locked` (relative to the Programs folder) read-only by mode, then
  // replaces New SMS.
  void ReplaceWithLocked(const char* locked, std::filesystem::perms kept) {
    MakeDevice("today");
    const auto programs = host::image::FilesRoot() / kProgramsHost;
    std::ofstream(programs / "New SMS.lnk") << "5#old.x";
    // Taken before the mode changes; the bytes are read again only after the mode is restored.
    const auto before = Programs();
    // An empty `locked` joins to the Programs folder itself, so one helper can lock either the
    // folder or a file in it.
    std::filesystem::permissions(programs / locked, kept);
    ConfirmReplace();
    std::filesystem::permissions(programs / locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(Programs(), before);
    ASSERT_EQ(frontEnd.Boxes().size(), 1u);  // only the save dialog's question
    EXPECT_EQ(frontEnd.Boxes()[0].type & MB_YESNO, static_cast<UINT>(MB_YESNO));
  }
};

TEST_F(FailedReplace, TheNewShortcutCannotBeMade) {
  // The folder can still be read, but nothing can be created in it, so the replace fails at its
  // first new file.
  ReplaceWithLocked("", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
}

TEST_F(FailedReplace, TheOldShortcutCannotBeReplaced) {
  // Only the old file is locked, and its folder stays writable. A POSIX rename checks the folder's
  // mode and not the file's, so a rename alone would not be refused here.
  ReplaceWithLocked("New SMS.lnk", std::filesystem::perms::owner_read);
}

}  // namespace
