// The file dialogs: the record's checks, the model's rules, and the scripted
// presenter that answers them.
#include <gsgetfile.h>
#include <winuser.h>

#include "../restart/recording_front_end.h"
#include "../shortcut/test_image.h"
#include "base/utf.h"
#include "filedialog/file_dialog.h"
#include "filedialog/scripted_file_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using host::ConfirmResult;
using host::FileDialog;
using host::FileDialogKind;
using testing_frontend::RecordingFrontEnd;
using testing_image::TestImage;

// A list of description and pattern pairs, each text ended by a zero. The \0 written last and the
// zero C++ adds to the literal make the double zero that ends the list. Tests count on the order:
// .lnk is pair 0, .exe pair 1 and .cpl pair 2.
constexpr WCHAR kLnkFirst[] =
    u"Shortcut File (*.lnk)\0*.lnk\0Executable File (*.exe)\0*.exe\0Control Panel Applet (*.cpl)\0*.cpl\0";
// One pair, ended in the same way.
constexpr WCHAR kSaveFilter[] = u"Shortcut Files (*.lnk)\0*.lnk\0";
// Names no window that was created; it serves to see that the value arrives unchanged in the
// message box and in the recorded call. The modal test at the end makes a real window.
const HWND kOwner = reinterpret_cast<HWND>(0x1234);

// A small device tree: folders in mixed case, files of each kind.
void LayTree(const TestImage& image) {
  // The case of these names matters: tests ask for them in other spellings and expect the one
  // given here, such as calc.exe for CALC.exe.
  image.File("Windows/calc.exe");
  image.File("Windows/CLOCK.EXE");
  image.File("Windows/ctlpnl.cpl");
  image.File("Windows/readme.txt");
  // The number is the length of the command after it: \Windows\calc.exe has 17 characters. The
  // overwrite test reads this text back to see that the dialog left the file alone.
  image.File("Windows/Start Menu/Programs/Calculator.lnk", "17#\\Windows\\calc.exe");
  image.Folder("Windows/fonts");
  image.Folder("Windows/Apps.lnk");  // a folder whose name matches the filter
  image.Folder("My Documents");
  // Lies in the root, where the part of a path before the name is one backslash.
  image.File("sample.lnk");
}

// The record the program passes for Browse and for Add, each with its buffer.
struct Record {
  // ofn.lpstrFile points into this array, so a copied Record would still point at the buffer of
  // the one it was copied from. The tests build each Record in place.
  std::array<WCHAR, 260> file;
  OPENFILENAME ofn;

  // Fills in what the tests share and leaves the rest zero. Tests then change single fields of ofn
  // before the call.
  Record(LPCWSTR filter, LPCWSTR initialDir, DWORD flags, LPCWSTR defExt = nullptr, LPCWSTR proposed = u"") {
    file.fill(0);
    // The proposed name has to be shorter than 260 units. The zeros filled in before then end the
    // text, as the copy brings no zero of its own.
    std::u16string_view name(proposed);
    std::copy(name.begin(), name.end(), file.begin());
    ofn = OPENFILENAME{};
    // The size of the record in its CE form. It is written as a number because sizeof gives
    // something else here, which the first test below expects to be refused.
    ofn.lStructSize = 76;
    ofn.hwndOwner = kOwner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = 260;
    ofn.nMaxFileTitle = 260;
    ofn.lpstrInitialDir = initialDir;
    ofn.lpstrTitle = u"Select Target File";
    ofn.Flags = flags;
    ofn.lpstrDefExt = defExt;
  }
  // Reads up to the first zero, so use it only where the buffer holds one.
  std::u16string path() const { return std::u16string(file.data()); }
};

// Marks folders with a trailing backslash, so that one comparison checks names, order and kind at
// once.
std::vector<std::u16string> Names(const FileDialog& dialog) {
  std::vector<std::u16string> names;
  for (const auto& entry : dialog.Entries()) names.push_back(entry.folder ? entry.name + u"\\" : entry.name);
  return names;
}

// ---- The record's checks ----

TEST(FileDialogRecord, SizeOtherThanTheCeFormIsRefused) {
  TestImage image;
  host::ScriptedFileDialogs dialogs;
  // Takes in both neighbours of 76 and the size this build gives the structure, so the check has
  // to be for exact equality.
  for (DWORD size : {0u, 75u, 77u, 88u, static_cast<DWORD>(sizeof(OPENFILENAME))}) {
    Record r(kLnkFirst, u"\\", OFN_HIDEREADONLY);
    r.ofn.lStructSize = size;
    // A marker that no dialog writes: if it is still there, the buffer was not touched.
    r.file.fill(0xBEEF);
    // The queued answer would succeed if the dialog opened; the size check has to come before
    // that.
    dialogs.Choose(u"\\sample.lnk");
    EXPECT_EQ(0, gsGetOpenFileName(&r.ofn)) << size;
    EXPECT_EQ(0, gsGetSaveFileName(&r.ofn)) << size;
    EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
    EXPECT_EQ(0xBEEF, r.file[0]);
    EXPECT_EQ(0, r.ofn.nFileOffset);
  }
  // The presenter was not run for any size, in the open form or the save form.
  EXPECT_TRUE(dialogs.calls().empty());
}

