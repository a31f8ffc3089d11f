// Changes are on disk when their call returns; a failed write leaves memory and
// file as they were; two processes on one file lose nothing.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "registry_fixture.h"

namespace regtest {
namespace {

constexpr char kBody[] =
    "[HKEY_CURRENT_USER\\App]\n"
    "\"Label\"=\"old\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\App\\Sub]\n"
    "\"Deep\"=dword:00000001\n"
    "\n";

// Each kind of change, and how to tell that it did not happen.
struct Change {
  const char* name;
  std::function<LONG()> run;
  std::function<void()> expectUndone;
};

std::vector<Change> Changes() {
  auto labelIsOld = [] {
    EXPECT_EQ(RegistryTest::Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"old"));
  };
  return {
      {"replace a value", [] { return RegistryTest::Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new")); },
       labelIsOld},
      {"add a value",
       [] { return RegistryTest::Set(HKEY_CURRENT_USER, u"App", u"Other", REG_BINARY, Bytes({1})); },
       [] { EXPECT_EQ(RegistryTest::Query(HKEY_CURRENT_USER, u"App", u"Other").result, ERROR_FILE_NOT_FOUND); }},
      {"create keys",
       [] {
         HKEY key = nullptr;
         DWORD disposition = kSentinel;
         LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, u"New\\Deeper", 0, nullptr, 0, 0, nullptr, &key, &disposition);
         EXPECT_EQ(disposition, result == ERROR_SUCCESS ? static_cast<DWORD>(REG_CREATED_NEW_KEY) : kSentinel);
         if (result == ERROR_SUCCESS) RegCloseKey(key);
         return result;
       },
       [] {
         HKEY key = nullptr;
         EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"New", 0, 0, &key), ERROR_FILE_NOT_FOUND);
       }},
      {"delete a key", [] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"App"); },
       [] {
         EXPECT_EQ(RegistryTest::Query(HKEY_CURRENT_USER, u"App\\Sub", u"Deep").bytes, Bytes({1, 0, 0, 0}));
       }},
      {"delete a value",
       [] {
         HKEY key = nullptr;
         RegOpenKeyExW(HKEY_CURRENT_USER, u"App", 0, 0, &key);
         LONG result = RegDeleteValueW(key, u"Label");
         RegCloseKey(key);
         return result;
       },
       labelIsOld},
  };
}

class DurabilityTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    MountEditorText(kBody);
    original_ = ReadRaw();
  }

  // The change failed with `error`, and neither memory nor file shows it.
  void ExpectRefused(const Change& change, LONG error) {
    SCOPED_TRACE(change.name);
    EXPECT_EQ(change.run(), error);
    change.expectUndone();
    EXPECT_EQ(ReadRaw(), original_);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>());
    Remount();
    change.expectUndone();
  }

  std::string original_;
};

TEST_F(DurabilityTest, FullDiskFailsTheChosenMutationOnly) {
  for (const Change& change : Changes()) {
    host::registry::FailMutation(1);
    ExpectRefused(change, ERROR_DISK_FULL);
  }
  // The hook counts mutations: the first of two goes through.
  host::registry::FailMutation(2);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"First", REG_SZ, StringBytes(u"1")), ERROR_SUCCESS);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Second", REG_SZ, StringBytes(u"2")), ERROR_DISK_FULL);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Third", REG_SZ, StringBytes(u"3")), ERROR_SUCCESS);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"First").result, ERROR_SUCCESS);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Second").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Third").result, ERROR_SUCCESS);
}

TEST_F(DurabilityTest, FailureBetweenTemporaryFileAndRename) {
  for (const Change& change : Changes()) {
    host::registry::FailBeforeRename(1);
    ExpectRefused(change, ERROR_WRITE_FAULT);
  }
}

TEST_F(DurabilityTest, FileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  chmod(file_.c_str(), 0444);
  for (const Change& change : Changes()) ExpectRefused(change, ERROR_ACCESS_DENIED);
  chmod(file_.c_str(), 0644);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new")), ERROR_SUCCESS);
}

