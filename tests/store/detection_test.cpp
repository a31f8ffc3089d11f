// Which home screen a registry set-up selects, as the device's registry holds it.
#include "registry_fixture.h"
#include "store/softkey_store.h"
#include "tests/support/enabled_forms.h"

namespace {

const char kManila3dKey[] = "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n\n";
const char kManila2dKey[] = "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n\n";
const char k3dItem[] = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO 3D]\n";
const char k2dItem[] = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO]\n";

std::string Item(const char* key, const char* enabled) {
  std::string text = key;
  if (enabled) text += std::string("\"Enabled\"=") + enabled + "\n";
  return text + "\n";
}

struct DetectionCase {
  const char* name;
  std::string registry;
  HomeScreenMode mode;
  const char16_t* homeKeyPath;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

class DetectionTest : public RegistryFixture, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(DetectionTest, ChoosesModeAndHomeKey) {
  const DetectionCase& c = GetParam();
  MountRegistry(c.registry);
  DetectHomeScreen();
  EXPECT_EQ(CurrentHomeScreenMode(), c.mode);
  EXPECT_FALSE(appState.isManila3D && appState.isManila2D);
  EXPECT_EQ(CString(appState.homeKeyPath), CString(c.homeKeyPath));
}

const char16_t k3dHome[] = u"Software\\HTC\\Manila";
const char16_t k2dHome[] = u"Software\\HTC\\Manila2D\\Home";

INSTANTIATE_TEST_SUITE_P(
    Registry, DetectionTest,
    ::testing::Values(
        DetectionCase{"Empty", "", HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"ThreeDItemWithoutEnabled", std::string(kManila3dKey) + Item(k3dItem, nullptr), HomeScreenMode::Manila3D, k3dHome},
        DetectionCase{"ThreeDEnabledOne", std::string(kManila3dKey) + Item(k3dItem, "dword:00000001"), HomeScreenMode::Manila3D, k3dHome},
        DetectionCase{"ThreeDKeyWithoutItem", std::string(kManila3dKey), HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"ThreeDItemWithoutKey", Item(k3dItem, nullptr), HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"ThreeDOffTwoDOn",
                      std::string(kManila3dKey) + Item(k3dItem, "dword:00000000") + kManila2dKey + Item(k2dItem, "dword:00000001"),
                      HomeScreenMode::Manila2D, k2dHome},
        // Presence is the parent key: its Home key need not be there yet.
        DetectionCase{"TwoDParentKeyOnly",
                      std::string("[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D]\n\n") + Item(k2dItem, "dword:00000001"),
                      HomeScreenMode::Manila2D, k2dHome},
        DetectionCase{"TwoDOnlyWithoutEnabled", std::string(kManila2dKey) + Item(k2dItem, nullptr), HomeScreenMode::Manila2D, k2dHome},
        DetectionCase{"BothQualify",
                      std::string(kManila3dKey) + Item(k3dItem, nullptr) + kManila2dKey + Item(k2dItem, nullptr),
                      HomeScreenMode::Manila3D, k3dHome},
        DetectionCase{"TwoDItemWithoutKey", Item(k2dItem, "dword:00000001"), HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"TwoDEnabledTwo", std::string(kManila2dKey) + Item(k2dItem, "dword:00000002"), HomeScreenMode::TodayKeys, k3dHome},
        // The type of "Enabled" is not looked at: four bytes holding 1 enable,
        // a string "1" holds 0x31, and more than four bytes do not fit.
        DetectionCase{"EnabledBinaryOne", std::string(kManila2dKey) + Item(k2dItem, "hex:01,00,00,00"), HomeScreenMode::Manila2D, k2dHome},
        DetectionCase{"EnabledSingleByteOne", std::string(kManila2dKey) + Item(k2dItem, "hex:01"), HomeScreenMode::Manila2D, k2dHome},
        DetectionCase{"EnabledStringOne", std::string(kManila2dKey) + Item(k2dItem, "\"1\""), HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"EnabledFiveBytes", std::string(kManila2dKey) + Item(k2dItem, "hex:01,00,00,00,00"), HomeScreenMode::TodayKeys, k3dHome},
        DetectionCase{"EnabledEmptyBinary", std::string(kManila2dKey) + Item(k2dItem, "hex:"), HomeScreenMode::TodayKeys, k3dHome}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

// The same table the home screen's test runs: both read "Enabled" alike.
TEST_F(RegistryFixture, EachStoredFormOfEnabledAsTheHomeScreenTakesIt) {
  MountRegistry(std::string(kManila2dKey) + Item(k2dItem, nullptr));
  for (const EnabledForm& form : EnabledForms()) {
    SCOPED_TRACE(form.name);
    HKEY item = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\TouchFLO", 0, 0, &item), 0);
    ASSERT_EQ(StoreEnabled(item, form), 0);
    RegCloseKey(item);
    EXPECT_EQ(IsTouchFloEnabled(FALSE) != FALSE, form.enabled);
  }
}

TEST_F(RegistryFixture, DetectionOfThreeDSkipsTheTwoDTests) {
  // The 2D presence key is missing, so a 2D test would leave a failed open behind.
  MountRegistry(std::string(kManila3dKey) + Item(k3dItem, nullptr));
  DetectHomeScreen();
  EXPECT_TRUE(appState.isManila3D);
  EXPECT_EQ(appState.lastRegResult, ERROR_SUCCESS);
}

TEST_F(RegistryFixture, EnabledProbesLeaveTheOpenResult) {
  MountRegistry(std::string(kManila2dKey) + Item(k2dItem, "hex:01,00,00,00,00"));
  EXPECT_FALSE(IsTouchFloEnabled(FALSE));
  EXPECT_EQ(appState.lastRegResult, ERROR_SUCCESS);
  EXPECT_FALSE(IsTouchFloEnabled(TRUE));
  EXPECT_EQ(appState.lastRegResult, ERROR_FILE_NOT_FOUND);
}

// The "Enabled" probes use a type variable of their own: an "Enabled" stored as
// an expandable string leaves nothing behind for the writes, which, with no
// softkey value read, store REG_SZ.
TEST_F(RegistryFixture, EnabledProbeLeavesNoTypeForTheWrites) {
  MountRegistry(std::string(kManila2dKey) + Item(k2dItem, "hex(2):01,00,00,00"));
  DetectHomeScreen();
  ASSERT_EQ(CurrentHomeScreenMode(), HomeScreenMode::Manila2D);
  LoadCurrentSoftkeys();
  EXPECT_EQ(appState.valueType, static_cast<DWORD>(REG_SZ));
  EXPECT_TRUE(WriteSoftkeyLabel(kLeftSoftkey, CString(u"Hi")));
  auto label = ReadBack(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", u"SK1");
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(label->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(label->bytes, StringBytes(u"Hi"));
}

}  // namespace