// Goes through the missing parts one at a time and puts each back before the next, so that every
// failure has a single cause.
TEST(FileDialogRecord, MissingRecordBufferOrPresenterFails) {
  TestImage image;
  EXPECT_EQ(0, gsGetOpenFileName(nullptr));
  EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());

  // No presenter exists yet at this point, so keep this part above the declaration of dialogs.
  Record r(kLnkFirst, u"\\", 0);
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));  // no presenter in use
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());

  // Constructing it puts it in use, without a separate call, so the failures below come from the
  // record alone.
  host::ScriptedFileDialogs dialogs;
  r.ofn.lpstrFile = nullptr;
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());
  r.ofn.lpstrFile = r.file.data();
  // A buffer with room for nothing is treated like a missing one.
  r.ofn.nMaxFile = 0;
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());
  EXPECT_TRUE(dialogs.calls().empty());
}

// ---- The model ----

struct InitialCase {
  // Also becomes the end of the test's name, for which GoogleTest accepts letters, digits and
  // underscores.
  const char* name;
  const char16_t* initialDir;
  // Spelled as the tree spells it and with the final backslash that folder() gives back.
  const char16_t* opensIn;
};
// Found by GoogleTest through the argument's type; without it a failure would show the raw bytes
// of the pointers.
void PrintTo(const InitialCase& c, std::ostream* out) { *out << c.name; }

class FileDialogInitialFolder : public ::testing::TestWithParam<InitialCase> {};

TEST_P(FileDialogInitialFolder, OpensThereOrAtTheRoot) {
  TestImage image;
  LayTree(image);
  Record r(kLnkFirst, GetParam().initialDir, 0);
  FileDialog dialog(r.ofn, FileDialogKind::Open);
  EXPECT_EQ(std::u16string(GetParam().opensIn), dialog.folder());
}

// A start folder that is missing, is a file or contains ".." gives the root and no error. A found
// one is accepted in any case, with slashes or backslashes, and comes back in the tree's spelling.
INSTANTIATE_TEST_SUITE_P(
    Folders, FileDialogInitialFolder,
    ::testing::Values(InitialCase{"Null", nullptr, u"\\"}, InitialCase{"Empty", u"", u"\\"},
                      InitialCase{"Root", u"\\", u"\\"}, InitialCase{"NoTrailingBackslash", u"\\Windows", u"\\Windows\\"},
                      InitialCase{"OtherCase", u"\\windows\\START MENU\\", u"\\Windows\\Start Menu\\"},
                      InitialCase{"SlashSeparated", u"\\Windows/start menu", u"\\Windows\\Start Menu\\"},
                      InitialCase{"Missing", u"\\Missing\\", u"\\"},
                      InitialCase{"AFile", u"\\Windows\\calc.exe", u"\\"},
                      InitialCase{"DotDot", u"\\Windows\\..\\", u"\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialogModel, FoldersFirstThenFilesOfTheFilterInForce) {
  TestImage image;
  LayTree(image);
  Record r(kLnkFirst, u"\\Windows\\", 0);
  FileDialog dialog(r.ofn, FileDialogKind::Open);
  ASSERT_EQ(3u, dialog.filters().size());
  EXPECT_EQ(u"Executable File (*.exe)", dialog.filters()[1].description);
  EXPECT_EQ(u"*.cpl", dialog.filters()[2].pattern);
  EXPECT_EQ(0u, dialog.filterIndex());
  // Folders are listed whatever the filter says, so Apps.lnk is here for being a folder and not
  // for its ending. \Windows holds no .lnk file, hence no files follow.
  EXPECT_EQ((std::vector<std::u16string>{u"Apps.lnk\\", u"fonts\\", u"Start Menu\\"}), Names(dialog));

  ASSERT_TRUE(dialog.SelectFilter(1));
  // Sorting ignores case: calc.exe comes before CLOCK.EXE, while by character code the capital C
  // would come first.
  EXPECT_EQ((std::vector<std::u16string>{u"Apps.lnk\\", u"fonts\\", u"Start Menu\\", u"calc.exe", u"CLOCK.EXE"}),
            Names(dialog));
  // With three pairs the valid indexes are 0 to 2. A refused index leaves the choice as it was.
  EXPECT_FALSE(dialog.SelectFilter(3));
  EXPECT_EQ(1u, dialog.filterIndex());
}

TEST(FileDialogModel, FilterIndexChoosesThePairInForce) {
  TestImage image;
  // The record counts pairs from 1 and the model from 0, so 2 gives 1. Both 0 and a number past
  // the end, here 4, give the first pair.
  for (auto [index, inForce] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 1u}, {3u, 2u}, {4u, 0u}}) {
    Record r(kLnkFirst, u"\\", 0);
    r.ofn.nFilterIndex = index;
    EXPECT_EQ(inForce, FileDialog(r.ofn, FileDialogKind::Open).filterIndex()) << index;
  }
}

