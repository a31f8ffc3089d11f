// Writing and resetting softkeys, checked in the registry file as a fresh mount
// sees it: exact types and bytes, companions, and writes that fail for real.
#include "registry_fixture.h"
#include "store/softkey_store.h"

namespace {

const char16_t kManila3d[] = u"Software\\HTC\\Manila";
const char16_t kManila2d[] = u"Software\\HTC\\Manila2D\\Home";
const char16_t kLeftToday[] = u"Software\\Microsoft\\Today\\Keys\\112";
const char16_t kRightToday[] = u"Software\\Microsoft\\Today\\Keys\\113";
const char16_t kLauncher[] = u"\\Program Files\\Trovik\\OpenShortcut.exe";

void UseManila3d() {
  appState.isManila3D = TRUE;
  appState.homeKeyPath = appState.manilaKeyPath;
}

void UseManila2d() {
  appState.isManila2D = TRUE;
  appState.homeKeyPath = appState.manila2dKeyPath;
}

void ExpectString(const std::optional<StoredValue>& value, std::u16string_view text, DWORD type = REG_SZ) {
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, type);
  EXPECT_EQ(value->bytes, StringBytes(text));
}

TEST_F(RegistryFixture, TodayWritesGoToTheSoftkeysOwnKey) {
  MountRegistry("");
  EXPECT_TRUE(WriteSoftkeyLabel(kLeftSoftkey, CString(u"  Notes\\")));
  EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\Windows\\notes.exe\\")));
  EXPECT_TRUE(WriteSoftkeyLabel(kRightSoftkey, CString()));
  // Stored unchanged: no trimming, no backslash handling; empty is 2 bytes.
  ExpectString(ReadBack(HKEY_CURRENT_USER, kLeftToday, nullptr), u"  Notes\\");
  ExpectString(ReadBack(HKEY_CURRENT_USER, kLeftToday, u"Open"), u"\\Windows\\notes.exe\\");
  ExpectString(ReadBack(HKEY_CURRENT_USER, kRightToday, nullptr), u"");
  EXPECT_FALSE(ReadBack(HKEY_CURRENT_USER, kRightToday, u"Open").has_value());
}

TEST_F(RegistryFixture, ManilaThreeDTargetEmptiesItsArguments) {
  MountRegistry(
      "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n\"HomeLSKArguments\"=\"-old\"\n\"HomeRSKArguments\"=\"-keep\"\n\n");
  UseManila3d();
  EXPECT_TRUE(WriteSoftkeyLabel(kLeftSoftkey, CString(u"Calc")));
  EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\Windows\\calc.exe")));
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKText"), u"Calc");
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKPath"), u"\\Windows\\calc.exe");
  auto arguments = ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKArguments");
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(arguments->type, static_cast<DWORD>(REG_SZ));
  EXPECT_TRUE(arguments->bytes.empty());
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKArguments"), u"-keep");
}

TEST_F(RegistryFixture, ManilaTwoDTargetSetsTheLauncherEvenWhenTheTargetFails) {
  MountRegistry("[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\"SK2CmdParam\"=\"old\"\n\n");
  UseManila2d();
  // The key exists, so the first mutation is the target's own value.
  host::registry::FailMutation(1);
  EXPECT_FALSE(WriteSoftkeyTarget(kRightSoftkey, CString(u"\\Windows\\tmail.exe")));
  EXPECT_NE(appState.lastRegResult, ERROR_SUCCESS);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK2CmdParam"), u"old");
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK2Cmd"), kLauncher);
}

TEST_F(RegistryFixture, CompanionFailureDoesNotFailTheTarget) {
  MountRegistry("[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\n");
  UseManila2d();
  host::registry::FailMutation(2);
  EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\x.lnk")));
  EXPECT_EQ(appState.lastRegResult, ERROR_SUCCESS);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1CmdParam"), u"\\x.lnk");
  EXPECT_FALSE(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1Cmd").has_value());
}

TEST_F(RegistryFixture, WritesTakeTheTypeTheReadsFound) {
  MountRegistry("");
  UseManila3d();
  appState.valueType = REG_EXPAND_SZ;
  EXPECT_TRUE(WriteSoftkeyLabel(kRightSoftkey, CString(u"R")));
  EXPECT_TRUE(WriteSoftkeyTarget(kRightSoftkey, CString(u"\\r.exe")));
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKText"), u"R", REG_EXPAND_SZ);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKPath"), u"\\r.exe", REG_EXPAND_SZ);
  auto arguments = ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKArguments");
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(arguments->type, static_cast<DWORD>(REG_EXPAND_SZ));
}

