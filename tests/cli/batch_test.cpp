// Batches of registry files run several at once (--jobs): what they report,
// in which order and grouping, their exit status, and what a batch killed
// halfway leaves.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "run_support.h"

extern char** environ;

namespace cli_test {
namespace {

const char kBroken[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[-HKEY_CURRENT_USER]\n";

std::vector<std::string> WithFiles(std::vector<std::string> args, const std::vector<fs::path>& files) {
  for (const fs::path& f : files) args.insert(args.end(), {"--registry", f.string()});
  return args;
}

// This test's exclusive hold of a registry file's lock: a run on the file
// waits for it.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& file) : lock_(file.string() + ".lock") {
    fd_ = open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0) << lock_;
    EXPECT_EQ(flock(fd_, LOCK_EX), 0) << lock_;
  }
  HeldLock(HeldLock&& other) noexcept : lock_(std::move(other.lock_)), fd_(std::exchange(other.fd_, -1)) {}
  HeldLock(const HeldLock&) = delete;
  ~HeldLock() {
    if (fd_ >= 0) close(fd_);  // the lock goes with it
  }
  ino_t inode() const {
    struct stat st {};
    fstat(fd_, &st);
    return st.st_ino;
  }

 private:
  std::string lock_;
  int fd_ = -1;
};

// The processes waiting for a lock on one of `inodes`, by inode, as
// /proc/locks lists them ("1: -> FLOCK ADVISORY WRITE PID MAJ:MIN:INODE ...").
std::map<ino_t, pid_t> LockWaiters(const std::set<ino_t>& inodes) {
  std::map<ino_t, pid_t> waiters;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access, where;
    pid_t pid = 0;
    if (!(fields >> number >> arrow) || arrow != "->") continue;
    if (!(fields >> kind >> mode >> access >> pid >> where)) continue;
    const ino_t inode = std::stoull(where.substr(where.rfind(':') + 1));
    if (inodes.count(inode)) waiters[inode] = pid;
  }
  return waiters;
}