// A null filter list leaves no pairs to choose from, and files with every ending appear after the
// folders.
TEST(FileDialogModel, NoFilterListShowsEveryFile) {
  TestImage image;
  LayTree(image);
  Record r(nullptr, u"\\Windows", 0);
  FileDialog dialog(r.ofn, FileDialogKind::Open);
  EXPECT_TRUE(dialog.filters().empty());
  EXPECT_EQ((std::vector<std::u16string>{u"Apps.lnk\\", u"fonts\\", u"Start Menu\\", u"calc.exe", u"CLOCK.EXE",
                                         u"ctlpnl.cpl", u"readme.txt"}),
            Names(dialog));
}

TEST(FileDialogModel, PatternMatching) {
  // Patterns are separated by semicolons, and spaces around them are ignored. *.* also matches a
  // name without a dot, ? stands for exactly one character, an empty pattern matches nothing, and
  // case is ignored beyond ASCII too.
  struct Case {
    const char16_t* name;
    const char16_t* patterns;
    bool matches;
  };
  for (const Case& c : std::initializer_list<Case>{
           {u"calc.exe", u"*.exe", true},     {u"CALC.EXE", u"*.exe", true},     {u"calc.exe", u"*.lnk", false},
           {u"calc.exe.lnk", u"*.exe", false}, {u"a.cpl", u"*.exe;*.cpl", true}, {u"a.cpl", u"*.exe; *.cpl ", true},
           {u"readme", u"*.*", true},         {u"a.b", u"?.b", true},            {u"ab.b", u"?.b", false},
           {u"x.lnk", u"", false},            {u"\u00c9t\u00e9.LNK", u"\u00e9t\u00c9.lnk", true}}) {
    EXPECT_EQ(c.matches, host::MatchesFilePattern(c.name, c.patterns))
        << host::ToUtf8(c.name) << " ~ " << host::ToUtf8(c.patterns);
  }
}

TEST(FileDialogModel, NavigatesIntoFoldersAndUp) {
  TestImage image;
  LayTree(image);
  Record r(kLnkFirst, nullptr, 0);
  FileDialog dialog(r.ofn, FileDialogKind::Open);
  // A null start folder opened the root, which has nothing above it.
  EXPECT_FALSE(dialog.Up());
  EXPECT_TRUE(dialog.EnterFolder(u"windows"));
  EXPECT_TRUE(dialog.EnterFolder(u"start menu"));
  EXPECT_TRUE(dialog.EnterFolder(u"Programs"));
  EXPECT_EQ(u"\\Windows\\Start Menu\\Programs\\", dialog.folder());
  EXPECT_EQ(std::vector<std::u16string>{u"Calculator.lnk"}, Names(dialog));
  EXPECT_FALSE(dialog.EnterFolder(u"Calculator.lnk"));  // a file
  // Parent steps go through Up; the name ".." is no folder to enter.
  EXPECT_FALSE(dialog.EnterFolder(u".."));
  EXPECT_TRUE(dialog.Up());
  EXPECT_TRUE(dialog.Up());
  EXPECT_EQ(u"\\Windows\\", dialog.folder());
  // A failed move leaves the shown folder as it was, which the next check confirms.
  EXPECT_FALSE(dialog.GoTo(u"\\Nowhere"));
  EXPECT_EQ(u"\\Windows\\", dialog.folder());
  EXPECT_TRUE(dialog.Up());
  EXPECT_EQ(u"\\", dialog.folder());
}

// ---- Through gsGetOpenFileName / gsGetSaveFileName with scripted answers ----

