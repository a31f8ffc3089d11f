// Two `softkeys set` commands on one image at the same moment, as two scripts
// (or a script and the dialog) would run them: each command is one change of
// the registry, so the softkey ends with one command's label and target, and
// both commands say they succeeded only because both did. A `softkeys show`
// meanwhile reads one version of the registry: one command's label and target,
// also when a set is stored between its two reads.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/utf.h"
#include "host/launcher.h"
#include "registry/host_registry.h"
#include "shortcut/host_shortcut.h"
#include "run_support.h"
#include "tests/support/blocked_child.h"
#include "tests/support/program_fixture.h"
#include "app/program_calls.h"
#include "cli/cli.h"

extern char** environ;

namespace cli_test {
namespace {

pid_t Start(const std::vector<std::string>& args) { return test_support::StartExecutable(QUENDAR_EXE, args); }

int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }  // ASCII only

TEST(ConcurrentSet, TwoCommandsAtOnceEndWithOneCommandsLabelAndTarget) {
  constexpr int kRounds = 150;
  for (const char* homeScreen : {"today", "touchflo", "touchflo3d"}) {
    SCOPED_TRACE(homeScreen);
    const fs::path image = NewImage(Scratch(homeScreen) / "image", homeScreen);
    int mixed = 0;
    for (int n = 0; n < kRounds; ++n) {
      std::vector<pid_t> runs;
      for (const char* who : {"A", "B"}) {
        const std::string name = who + std::to_string(n);
        runs.push_back(Start({"softkeys", "set", "left", "--label", name, "--target", "\\Windows\\" + name + ".exe",
                              "--image", image.string()}));
      }
      for (pid_t run : runs) ASSERT_EQ(Wait(run), 0) << "round " << n;
      Result shown = Quendar({"softkeys", "show", "--json", "--image", image.string()});
      ASSERT_EQ(shown.code, 0) << shown.err;
      Json json;
      ASSERT_TRUE(ParseJson(shown.out.substr(0, shown.out.find('\n')), json)) << shown.out;
      const std::string label = Utf8(json["left"]["label"].text), target = Utf8(json["left"]["target"].text);
      const bool fromA = label == "A" + std::to_string(n), fromB = label == "B" + std::to_string(n);
      EXPECT_TRUE(fromA || fromB) << "round " << n << ": label " << label;
      if (target != "\\Windows\\" + label + ".exe") {
        ++mixed;
        ADD_FAILURE() << "round " << n << ": label " << label << ", target " << target;
      }
    }
    EXPECT_EQ(mixed, 0);
  }
}

// Sets as fast as they come while shows run: each show's pair is one
// command's. The writer keeps setting until the shows are done, so every show
// runs while sets do, however slowly a loaded machine runs either.
TEST(ConcurrentSet, ShowsWhileSetsRunEachSayOneCommandsLabelAndTarget) {
  constexpr int kShows = 40;
  const fs::path image = NewImage(Scratch("shows") / "image", "today");
  int toWriter[2], fromWriter[2];
  ASSERT_EQ(pipe(toWriter), 0);
  ASSERT_EQ(pipe(fromWriter), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(toWriter[1]);
    close(fromWriter[0]);
    fcntl(toWriter[0], F_SETFL, O_NONBLOCK);
    char stop = 0;
    for (int n = 0; read(toWriter[0], &stop, 1) != 1; ++n) {
      const std::string name = n % 2 == 0 ? "A" : "B";
      const pid_t set = Start({"softkeys", "set", "left", "--label", name, "--target", "\\Windows\\" + name + ".exe",
                               "--image", image.string()});
      if (Wait(set) != 0) _exit(1);
      if (n == 0 && write(fromWriter[1], "s", 1) != 1) _exit(2);
    }
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  close(toWriter[0]);
  close(fromWriter[1]);
  char first = 0;
  ASSERT_EQ(read(fromWriter[0], &first, 1), 1) << "the first set failed";
  int mixed = 0;
  for (int shows = 1; shows <= kShows; ++shows) {
    Result shown = Quendar({"softkeys", "show", "--json", "--image", image.string()});
    ASSERT_EQ(shown.code, 0) << shown.err;
    Json json;
    ASSERT_TRUE(ParseJson(shown.out.substr(0, shown.out.find('\n')), json)) << shown.out;
    const std::string label = Utf8(json["left"]["label"].text), target = Utf8(json["left"]["target"].text);
    EXPECT_TRUE(label == "A" || label == "B") << "show " << shows << ": label " << label;
    if (target != "\\Windows\\" + label + ".exe") {
      ++mixed;
      ADD_FAILURE() << "show " << shows << ": label " << label << ", target " << target;
    }
  }
  ASSERT_EQ(write(toWriter[1], "x", 1), 1);
  EXPECT_EQ(Wait(writer), 0);
  EXPECT_EQ(mixed, 0);
}

// A command run in this process, with another process's command run at an
// exact point of it (a hook before a value's query or set): each command is
// one change or one reading of the file, so the other's is seen whole or not
// at all, and neither fails for it.
class AtAnExactPoint : public ProgramFixture {
 protected:
  void TearDown() override {
    host::registry::BeforeValueCall(nullptr);
    ProgramFixture::TearDown();
  }

  // `args` in this process; its stdout and stderr, and its exit code.
  Result RunHere(const std::vector<std::string>& args) {
    Result result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The command line with the program linked in, where the executable
    // loads its module.
    const cli::ProgramLoader linked = [](bool fresh, std::string& error) -> const ProgramCalls* {
      if (!fresh) return QuendarProgramCalls();
      error = "the linked program cannot start afresh";
      return nullptr;
    };
    result.code = cli::RunCommandLine("quendar", args, linked);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    return result;
  }

  // Before the `nth` query or set of `call` here, `args` is started as a
  // process of its own (its output to `out`, when given) and left to run
  // until it ends or waits for the file's lock, which this process may hold;
  // `Finish` waits for it to end.
  void RunFirst(host::registry::ValueCall call, std::vector<std::string> args, int nth = 1, fs::path out = {}) {
    other_ = -1;
    otherCode_ = -1;
    host::registry::BeforeValueCall([this, call, args, nth, out, seen = 0](host::registry::ValueCall made,
                                                                           std::u16string_view) mutable {
      if (other_ != -1 || made != call || ++seen < nth) return;
      other_ = StartTo(args, out);
      int status = 0;
      if (test_support::WaitUntilEndedOrBlocked(other_, &status) == test_support::ChildState::kEnded)
        otherCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    });
  }
  int Finish() {
    host::registry::BeforeValueCall(nullptr);
    if (other_ > 0 && otherCode_ < 0) otherCode_ = Wait(other_);
    return otherCode_;
  }

  static pid_t StartTo(const std::vector<std::string>& args, const fs::path& out) {
    if (out.empty()) return Start(args);
    std::vector<std::string> argv = {"quendar"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, QUENDAR_EXE, &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::pair<std::string, std::string> LeftSoftkey() {
    Result shown = Quendar({"softkeys", "show", "--json", "--image", image_.string()});
    Json json;
    EXPECT_TRUE(ParseJson(shown.out.substr(0, shown.out.find('\n')), json)) << shown.out << shown.err;
    return {Utf8(json["left"]["label"].text), Utf8(json["left"]["target"].text)};
  }

  pid_t other_ = -1;
  int otherCode_ = -1;
};

TEST_F(AtAnExactPoint, ASetStoredBetweenAShowsTwoReadsIsNotHalfSeen) {
  MakeDevice("today");
  const std::string image = image_.string();
  ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "A", "--target", "\\Windows\\A.exe", "--image", image}).code,
            0);
  bool stored = false;
  host::registry::BeforeValueCall([&](host::registry::ValueCall call, std::u16string_view name) {
    if (stored || call != host::registry::ValueCall::kQuery || name != u"Open") return;
    stored = true;
    Result set = Quendar({"softkeys", "set", "left", "--label", "B", "--target", "\\Windows\\B.exe", "--image", image});
    EXPECT_EQ(set.code, 0) << set.err;
  });
  Result shown = RunHere({"softkeys", "show", "--json", "--image", image});
  host::registry::BeforeValueCall(nullptr);
  ASSERT_TRUE(stored) << "the show never read the target";
  ASSERT_EQ(shown.code, 0) << shown.err;
  Json json;
  ASSERT_TRUE(ParseJson(shown.out.substr(0, shown.out.find('\n')), json)) << shown.out;
  // The label and target of the version its first read found.
  EXPECT_EQ(Utf8(json["left"]["label"].text), "A");
  EXPECT_EQ(Utf8(json["left"]["target"].text), "\\Windows\\A.exe");
  // What the set stored is there for the next reading.
  EXPECT_EQ(LeftSoftkey(), std::make_pair(std::string("B"), std::string("\\Windows\\B.exe")));
}

// The reset is started between the set's open of its key and its first
// write. The set holds the file from its open on: the reset comes after it,
// whole, and the set neither fails for a key deleted under it (error 1018)
// nor leaves a target without its label.
TEST_F(AtAnExactPoint, AResetBetweenASetsOpenAndItsWriteComesWholeAfterIt) {
  for (const char* homeScreen : {"today", "touchflo", "touchflo3d"}) {
    SCOPED_TRACE(homeScreen);
    MakeDevice(homeScreen);
    const std::string image = image_.string();
    ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "a0", "--target", "\\a0.exe", "--image", image}).code, 0);
    RunFirst(host::registry::ValueCall::kSet, {"softkeys", "reset", "--image", image});
    Result set = RunHere({"softkeys", "set", "left", "--label", "a1", "--target", "\\a1.exe", "--image", image});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, std::string("Left softkey has been remapped successfully.\n") +
                           (std::string(homeScreen) == "today" ? "A soft reset of the device activates the changes.\n" : ""));
    EXPECT_EQ(LeftSoftkey(), std::make_pair(std::string(), std::string()));
    TearDown();
  }
}