TEST_F(RegistryFixture, ManilaWriteOfAnotherCodeTouchesNothing) {
  MountRegistry("");
  UseManila2d();
  appState.lastRegResult = 0x5EED;
  EXPECT_FALSE(WriteSoftkeyLabel(111, CString(u"x")));
  EXPECT_FALSE(WriteSoftkeyTarget(114, CString(u"x")));
  EXPECT_EQ(appState.lastRegResult, 0x5EED);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kManila2d));
}

TEST_F(RegistryFixture, ReadOnlyRegistryFailsTheCreateAndWritesNothing) {
  MountRegistry("");
  MakeFileReadOnly();
  EXPECT_FALSE(WriteSoftkeyLabel(kLeftSoftkey, CString(u"x")));
  EXPECT_NE(appState.lastRegResult, ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kLeftToday));
}

TEST_F(RegistryFixture, TodayResetRemovesTheWholeKeyOnce) {
  MountRegistry(
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys]\n\"Other\"=\"x\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n@=\"L\"\n\"Open\"=\"\\\\l.exe\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\113]\n@=\"R\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\113\\Deeper]\n\n");
  EXPECT_TRUE(ResetSoftkeys());
  EXPECT_EQ(appState.lastRegResult, ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Microsoft\\Today\\Keys"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Microsoft\\Today"));

  EXPECT_FALSE(ResetSoftkeys());
  EXPECT_NE(appState.lastRegResult, ERROR_SUCCESS);

  // A write afterwards makes the keys again.
  EXPECT_TRUE(WriteSoftkeyTarget(kRightSoftkey, CString(u"\\r.lnk")));
  ExpectString(ReadBack(HKEY_CURRENT_USER, kRightToday, u"Open"), u"\\r.lnk");
}

TEST_F(RegistryFixture, ManilaResetMakesAllFourWritesWhenOneFails) {
  MountRegistry(
      "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n\"HomeLSKText\"=\"L\"\n\"HomeLSKPath\"=\"\\\\l.exe\"\n"
      "\"HomeRSKText\"=\"R\"\n\"HomeRSKPath\"=\"\\\\r.exe\"\n\"HomeRSKArguments\"=\"-a\"\n\n");
  UseManila3d();
  // Mutations in order: left label, left target, its companion, right label,
  // right target, its companion. The right target fails.
  host::registry::FailMutation(5);
  EXPECT_FALSE(ResetSoftkeys());
  EXPECT_NE(appState.lastRegResult, ERROR_SUCCESS);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKText"), u"");
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKPath"), u"");
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKText"), u"");
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKPath"), u"\\r.exe");
  auto arguments = ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeRSKArguments");
  ASSERT_TRUE(arguments.has_value());
  EXPECT_TRUE(arguments->bytes.empty());
}

TEST_F(RegistryFixture, ManilaTwoDResetLeavesTheLauncherInPlace) {
  MountRegistry("[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\"SK1\"=\"L\"\n\"SK2CmdParam\"=\"\\\\r\"\n\n");
  UseManila2d();
  EXPECT_TRUE(ResetSoftkeys());
  for (const char16_t* name : {u"SK1", u"SK1CmdParam", u"SK2", u"SK2CmdParam"}) {
    ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, name), u"");
  }
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1Cmd"), kLauncher);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK2Cmd"), kLauncher);
}