TEST(FileDialogOpen, ChoosingAFileReturnsItsFullPath) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  Record r(kLnkFirst, u"", OFN_HIDEREADONLY);
  dialogs.Choose(u"\\windows\\CALC.exe");  // hidden under *.lnk: the filter that lists it is chosen
  ASSERT_EQ(1, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ(u"\\Windows\\calc.exe", r.path());  // as the list spells it
  EXPECT_EQ(9, r.ofn.nFileOffset);
  EXPECT_EQ(14, r.ofn.nFileExtension);
  // Counted from 1 again in the record: the second pair is the one for *.exe, chosen although the
  // dialog opened on *.lnk.
  EXPECT_EQ(2u, r.ofn.nFilterIndex);
  // The answer was used up, so nothing is left over for a later dialog.
  EXPECT_EQ(0u, dialogs.pendingAnswers());
}

// The open form has no name field: what it confirms is the file chosen in
// the list of the folder it shows, and nothing else.
TEST(FileDialogOpen, ConfirmsOnlyAFileListedInTheFolderShown) {
  // Each case performs its steps on a new dialog and then confirms once. A choice has to be
  // dropped as soon as the list it was made in changes.
  struct Case {
    const char* name;
    const char16_t* start;
    std::function<void(FileDialog&)> act;
    ConfirmResult result;
    // Which of the two applies follows from result: the accepted path for Accepted, the shown
    // folder for the others.
    const char16_t* path;  // accepted path, or the folder then shown
  };
  const Case cases[] = {
      {"chosen and confirmed", u"\\Windows\\Start Menu\\Programs",
       [](FileDialog& d) { EXPECT_TRUE(d.SelectFile(u"calculator.LNK")); }, ConfirmResult::Accepted,
       u"\\Windows\\Start Menu\\Programs\\Calculator.lnk"},
      {"chosen, then a folder opened", u"\\",
       [](FileDialog& d) {
         EXPECT_TRUE(d.SelectFile(u"sample.lnk"));
         EXPECT_TRUE(d.EnterFolder(u"Windows"));
       },
       ConfirmResult::NoName, u"\\Windows\\"},
      {"chosen, then up", u"\\Windows\\Start Menu\\Programs",
       [](FileDialog& d) {
         EXPECT_TRUE(d.SelectFile(u"Calculator.lnk"));
         EXPECT_TRUE(d.Up());
       },
       ConfirmResult::NoName, u"\\Windows\\Start Menu\\"},
      {"chosen, then gone to another folder", u"\\",
       [](FileDialog& d) {
         EXPECT_TRUE(d.SelectFile(u"sample.lnk"));
         EXPECT_TRUE(d.GoTo(u"\\My Documents"));
       },
       ConfirmResult::NoName, u"\\My Documents\\"},
      {"chosen, then another filter", u"\\Windows",
       [](FileDialog& d) {
         EXPECT_TRUE(d.SelectFilter(1));
         EXPECT_TRUE(d.SelectFile(u"calc.exe"));
         EXPECT_TRUE(d.SelectFilter(2));
         EXPECT_TRUE(d.SelectFilter(1));  // listed again, but no longer chosen
       },
       ConfirmResult::NoName, u"\\Windows\\"},
      {"a name the filter hides", u"\\Windows", [](FileDialog& d) { d.TypeName(u"calc.exe"); },
       ConfirmResult::FileNotFound, u"\\Windows\\"},
      {"a name not in the folder", u"\\Windows", [](FileDialog& d) { d.TypeName(u"ghost.lnk"); },
       ConfirmResult::FileNotFound, u"\\Windows\\"},
      {"a path to a file elsewhere", u"\\Windows", [](FileDialog& d) { d.TypeName(u"\\sample.lnk"); },
       ConfirmResult::FileNotFound, u"\\Windows\\"},
      {"a listed folder's name", u"\\Windows", [](FileDialog& d) { d.TypeName(u"FONTS"); },
       ConfirmResult::EnteredFolder, u"\\Windows\\fonts\\"},
  };
  TestImage image;
  LayTree(image);
  for (const Case& c : cases) {
    // Puts the case's name into each failure, as the loop runs all of them in one test.
    SCOPED_TRACE(c.name);
    Record r(kLnkFirst, c.start, 0);
    FileDialog dialog(r.ofn, FileDialogKind::Open);
    c.act(dialog);
    EXPECT_EQ(c.result, dialog.Confirm());
    EXPECT_EQ(c.result == ConfirmResult::Accepted, dialog.accepted());
    EXPECT_EQ(c.path, c.result == ConfirmResult::Accepted ? dialog.result() : dialog.folder());
  }

  // The save form keeps a typed name across folders: it is typed, not chosen.
  Record save(kSaveFilter, u"\\", 0, u"lnk");
  FileDialog dialog(save.ofn, FileDialogKind::Save);
  dialog.TypeName(u"kept");
  ASSERT_TRUE(dialog.EnterFolder(u"Windows"));
  ASSERT_TRUE(dialog.SelectFilter(0));
  EXPECT_EQ(ConfirmResult::Accepted, dialog.Confirm());
  // The folder is the one shown when confirming, not the one shown while typing, and the default
  // extension is added to the name.
  EXPECT_EQ(u"\\Windows\\kept.lnk", dialog.result());
}