// The new file takes the old one's mode (and its owner, where this process may
// give it): a registry kept private stays private after a change.
TEST_F(DurabilityTest, AChangeKeepsTheFilesModeAndOwner) {
  for (mode_t mode : {0600, 0640, 0604, 0664}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(file_.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(file_.c_str(), 4321, 8765), 0);
    }
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(host::ToUtf16(std::to_string(mode)))),
              ERROR_SUCCESS);
    struct stat st = {};
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 8765u);
    }
  }
}

// A value set to the type and bytes it holds already is stored: the file is
// not rewritten, but the call fails as any write would, and a file that no
// longer holds the value is written again.
TEST_F(DurabilityTest, SettingWhatIsStoredLeavesTheFileAndStillFailsAsAWriteWould) {
  struct stat before = {}, after = {};
  ASSERT_EQ(stat(file_.c_str(), &before), 0);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_SUCCESS);
  ASSERT_EQ(stat(file_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten for nothing";
  EXPECT_EQ(ReadRaw(), original_);

  // The same bytes under another type, or other bytes, are a change.
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_EXPAND_SZ, StringBytes(u"old")), ERROR_SUCCESS);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_SUCCESS);
  original_ = ReadRaw();

  chmod(file_.c_str(), 0444);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_ACCESS_DENIED);
  chmod(file_.c_str(), 0644);
  host::registry::FailMutation(1);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_DISK_FULL);
  host::registry::FailBeforeRename(1);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_WRITE_FAULT);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());

  // Gone from under the mounted registry: the set puts the whole file back.
  std::filesystem::remove(file_);
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"old")), ERROR_SUCCESS);
  EXPECT_EQ(ReadRaw(), original_);
}

// A real full disk: a file-size limit holds for root too. The child reports
// through its exit code which check failed.
TEST_F(DurabilityTest, FileSizeLimitFailsTheWriteAndKeepsEverything) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ keeps its default, which would end the process.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{static_cast<rlim_t>(original_.size() + 64), static_cast<rlim_t>(original_.size() + 64)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    std::vector<BYTE> big(4096, 0xAB);
    if (Set(HKEY_CURRENT_USER, u"App", u"Label", REG_BINARY, big) != ERROR_DISK_FULL) _exit(11);
    Stored stored = Query(HKEY_CURRENT_USER, u"App", u"Label");
    if (stored.type != REG_SZ || stored.bytes != StringBytes(u"old")) _exit(12);
    // A small change still fits under the limit.
    if (Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new")) != ERROR_SUCCESS) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());
  // This process sees the child's successful write, not the failed one.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"new"));
}

// A write that fails for a host cause keeps it: a process out of descriptors
// (ulimit -n) is told so, not given an I/O error, and a mount that cannot make
// a new file says why in words.
TEST_F(DurabilityTest, AFailedWriteKeepsItsCause) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the lock file's descriptor and nothing after it.
    const int lowest = dup(0);
    close(lowest);
    rlimit limit{static_cast<rlim_t>(lowest + 1), static_cast<rlim_t>(lowest + 1)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
    const LONG result = Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new"));
    _exit(result == ERROR_TOO_MANY_OPEN_FILES ? 0 : result == ERROR_WRITE_FAULT ? 11 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadRaw(), original_);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>());

  host::registry::Unmount();
  std::string error;
  const std::filesystem::path nowhere = dir_ / "missing" / "new.reg";
  EXPECT_FALSE(host::registry::Mount(nowhere, true, error));
  EXPECT_EQ(error, nowhere.string() + ":0: expected a writable folder for a new registry file (No such file or directory)");
}

