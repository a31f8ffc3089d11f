// Two `softkeys set` commands on one image at the same moment, as two scripts
// (or a script and the dialog) would run them: each command is one change of
// the registry, so the softkey ends with one command's label and target, and
// both commands say they succeeded only because both did. A `softkeys show`
// meanwhile reads one version of the registry: one command's label and target.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_support.h"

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

TEST(ConcurrentSet, AShowMeanwhileSaysOneCommandsLabelAndTarget) {
  constexpr int kSets = 300;
  const fs::path image = NewImage(Scratch("show") / "image", "today");
  const pid_t writer = fork();
  if (writer == 0) {
    for (int n = 0; n < kSets; ++n) {
      const std::string name = n % 2 == 0 ? "A" : "B";
      const pid_t set = Start({"softkeys", "set", "left", "--label", name, "--target", "\\Windows\\" + name + ".exe",
                               "--image", image.string()});
      if (Wait(set) != 0) _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  int shows = 0, mixed = 0;
  int status = 0;
  while (waitpid(writer, &status, WNOHANG) == 0) {
    Result shown = Quendar({"softkeys", "show", "--json", "--image", image.string()});
    ASSERT_EQ(shown.code, 0) << shown.err;
    Json json;
    ASSERT_TRUE(ParseJson(shown.out.substr(0, shown.out.find('\n')), json)) << shown.out;
    const std::string label = Utf8(json["left"]["label"].text), target = Utf8(json["left"]["target"].text);
    ++shows;
    if (label != "A" && label != "B") continue;  // before the first set
    if (target != "\\Windows\\" + label + ".exe") {
      ++mixed;
      ADD_FAILURE() << "show " << shows << ": label " << label << ", target " << target;
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(shows, 20);  // they did run while the sets did
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace cli_test