TEST(FileDialogOpen, RootFileAndFolderChoice) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  Record root(kLnkFirst, u"\\Windows", 0);
  dialogs.Choose(u"\\sample.lnk");
  ASSERT_EQ(1, gsGetOpenFileName(&root.ofn));
  EXPECT_EQ(u"\\sample.lnk", root.path());
  // In the root the path before the name is just the one backslash.
  EXPECT_EQ(1, root.ofn.nFileOffset);

  Record folder(kLnkFirst, u"\\", 0);
  // Answers with a folder itself. Without OFN_FILEMUSTEXIST this is accepted, and the path ends in
  // a backslash.
  dialogs.ChooseFolder(u"\\my documents");
  ASSERT_EQ(1, gsGetOpenFileName(&folder.ofn));
  EXPECT_EQ(u"\\My Documents\\", folder.path());
  EXPECT_EQ(14, folder.ofn.nFileOffset);
}

TEST(FileDialogOpen, FileMustExist) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  Record r(kLnkFirst, u"\\Windows", OFN_FILEMUSTEXIST);
  // The empty first argument stays in the folder shown; a path there would go to that folder
  // first.
  dialogs.Type(u"", u"ghost.lnk");
  // Under OFN_FILEMUSTEXIST a folder is no answer and gives NoName, while the test above gets it
  // accepted without the flag.
  dialogs.ChooseFolder(u"\\Windows");
  // A refused confirmation leaves the dialog up, so the script needs this to end it.
  dialogs.Cancel();
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  // Zero together with a return value of 0 tells the caller that the user cancelled; a failure
  // gives an error code.
  EXPECT_EQ(0u, CommDlgExtendedError());
  ASSERT_EQ(1u, dialogs.calls().size());
  EXPECT_EQ((std::vector<ConfirmResult>{ConfirmResult::FileNotFound, ConfirmResult::NoName}),
            dialogs.calls()[0].outcomes);
  EXPECT_EQ(u"", r.path());
}

TEST(FileDialogOpen, CancelLeavesTheBufferAlone) {
  TestImage image;
  host::ScriptedFileDialogs dialogs;
  Record r(kLnkFirst, u"\\", 0, nullptr, u"proposed");
  dialogs.Cancel();
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ(u"proposed", r.path());
  // Cancelling is an answer too; the test below shows the other case, a script with none left.
  EXPECT_TRUE(dialogs.calls()[0].answered);
  EXPECT_FALSE(dialogs.calls()[0].accepted);
}

TEST(FileDialogOpen, ScriptThatRunsOutFailsTheDialog) {
  TestImage image;
  host::ScriptedFileDialogs dialogs;
  Record r(kLnkFirst, u"\\", 0);
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  // The script has no answer at all, so the call must end with an error and not wait or pass for a
  // cancel.
  EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
  ASSERT_EQ(1u, dialogs.calls().size());
  EXPECT_FALSE(dialogs.calls()[0].answered);
}

struct SaveCase {
  const char* name;
  const char16_t* defExt;
  // Text for the name field; it may hold a relative path or one from the root.
  const char16_t* typed;
  const char16_t* path;
};
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class FileDialogSaveName : public ::testing::TestWithParam<SaveCase> {};

TEST_P(FileDialogSaveName, TypedNameBecomesTheFullPath) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  // The dialog starts two levels down, so results tell a name placed in the shown folder from one
  // placed in the root.
  Record r(kSaveFilter, u"\\Windows\\Start Menu", OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, GetParam().defExt);
  dialogs.Type(u"", GetParam().typed);
  ASSERT_EQ(1, gsGetSaveFileName(&r.ofn));
  EXPECT_EQ(std::u16string(GetParam().path), r.path());
}

