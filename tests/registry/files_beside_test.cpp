// The files the registry keeps beside its own: links planted under their
// names, things that are not regular files, and temporary files left behind.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

#include "base/new_files.h"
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
  for (const std::string& name : {".registry.reg.tmp-" + std::to_string(getpid()), std::string("registry.reg.new")}) {
    std::filesystem::create_symlink(target, dir_ / name);
  }
  ASSERT_EQ(SetLabel(u"new"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(target), kOutside);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / (".registry.reg.tmp-" + std::to_string(getpid()))));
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

// A file past the size the store reads (512 MiB) is refused at once, with one
// line, before any of it is read; here a sparse one, which costs no disk.
TEST_F(FilesBesideTest, ARegistryFileLargerThanTheStoreReadsIsRefusedAtOnce) {
  ASSERT_EQ(truncate(file_.c_str(), (off_t{512} << 20) + 1), 0);
  host::registry::Unmount();
  std::string error;
  EXPECT_FALSE(host::registry::Mount(file_, false, error));
  EXPECT_EQ(error, file_.string() + ":0: expected a registry file of at most 512 MiB");
}

// Only names of the exact form a write makes (".registry.reg.tmp-" and twelve
// lower-case letters or digits) are a write's leftovers; a user's file that
// merely starts the same way is not. A read neither removes nor creates
// anything; the clean-up runs under the exclusive lock, at a mount that finds
// the lock file marked by a writer that died (or else at the first change,
// which makes the lock file).
TEST_F(FilesBesideTest, OnlyTheWritersOwnTemporaryNamesAreRemovedAndNeverByAReadAlone) {
  const std::filesystem::path target = outside_ / "keep";
  { std::ofstream(target, std::ios::binary) << kOutside; }
  const std::vector<std::string> kept = {
      "outside/",
      ".registry.reg.tmp",
      "registry.reg.tmp-k3j2h1g0f9e8",
      ".registry.reg.tmp-4242",
      ".registry.reg.tmp-K3J2H1G0F9E8",
      ".registry.reg.tmp-k3j2h1g0f9e8x",
      ".registry.reg.tmp-k3j2h1g0f9e_",
      ".registry.reg.tmp-notes.txt",
      ".registry.reg.tmp-yyyyyyyyyyyy-link",
      ".registry.reg.tmp-zzzzzzzzzzzz/",
  };
  auto plant = [&] {
    for (const std::string& name : kept) {
      if (name == "outside/") continue;
      if (name.back() == '/') {
        std::filesystem::create_directory(dir_ / name.substr(0, name.size() - 1));
      } else if (name.find("-link") != std::string::npos) {
        std::filesystem::create_symlink(target, dir_ / name.substr(0, name.size() - 5));
      } else {
        std::ofstream(dir_ / name, std::ios::binary) << "a user's notes";
      }
    }
    std::ofstream(dir_ / ".registry.reg.tmp-k3j2h1g0f9e8", std::ios::binary) << "half a registry";
  };
  auto left = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (entry.is_symlink()) name += "-link";
      else if (entry.is_directory()) name += "/";
      if (name != "registry.reg" && name != "registry.reg.lock") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> all = kept;
  all.push_back(".registry.reg.tmp-k3j2h1g0f9e8");
  std::sort(all.begin(), all.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());

  // No lock file yet: a mount and its reads leave the folder exactly as it was.
  plant();
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"old"));
  EXPECT_EQ(left(), all);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "registry.reg.lock"));
  // The first change takes the lock and cleans up.
  ASSERT_EQ(SetLabel(u"new"), ERROR_SUCCESS);
  EXPECT_EQ(left(), expected);

  // With the lock file there, a writer that dies inside a change leaves its
  // temporary file and its mark: the next mount cleans up.
  std::ofstream(dir_ / ".registry.reg.tmp-k3j2h1g0f9e8", std::ios::binary) << "half a registry";
  EXPECT_EQ(InChild([this] {
              host::registry::BeginChange();
              if (SetLabel(u"half") != ERROR_SUCCESS) return 1;
              _exit(0);
            }),
            0);
  EXPECT_EQ(left().size(), all.size() + 1);  // the writer's own temporary file too
  Remount();
  EXPECT_EQ(left(), expected);
  EXPECT_EQ(ReadFile(target), kOutside);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
}

