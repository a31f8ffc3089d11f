/*
 * Calls the launcher's command-line parser, its default image folder and its help text directly,
 * starting no process. Command lines that parse all go into one shared Options object, so later
 * checks also show that a parse leaves nothing of the one before. Refused command lines come from
 * a table, and each gets a fresh Options holding a marker that must survive. The folder test
 * changes the environment step by step, and each result depends on the steps before it.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using host::launcher::Mode;
using host::launcher::Options;
using host::launcher::ParseOptions;

// The vector holds arguments only, with no program name in front, so {} is a complete command
// line. Taking it by value lets a braced list be written at the call.
bool Parse(std::vector<std::string> args, Options& out, std::string& error) { return ParseOptions(args, out, error); }

TEST(Options, RunNewImageHelpAndVersion) {
  Options o;
  std::string error;
  ASSERT_TRUE(Parse({}, o, error)) << error;
  EXPECT_EQ(o.mode, Mode::Run);
  EXPECT_TRUE(o.image.empty());

  // A value may be the next argument or follow '='; one of each is tried. The space in "/a b" must
  // stay, as an argument is not split again.
  ASSERT_TRUE(Parse({"--image", "/a b", "--screenshot=/tmp/s.png"}, o, error)) << error;
  EXPECT_EQ(o.mode, Mode::Run);
  EXPECT_EQ(o.image, "/a b");
  EXPECT_EQ(o.screenshot, "/tmp/s.png");
  // A zoom that was not given is nullopt rather than some default factor, so it can be told from
  // one the user chose.
  EXPECT_EQ(o.zoom, std::nullopt);
  EXPECT_TRUE(o.homeScreenshot.empty());
  // Both ends of the accepted range; the refusals below try 0 and 9, just past them.
  for (const char* zoom : {"1", "8"}) {
    ASSERT_TRUE(Parse({"--zoom", zoom}, o, error)) << error;
    EXPECT_EQ(o.zoom, std::atoi(zoom));
  }

  ASSERT_TRUE(Parse({"--home-screenshot", "/tmp/h.png"}, o, error)) << error;
  EXPECT_EQ(o.mode, Mode::Run);
  EXPECT_EQ(o.homeScreenshot, "/tmp/h.png");
  // An earlier parse set this to /tmp/s.png in the same object, so empty means that each parse
  // starts over.
  EXPECT_TRUE(o.screenshot.empty());

  // The size is split at a capital X as well as a small one, and "6.1" becomes major 6 and minor
  // 1.
  ASSERT_TRUE(Parse({"--new-image", "d", "--home-screen", "touchflo3d", "--os-version", "6.1", "--screen", "240X320",
                     "--dpi=131"},
                    o, error))
      << error;
  EXPECT_EQ(o.mode, Mode::NewImage);
  EXPECT_EQ(o.image, "d");
  EXPECT_EQ(o.homeScreen, "touchflo3d");
  EXPECT_EQ(o.osMajor, 6u);
  EXPECT_EQ(o.osMinor, 1u);
  EXPECT_EQ(o.screenWidth, 240);
  EXPECT_EQ(o.screenHeight, 320);
  EXPECT_EQ(o.dpi, 131);

  // --help and --version win over what else parses, and leave nothing of it.
  ASSERT_TRUE(Parse({"--image", "x", "--version"}, o, error));
  EXPECT_EQ(o.mode, Mode::Version);
  EXPECT_TRUE(o.image.empty());
  ASSERT_TRUE(Parse({"--version", "--help"}, o, error));
  EXPECT_EQ(o.mode, Mode::Help);
}

TEST(Options, RefusalsAreOneLineAndLeaveTheOptionsAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Several rows are wrong in one respect only: 100x640 has a width under the minimum of 120,
  // "+96" would be in range but for its sign, and 480x640x2 has text left over after a good size.
  // The 32000-byte path shows that a long value is quoted by its first 60 characters and its
  // length.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"image"}, "unexpected argument 'image'"},
      {{"-h"}, "unexpected argument '-h'"},
      {{"--image"}, "--image needs a value"},
      {{"--image="}, "--image needs a value"},
      {{"--image", "a", "--image", "b"}, "--image given twice"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--new-image", "d"}, "--new-image needs --home-screen"},
      {{"--new-image", "d", "--home-screen", "android"}, "unknown home screen 'android' (choose today, touchflo, touchflo3d)"},
      {{"--image", std::string(32000, 'e')}, "option --image wants a path of at most 4095 characters, not '" +
                                              std::string(60, 'e') + "... (32000 bytes)'"},
      {{"--new-image", "d", "--home-screen", "today", "--image", "x"}, "--image cannot be used with --new-image"},
      {{"--new-image", "d", "--home-screen", "today", "--screenshot", "x"}, "--screenshot cannot be used"},
      {{"--new-image", "d", "--home-screen", "today", "--home-screenshot", "x"}, "--home-screenshot cannot be used"},
      {{"--screenshot", "a", "--home-screenshot", "b"}, "--screenshot and --home-screenshot cannot be used together"},
      {{"--home-screen", "today"}, "--home-screen only goes with --new-image"},
      {{"--dpi", "96"}, "--dpi only goes with --new-image"},
      {{"--new-image", "d", "--home-screen", "today", "--screen", "480"}, "--screen wants WIDTHxHEIGHT"},
      {{"--new-image", "d", "--home-screen", "today", "--screen", "480x-640"}, "--screen wants"},
      {{"--new-image", "d", "--home-screen", "today", "--screen", "100x640"}, "--screen wants"},
      {{"--new-image", "d", "--home-screen", "today", "--screen", "480x640x2"}, "--screen wants"},
      {{"--new-image", "d", "--home-screen", "today", "--dpi", "12"}, "--dpi wants"},
      {{"--new-image", "d", "--home-screen", "today", "--dpi", "+96"}, "--dpi wants"},
      {{"--new-image", "d", "--home-screen", "today", "--os-version", "5"}, "--os-version wants MAJOR.MINOR"},
      {{"--new-image", "d", "--home-screen", "today", "--os-version", "5.x"}, "--os-version wants"},
      {{"--new-image", "d", "--home-screen", "today", "--os-version", "0.1"}, "--os-version wants"},
      {{"--zoom", "0"}, "--zoom wants a whole factor from 1 to 8"},
      {{"--zoom", "9"}, "--zoom wants"},
      {{"--zoom", "1.5"}, "--zoom wants"},
      {{"--new-image", "d", "--home-screen", "today", "--zoom", "2"}, "--zoom cannot be used with --new-image"},
  };
  for (const Case& c : cases) {
    Options o;
    // A marker rather than an empty path, since a field that was cleared would look the same as
    // one never touched.
    o.image = "sentinel";
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, o, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(o.image, "sentinel") << c.says;
  }
}

// After the first step each one changes a single variable, so a new result has one cause. The last
// argument of setenv makes it overwrite a value that is already there.
TEST(Options, DefaultImageFollowsXdgThenHome) {
  std::string error;
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(host::launcher::DefaultImageDir("tool", error), "/data/xdg/tool/image");
  // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(host::launcher::DefaultImageDir("tool", error), "/home/u/.local/share/tool/image");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(host::launcher::DefaultImageDir("tool", error), "/home/u/.local/share/tool/image");
  unsetenv("HOME");
  // With neither variable there is nowhere to put an image. The empty path reports the failure,
  // and the message points to --image, which names a folder outright.
  EXPECT_TRUE(host::launcher::DefaultImageDir("tool", error).empty());
  EXPECT_NE(error.find("--image"), std::string::npos);
}

TEST(Options, HelpNamesTheProgramAndEveryOption) {
  const std::string help = host::launcher::HelpText("tool");
  EXPECT_EQ(help.rfind("Usage: tool ", 0), 0u);
  // The window's keys are looked for along with the options, so dropping either from the help
  // fails here.
  for (const char* option : {"--image", "--new-image", "--home-screen", "--os-version", "--screen", "--dpi",
                             "--screenshot", "--zoom", "--help", "--version", "F1", "F2", "F9", "Ctrl+plus"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