// A show started between the writes of a TouchFLO reset (four of them, the
// left target's next): the reset is one change, so the show sees both
// softkeys as they were or both reset, never the left label emptied and its
// target not.
TEST_F(AtAnExactPoint, AShowBetweenAResetsWritesSeesItWholeOrNotAtAll) {
  for (const char* homeScreen : {"touchflo", "touchflo3d"}) {
    SCOPED_TRACE(homeScreen);
    MakeDevice(homeScreen);
    const std::string image = image_.string();
    ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "a0", "--target", "\\a0.exe", "--image", image}).code, 0);
    ASSERT_EQ(Quendar({"softkeys", "set", "right", "--label", "b0", "--target", "\\b0.exe", "--image", image}).code, 0);
    const fs::path shown = root_ / "shown.json";
    RunFirst(host::registry::ValueCall::kSet, {"softkeys", "show", "--json", "--image", image}, 2, shown);
    Result reset = RunHere({"softkeys", "reset", "--image", image});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(reset.code, 0) << reset.err;
    std::ifstream in(shown);
    std::string line;
    std::getline(in, line);
    Json json;
    ASSERT_TRUE(ParseJson(line, json)) << line;
    const std::vector<std::string> seen = {Utf8(json["left"]["label"].text), Utf8(json["left"]["target"].text),
                                           Utf8(json["right"]["label"].text), Utf8(json["right"]["target"].text)};
    const std::vector<std::string> before = {"a0", "\\a0.exe", "b0", "\\b0.exe"}, after = {"", "", "", ""};
    EXPECT_TRUE(seen == before || seen == after) << line;
    TearDown();
  }
}

