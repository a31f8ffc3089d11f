// A recording of changes (what a package of them would do): memory holds
// them, and the file never gets them.
#include "registry_fixture.h"

namespace regtest {
namespace {

using host::registry::RecordedChange;

const char kBody[] =
    "[HKEY_CURRENT_USER\\App]\n"
    "\"Label\"=\"old\"\n"
    "\"Other\"=dword:00000001\n"
    "\n";

class RecordingTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kBody);
    original_ = ReadRaw();
  }
  void TearDown() override {
    host::registry::TakeRecording();
    RegistryTest::TearDown();
  }
  std::string original_;
};

TEST_F(RecordingTest, ARecordingKeepsEachSetAndRemovalAndWritesNothing) {
  host::registry::StartRecording();
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new")), ERROR_SUCCESS);
  EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, u"New\\Key", u"", REG_EXPAND_SZ, {}), ERROR_SUCCESS);
  HKEY app = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"App", 0, 0, &app), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(app, u"Other"), ERROR_SUCCESS);
  RegCloseKey(app);
  // Recorded although there is nothing to remove here.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Missing\\Key"), ERROR_FILE_NOT_FOUND);
  // What the calls made is what later reads see, as Apply's own reads would.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Other").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadRaw(), original_);

  const std::vector<RecordedChange> changes = host::registry::TakeRecording();
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].kind, RecordedChange::kSetValue);
  EXPECT_EQ(changes[0].root, HKEY_CURRENT_USER);
  EXPECT_EQ(changes[0].key, (std::vector<std::u16string>{u"App"}));
  EXPECT_EQ(changes[0].name, u"Label");
  EXPECT_EQ(changes[0].type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(changes[0].data, StringBytes(u"new"));
  EXPECT_EQ(changes[1].root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(changes[1].key, (std::vector<std::u16string>{u"New", u"Key"}));
  EXPECT_EQ(changes[1].name, u"");
  EXPECT_EQ(changes[1].type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_TRUE(changes[1].data.empty());
  EXPECT_EQ(changes[2].kind, RecordedChange::kDeleteValue);
  EXPECT_EQ(changes[2].name, u"Other");
  EXPECT_EQ(changes[3].kind, RecordedChange::kDeleteKey);
  EXPECT_EQ(changes[3].key, (std::vector<std::u16string>{u"Missing", u"Key"}));

  // Ended, memory holds the file's contents again and changes are stored.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"old"));
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"New\\Key", u"").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"stored")), ERROR_SUCCESS);
  EXPECT_TRUE(host::registry::TakeRecording().empty());
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"stored"));
}

}  // namespace
}  // namespace regtest
