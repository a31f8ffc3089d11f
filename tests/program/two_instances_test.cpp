// Two instances of the program on one device, each applying the left softkey
// at the same moment: each Apply is one change of the registry, so the softkey
// ends with one instance's label and target, on every home screen.
#include <sys/wait.h>
#include <unistd.h>

#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

struct Screen {
  const char* profile;
  HKEY root;
  const char16_t* key;
  const char16_t* label;  // nullptr: the key's default value
  const char16_t* target;
};

const Screen kScreens[] = {
    {"today", HKEY_CURRENT_USER, u"Software\\Microsoft\\Today\\Keys\\112", nullptr, u"Open"},
    {"touchflo", HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", u"SK1", u"SK1CmdParam"},
    {"touchflo3d", HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila", u"HomeLSKText", u"HomeLSKPath"},
};

class TwoInstancesTest : public ProgramFixture {
 protected:
  // One instance: browses to `name`.exe, types `name` as the label, says it is
  // ready and applies when told to. Its exit status says whether it reported
  // success.
  pid_t Instance(const std::u16string& name, int ready, int go) {
    pid_t child = fork();
    if (child != 0) return child;
    Then([&] {
      const std::u16string target = u"\\Windows\\" + name + u".exe";
      fileDialogs.Choose(target.c_str());
      Click(IDC_BROWSE_LEFT);
      Type(IDC_LABEL_LEFT, name);
      char byte = 'r';
      if (write(ready, &byte, 1) != 1 || read(go, &byte, 1) != 1) _exit(20);
      Click(IDC_APPLY_LEFT);
    });
    Run();
    for (const auto& box : frontEnd.Boxes()) {
      if (box.text == u"Failed to remap left softkey.") _exit(1);
    }
    _exit(frontEnd.StepsRun() == 1u ? 0 : 2);
  }
};

TEST_F(TwoInstancesTest, ApplyingAtOnceEndsWithOneInstancesLabelAndTarget) {
  constexpr int kRounds = 60;
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.profile);
    MakeDevice(screen.profile);
    // The files the two instances browse to.
    for (int n = 0; n < kRounds; ++n) {
      for (const char* who : {"A", "B"}) std::ofstream(HostPath(u"\\Windows") / (who + std::to_string(n) + ".exe"));
    }
    for (int n = 0; n < kRounds; ++n) {
      int ready[2], go[2];
      ASSERT_EQ(pipe(ready), 0);
      ASSERT_EQ(pipe(go), 0);
      std::vector<pid_t> instances;
      for (const char* who : {"A", "B"}) instances.push_back(Instance(host::ToUtf16(who + std::to_string(n)), ready[1], go[0]));
      char byte;
      for (size_t i = 0; i < instances.size(); ++i) ASSERT_EQ(read(ready[0], &byte, 1), 1);
      ASSERT_EQ(write(go[1], "gg", 2), 2);
      for (pid_t instance : instances) {
        int status = 0;
        ASSERT_EQ(waitpid(instance, &status, 0), instance);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << n << ": status " << status;
      }
      for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
      const std::optional<std::u16string> label = StoredString(screen.root, screen.key, screen.label);
      const std::optional<std::u16string> target = StoredString(screen.root, screen.key, screen.target);
      ASSERT_TRUE(label && target);
      const bool fromA = *label == host::ToUtf16("A" + std::to_string(n));
      const bool fromB = *label == host::ToUtf16("B" + std::to_string(n));
      EXPECT_TRUE(fromA || fromB) << "round " << n << ": label " << host::ToUtf8(*label);
      EXPECT_EQ(*target, u"\\Windows\\" + *label + u".exe") << "round " << n;
    }
    host::image::UnmountImage();
    std::filesystem::remove_all(root_);
    root_.clear();
  }
}

}  // namespace
