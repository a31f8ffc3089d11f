// A recording of changes (what a package of them would do) and one change
// made of several calls: memory holds them, the file gets them once or never.
#include "registry_fixture.h"

namespace regtest {
namespace {

using host::registry::RecordedChange;

const char kBody[] =
    "[HKEY_CURRENT_USER\\App]\n"
    "\"Label\"=\"old\"\n"
    "\"Other\"=dword:00000001\n"
    "\n";

class ChangeTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kBody);
    original_ = ReadRaw();
  }
  void TearDown() override {
    host::registry::TakeRecording();
    host::registry::EndChange(false);
    RegistryTest::TearDown();
  }
  std::string original_;
};

TEST_F(ChangeTest, ARecordingKeepsEachSetAndRemovalAndWritesNothing) {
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

TEST_F(ChangeTest, OneChangeOfSeveralCallsIsWrittenOnceOrNotAtAll) {
  // Committed: nothing reaches the file before the end, then all of it.
  ASSERT_EQ(host::registry::BeginChange(), ERROR_SUCCESS);
  EXPECT_EQ(host::registry::BeginChange(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"one")), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"App"), ERROR_SUCCESS);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"Next", u"Label", REG_SZ, StringBytes(u"two")), ERROR_SUCCESS);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(host::registry::EndChange(true), ERROR_SUCCESS);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Next", u"Label").bytes, StringBytes(u"two"));
  const std::string committed = ReadRaw();

  // Abandoned, or failing at its one write: memory and file as they were.
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "failed write" : "abandoned");
    ASSERT_EQ(host::registry::BeginChange(), ERROR_SUCCESS);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"Next", u"Label", REG_SZ, StringBytes(u"three")), ERROR_SUCCESS);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"More", u"X", REG_DWORD, Bytes({1, 0, 0, 0})), ERROR_SUCCESS);
    if (commit) host::registry::FailMutation(1);
    EXPECT_EQ(host::registry::EndChange(commit), commit ? ERROR_DISK_FULL : ERROR_SUCCESS);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Next", u"Label").bytes, StringBytes(u"two"));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"More", u"X").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadRaw(), committed);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>());
  }
  EXPECT_EQ(host::registry::EndChange(true), ERROR_INVALID_FUNCTION);  // none open
}

}  // namespace
}  // namespace regtest