// What the reads found stays in valueType; a write passes REG_EXPAND_SZ when
// that was found and REG_SZ for any other type, so a label never lands as a
// DWORD, a multi-string or a binary the home screen cannot read.
TEST_F(RegistryFixture, WritesStoreAStringTypeWhateverTheReadsFound) {
  struct Case {
    const char* stored;
    DWORD found, written;
  } cases[] = {
      {"dword:00000005", REG_DWORD, REG_SZ},
      {"hex(7):41,00,00,00,00,00", REG_MULTI_SZ, REG_SZ},
      {"hex:41,00", REG_BINARY, REG_SZ},
      {"hex(2):41,00,00,00", REG_EXPAND_SZ, REG_EXPAND_SZ},
      {"\"A\"", REG_SZ, REG_SZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ResetAppState();
    MountRegistry(std::string("[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n@=") + c.stored + "\n\n");
    LoadCurrentSoftkeys();
    EXPECT_EQ(appState.valueType, c.found);
    EXPECT_TRUE(WriteSoftkeyLabel(kLeftSoftkey, CString(u"Hi")));
    EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\x.exe")));
    EXPECT_EQ(appState.valueType, c.found);
    ExpectString(ReadBack(HKEY_CURRENT_USER, kLeftToday, nullptr), u"Hi", c.written);
    ExpectString(ReadBack(HKEY_CURRENT_USER, kLeftToday, u"Open"), u"\\x.exe", c.written);
  }
}

// The companions take the written type too: the launcher path keeps an
// expandable string's type, the empty Arguments value becomes a string.
TEST_F(RegistryFixture, CompanionsTakeTheWrittenType) {
  MountRegistry("");
  UseManila2d();
  appState.valueType = REG_EXPAND_SZ;
  EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\x.lnk")));
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1Cmd"), kLauncher, REG_EXPAND_SZ);

  ResetAppState();
  UseManila3d();
  appState.valueType = REG_DWORD;
  EXPECT_TRUE(WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\x.lnk")));
  auto arguments = ReadBack(HKEY_LOCAL_MACHINE, kManila3d, u"HomeLSKArguments");
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(arguments->type, static_cast<DWORD>(REG_SZ));
  EXPECT_TRUE(arguments->bytes.empty());
}

TEST_F(RegistryFixture, ManilaTwoDResetMakesTheOtherThreeWhenTheFirstFails) {
  MountRegistry(
      "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\"SK1\"=\"L\"\n\"SK1CmdParam\"=\"\\\\l\"\n"
      "\"SK2\"=\"R\"\n\"SK2CmdParam\"=\"\\\\r\"\n\n");
  UseManila2d();
  host::registry::FailMutation(1);  // the left label
  EXPECT_FALSE(ResetSoftkeys());
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1"), u"L");
  for (const char16_t* name : {u"SK1CmdParam", u"SK2", u"SK2CmdParam"}) {
    ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, name), u"");
  }
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK1Cmd"), kLauncher);
  ExpectString(ReadBack(HKEY_LOCAL_MACHINE, kManila2d, u"SK2Cmd"), kLauncher);
}

// Each home screen's whole round, with values missing, probes failing and
// writes failing on the way: every key the store opened or created is closed.
TEST_F(RegistryFixture, EveryKeyTheStoreOpensIsClosed) {
  struct Case {
    const char* name;
    std::string registry;
  } cases[] = {
      {"today without keys", ""},
      {"today",
       "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n@=\"L\"\n\n"
       "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\113]\n\"Open\"=\"\\\\r\"\n\n"},
      {"touchflo",
       "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\"SK1\"=\"L\"\n\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO]\n\n"},
      {"touchflo 3d",
       "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n\"HomeRSKPath\"=\"\\\\r\"\n\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO 3D]\n\"Enabled\"=dword:00000001\n\n"},
      {"touchflo 3d off, touchflo on",
       "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO 3D]\n\"Enabled\"=dword:00000000\n\n"
       "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D]\n\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO]\n\"Enabled\"=hex:01,00,00,00,00\n\n"},
  };
  for (const Case& c : cases) {
    for (int failing : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", failing mutation " + std::to_string(failing));
      ResetAppState();
      MountRegistry(c.registry);
      const size_t before = host::registry::OpenKeyCount();
      DetectHomeScreen();
      LoadCurrentSoftkeys();
      host::registry::FailMutation(failing);
      WriteSoftkeyLabel(kLeftSoftkey, CString(u"L"));
      WriteSoftkeyTarget(kLeftSoftkey, CString(u"\\l"));
      WriteSoftkeyLabel(kRightSoftkey, CString(u"R"));
      WriteSoftkeyTarget(kRightSoftkey, CString(u"\\r"));
      ReadSoftkeyLabel(kRightSoftkey);
      ResetSoftkeys();
      ResetSoftkeys();
      EXPECT_EQ(host::registry::OpenKeyCount(), before);
    }
  }
}

}  // namespace