// A writer killed inside a change, after this process mounted: the next
// writer to take the lock finds its mark and removes its temporary file, so
// the mark is never cleared with the file still there. A writer at work
// beside it keeps its own.
TEST_F(FilesBesideTest, AWriterKilledMidwayIsCleanedUpAfterByTheNextWriteOfAnyProcess) {
  ASSERT_EQ(SetLabel(u"first"), ERROR_SUCCESS);  // mounted and written before the kill
  const std::vector<std::string> before = StrayFiles();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t killed = fork();
  if (killed == 0) {
    host::registry::Unmount();
    std::string error;
    if (!host::registry::Mount(file_, false, error)) _exit(1);
    host::registry::BeginChange();
    if (SetLabel(u"half") != ERROR_SUCCESS) _exit(2);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    pause();
    _exit(4);
  }
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  ASSERT_EQ(StrayFiles().size(), before.size() + 1) << "the killed writer's temporary file";
  ASSERT_EQ(kill(killed, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Someone else's temporary file, still being written.
  std::filesystem::path working;
  const int writer = host::CreateNewFile(dir_, ".registry.reg.tmp-", working);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(SetLabel(u"second"), ERROR_SUCCESS);
  std::vector<std::string> expected = before, left = StrayFiles();
  expected.push_back(working.filename().string());
  std::sort(expected.begin(), expected.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  ::close(writer);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"second"));
}

// A registry named through a link (relative, absolute, or a chain of them) is
// the file the link leads to: that file is changed and its lock taken, which
// a process that names the file itself shares, and the link stays a link. A
// link that leads nowhere is refused with one line naming it.
TEST_F(FilesBesideTest, ARegistryNamedThroughALinkIsTheFileItLeadsTo) {
  const std::filesystem::path target = outside_ / "t.reg";
  std::filesystem::copy_file(file_, target);
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"relative", [](const std::filesystem::path& link) { std::filesystem::create_symlink("outside/t.reg", link); }},
      {"absolute", [&](const std::filesystem::path& link) { std::filesystem::create_symlink(target, link); }},
      {"a chain",
       [&](const std::filesystem::path& link) {
         std::filesystem::create_symlink(target, dir_ / "middle.reg");
         std::filesystem::create_symlink("middle.reg", link);
       }},
  };
  const std::filesystem::path link = dir_ / "l.reg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(link);
    std::filesystem::remove(dir_ / "middle.reg");
    c.make(link);
    host::registry::Unmount();
    std::string error;
    ASSERT_TRUE(host::registry::Mount(link, false, error)) << error;
    const std::u16string label = host::ToUtf16(c.name);
    ASSERT_EQ(SetLabel(label.c_str()), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "l.reg.lock"));
    EXPECT_TRUE(std::filesystem::is_regular_file(outside_ / "t.reg.lock"));
    EXPECT_EQ(host::registry::LockFileOf(link), outside_ / "t.reg.lock");
    EXPECT_EQ(ReadRaw(), original_) << "the fixture's own file is another one";
    // What the file itself holds, read by a process that names it.
    EXPECT_EQ(InChild([&] {
                host::registry::Unmount();
                std::string childError;
                if (!host::registry::Mount(target, false, childError)) return 1;
                return Query(HKEY_CURRENT_USER, u"App", u"Label").bytes == StringBytes(label) ? 0 : 2;
              }),
              0);
  }
  std::filesystem::remove(link);
  std::filesystem::create_symlink("nothing.reg", link);
  host::registry::Unmount();
  std::string error;
  EXPECT_FALSE(host::registry::Mount(link, true, error));
  EXPECT_EQ(error, link.string() + ":0: expected an existing registry file (a link to nothing)");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nothing.reg"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A registry file that is gone while its lock file stays (the user removed
// the file) is made again by a mount that may create it; the mount takes the
// lock once, not twice over. In a child, so that a mount that waited on its
// own lock would end by the alarm.
TEST_F(FilesBesideTest, AMissingFileWhoseLockFileStaysIsMadeAgain) {
  ASSERT_EQ(SetLabel(u"first"), ERROR_SUCCESS);
  host::registry::Unmount();
  std::filesystem::remove(file_);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "registry.reg.lock"));
  const pid_t child = fork();
  if (child == 0) {
    alarm(60);
    std::string error;
    _exit(host::registry::Mount(file_, true, error) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadRaw(), EditorBytes("Windows Registry Editor Version 5.00\n\n"));
}