// The default extension is added when the name has none, after trailing dots and spaces are
// dropped: "Mail. " becomes Mail.lnk. Folders in the typed path take the tree's spelling, so
// programs\x ends up in Programs, while a new file keeps the typed one.
INSTANTIATE_TEST_SUITE_P(
    Names, FileDialogSaveName,
    ::testing::Values(SaveCase{"DefaultExtensionAdded", u"lnk", u"New SMS", u"\\Windows\\Start Menu\\New SMS.lnk"},
                      SaveCase{"OwnExtensionKept", u"lnk", u"notes.txt", u"\\Windows\\Start Menu\\notes.txt"},
                      SaveCase{"TrailingDotsDropped", u"lnk", u"Mail. ", u"\\Windows\\Start Menu\\Mail.lnk"},
                      SaveCase{"NoDefaultExtension", nullptr, u"New SMS", u"\\Windows\\Start Menu\\New SMS"},
                      SaveCase{"RelativeFolder", u"lnk", u"programs\\x", u"\\Windows\\Start Menu\\Programs\\x.lnk"},
                      SaveCase{"FromTheRoot", u"lnk", u"\\my documents\\x", u"\\My Documents\\x.lnk"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialogSave, ProposedNameConfirmedInTheFolderShown) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  // 0x806 is OFN_PATHMUSTEXIST (0x800), OFN_HIDEREADONLY (4) and OFN_OVERWRITEPROMPT (2). No file
  // of that name exists, so no question comes up.
  Record r(kSaveFilter, u"\\My Documents\\", 0x806, u"lnk", u"New Mail");
  // Confirms the name field as it stands, which is the proposed name from the buffer.
  dialogs.Confirm();
  ASSERT_EQ(1, gsGetSaveFileName(&r.ofn));
  EXPECT_EQ(u"\\My Documents\\New Mail.lnk", r.path());
  EXPECT_EQ(14, r.ofn.nFileOffset);
  // The folder takes 14 characters and "New Mail." nine more, which makes 23.
  EXPECT_EQ(23, r.ofn.nFileExtension);
}

TEST(FileDialogSave, PathMustExist) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  Record must(kSaveFilter, u"\\", OFN_PATHMUSTEXIST, u"lnk");
  dialogs.Type(u"", u"Missing\\x");
  dialogs.Type(u"", u"bad:name");
  dialogs.Cancel();
  EXPECT_EQ(0, gsGetSaveFileName(&must.ofn));
  // The cancel adds no outcome: the list holds confirmations only.
  EXPECT_EQ((std::vector<ConfirmResult>{ConfirmResult::PathNotFound, ConfirmResult::InvalidName}),
            dialogs.calls()[0].outcomes);

  // Without the flag the path comes back all the same.
  Record free(kSaveFilter, u"\\", 0, u"lnk");
  dialogs.Type(u"", u"Missing\\x");
  ASSERT_EQ(1, gsGetSaveFileName(&free.ofn));
  EXPECT_EQ(u"\\Missing\\x.lnk", free.path());
}

TEST(FileDialogSave, TypingAFolderNameOpensIt) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  Record r(kSaveFilter, u"\\", 0x806, u"lnk");
  // Each answer starts from the folder the one before it opened: first \Windows\, then
  // \Windows\Apps.lnk\, where y is the file at last.
  dialogs.Type(u"", u"windows");
  dialogs.Type(u"", u"Apps");  // "Apps.lnk" is a folder: the default extension makes it one
  dialogs.Type(u"", u"y");
  ASSERT_EQ(1, gsGetSaveFileName(&r.ofn));
  EXPECT_EQ(u"\\Windows\\Apps.lnk\\y.lnk", r.path());
  EXPECT_EQ((std::vector<ConfirmResult>{ConfirmResult::EnteredFolder, ConfirmResult::EnteredFolder,
                                        ConfirmResult::Accepted}),
            dialogs.calls()[0].outcomes);
}

TEST(FileDialogSave, OverwriteQuestionYesAndNo) {
  TestImage image;
  LayTree(image);
  RecordingFrontEnd frontEnd;
  host::ScriptedFileDialogs dialogs;

  Record no(kSaveFilter, u"\\", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, u"lnk");
  no.ofn.lpstrTitle = u"Save New Shortcut";
  // The answer for the next message box; it has to be set before the call that asks.
  frontEnd.answers = {IDNO};
  dialogs.Type(u"\\Windows\\Start Menu\\Programs", u"calculator");
  // After No the dialog is still up for another name, so it has to be ended here.
  dialogs.Cancel();
  EXPECT_EQ(0, gsGetSaveFileName(&no.ofn));
  ASSERT_EQ(1u, frontEnd.boxes.size());
  EXPECT_EQ(kOwner, frontEnd.boxes[0].owner);
  EXPECT_EQ(u"Save New Shortcut", frontEnd.boxes[0].caption);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION), frontEnd.boxes[0].type);
  // The question names the file, in the spelling that was typed; the rest of its wording is left
  // open.
  EXPECT_NE(std::u16string::npos, frontEnd.boxes[0].text.find(u"calculator.lnk"));
  EXPECT_EQ(std::vector<ConfirmResult>{ConfirmResult::Declined}, dialogs.calls()[0].outcomes);
  EXPECT_EQ(u"", no.path());

  Record yes(kSaveFilter, u"\\", OFN_OVERWRITEPROMPT, u"lnk");
  frontEnd.answers = {IDYES};
  dialogs.Type(u"\\Windows\\Start Menu\\Programs", u"calculator");
  ASSERT_EQ(1, gsGetSaveFileName(&yes.ofn));
  // One box from the first dialog and one from this.
  EXPECT_EQ(2u, frontEnd.boxes.size());
  // The result keeps the typed small c although the file on the device is Calculator.lnk.
  EXPECT_EQ(u"\\Windows\\Start Menu\\Programs\\calculator.lnk", yes.path());
  // The file itself is the caller's to replace.
  EXPECT_EQ("17#\\Windows\\calc.exe", image.Read("Windows/Start Menu/Programs/Calculator.lnk"));
}

