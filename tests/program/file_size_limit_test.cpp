// Apply on a device whose file-size limit the registry file cannot grow past:
// the program reports the failed remap and ends normally, the registry whole
// with what did fit.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

class FileSizeLimitTest : public ProgramFixture {
 protected:
  std::string RegistryBytes() {
    std::ifstream in(image_ / "registry.reg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(FileSizeLimitTest, ApplyPastTheLimitShowsTheFailureAndEndsNormally) {
  MakeDevice("today");
  const std::string before = RegistryBytes();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal keeps its default action, which would end the process.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    Then([&] {
      fileDialogs.Choose(u"\\Windows\\calc.exe");
      Click(IDC_BROWSE_LEFT);
      Type(IDC_LABEL_LEFT, std::u16string(200, u'L'));
      Click(IDC_APPLY_LEFT);
    });
    Run();
    if (frontEnd.StepsRun() != 1u) _exit(11);
    const auto& boxes = frontEnd.Boxes();
    if (boxes.size() != 1u) _exit(12);
    if (boxes[0].text != u"Failed to remap left softkey.") _exit(13);
    if (boxes[0].type != static_cast<UINT>(MB_ICONEXCLAMATION)) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The label did not fit; the target, shorter than the one it replaced, did.
  const char16_t kKey[] = u"Software\\Microsoft\\Today\\Keys\\112";
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, kKey, nullptr), u"Calendar");
  EXPECT_EQ(StoredString(HKEY_CURRENT_USER, kKey, u"Open"), u"\\Windows\\calc.exe");
  for (const auto& entry : std::filesystem::directory_iterator(image_)) {
    EXPECT_EQ(entry.path().filename().string().find("registry.reg.tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