// Every name the folder takes works: the temporary file's name and the lock
// file's are cut to fit (at a character's start), and a name that differs
// from another only past the cut still has a lock of its own.
TEST_F(FilesBesideTest, ARegistryUnderTheLongestNamesTheFolderTakesIsWritten) {
  std::string twoBytes;
  for (int i = 0; i < 127; ++i) twoBytes += "\xC3\xA9";
  const std::string longest(255, 'r');
  std::string twin = longest;
  twin.back() = 's';
  for (const std::string& name : {std::string(236, 'r'), std::string(240, 'r'), std::string(251, 'r'), longest, twin,
                                  twoBytes}) {
    SCOPED_TRACE(name.size());
    const std::filesystem::path file = dir_ / name;
    { std::ofstream(file, std::ios::binary) << EditorBytes("Windows Registry Editor Version 5.00\n\n" + std::string(kBody)); }
    host::registry::Unmount();
    std::string error;
    ASSERT_TRUE(host::registry::Mount(file, false, error)) << error;
    EXPECT_EQ(SetLabel(u"new"), ERROR_SUCCESS);
    host::registry::Unmount();
    ASSERT_TRUE(host::registry::Mount(file, false, error)) << error;
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
  }
  // Each file, its own lock and nothing else beside them.
  size_t locks = 0, others = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".lock") == 0) ++locks;
    else if (name != "registry.reg" && name != "outside" && name.find(".tmp-") != std::string::npos) ++others;
  }
  EXPECT_EQ(locks, 6u);
  EXPECT_EQ(others, 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(host::registry::LockFileOf(dir_ / longest)));
  EXPECT_NE(host::registry::LockFileOf(dir_ / longest), host::registry::LockFileOf(dir_ / twin));
}

// A temporary file whose writer's mark never reached the disk (a crash) is
// still found: every 64th generation's mount looks, and a clean change's
// mount does not.
TEST_F(FilesBesideTest, ALeftoverWithoutItsWritersMarkGoesAtASixtyFourthGeneration) {
  ASSERT_EQ(SetLabel(u"first"), ERROR_SUCCESS);
  const std::filesystem::path lock = dir_ / "registry.reg.lock";
  const std::filesystem::path leftover = dir_ / ".registry.reg.tmp-k3j2h1g0f9e8";
  for (const char* generation : {"00000000000000000063\n", "00000000000000000064\n"}) {
    { std::ofstream(lock, std::ios::binary) << generation; }
    { std::ofstream(leftover, std::ios::binary) << "half a registry"; }
    Remount();
    EXPECT_EQ(std::filesystem::exists(leftover), std::string(generation).find("63") != std::string::npos)
        << generation;
  }
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"first"));
}

// A new lock file is searched beside once, by the first change under it,
// even when that change stores nothing: a command that changes nothing (a set
// to what is there, a reset at the defaults) must not search the folder of a
// thousand devices at every run.
TEST_F(FilesBesideTest, ANewLockFileIsSearchedBesideOnceEvenByAChangeThatStoresNothing) {
  ASSERT_EQ(SetLabel(u"first"), ERROR_SUCCESS);
  const std::filesystem::path lock = dir_ / "registry.reg.lock";
  const std::filesystem::path leftover = dir_ / ".registry.reg.tmp-k3j2h1g0f9e8";
  auto changeNothing = [&] {
    host::registry::BeginChange();
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"first"));
    EXPECT_EQ(host::registry::EndChange(), ERROR_SUCCESS);
  };
  std::filesystem::remove(lock);
  Remount();
  { std::ofstream(leftover, std::ios::binary) << "half a registry"; }
  changeNothing();
  EXPECT_FALSE(std::filesystem::exists(leftover)) << "the new lock file's first change searches";
  { std::ofstream(leftover, std::ios::binary) << "half a registry"; }
  changeNothing();
  Remount();
  changeNothing();
  EXPECT_TRUE(std::filesystem::exists(leftover)) << "searched again though nothing changed";
}

// The lock file is written in place (its generation): with a second name it
// could be the start of any file, so a change refuses it rather than write.
TEST_F(FilesBesideTest, ALockFileWithASecondNameIsRefusedAndNotWritten) {
  ASSERT_EQ(SetLabel(u"first"), ERROR_SUCCESS);
  const std::filesystem::path lock = dir_ / "registry.reg.lock";
  const std::filesystem::path victim = outside_ / "victim";
  { std::ofstream(victim, std::ios::binary) << kOutside; }
  std::filesystem::remove(lock);
  std::filesystem::create_hard_link(victim, lock);
  const std::string before = ReadRaw();
  EXPECT_EQ(SetLabel(u"second"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(victim), kOutside);
  EXPECT_EQ(ReadRaw(), before);
  // Reads go on: they never write the lock file.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"first"));
  // Its one link again: changes go on.
  std::filesystem::remove(victim);
  EXPECT_EQ(SetLabel(u"third"), ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"third"));
}

}  // namespace
}  // namespace regtest
