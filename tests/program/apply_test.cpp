// Apply, driven as a user would: browse to a target, type a label, click
// Apply; then the registry file read back as the device keeps it.
#include <fstream>
#include <iterator>

#include "resources/resource.h"
#include "store/home_screen.h"
#include "tests/support/program_fixture.h"

namespace {

struct Place {
  HKEY root;
  const char16_t* key;
  const char16_t* label;  // nullptr: the key's default value
  const char16_t* target;
};

struct ApplyCase {
  const char* profile;
  SoftkeyId softkey;
  Place place;
  const char16_t* companion;        // nullptr when none
  const char16_t* companionText;    // nullptr: present with zero bytes
};

void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.profile << "/" << c.softkey; }

int LabelField(SoftkeyId softkey) { return softkey == 112 ? IDC_LABEL_LEFT : IDC_LABEL_RIGHT; }
int BrowseButton(SoftkeyId softkey) { return softkey == 112 ? IDC_BROWSE_LEFT : IDC_BROWSE_RIGHT; }
int ApplyButton(SoftkeyId softkey) { return softkey == 112 ? IDC_APPLY_LEFT : IDC_APPLY_RIGHT; }
const char16_t* DoneText(SoftkeyId softkey) {
  return softkey == 112 ? u"Left softkey has been remapped successfully." : u"Right softkey has been remapped successfully.";
}
const char16_t* FailedText(SoftkeyId softkey) {
  return softkey == 112 ? u"Failed to remap left softkey." : u"Failed to remap right softkey.";
}

class ApplyTest : public ProgramFixture, public ::testing::WithParamInterface<ApplyCase> {
 protected:
  // Browses the softkey's row to calc, renames its label and applies.
  void BrowseTypeApply(SoftkeyId softkey, const std::u16string& label) {
    fileDialogs.Choose(u"\\Windows\\calc.exe");
    Click(BrowseButton(softkey));
    Type(LabelField(softkey), label);
    Click(ApplyButton(softkey));
  }
};

