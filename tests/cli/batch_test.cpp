// Batches of registry files run several at once (--jobs): what they report,
// in which order and grouping, their exit status, and what a batch killed
// halfway leaves.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "run_support.h"

extern char** environ;

namespace cli_test {
namespace {

const char kBroken[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\n";

std::vector<std::string> WithFiles(std::vector<std::string> args, const std::vector<fs::path>& files) {
  for (const fs::path& f : files) args.insert(args.end(), {"--registry", f.string()});
  return args;
}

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
  Subreaper reaper;
  const pid_t batch = test_support::StartExecutable(QUENDAR_EXE, args);
  ASSERT_GT(batch, 0);

  // Killed as soon as its first file is stored.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Bytes(files[0]) == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(batch, SIGKILL);
  reaper.WaitForAll();

  size_t whole = 0, untouched = 0;
  for (const fs::path& f : files) {
    const std::string bytes = Bytes(f);
    if (bytes == after) ++whole;
    else if (bytes == before) ++untouched;
    else ADD_FAILURE() << f << " is neither as it was nor as the command makes it";
  }
  EXPECT_GE(whole, 1u);
  EXPECT_GE(untouched, 1u) << "the batch ended before it was killed";
}

}  // namespace
}  // namespace cli_test
