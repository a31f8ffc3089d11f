// Two `softkeys set` commands on one image at the same moment, as two scripts
// (or a script and the dialog) would run them: each command is one change of
// the registry, so the softkey ends with one command's label and target, and
// both commands say they succeeded only because both did. A `softkeys show`
// meanwhile reads one version of the registry: one command's label and target,
// also when a set is stored between its two reads.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/utf.h"
#include "host/launcher.h"
#include "registry/host_registry.h"
#include "run_support.h"
#include "tests/support/program_fixture.h"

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

// A show in this process; another process's set is stored at the exact point
// between its read of the label and its read of the target. The show still
// says the label and target of one version of the file: the one its first
// read found.
class ConcurrentShow : public ProgramFixture {};

TEST_F(ConcurrentShow, ASetStoredBetweenTheLabelsReadAndTheTargetsIsNotHalfSeen) {
  MakeDevice("today");
  const std::string image = image_.string();
  ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "A", "--target", "\\Windows\\A.exe", "--image", image}).code,
            0);
  bool stored = false;
  host::registry::BeforeQuery([&](std::u16string_view name) {
    if (stored || name != u"Open") return;
    stored = true;
    Result set = Quendar({"softkeys", "set", "left", "--label", "B", "--target", "\\Windows\\B.exe", "--image", image});
    EXPECT_EQ(set.code, 0) << set.err;
  });
  const std::vector<std::string> show = {"softkeys", "show", "--json", "--image", image};
  testing::internal::CaptureStdout();
  const int code = host::afx::RunApplication(ProgramInstance(), u"quendar", host::launcher::QuoteCommandLine(show));
  const std::string out = testing::internal::GetCapturedStdout();
  host::registry::BeforeQuery(nullptr);
  ASSERT_TRUE(stored) << "the show never read the target";
  ASSERT_EQ(code, 0);
  Json json;
  ASSERT_TRUE(ParseJson(out.substr(0, out.find('\n')), json)) << out;
  EXPECT_EQ(Utf8(json["left"]["label"].text), "A");
  EXPECT_EQ(Utf8(json["left"]["target"].text), "\\Windows\\A.exe");
  // What the set stored is there for the next reading.
  Result after = Quendar({"softkeys", "show", "--json", "--image", image});
  ASSERT_TRUE(ParseJson(after.out.substr(0, after.out.find('\n')), json)) << after.out;
  EXPECT_EQ(Utf8(json["left"]["label"].text), "B");
  EXPECT_EQ(Utf8(json["left"]["target"].text), "\\Windows\\B.exe");
}

}  // namespace
}  // namespace cli_test
