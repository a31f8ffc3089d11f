// The command line in-process on the scripted device, with the program
// linked in: what it does beyond its lines, as Apply does it (flushes, the
// refresh under the wait cursor, no box and no bubble), and both writes
// attempted when one fails.
#include <gtest/gtest.h>

#include "app/program_calls.h"
#include "cli/cli.h"
#include "tests/support/program_fixture.h"

namespace {

class CommandLineInProgram : public ProgramFixture {
 protected:
  int RunCommand(std::vector<std::string> args) {
    args.insert(args.end(), {"--image", image_.string()});
    // Linked in, the program cannot start afresh, which only a batch run in
    // the command line's own process would need.
    const cli::ProgramLoader linked = [](bool fresh, std::string& error) -> const ProgramCalls* {
      if (!fresh) return QuendarProgramCalls();
      error = "the linked program cannot start afresh";
      return nullptr;
    };
    return cli::RunCommandLine("quendar", args, linked);
  }
};
TEST_F(CommandLineInProgram, SetDoesWhatApplyDoesWithoutTheDialog) {
  struct Case {
    const char* profile;
    const char16_t* key;
    const char16_t* target;
    HKEY root;
  } cases[] = {
      {"today", u"Software\\Microsoft\\Today\\Keys\\112", u"Open", HKEY_CURRENT_USER},
      {"touchflo", u"Software\\HTC\\Manila2D\\Home", u"SK1CmdParam", HKEY_LOCAL_MACHINE},
      {"touchflo3d", u"Software\\HTC\\Manila", u"HomeLSKPath", HKEY_LOCAL_MACHINE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    MakeDevice(c.profile);
    host::registry::ClearFlushedKeys();
    const size_t spans = frontEnd.WaitCursorSpans().size();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand({"softkeys", "set", "left", "--label", "Mine", "--target", "\\x.exe"}), 0);
    const bool manila = c.root == HKEY_LOCAL_MACHINE;
    // No box: the dialog's text on stdout alone, and on the Today screen,
    // where the device would show its bubble, that a soft reset shows it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Left softkey has been remapped successfully.\n") +
                  (manila ? "" : "A soft reset of the device activates the changes.\n"));

    std::vector<HKEY> flushed = {HKEY_CURRENT_USER};
    if (manila) flushed.push_back(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(host::registry::FlushedKeys(), flushed);
    // The refresh broadcast runs under the wait cursor on the TouchFLO screens only.
    EXPECT_EQ(frontEnd.WaitCursorSpans().size() - spans, manila ? 1u : 0u);
    EXPECT_TRUE(Bubbles().empty());
    EXPECT_EQ(StoredString(c.root, c.key, c.target), u"\\x.exe");
    TearDown();
  }
}

TEST_F(CommandLineInProgram, AFailedLabelWriteStillWritesTheTarget) {
  MakeDevice("touchflo");
  const auto label = StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", u"SK1");
  host::registry::ClearFlushedKeys();
  host::registry::FailMutation(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunCommand({"softkeys", "set", "left", "--label", "Mine", "--target", "\\x.exe"}), 1);
  // The label's failure is the one the line gives, though the target was stored.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to remap left softkey. (No space left on device)\n");
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", u"SK1"), label);
  EXPECT_EQ(StoredString(HKEY_LOCAL_MACHINE, u"Software\\HTC\\Manila2D\\Home", u"SK1CmdParam"), u"\\x.exe");
  // Nothing is flushed or refreshed after a failure.
  EXPECT_TRUE(host::registry::FlushedKeys().empty());
  EXPECT_TRUE(frontEnd.WaitCursorSpans().empty());
}

}  // namespace
