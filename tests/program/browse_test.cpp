// Browsing for a target: the record given to the file dialog, the fields the
// choice fills, and what the next dialog remembers.
#include <commdlg.h>

#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

const char16_t kLnkFirst[] = u"Shortcut File (*.lnk)";
const char16_t kExeFirst[] = u"Executable File (*.exe)";
const char16_t kCplFirst[] = u"Control Panel Applet (*.cpl)";

class BrowseTest : public ProgramFixture {
 protected:
  // A file of the image given by its path below the device's root folder.
  void MakeFile(const char* relativePath) {
    std::filesystem::path path = host::image::FilesRoot() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  const host::FileDialogCall& Call(size_t i) { return fileDialogs.calls().at(i); }
};

struct BrowseCase {
  const char* name;
  const char16_t* chosen;      // nullptr: cancel
  const char16_t* label;       // the left label afterwards
  const char16_t* target;      // the left target afterwards
  const char16_t* nextFolder;  // where the next dialog opens
  const char16_t* nextFirstFilter;
};

void PrintTo(const BrowseCase& c, std::ostream* out) { *out << c.name; }

class BrowseCaseTest : public BrowseTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowseCaseTest, FillsTheRowAndRemembers) {
  const BrowseCase& c = GetParam();
  MakeDevice("today");
  MakeFile("Windows/Start Menu/Programs/Tools/My.exe Tool.lnk");
  MakeFile("Windows/Other.EXE");
  MakeFile("sample.lnk");
  MakeFile("Windows/My.l.exenk.lnk");
  Then([&] {
    if (c.chosen) fileDialogs.Choose(c.chosen);
    else fileDialogs.Cancel();
    Click(IDC_BROWSE_LEFT);
    EXPECT_EQ(Text(IDC_LABEL_LEFT), CString(c.label));
    EXPECT_EQ(Text(IDC_TARGET_LEFT), CString(c.target));
    // The next Browse, from the other row, opens where the first left off.
    fileDialogs.Cancel();
    Click(IDC_BROWSE_RIGHT);
  });
  Run();
  ASSERT_EQ(fileDialogs.calls().size(), 2u);
  EXPECT_EQ(Call(1).initialDir.value_or(u"(none)"), c.nextFolder);
  ASSERT_FALSE(Call(1).filters.empty());
  EXPECT_EQ(Call(1).filters[0].description, c.nextFirstFilter);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, BrowseCaseTest,
    ::testing::Values(
        BrowseCase{"Program", u"\\Windows\\calc.exe", u"calc", u"\\Windows\\calc.exe", u"\\Windows\\", kExeFirst},
        BrowseCase{"EveryOccurrence", u"\\Windows\\Start Menu\\Programs\\Tools\\My.exe Tool.lnk", u"My Tool",
                   u"\\Windows\\Start Menu\\Programs\\Tools\\My.exe Tool.lnk", u"\\Windows\\Start Menu\\Programs\\Tools\\",
                   kLnkFirst},
        // One pass for each extension: what a removal leaves behind stays.
        BrowseCase{"OnePassEach", u"\\Windows\\My.l.exenk.lnk", u"My.lnk", u"\\Windows\\My.l.exenk.lnk", u"\\Windows\\",
                   kLnkFirst},
        // The removal is case-sensitive; the filter choice is not.
        BrowseCase{"UpperCaseExtension", u"\\Windows\\Other.EXE", u"Other.EXE", u"\\Windows\\Other.EXE", u"\\Windows\\",
                   kExeFirst},
        BrowseCase{"Applet", u"\\Windows\\ctlpnl.cpl", u"ctlpnl", u"\\Windows\\ctlpnl.cpl", u"\\Windows\\", kCplFirst},
        BrowseCase{"RootFolder", u"\\sample.lnk", u"Calendar", u"\\sample.lnk", u"\\", kLnkFirst},
        BrowseCase{"Cancel", nullptr, u"Calendar", u"\\Windows\\Start Menu\\Calendar.lnk", u"\\Windows\\Start Menu\\",
                   kLnkFirst}),
    [](const ::testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

TEST_F(BrowseTest, FirstDialogGetsTheRecord) {
  MakeDevice("today");
  Then([&] {
    fileDialogs.Cancel();
    Click(IDC_BROWSE_RIGHT);
  });
  Run();
  ASSERT_EQ(fileDialogs.calls().size(), 1u);
  const host::FileDialogCall& call = Call(0);
  EXPECT_EQ(call.kind, host::FileDialogKind::Open);
  EXPECT_EQ(call.structSize, 76u);
  EXPECT_EQ(call.owner, appState.ownerWindow);
  EXPECT_EQ(call.instance, nullptr);
  // Each string ends with a zero, and the list with one more.
  const char16_t kList[] = u"Shortcut File (*.lnk)\0*.lnk\0Executable File (*.exe)\0*.exe\0"
                           u"Control Panel Applet (*.cpl)\0*.cpl\0";
  EXPECT_EQ(call.filterList, std::u16string(kList, std::size(kList)));
  EXPECT_FALSE(call.customFilter);
  EXPECT_EQ(call.filterIndex, 0u);
  EXPECT_EQ(call.file, u"");
  EXPECT_EQ(call.maxFile, 260u);
  EXPECT_FALSE(call.fileTitleBuffer);
  EXPECT_EQ(call.maxFileTitle, 260u);
  EXPECT_EQ(call.initialDir, u"\\Windows\\Start Menu\\");
  EXPECT_EQ(call.title, u"Select Target File");
  EXPECT_EQ(call.flags, static_cast<DWORD>(OFN_HIDEREADONLY));
  EXPECT_FALSE(call.defExt.has_value());
  EXPECT_EQ(call.openedIn, u"\\Windows\\Start Menu\\");
}

TEST_F(BrowseTest, FolderWithoutANameMovesOnlyTheFolder) {
  MakeDevice("today");
  Then([&] {
    fileDialogs.Choose(u"\\Windows\\ctlpnl.cpl");
    Click(IDC_BROWSE_RIGHT);
    fileDialogs.ChooseFolder(u"\\My Documents");
    Click(IDC_BROWSE_RIGHT);
    EXPECT_EQ(Text(IDC_TARGET_RIGHT), CString(u"\\Windows\\ctlpnl.cpl"));
    EXPECT_EQ(Text(IDC_LABEL_RIGHT), CString(u"ctlpnl"));
    fileDialogs.Cancel();
    Click(IDC_BROWSE_RIGHT);
  });
  Run();
  ASSERT_EQ(fileDialogs.calls().size(), 3u);
  EXPECT_EQ(Call(2).initialDir, u"\\My Documents\\");
  EXPECT_EQ(Call(2).filters.at(0).description, kCplFirst);  // the extension stayed
}

}  // namespace
