// The installer's Apply on a real registry file: every setting of a package
// or none, whichever of its writes fails, the last save too.
#include "installer/host_installer.h"
#include "tests/registry/registry_fixture.h"

#include <gtest/gtest.h>

namespace {

using regtest::StringBytes;

// Applies two settings from a provisioning document, one changing a string and one adding an
// integer under a new key, to a freshly mounted registry. Failures are armed inside the registry
// before Apply and disarmed after it, then the file and the queried values are compared with the
// earlier state. A last Apply with nothing armed shows that the same settings do go through.
class ApplyTest : public regtest::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText("[HKEY_CURRENT_USER\\Software\\Kept]\n\"Old\"=\"old\"\n\n");
    std::string error;
    ASSERT_TRUE(host::installer::ReadDocument(
        "<wap-provisioningdoc><characteristic type=\"Registry\">"
        "<characteristic type=\"HKCU\\Software\\Kept\"><parm name=\"Old\" value=\"new\" datatype=\"string\"/>"
        "</characteristic><characteristic type=\"HKLM\\Software\\Added\">"
        "<parm name=\"N\" value=\"7\" datatype=\"integer\"/></characteristic>"
        "</characteristic></wap-provisioningdoc>",
        settings_, error))
        << error;
  }

  void TearDown() override {
    // Disarmed before the base teardown, so that a failure still armed cannot strike there.
    host::registry::FailChangeEnd(0);
    RegistryTest::TearDown();
  }

  std::vector<host::installer::Setting> settings_;
};

TEST_F(ApplyTest, AFailedWriteOrFinalSaveLeavesTheRegistryAsItWas) {
  struct Case {
    const char* name;
    void (*arm)();
    LONG result;
  } cases[] = {
      {"the second write meets a full disk", [] { host::registry::FailMutation(2); }, ERROR_DISK_FULL},
      {"the save at the end fails", [] { host::registry::FailChangeEnd(1); }, ERROR_WRITE_FAULT},
  };
  const std::string before = ReadRaw();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm();
    EXPECT_EQ(host::installer::Apply(settings_), c.result);
    // Both are reset whichever was armed, so the next case meets only its own failure.
    host::registry::FailMutation(0);
    host::registry::FailChangeEnd(0);
    EXPECT_EQ(ReadRaw(), before);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Kept", u"Old").bytes, StringBytes(u"old"));
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Added", u"N").result, ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(host::installer::Apply(settings_), ERROR_SUCCESS);
  // Remounting first makes the queries show what reached the file.
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Software\\Kept", u"Old").bytes, StringBytes(u"new"));
  // The integer 7 is stored as four bytes, lowest first.
  EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Added", u"N").bytes, regtest::Bytes({7, 0, 0, 0}));
}

}  // namespace