TEST(FileDialogSave, NoQuestionWithoutTheFlagOrInTheOpenForm) {
  TestImage image;
  LayTree(image);
  RecordingFrontEnd frontEnd;
  host::ScriptedFileDialogs dialogs;
  // sample.lnk exists, so the missing OFN_OVERWRITEPROMPT is the sole reason why no question is
  // asked.
  Record save(kSaveFilter, u"\\", OFN_PATHMUSTEXIST, u"lnk");
  dialogs.Choose(u"\\sample.lnk");
  EXPECT_EQ(1, gsGetSaveFileName(&save.ofn));
  // Here the flag is set, but choosing an existing file to open replaces nothing.
  Record open(kSaveFilter, u"\\", OFN_OVERWRITEPROMPT, u"lnk");
  dialogs.Choose(u"\\sample.lnk");
  EXPECT_EQ(1, gsGetOpenFileName(&open.ofn));
  EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST(FileDialogResult, PathLongerThanTheBufferFailsAsThePlatformDoes) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  const std::u16string path = u"\\Windows\\calc.exe";  // 17 characters, 18 with its zero
  // 17 holds the characters but not the zero, 18 fits exactly, and 1 has just enough room for the
  // needed size.
  for (DWORD maxFile : {1u, 17u, 18u}) {
    Record r(kLnkFirst, u"\\", 0);
    r.file.fill(0xBEEF);
    r.ofn.nMaxFile = maxFile;
    // A marker like 0xBEEF in the buffer: a failed call may not change the offset.
    r.ofn.nFileOffset = 0x5A5A;
    dialogs.Choose(path);
    if (maxFile < 18) {
      EXPECT_EQ(0, gsGetOpenFileName(&r.ofn)) << maxFile;
      EXPECT_EQ(static_cast<DWORD>(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
      EXPECT_EQ(18, r.file[0]);  // the characters needed
      EXPECT_EQ(0xBEEF, r.file[1]);
      EXPECT_EQ(0x5A5A, r.ofn.nFileOffset);
    } else {
      ASSERT_EQ(1, gsGetOpenFileName(&r.ofn));
      EXPECT_EQ(path, r.path());
      EXPECT_EQ(0xBEEF, r.file[18]);  // nothing past nMaxFile
    }
  }
}

TEST(FileDialogResult, FileTitleWhenTheRecordAsksForIt) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  std::array<WCHAR, 16> title;
  title.fill(0xBEEF);
  Record r(kLnkFirst, u"\\", 0);
  r.ofn.lpstrFileTitle = title.data();
  r.ofn.nMaxFileTitle = 16;
  dialogs.Choose(u"\\Windows\\ctlpnl.cpl");
  ASSERT_EQ(1, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(u"ctlpnl.cpl", std::u16string(title.data()));
  // The title has 10 characters with its zero at index 10, so index 11 is the first place that
  // must be untouched.
  EXPECT_EQ(0xBEEF, title[11]);
}

TEST(ScriptedFileDialogs, RecordsACopyOfEveryRecord) {
  TestImage image;
  LayTree(image);
  host::ScriptedFileDialogs dialogs;
  {
    // The inner block ends the life of both records before the copies are read, so a recorded
    // pointer into them would be left dangling.
    Record browse(kLnkFirst, u"\\Windows\\", OFN_HIDEREADONLY);
    dialogs.Cancel();
    gsGetOpenFileName(&browse.ofn);
    Record add(kSaveFilter, u"", 0x806, u"lnk", u"New SMS");
    add.ofn.lpstrTitle = u"Save New Shortcut";
    dialogs.Cancel();
    gsGetSaveFileName(&add.ofn);
  }  // the program's buffers are gone; the copies stay
  ASSERT_EQ(2u, dialogs.calls().size());
  const host::FileDialogCall& browse = dialogs.calls()[0];
  EXPECT_EQ(FileDialogKind::Open, browse.kind);
  EXPECT_EQ(76u, browse.structSize);
  EXPECT_EQ(kOwner, browse.owner);
  // Built with an explicit length, since the list has zeros inside and would otherwise stop after
  // the first description. std::size counts the zero C++ adds, so the recorded copy must include
  // both closing zeros.
  EXPECT_EQ(std::u16string(kLnkFirst, std::size(kLnkFirst)), browse.filterList);
  EXPECT_EQ(0u, browse.filterIndex);
  EXPECT_EQ(u"", browse.file);
  EXPECT_EQ(260u, browse.maxFile);
  // Says whether the record had a buffer for the title; the size of 260 is recorded without one
  // too.
  EXPECT_FALSE(browse.fileTitleBuffer);
  EXPECT_EQ(260u, browse.maxFileTitle);
  EXPECT_EQ(u"\\Windows\\", browse.initialDir);
  EXPECT_EQ(u"\\Windows\\", browse.openedIn);
  EXPECT_EQ(u"Select Target File", browse.title);
  EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY), browse.flags);
  // A null pointer is recorded as no value, which keeps it apart from an empty extension.
  EXPECT_EQ(std::nullopt, browse.defExt);

  const host::FileDialogCall& add = dialogs.calls()[1];
  EXPECT_EQ(FileDialogKind::Save, add.kind);
  EXPECT_EQ(std::u16string(kSaveFilter, std::size(kSaveFilter)), add.filterList);
  EXPECT_EQ(1u, add.filters.size());
  EXPECT_EQ(u"New SMS", add.file);
  EXPECT_EQ(u"", add.initialDir);
  // The record's empty start folder and the folder that was really opened are kept separately.
  EXPECT_EQ(u"\\", add.openedIn);
  EXPECT_EQ(u"Save New Shortcut", add.title);
  EXPECT_EQ(0x806u, add.flags);
  EXPECT_EQ(u"lnk", add.defExt);
}

}  // namespace