TEST_P(ApplyTest, StoresBothValuesAndReports) {
  const ApplyCase& c = GetParam();
  MakeDevice(c.profile);
  host::registry::ClearFlushedKeys();
  const bool manila = std::string(c.profile) != "today";
  Then([&] { BrowseTypeApply(c.softkey, u"  My Calc "); });
  Then([&] {
    if (manila) {
      ASSERT_EQ(frontEnd.Boxes().size(), 1u);
      EXPECT_EQ(frontEnd.Boxes()[0].text, DoneText(c.softkey));
      EXPECT_EQ(frontEnd.Boxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
      // The refresh ran under the wait cursor, before the box.
      ASSERT_EQ(frontEnd.WaitCursorSpans().size(), 1u);
      EXPECT_EQ(frontEnd.WaitCursorSpans()[0].boxesAtEnd, 0u);
      EXPECT_TRUE(Bubbles().empty());
    } else {
      EXPECT_TRUE(frontEnd.Boxes().empty());
      EXPECT_TRUE(frontEnd.WaitCursorSpans().empty());
      ASSERT_EQ(Bubbles().size(), 1u);
      EXPECT_EQ(Bubbles()[0].html, std::u16string(u"<html><body>") + DoneText(c.softkey) + u"</body></html>");
    }
    // Apply leaves the fields as the user made them.
    EXPECT_EQ(Text(LabelField(c.softkey)), CString(u"  My Calc "));
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);

  // Stored exactly as typed, as a string with its terminating zero.
  EXPECT_EQ(StoredString(c.place.root, c.place.key, c.place.label), u"  My Calc ");
  EXPECT_EQ(StoredString(c.place.root, c.place.key, c.place.target), u"\\Windows\\calc.exe");
  EXPECT_EQ(Stored(c.place.root, c.place.key, c.place.target)->first, static_cast<DWORD>(REG_SZ));
  if (c.companion) {
    auto companion = Stored(c.place.root, c.place.key, c.companion);
    ASSERT_TRUE(companion.has_value());
    if (c.companionText) EXPECT_EQ(StoredString(c.place.root, c.place.key, c.companion), c.companionText);
    else EXPECT_TRUE(companion->second.empty());
  }

  // What the user is told is saved is flushed: the current user always, and
  // the machine's root where the TouchFLO values live.
  std::vector<HKEY> expected = {HKEY_CURRENT_USER};
  if (manila) expected.push_back(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(host::registry::FlushedKeys(), expected);
}

const char16_t kToday112[] = u"Software\\Microsoft\\Today\\Keys\\112";
const char16_t kToday113[] = u"Software\\Microsoft\\Today\\Keys\\113";
const char16_t kManila[] = u"Software\\HTC\\Manila";
const char16_t kManila2d[] = u"Software\\HTC\\Manila2D\\Home";
const char16_t kLauncher[] = u"\\Program Files\\Trovik\\OpenShortcut.exe";

INSTANTIATE_TEST_SUITE_P(
    HomeScreens, ApplyTest,
    ::testing::Values(
        ApplyCase{"today", 112, {HKEY_CURRENT_USER, kToday112, nullptr, u"Open"}, nullptr, nullptr},
        ApplyCase{"today", 113, {HKEY_CURRENT_USER, kToday113, nullptr, u"Open"}, nullptr, nullptr},
        ApplyCase{"touchflo", 112, {HKEY_LOCAL_MACHINE, kManila2d, u"SK1", u"SK1CmdParam"}, u"SK1Cmd", kLauncher},
        ApplyCase{"touchflo", 113, {HKEY_LOCAL_MACHINE, kManila2d, u"SK2", u"SK2CmdParam"}, u"SK2Cmd", kLauncher},
        ApplyCase{"touchflo3d", 112, {HKEY_LOCAL_MACHINE, kManila, u"HomeLSKText", u"HomeLSKPath"}, u"HomeLSKArguments", nullptr},
        ApplyCase{"touchflo3d", 113, {HKEY_LOCAL_MACHINE, kManila, u"HomeRSKText", u"HomeRSKPath"}, u"HomeRSKArguments", nullptr}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) {
      return std::string(info.param.profile) + "_" + std::to_string(info.param.softkey);
    });

// What a failed Apply shows and leaves, for either softkey.
struct FailureCase {
  const char* name;
  bool emptyLabel;
  bool emptyTarget;
  int failMutation;  // 0: none; the Today keys exist, so mutation 1 is the label, 2 the target
  bool readOnly;
  bool labelStored;
  bool targetStored;
  bool invalidFields;
  bool saveFails = false;  // both writes succeed, the change's one save fails
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ApplyFailureTest : public ProgramFixture,
                         public ::testing::WithParamInterface<std::tuple<FailureCase, SoftkeyId>> {};

TEST_P(ApplyFailureTest, ReportsAndKeepsWhatWasStored) {
  const auto& [c, softkey] = GetParam();
  MakeDevice("today");
  const char16_t* key = softkey == 112 ? kToday112 : kToday113;
  const std::u16string oldLabel = *StoredString(HKEY_CURRENT_USER, key, nullptr);
  const std::u16string oldTarget = *StoredString(HKEY_CURRENT_USER, key, u"Open");
  host::registry::ClearFlushedKeys();
  Then([&] {
    if (c.emptyTarget) SetDlgItemTextW(Dialog(), softkey == 112 ? IDC_TARGET_LEFT : IDC_TARGET_RIGHT, u"");
    if (!c.emptyTarget) {
      fileDialogs.Choose(u"\\Windows\\calc.exe");
      Click(BrowseButton(softkey));
    }
    if (c.emptyLabel) SetDlgItemTextW(Dialog(), LabelField(softkey), u"");
    else Type(LabelField(softkey), u"New");
    if (c.failMutation) host::registry::FailMutation(c.failMutation);
    if (c.saveFails) host::registry::FailChangeEnd(1);
    if (c.readOnly) std::filesystem::permissions(image_ / "registry.reg", std::filesystem::perms::owner_read);
    Click(ApplyButton(softkey));
    host::registry::FailMutation(0);
    host::registry::FailChangeEnd(0);
    std::filesystem::permissions(image_ / "registry.reg", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  EXPECT_EQ(frontEnd.Boxes()[0].text, c.invalidFields ? u"Invalid text found in at least one of the fields." : FailedText(softkey));
  EXPECT_EQ(frontEnd.Boxes()[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_TRUE(Bubbles().empty());
  EXPECT_TRUE(host::registry::FlushedKeys().empty());
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, key, nullptr), c.labelStored ? u"New" : oldLabel);
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, key, u"Open"), c.targetStored ? u"\\Windows\\calc.exe" : oldTarget);
  // The save's failure is the last registry result, which the command line
  // gives as the reason.
  if (c.saveFails) {
    EXPECT_EQ(appState.lastRegResult, ERROR_WRITE_FAULT);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ApplyFailureTest,
    ::testing::Combine(::testing::Values(FailureCase{"EmptyLabel", true, false, 0, false, false, false, true},
                                         FailureCase{"EmptyTarget", false, true, 0, false, false, false, true},
                                         FailureCase{"LabelWriteFails", false, false, 1, false, false, true, false},
                                         FailureCase{"TargetWriteFails", false, false, 2, false, true, false, false},
                                         FailureCase{"BothFail", false, false, 0, true, false, false, false},
                                         FailureCase{"SaveFails", false, false, 0, false, false, false, false, true}),
                       ::testing::Values(112, 113)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)); });

// A text that the file cannot hold (a REGEDIT4 file is in Windows-1252, which
// has no omega) is refused with the whole Apply, whichever of the two it is:
// the other text, a key made for it and a companion are not stored either,
// and the file stays byte for byte as it was.
class RefusedTextTest : public ProgramFixture, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
 protected:
  // The image's registry rewritten as the older editor keeps it.
  void MakeRegistryRegedit4() {
    host::image::UnmountImage();
    const std::filesystem::path file = image_ / "registry.reg";
    std::ifstream in(file, std::ios::binary);
    const std::string utf16((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(utf16.substr(0, 2), "\xFF\xFE");
    std::string text;
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
      ASSERT_EQ(utf16[i + 1], 0) << "not ASCII at " << i;
      text += utf16[i];
    }
    const std::string header = "Windows Registry Editor Version 5.00";
    ASSERT_EQ(text.compare(0, header.size(), header), 0);
    text.replace(0, header.size(), "REGEDIT4");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::string error;
    ASSERT_TRUE(host::image::MountImage(image_, error)) << error;
  }

  std::string RegistryBytes() const {
    std::ifstream in(image_ / "registry.reg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_P(RefusedTextTest, ApplyOfATextTheFileCannotHoldLeavesTheFileByteForByte) {
  const auto& [profile, labelRefused] = GetParam();
  MakeDevice(profile);
  // On the Today screen the softkey's own key is made by the write too.
  if (std::string(profile) == "today") {
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Today\\Keys\\112"), ERROR_SUCCESS);
  }
  MakeRegistryRegedit4();
  const std::string before = RegistryBytes();
  host::registry::ClearFlushedKeys();
  Then([&] {
    SetDlgItemTextW(Dialog(), IDC_TARGET_LEFT, labelRefused ? u"\\Windows\\ok.exe" : u"\\Windows\\\u03A9.exe");
    Type(IDC_LABEL_LEFT, labelRefused ? u"\u03A9" : u"ok");
    Click(IDC_APPLY_LEFT);
  });
  Run();
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  EXPECT_EQ(frontEnd.Boxes()[0].text, u"Failed to remap left softkey.");
  EXPECT_TRUE(host::registry::FlushedKeys().empty());
  EXPECT_EQ(RegistryBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(HomeScreens, RefusedTextTest,
                         ::testing::Combine(::testing::Values("today", "touchflo", "touchflo3d"), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_LabelRefused" : "_TargetRefused");
                         });

TEST_F(ProgramFixture, LabelOfBlanksIsAppliedWithItsBlanks) {
  MakeDevice("today");
  Then([&] {
    Type(IDC_LABEL_RIGHT, u"   ");
    Click(IDC_APPLY_RIGHT);
  });
  Run();
  EXPECT_TRUE(frontEnd.Boxes().empty());
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, kToday113, nullptr), u"   ");
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, kToday113, u"Open"), u"\\Windows\\Start Menu\\Contacts.lnk");
}

}  // namespace