TEST_F(DurabilityTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kProcesses = 2, kWrites = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kWrites; ++i) {
        std::u16string name = host::ToUtf16("p" + std::to_string(p) + "-" + std::to_string(i));
        DWORD data = static_cast<DWORD>(p * 100000 + i);
        std::vector<BYTE> bytes(reinterpret_cast<BYTE*>(&data), reinterpret_cast<BYTE*>(&data) + 4);
        if (Set(HKEY_CURRENT_USER, u"Shared", name.c_str(), REG_DWORD, bytes) != ERROR_SUCCESS) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Remount();
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      std::u16string name = host::ToUtf16("p" + std::to_string(p) + "-" + std::to_string(i));
      Stored stored = Query(HKEY_CURRENT_USER, u"Shared", name.c_str());
      ASSERT_EQ(stored.result, ERROR_SUCCESS) << p << "-" << i;
      DWORD data = 0;
      std::memcpy(&data, stored.bytes.data(), 4);
      EXPECT_EQ(data, static_cast<DWORD>(p * 100000 + i));
    }
  }
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"old"));
}

// Two instances take turns: A writes, B writes twice, A writes again. Every
// write leaves the file the same size, and the registry sees the file by size
// alone, as on a file system that reuses inode numbers and keeps timestamps of
// coarse grain: only the generation in the lock file tells the versions apart.
TEST_F(DurabilityTest, TwoProcessesTakingTurnsLoseNothingWhenTheFileLooksUnchanged) {
  host::registry::IdentityBySizeOnly(true);
  auto counter = [](DWORD n) { return Bytes({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8 & 0xFF), 0, 0}); };
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"A", REG_DWORD, counter(0)), 0);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"B", REG_DWORD, counter(0)), 0);
  int toB[2], toA[2];
  ASSERT_EQ(pipe(toB), 0);
  ASSERT_EQ(pipe(toA), 0);
  constexpr int kRounds = 40;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char turn;
    for (int round = 1; round <= kRounds; ++round) {
      if (read(toB[0], &turn, 1) != 1) _exit(1);
      for (int i = 0; i < 2; ++i) {
        if (Set(HKEY_CURRENT_USER, u"App", u"B", REG_DWORD, counter(static_cast<DWORD>(round * 2 + i))) != 0) _exit(2);
      }
      if (write(toA[1], "b", 1) != 1) _exit(3);
    }
    _exit(0);
  }
  char turn;
  for (int round = 1; round <= kRounds; ++round) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"A", REG_DWORD, counter(static_cast<DWORD>(round * 2))), 0);
    ASSERT_EQ(write(toB[1], "a", 1), 1);
    ASSERT_EQ(read(toA[0], &turn, 1), 1);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"App", u"A", REG_DWORD, counter(static_cast<DWORD>(round * 2 + 1))), 0);
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"B").bytes, counter(static_cast<DWORD>(round * 2 + 1))) << round;
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toB[0], toB[1], toA[0], toA[1]}) close(fd);
  host::registry::IdentityBySizeOnly(false);
  Remount();
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"A").bytes, counter(kRounds * 2 + 1));
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"B").bytes, counter(kRounds * 2 + 1));
}

TEST_F(DurabilityTest, OutsideChangesAreSeenAndAMalformedOneIsNeverOverwritten) {
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"App\\Sub", 0, 0, &sub), ERROR_SUCCESS);
  // Another instance deletes the key this handle is in and adds a value.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = RegDeleteKeyW(HKEY_CURRENT_USER, u"App\\Sub") == ERROR_SUCCESS &&
              Set(HKEY_CURRENT_USER, u"App", u"FromOther", REG_SZ, StringBytes(u"x")) == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"FromOther").bytes, StringBytes(u"x"));
  DWORD size = kSentinel;
  EXPECT_EQ(RegQueryValueExW(sub, u"Deep", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(size, kSentinel);
  RegCloseKey(sub);

  // Someone leaves the file malformed: reads keep the last good registry, changes fail.
  std::string broken = EditorBytes("Windows Registry Editor 5\n\n\"v\"=\"outside\"\n");
  WriteRaw(broken);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"App", u"Label").bytes, StringBytes(u"old"));
  EXPECT_EQ(Set(HKEY_CURRENT_USER, u"App", u"Label", REG_SZ, StringBytes(u"new")), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(ReadRaw(), broken);
}

}  // namespace
}  // namespace regtest