namespace {

// Reads the owner's state while the dialog is up.
class ProbePresenter : public host::FileDialogPresenter {
 public:
  // Puts itself in use and remembers the presenter before it, which the destructor puts back. Such
  // objects must therefore end in the reverse order of their creation.
  explicit ProbePresenter(HWND owner) : owner_(owner), previous_(host::CurrentFileDialogPresenter()) {
    host::SetFileDialogPresenter(this);
  }
  ~ProbePresenter() override { host::SetFileDialogPresenter(previous_); }
  // Called inside gsGetOpenFileName, the one moment when the owner's state during the dialog can
  // be seen. It cancels at once, so the call returns 0 and the test can go on.
  bool Run(FileDialog& dialog) override {
    enabledDuring = IsWindowEnabled(owner_);
    focusDuring = GetFocus();
    dialog.Cancel();
    return true;
  }
  // Neither TRUE nor FALSE, so a presenter that was not run fails the check and does not pass by
  // accident.
  BOOL enabledDuring = -1;
  // Differs from null, which GetFocus may return, so an unset value can be told from "no focus".
  HWND focusDuring = reinterpret_cast<HWND>(0xdeadbeef);

 private:
  HWND owner_;
  host::FileDialogPresenter* previous_;
};

TEST(FileDialogModal, OwnerTakesNoInputWhileTheDialogIsUp) {
  TestImage image;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"FileDialogOwner";
  RegisterClassW(&windowClass);
  // A real window is needed here, because its enabled state is read and changed.
  HWND owner = CreateWindowExW(0, u"FileDialogOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, owner);
  // The focus goes to a child and not to the owner, so that giving it back to the owner alone
  // would be noticed.
  HWND field = CreateWindowExW(0, u"FileDialogOwner", u"field", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, owner,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, field);
  SetFocus(field);
  ProbePresenter probe(owner);
  Record r(kLnkFirst, u"\\", 0);
  r.ofn.hwndOwner = owner;
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(FALSE, probe.enabledDuring);
  // The focus must have left the field while the dialog was up; where it went is left open.
  EXPECT_NE(field, probe.focusDuring);
  EXPECT_EQ(TRUE, IsWindowEnabled(owner));
  // The focus comes back to the control that had it, as after a message box.
  EXPECT_EQ(field, GetFocus());

  // An owner disabled before stays disabled after.
  EnableWindow(owner, FALSE);
  // Runs the dialog a second time with the same record. The state from before has to come back, so
  // enabling the owner regardless at the end would fail.
  EXPECT_EQ(0, gsGetOpenFileName(&r.ofn));
  EXPECT_EQ(FALSE, IsWindowEnabled(owner));
  // Destroys the child window with it.
  DestroyWindow(owner);
}

}  // namespace