std::set<ino_t> Inodes(const std::list<HeldLock>& locks) {
  std::set<ino_t> inodes;
  for (const HeldLock& lock : locks) inodes.insert(lock.inode());
  return inodes;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // After the command's name in parentheses: the state, then the parent.
  std::istringstream rest(text.substr(text.rfind(')') + 1));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Waits until `ready` holds, for at most a minute; false when it never did.
template <typename Ready>
bool WaitUntil(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The executable started in the background, its lines kept in files.
class Background {
 public:
  Background(const fs::path& dir, const std::vector<std::string>& args) : out_(dir / "out.txt"), err_(dir / "err.txt") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = {const_cast<char*>(QUENDAR_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, QUENDAR_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  pid_t pid() const { return pid_; }
  Result Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Bytes(out_), Bytes(err_)};
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
};

// The registry of a new image of `homeScreen`, copied to `file`.
fs::path RegistryOf(const fs::path& dir, const std::string& homeScreen, const std::string& file) {
  const fs::path image = NewImage(dir / ("image-" + homeScreen), homeScreen);
  fs::copy_file(image / "registry.reg", dir / file, fs::copy_options::overwrite_existing);
  return dir / file;
}

// A default image's registry with much more in it: its run takes several
// times as long as the others', so that it ends after files given later.
fs::path SlowRegistry(const fs::path& dir) {
  std::string text;
  for (const std::string& line : RegLines(RegistryOf(dir, "today", "slow.reg"))) text += line + "\n";
  for (int i = 0; i < 20000; ++i)
    text += "[HKEY_LOCAL_MACHINE\\Software\\Filler\\Key " + std::to_string(i) + "]\n\"Value\"=\"" +
            std::string(40, 'x') + "\"\n\n";
  WriteReg(dir / "slow.reg", text);
  return dir / "slow.reg";
}

TEST(Batch, FilesAtOnceAreReportedInTheirOrderEachWhole) {
  const fs::path dir = Scratch("batch");
  std::vector<fs::path> files = {SlowRegistry(dir),
                                 RegistryOf(dir, "today", "a.reg"),
                                 RegistryOf(dir, "touchflo", "b.reg"),
                                 dir / "broken.reg",
                                 RegistryOf(dir, "touchflo3d", "c.reg"),
                                 RegistryOf(dir, "today", "d.reg"),
                                 RegistryOf(dir, "touchflo", "e.reg")};
  WriteReg(files[3], kBroken);
  const std::string brokenBytes = Bytes(files[3]);

  // One after another is the order of old; four at once report the same,
  // each file's lines together, the failed one's error in its place.
  const std::vector<std::string> show = WithFiles({"softkeys", "show"}, files);
  std::vector<std::string> oneByOne = show, fourAtOnce = show;
  oneByOne.insert(oneByOne.end(), {"--jobs", "1"});
  fourAtOnce.insert(fourAtOnce.end(), {"--jobs", "4"});
  const Result sequential = QuendarOneStream(oneByOne);
  EXPECT_EQ(sequential.code, 1);
  const std::vector<std::string> lines = Lines(sequential.out);
  ASSERT_EQ(lines.size(), 6u * 5 + 1) << sequential.out;
  for (size_t i = 0, at = 0; i < files.size(); ++i) {
    const size_t count = i == 3 ? 1 : 5;
    for (size_t k = 0; k < count; ++k, ++at)
      EXPECT_EQ(lines[at].rfind(files[i].string() + ": ", 0), 0u) << lines[at];
  }
  // Each file's lines are what a run on it alone prints: no file's run
  // starts from what another's left behind.
  for (size_t i = 0, at = 0; i < files.size(); ++i) {
    const Result alone = QuendarOneStream({"softkeys", "show", "--registry", files[i].string()});
    const std::vector<std::string> own = Lines(alone.out);
    ASSERT_EQ(own.size(), i == 3 ? 1u : 5u) << alone.out;
    for (const std::string& line : own) EXPECT_EQ(lines[at++], line);
  }
  for (int run = 0; run < 3; ++run) {
    const Result parallel = QuendarOneStream(fourAtOnce);
    EXPECT_EQ(parallel.code, 1);
    EXPECT_EQ(parallel.out, sequential.out);
  }

  // A set: every good file stored, the broken one left as it was, its line
  // where it stands; without it the batch is done.
  Result set = QuendarOneStream(
      WithFiles({"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe", "--jobs", "4"}, files));
  EXPECT_EQ(set.code, 1);
  std::string expected;
  const bool today[] = {true, true, false, false, false, true, false};  // as the files were made
  for (size_t i = 0; i < files.size(); ++i) {
    if (i == 3) {
      expected += lines[3 * 5] + "\n";
      continue;
    }
    expected += files[i].string() + ": Left softkey has been remapped successfully.\n";
    // The Today screens' files say that a soft reset shows the change.
    if (today[i]) expected += files[i].string() + ": A soft reset of the device activates the changes.\n";
  }
  EXPECT_EQ(set.out, expected);
  EXPECT_EQ(Bytes(files[3]), brokenBytes);
  files.erase(files.begin() + 3);
  Result json = Quendar(WithFiles({"softkeys", "show", "--json", "--jobs", "4"}, files));
  EXPECT_EQ(json.code, 0) << json.err;
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_EQ(objects.size(), files.size()) << json.out;
  for (size_t i = 0; i < files.size(); ++i) {
    Json object;
    ASSERT_TRUE(ParseJson(objects[i], object)) << objects[i];
    const std::string name = files[i].string();
    EXPECT_EQ(object["file"].text, std::u16string(name.begin(), name.end()));
    EXPECT_EQ(object["left"]["label"].text, u"Go") << objects[i];
  }
}

// Orphans of the killed batch become this process's children, so that the
// test can wait for the last of them.
class Subreaper {
 public:
  Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  void WaitForAll() {
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
  }
};

TEST(Batch, AKilledBatchLeavesEachFileWholeOrUntouched) {
  const fs::path dir = Scratch("killed");
  const fs::path original = RegistryOf(dir, "today", "original.reg");
  const fs::path done = dir / "done.reg";
  fs::copy_file(original, done);
  const std::vector<std::string> set = {"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe"};
  ASSERT_EQ(Quendar(WithFiles(set, {done})).code, 0);
  const std::string before = Bytes(original), after = Bytes(done);
  ASSERT_NE(before, after);

  std::vector<fs::path> files;
  for (int i = 0; i < 200; ++i) {
    files.push_back(dir / ("device-" + std::to_string(i) + ".reg"));
    fs::copy_file(original, files.back());
  }
  std::vector<std::string> args = WithFiles(set, files);
  args.insert(args.end(), {"--jobs", "4"});
  // A wall of four files whose locks this test holds: the batch's four jobs
  // stop there, so that the files after them are still untouched when it is
  // killed, however fast it runs.
  std::list<HeldLock> wall;
  for (size_t i = 8; i < 12; ++i) wall.emplace_back(files[i]);
  Subreaper reaper;
  const pid_t batch = test_support::StartExecutable(QUENDAR_EXE, args);
  ASSERT_GT(batch, 0);

  // Killed as soon as its first file is stored.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Bytes(files[0]) == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(batch, SIGKILL);
  // Its children at the wall go on once they have the locks.
  wall.clear();
  reaper.WaitForAll();

  size_t whole = 0, untouched = 0;
  for (const fs::path& f : files) {
    const std::string bytes = Bytes(f);
    if (bytes == after) ++whole;
    else if (bytes == before) ++untouched;
    else ADD_FAILURE() << f << " is neither as it was nor as the command makes it";
  }
  EXPECT_GE(whole, 1u);
  EXPECT_GE(untouched, files.size() - 12);
}

// A child that ends otherwise than by exiting is reported so; one whose
// fork server is gone is still waited for, its lines kept, and the files
// after it start afresh.
TEST(Batch, EachChildsEndIsItsOwnWhateverBecomesOfItsServer) {
  struct Case {
    const char* name;
    bool killServer;  // else the child itself
    int code;
    std::string err;  // after the first file's name
  } cases[] = {
      {"server", true, 0, ""},
      {"child", false, 1, ": ended by signal 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = Scratch(c.name);
    const fs::path first = RegistryOf(dir, "today", "first.reg"), second = RegistryOf(dir, "today", "second.reg");
    std::list<HeldLock> held;
    held.emplace_back(first);
    Background batch(dir, {"softkeys", "reset", first.string(), second.string(), "--jobs", "1"});
    std::map<ino_t, pid_t> waiting;
    ASSERT_TRUE(WaitUntil([&] { return !(waiting = LockWaiters(Inodes(held))).empty(); }));
    const pid_t child = waiting.begin()->second;
    const pid_t server = ParentOf(child);
    ASSERT_NE(server, batch.pid()) << "the first file's run is forked by a server";
    kill(c.killServer ? server : child, SIGKILL);
    held.clear();
    const Result r = batch.Wait();
    EXPECT_EQ(r.code, c.code) << r.err;
    // Each file reset once: a second reset of the same file would say that
    // its softkeys were at their defaults already.
    const std::string done = ": Softkeys have been reset successfully.\n";
    const std::string restart = ": A soft reset of the device activates the changes.\n";
    EXPECT_EQ(r.out, (c.killServer ? first.string() + done + first.string() + restart : "") + second.string() + done +
                         second.string() + restart);
    EXPECT_EQ(r.err, c.err.empty() ? "" : first.string() + c.err);
  }
}

TEST(Batch, NoMoreChildrenAtOnceThanJobs) {
  const fs::path dir = Scratch("jobs");
  std::vector<fs::path> files;
  std::list<HeldLock> held;
  for (int i = 0; i < 5; ++i) {
    files.push_back(RegistryOf(dir, "today", "f" + std::to_string(i) + ".reg"));
    held.emplace_back(files.back());
  }
  const std::set<ino_t> inodes = Inodes(held);
  Background batch(dir, WithFiles({"softkeys", "show", "--jobs", "2"}, files));
  // Let the children through one at a time, each as soon as it waits; at no
  // point are more than two of them waiting.
  size_t most = 0;
  for (size_t released = 0; released < files.size(); ++released) {
    std::map<ino_t, pid_t> waiting;
    const size_t wanted = std::min<size_t>(2, files.size() - released);
    ASSERT_TRUE(WaitUntil([&] { return (waiting = LockWaiters(inodes)).size() >= wanted; }));
    most = std::max(most, waiting.size());
    const ino_t next = waiting.begin()->first;
    held.erase(std::find_if(held.begin(), held.end(), [&](const HeldLock& l) { return l.inode() == next; }));
    ASSERT_TRUE(WaitUntil([&] { return LockWaiters(inodes).count(next) == 0; }));
    most = std::max(most, LockWaiters(inodes).size());
  }
  EXPECT_EQ(most, 2u);
  const Result r = batch.Wait();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 5u * 5) << r.out;
}

// Under a limit on processes or descriptors, every file the command would
// do alone is done in a batch too: a file waits for a running one, and with
// none running the batch gives up its fork servers, then fresh starts, and
// runs the file in its own process at the last.
TEST(Batch, UnderProcessAndDescriptorLimitsEveryFileIsDone) {
  // Root is held to no process limit: the runs are the user nobody's then.
  const bool root = geteuid() == 0;
  struct Case {
    std::string limit;  // prlimit's option
    const char* jobs;   // null: the default, one per core
    int files;
  } cases[] = {
      {"--nproc=20", nullptr, 40},
      {"--nproc=3", "8", 12},
      {"--nproc=1", "4", 6},  // no process to spare at all
      {"--nofile=12", "8", 9},
      {"--nofile=6", "8", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const fs::path dir = Scratch("limits");
    std::vector<fs::path> files;
    for (int i = 0; i < c.files; ++i) files.push_back(RegistryOf(dir, "today", "g" + std::to_string(i) + ".reg"));
    std::vector<std::string> limited = {c.limit, "--", QUENDAR_EXE};
    std::string runner = "/usr/bin/prlimit";
    if (root) {
      for (const auto& entry : fs::recursive_directory_iterator(dir)) chown(entry.path().c_str(), 65534, 65534);
      chown(dir.c_str(), 65534, 65534);
      for (fs::path up = dir.parent_path(); up != up.root_path(); up = up.parent_path())
        fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
      limited.insert(limited.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", runner});
      runner = "/usr/bin/setpriv";
    }
    std::vector<std::string> set = {"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe"};
    if (c.jobs) set.insert(set.end(), {"--jobs", c.jobs});
    // What a smaller batch would have had: one file alone under the limit.
    std::vector<std::string> alone = limited;
    alone.insert(alone.end(), set.begin(), set.end());
    alone.push_back(files[0].string());
    const test_support::RunResult one = test_support::RunExecutable(runner, alone);
    ASSERT_EQ(one.code, 0) << one.err;

    std::vector<std::string> all = limited;
    all.insert(all.end(), set.begin(), set.end());
    for (const fs::path& f : files) all.push_back(f.string());
    const test_support::RunResult r = test_support::RunExecutable(runner, all);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string expected;
    for (const fs::path& f : files)
      expected += f.string() + ": Left softkey has been remapped successfully.\n" + f.string() +
                  ": A soft reset of the device activates the changes.\n";
    EXPECT_EQ(r.out, expected);
  }
}

}  // namespace
}  // namespace cli_test