// Two replacements of one shortcut at once: the other's clean-up of stale
// replacements runs at the exact point where this one's new shortcut stands
// under its temporary name, and takes it. This one makes it again and both
// succeed.
TEST_F(AtAnExactPoint, AReplacementWhoseNewShortcutAnotherAddCleansUpIsMadeAgain) {
  MakeDevice("today");
  const std::string image = image_.string();
  const fs::path file = image_ / "files" / "Windows" / "Start Menu" / "Programs" / "New Note.lnk";
  std::ofstream(file, std::ios::binary) << "7#old.exe";
  const std::vector<std::string> add = {"shortcut", "add", "New Note", "--replace", "--image", image};
  bool other = false;
  Result otherAdd;
  host::shortcut::AfterCreate([&](std::u16string_view path) {
    if (other || path.find(u".~") == std::u16string_view::npos) return;
    other = true;
    otherAdd = Quendar(add);
  });
  Result mine = RunHere(add);
  host::shortcut::AfterCreate(nullptr);
  ASSERT_TRUE(other) << "no replacement was made under a temporary name";
  EXPECT_EQ(otherAdd.code, 0) << otherAdd.err;
  EXPECT_EQ(mine.code, 0) << mine.out << mine.err;
  EXPECT_EQ(mine.out, "Shortcut Added successfully: \\Windows\\Start Menu\\Programs\\New Note.lnk\n");
  EXPECT_EQ(Bytes(file), "12#notes.exe -n");
}

// The same for a package's install, one change of many calls.
TEST_F(AtAnExactPoint, AResetBetweenAnInstallsOpenAndItsWriteComesWholeAfterIt) {
  MakeDevice("today");
  const std::string image = image_.string();
  const std::string package = (root_ / "softkeys.xml").string();
  ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "a0", "--target", "\\a0.exe", "--image", image}).code, 0);
  Result made = Quendar({"softkeys", "package", "--output", package, "--image", image});
  ASSERT_EQ(made.code, 0) << made.err;
  RunFirst(host::registry::ValueCall::kSet, {"softkeys", "reset", "--image", image});
  Result installed = RunHere({"package", "install", package, "--image", image});
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(installed.code, 0) << installed.out << installed.err;
  EXPECT_EQ(installed.out, "Installation of softkeys.xml was successful.\n");
  EXPECT_EQ(LeftSoftkey(), std::make_pair(std::string(), std::string()));
}

}  // namespace
}  // namespace cli_test
