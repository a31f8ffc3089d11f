// The files the registry keeps beside its own: links planted under their
// names, things that are not regular files, and temporary files left behind.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "registry_fixture.h"

namespace regtest {
namespace {

constexpr char kBody[] = "[HKEY_CURRENT_USER\\App]\n\"Label\"=\"old\"\n\n";
const std::string kOutside = "a file outside the image\n";

class FilesBesideTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kBody);
    original_ = ReadRaw();
    outside_ = dir_ / "outside";
    std::filesystem::create_directory(outside_);
  }

  std::string ReadFile(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Runs `body` in a child that is killed if it takes longer than a second, and
  // returns its exit code (or 128 + the signal that ended it).
  static int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
      alarm(1);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  LONG SetLabel(const char16_t* text) {
    return Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(text));
  }

  std::string original_;
  std::filesystem::path outside_;
};

TEST_F(FilesBesideTest, LinksPlantedUnderTheTemporaryNamesAreNotFollowed) {
  // The names a write would once have used, pointing outside the image.
  const std::filesystem::path target = outside_ / "victim";
  { std::ofstream(target, std::ios::binary) << kOutside; }
  for (const std::string& name : {"registry.reg.tmp-" + std::to_string(getpid()), std::string("registry.reg.new")}) {
    std::filesystem::create_symlink(target, dir_ / name);
  }
  ASSERT_EQ(SetLabel(u"new"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(target), kOutside);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / ("registry.reg.tmp-" + std::to_string(getpid()))));
}

TEST_F(FilesBesideTest, ALockFileThatIsNotARegularFileRefusesTheChange) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  } cases[] = {
      {"a link to a missing file outside",
       [&](const std::filesystem::path& lock) { std::filesystem::create_symlink(outside_ / "made", lock); }},
      {"a link to a file outside",
       [&](const std::filesystem::path& lock) {
         std::ofstream(outside_ / "made", std::ios::binary) << kOutside;
         std::filesystem::create_symlink(outside_ / "made", lock);
       }},
      {"a FIFO", [](const std::filesystem::path& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
      {"a folder", [](const std::filesystem::path& lock) { std::filesystem::create_directory(lock); }},
  };
  const std::filesystem::path lock = dir_ / "registry.reg.lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(lock);
    std::filesystem::remove_all(outside_ / "made");
    c.plant(lock);
    EXPECT_EQ(InChild([&] { return SetLabel(u"new") == ERROR_ACCESS_DENIED ? 0 : 1; }), 0);
    EXPECT_EQ(ReadRaw(), original_);
    if (std::string(c.name) == "a link to a missing file outside") {
      EXPECT_FALSE(std::filesystem::exists(outside_ / "made"));
    }
    if (std::string(c.name) == "a link to a file outside") {
      EXPECT_EQ(ReadFile(outside_ / "made"), kOutside);
    }
  }
  std::filesystem::remove_all(lock);
  EXPECT_EQ(SetLabel(u"new"), ERROR_SUCCESS);
}

TEST_F(FilesBesideTest, ARegistryFileThatIsNotARegularFileIsRefusedAtOnce) {
  std::filesystem::remove(file_);
  ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
  // A child, so that a mount that waits on the FIFO ends by the alarm.
  EXPECT_EQ(InChild([&] {
              host::registry::Unmount();
              std::string error;
              if (host::registry::Mount(file_, true, error)) return 1;
              bool oneLine = error.find('\n') == std::string::npos;
              bool says = error.find(file_.string()) == 0 && error.find("regular file") != std::string::npos;
              return oneLine && says ? 0 : 2;
            }),
            0);
  // Replaced under a mounted registry: reads keep what they had, changes fail.
  EXPECT_EQ(InChild([&] {
              if (Query(HKEY_CURRENT_USER, u"App", u"Label").bytes != StringBytes(u"old")) return 1;
              return SetLabel(u"new") == ERROR_REGISTRY_IO_FAILED ? 0 : 2;
            }),
            0);
  EXPECT_TRUE(std::filesystem::is_fifo(file_));
}

TEST_F(FilesBesideTest, StaleTemporaryFilesAreRemovedAtMount) {
  const std::filesystem::path target = outside_ / "keep";
  { std::ofstream(target, std::ios::binary) << kOutside; }
  for (const char* name : {"registry.reg.tmp-4242", "registry.reg.tmp-k3j2h1g0f9e8"}) {
    std::ofstream(dir_ / name, std::ios::binary) << "half a registry";
  }
  std::filesystem::create_symlink(target, dir_ / "registry.reg.tmp-link");
  std::filesystem::create_directory(dir_ / "registry.reg.tmp-folder");
  std::ofstream(dir_ / "registry.reg.tmp", std::ios::binary) << "not one of ours";
  Remount();
  std::vector<std::string> left = StrayFiles();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"outside", "registry.reg.tmp", "registry.reg.tmp-folder",
                                            "registry.reg.tmp-link"}));
  EXPECT_EQ(ReadFile(target), kOutside);
  EXPECT_EQ(ReadRaw(), original_);
}

}  // namespace
}  // namespace regtest
