// softkeys show, set and reset through the real executable, on bare exported
// registry files and on device images of the three home screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>

#include "run_support.h"

namespace cli_test {
namespace {

// Backslashes in the quoted values are escaped twice, once for C++ and once for the registry file:
// four here are two in the file and one in the value, \Windows\calendar.exe. Key 112 is the left
// softkey and 113 the right one, which the expected left label "Calendar" relies on.
const char kToday[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys]\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n"
    "@=\"Calendar\"\n"
    "\"Open\"=\"\\\\Windows\\\\calendar.exe\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\113]\n"
    "@=\"Contacts\"\n"
    "\"Open\"=\"\\\\Windows\\\\poutlook.exe\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\Calendar]\n"
    "\"Enabled\"=dword:00000001\n"
    "\n";

// SK1Cmd names another program: a remap of the left softkey puts the launcher there.
const char kTouchFlo[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D]\n"
    "\"Version\"=\"1.0\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila2D\\Home]\n"
    "\"SK1\"=\"Messaging\"\n"
    "\"SK1Cmd\"=\"\\\\Windows\\\\other.exe\"\n"
    "\"SK1CmdParam\"=\"\\\\Windows\\\\tmail.exe\"\n"
    "\"SK2\"=\"Contacts\"\n"
    "\"SK2Cmd\"=\"\\\\Program Files\\\\Trovik\\\\OpenShortcut.exe\"\n"
    "\"SK2CmdParam\"=\"\\\\Windows\\\\poutlook.exe\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO]\n"
    "\"Enabled\"=dword:00000001\n"
    "\n";

// Both Arguments values hold something, so that emptying them shows.
const char kTouchFlo3D[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\HTC\\Manila]\n"
    "\"HomeLSKText\"=\"Phone\"\n"
    "\"HomeLSKPath\"=\"\\\\Windows\\\\cprog.exe\"\n"
    "\"HomeLSKArguments\"=\"-dial\"\n"
    "\"HomeRSKText\"=\"Contacts\"\n"
    "\"HomeRSKPath\"=\"\\\\Windows\\\\poutlook.exe\"\n"
    "\"HomeRSKArguments\"=\"-list\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\TouchFLO 3D]\n"
    "\"Enabled\"=dword:00000001\n"
    "\n";

const char kMalformed[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[-HKEY_CURRENT_USER]\n"
    "\"x\"=dword:zz\n";

// A label that needs every quoting rule of the command line's trip.
const std::string kLabel = "Mail \"work\" \\";
// The spaces check that the path travels as one argument. The value differs from the targets in
// all three fixtures, so setting it changes a line whichever side is set.
const std::string kTarget = "\\Program Files\\My App\\app.exe";

// The pointers refer to string constants that live as long as the program, so a Fixture can be
// copied or referred to freely.
struct Fixture {
  // Stem of the file name Reg writes; the names differ, so the three fixtures can lie in one
  // folder together.
  const char* name;
  const char* reg;
  // The home_screen text that show has to report. The value "today" also marks the screen where
  // set and the first reset print a second line about a soft reset.
  const char* homeScreen;
};
// Tests pick entries by position (0 today, 1 touchflo, 2 touchflo3d), and the batch test pairs
// files with entries by index, so keep the order and append new ones.
const Fixture kFixtures[] = {{"today", kToday, "today"},
                             {"touchflo", kTouchFlo, "touchflo"},
                             {"touchflo3d", kTouchFlo3D, "touchflo3d"}};

// The path depends on the folder and the fixture's name alone: a second call with the same two,
// say for touchflo.reg, names the same file again.
fs::path Reg(const fs::path& dir, const Fixture& f) {
  fs::path file = dir / (std::string(f.name) + ".reg");
  WriteReg(file, f.reg);
  return file;
}

// Takes the options that say where to look, such as --registry and a path. Its checks are EXPECTs,
// so after a failure the caller gets whatever was parsed, possibly an empty value, and carries on.
Json ShowJson(const std::vector<std::string>& where) {
  std::vector<std::string> args = {"softkeys", "show", "--json"};
  args.insert(args.end(), where.begin(), where.end());
  Result r = Quendar(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  Json json;
  // Only the first line is parsed, so pass one file or image. Without a newline find returns npos
  // and substr takes the whole output.
  EXPECT_TRUE(ParseJson(r.out.substr(0, r.out.find('\n')), json)) << r.out;
  return json;
}

// Each byte becomes one UTF-16 unit, so a two-byte UTF-8 character would turn into two wrong
// units. Labels and scratch paths given to it must therefore stay ASCII.
std::u16string U(const std::string& utf8) { return std::u16string(utf8.begin(), utf8.end()); }  // ASCII only

// The lines that differ; both files must have as many.
std::vector<std::string> ChangedLines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> changed;
  EXPECT_EQ(before.size(), after.size());
  // Both sizes bound the loop because the EXPECT above does not stop it when the counts differ.
  // What is kept is the text before the first equals sign: a changed @="Mail" gives @, and a line
  // without one is kept whole.
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) changed.push_back(after[i].substr(0, after[i].find('=')));
  return changed;
}

// Each case takes the lines and values before the set, runs it, and compares afterwards in two
// ways: through show, and through the raw lines of the file. The second finds changes that show
// does not report.
TEST(Softkeys, SetThenShowOnEachHomeScreenChangesOnlyTheValuesSet) {
  struct Case {
    // Refers into kFixtures, which outlives the cases.
    const Fixture& fixture;
    const char* side;
    std::vector<std::string> names;  // of the lines that change, in file order
  } cases[] = {
      {kFixtures[0], "left", {"@", "\"Open\""}},
      {kFixtures[0], "right", {"@", "\"Open\""}},
      {kFixtures[1], "left", {"\"SK1\"", "\"SK1Cmd\"", "\"SK1CmdParam\""}},
      {kFixtures[1], "right", {"\"SK2\"", "\"SK2CmdParam\""}},  // SK2Cmd holds the launcher already
      {kFixtures[2], "left", {"\"HomeLSKText\"", "\"HomeLSKPath\"", "\"HomeLSKArguments\""}},
      {kFixtures[2], "right", {"\"HomeRSKText\"", "\"HomeRSKPath\"", "\"HomeRSKArguments\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture.name) + " " + c.side);
    // Written again for every case, so that the right-hand case starts from the fixture and not
    // from what the left-hand one stored.
    const fs::path file = Reg(Scratch("files"), c.fixture);
    const std::vector<std::string> before = RegLines(file);
    // Read before the set, to prove later that the other side kept its label and target.
    const Json old = ShowJson({"--registry", file.string()});

    // The label goes in as one argument holding quotes and a final backslash. It has to survive
    // being written to the registry file and read back, which the comparisons with kLabel below
    // check.
    Result r = Quendar({"softkeys", "set", c.side, "--label", kLabel, "--target", kTarget, "--registry", file.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The Today screen takes its keys up at boot, as the bubble on the device says.
    const bool today = std::string(c.fixture.homeScreen) == "today";
    // With --registry a message starts with the file's path; the image test below expects the same
    // sentence without it.
    EXPECT_EQ(r.out, file.string() + ": " + (std::string(c.side) == "left" ? "Left" : "Right") +
                         " softkey has been remapped successfully.\n" +
                         (today ? file.string() + ": A soft reset of the device activates the changes.\n" : ""));

    const Json now = ShowJson({"--registry", file.string()});
    // The side that was not set.
    const std::string other = std::string(c.side) == "left" ? "right" : "left";
    EXPECT_EQ(now["file"].text, U(file.string()));
    EXPECT_EQ(now["home_screen"].text, U(c.fixture.homeScreen));
    EXPECT_EQ(now[c.side]["label"].text, U(kLabel));
    EXPECT_EQ(now[c.side]["target"].text, U(kTarget));
    EXPECT_EQ(now[other]["label"].text, old[other]["label"].text);
    EXPECT_EQ(now[other]["target"].text, old[other]["target"].text);
    // On the Today screen both sides have lines named @ and "Open", so this list cannot tell which
    // of the two keys was written. The label and target checks above do that.
    EXPECT_EQ(ChangedLines(before, RegLines(file)), c.names);
  }
}

// The same labels as in the bare files are expected from images, so what NewImage lays down for a
// home screen has to agree with the fixtures here.
TEST(Softkeys, ShowOnImagesAsTheDialogFillsItsFields) {
  const fs::path dir = Scratch("images");
  struct Case {
    const char* homeScreen;
    const char* leftLabel;
  } cases[] = {{"today", "Calendar"}, {"touchflo", "Messaging"}, {"touchflo3d", "Phone"}};
  for (const Case& c : cases) {
    // One folder per home screen keeps the images apart; the Today image is used again below for
    // the plain form.
    const fs::path image = NewImage(dir / c.homeScreen, c.homeScreen);
    const Json json = ShowJson({"--image", image.string()});
    EXPECT_EQ(json["home_screen"].text, U(c.homeScreen));
    // For an image, the file reported is the registry file inside it and not the image folder
    // given on the command line.
    EXPECT_EQ(json["file"].text, U((image / "registry.reg").string()));
    EXPECT_EQ(json["left"]["label"].text, U(c.leftLabel)) << c.homeScreen;
    // Just the presence of the right side is checked here; its values are compared in the set
    // test.
    EXPECT_TRUE(json["right"].object);
  }
  // The plain form: one line for the home screen, one per value.
  Result text = Quendar({"softkeys", "show", "--image", (dir / "today").string()});
  EXPECT_EQ(text.code, 0);
  const std::vector<std::string> lines = Lines(text.out);
  // One home screen line plus label and target for two sides: 1 + 2 * 2 = 5. The ASSERT guards the
  // indexing that follows.
  ASSERT_EQ(lines.size(), 5u) << text.out;
  EXPECT_EQ(lines[0], "home screen: today");
  EXPECT_EQ(lines[1], "left label: Calendar");
}

TEST(Softkeys, SetAndResetOnAnImageSayTheDialogsTexts) {
  const fs::path image = NewImage(Scratch("image"), "touchflo3d");
  Result set = Quendar({"softkeys", "set", "right", "--label", "Camera", "--target", "\\Windows\\camera.exe", "--image",
                    image.string()});
  EXPECT_EQ(set.code, 0) << set.err;
  // No path in front, because the device is an image, and no soft reset line, because the home
  // screen is not Today.
  EXPECT_EQ(set.out, "Right softkey has been remapped successfully.\n");
  EXPECT_EQ(ShowJson({"--image", image.string()})["right"]["label"].text, u"Camera");

  Result reset = Quendar({"softkeys", "reset", "--image", image.string()});
  EXPECT_EQ(reset.code, 0) << reset.err;
  EXPECT_EQ(reset.out, "Softkeys have been reset successfully.\n");
  // Both sides have to read back as empty, including the left one, which no set has touched in
  // this test.
  const Json json = ShowJson({"--image", image.string()});
  for (const char* side : {"left", "right"}) {
    EXPECT_EQ(json[side]["label"].text, u"") << side;
    EXPECT_EQ(json[side]["target"].text, u"") << side;
  }
}

// Resets each bare file twice, since the second run differs by home screen: one reports that
// nothing was left to do, the others repeat the success message.
TEST(Softkeys, ResetOnEachHomeScreen) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const fs::path file = Reg(Scratch("files"), f);
    const bool today = std::string(f.homeScreen) == "today";
    Result r = Quendar({"softkeys", "reset", "--registry", file.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, file.string() + ": Softkeys have been reset successfully.\n" +
                         (today ? file.string() + ": A soft reset of the device activates the changes.\n" : ""));
    const Json json = ShowJson({"--registry", file.string()});
    // The home screen must still be recognised after a reset, so a reset may not remove what the
    // detection goes by.
    EXPECT_EQ(json["home_screen"].text, U(f.homeScreen));
    for (const char* side : {"left", "right"}) {
      // Show gives an empty text both for a value that was emptied and for one whose key is gone,
      // so one check serves all three screens.
      EXPECT_EQ(json[side]["label"].text, u"") << side;
      EXPECT_EQ(json[side]["target"].text, u"") << side;
    }
    // A second reset asks for what is there already, and succeeds: the Today
    // screen's keys are gone, which it says; the TouchFLO screens empty their
    // values again.
    Result again = Quendar({"softkeys", "reset", "--registry", file.string()});
    // Finding nothing to do counts as success: the status stays 0 and the message goes to standard
    // output.
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, today ? file.string() + ": Softkeys already were at their defaults.\n"
                               : file.string() + ": Softkeys have been reset successfully.\n");
  }
}

// Three kinds of failure in turn: text that is refused, a file without write permission, and a
// missing file. The first two compare the bytes of the file with those taken at the start.
TEST(Softkeys, RefusalsAndFailuresLeaveTheFileAsItWas) {
  const fs::path dir = Scratch("files");
  const fs::path file = Reg(dir, kFixtures[1]);
  const std::string before = Bytes(file);
  // The cases cover both spellings of an option, with the value as the next argument and after an
  // equals sign. An empty value is well-formed on the command line, so the status is 1 and not the
  // 2 of a usage error.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"left", "--label", "", "--target", "\\x.exe"}, "Invalid text found in at least one of the fields."},
      {{"right", "--label=Mail", "--target="}, "Invalid text found in at least one of the fields."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"softkeys", "set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--registry", file.string()});
    Result r = Quendar(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, file.string() + ": " + c.err + "\n");
    EXPECT_EQ(Bytes(file), before);
  }

  // A read-only file: both writes are refused by the registry.
  chmod(file.c_str(), 0444);
  // The expected reason is worded differently from the "Read-only file system" in the test that
  // mounts one: here the file's own mode is the cause, there the file system.
  Result r = Quendar({"softkeys", "set", "left", "--label", "A", "--target", "\\a.exe", "--registry", file.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file.string() + ": Failed to remap left softkey. (the file is read-only)\n");
  Result reset = Quendar({"softkeys", "reset", "--registry", file.string()});
  EXPECT_EQ(reset.code, 1);
  EXPECT_EQ(reset.err, file.string() + ": Softkeys could not be reset. (the file is read-only)\n");
  EXPECT_EQ(Bytes(file), before);
  // Write permission is given back, because other tests also write a touchflo.reg in a scratch
  // folder called "files".
  chmod(file.c_str(), 0644);

  // A file that does not exist is not made.
  Result missing = Quendar({"softkeys", "show", "--registry", (dir / "none.reg").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(Lines(missing.err).size(), 1u) << missing.err;
  // rfind with start position 0 can match at the very beginning only, so a result of 0 means
  // "starts with". The reason after the path is left open.
  EXPECT_EQ(missing.err.rfind((dir / "none.reg").string() + ": ", 0), 0u) << missing.err;
  EXPECT_FALSE(fs::exists(dir / "none.reg"));
}

// Under a file-size limit the write fails as a full disk would, and the
// program says so instead of dying of the limit's signal.
TEST(Softkeys, FileSizeLimitIsAFailedRemap) {
  const fs::path dir = Scratch("fsize");
  const fs::path file = Reg(dir, kFixtures[0]);
  const std::string before = Bytes(file);
  // Kept so that the limit can be put back after the run.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limit = old;
  // Only the soft limit is lowered; the hard one stays, so raising it again needs no privilege.
  // The 16 spare bytes are too few for the label, which grows from 8 to 200 characters, but enough
  // for the target, which gets shorter.
  limit.rlim_cur = before.size() + 16;
  // The limit applies to this process and is inherited by the program it starts.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Result r = Quendar({"softkeys", "set", "left", "--label", std::string(200, 'x'), "--target", "\\a.exe",
                      "--registry", file.string()});
  // Restored before any result is checked, since a failing check may leave the test and the limit
  // would then hold for the tests that follow.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file.string() + ": Failed to remap left softkey. (File too large)\n");
  // The label did not fit; the short target did, as both writes are always made.
  Result show = Quendar({"softkeys", "show", "--json", "--registry", file.string()});
  Json json;
  // at(0) throws when nothing was printed, which fails the test; indexing an empty list would be
  // undefined.
  ASSERT_TRUE(ParseJson(Lines(show.out).at(0), json)) << show.out;
  // The first write failed and must leave the old label whole, neither cut short nor emptied.
  EXPECT_EQ(json["left"]["label"].text, u"Calendar");
  EXPECT_EQ(json["left"]["target"].text, u"\\a.exe");
}

// Uses three fixtures with different home screens in one command, then puts a broken file between
// two good ones. Results have to appear in the order of the command line.
TEST(Softkeys, EachFileOfABatchIsARunOfItsOwn) {
  const fs::path dir = Scratch("files");
  std::vector<fs::path> files;
  for (const Fixture& f : kFixtures) files.push_back(Reg(dir, f));
  std::vector<std::string> where;
  // Gives one flat list, --registry a --registry b --registry c, because the option takes a single
  // path and is repeated for more.
  for (const fs::path& f : files) where.insert(where.end(), {"--registry", f.string()});

  // Each file is detected afresh: three home screens in one command.
  std::vector<std::string> show = {"softkeys", "show", "--json"};
  show.insert(show.end(), where.begin(), where.end());
  Result shown = Quendar(show);
  EXPECT_EQ(shown.code, 0) << shown.err;
  const std::vector<std::string> objects = Lines(shown.out);
  // With --json a file gives one object on one line, so three files give three lines. Line i
  // belongs to files[i], which the loop below relies on.
  ASSERT_EQ(objects.size(), 3u) << shown.out;
  for (size_t i = 0; i < 3; ++i) {
    Json json;
    ASSERT_TRUE(ParseJson(objects[i], json)) << objects[i];
    EXPECT_EQ(json["file"].text, U(files[i].string()));
    EXPECT_EQ(json["home_screen"].text, U(kFixtures[i].homeScreen));
  }

  // A malformed file in the middle: the others are done, it stays as it was.
  const fs::path broken = dir / "broken.reg";
  // Written after the first show, so that run sees good files only.
  WriteReg(broken, kMalformed);
  const std::string brokenBytes = Bytes(broken);
  Result r = Quendar({"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe", "--registry",
                  files[0].string(), "--registry", broken.string(), "--registry", files[2].string()});
  // One failed file is enough for status 1, even though the other two were changed.
  EXPECT_EQ(r.code, 1);
  // The messages of the good files go to standard output in order, with no trace of the broken
  // one, whose error goes to standard error.
  EXPECT_EQ(r.out, files[0].string() + ": Left softkey has been remapped successfully.\n" + files[0].string() +
                       ": A soft reset of the device activates the changes.\n" + files[2].string() +
                       ": Left softkey has been remapped successfully.\n");
  const std::vector<std::string> errors = Lines(r.err);
  ASSERT_EQ(errors.size(), 1u) << r.err;
  EXPECT_EQ(errors[0].rfind(broken.string() + ": ", 0), 0u) << errors[0];
  // Compared from the end of the path on, so the whole rest of the line counts: a second mention
  // of the path or the line number would fail here.
  EXPECT_EQ(errors[0].substr(broken.string().size()), ": line 3: expected a key below the root to delete (root keys cannot be deleted)") << "names the line once";
  EXPECT_EQ(Bytes(broken), brokenBytes);
  for (const fs::path& done : {files[0], files[2]})
    EXPECT_EQ(ShowJson({"--registry", done.string()})["left"]["label"].text, u"Go") << done;

  // A failed file prints no object with --json.
  Result json = Quendar({"softkeys", "show", "--json", "--registry", broken.string(), "--registry", files[1].string()});
  EXPECT_EQ(json.code, 1);
  // Two files were asked for and one failed, so one object and one error line are left.
  EXPECT_EQ(Lines(json.out).size(), 1u) << json.out;
  EXPECT_EQ(Lines(json.err).size(), 1u) << json.err;
}

TEST(Softkeys, ProgressLineOnlyOnATerminal) {
  const fs::path dir = Scratch("files");
  const fs::path a = Reg(dir, kFixtures[0]), b = Reg(dir, kFixtures[2]);
  const std::vector<std::string> args = {"softkeys", "show", "--registry", a.string(), "--registry", b.string()};
  // The second argument adds environment settings, as the default-image test uses it; the third
  // asks for a terminal.
  Result onTerminal = Quendar(args, {}, true);
  EXPECT_EQ(onTerminal.code, 0);
  // Each state of the line counts the files done so far and names the last
  // one done, whichever ends first; it starts at none and ends at both.
  std::vector<std::string> states;
  // Cuts the output at each carriage return plus erase-to-end-of-line, which is 4 bytes long,
  // hence next + 4. Empty pieces are skipped: erase, "[0/2]", erase, "[1/2] a.reg", erase gives
  // two states. When no erase is left, next becomes the size and the step ends the loop.
  for (size_t at = 0, next; at < onTerminal.err.size(); at = next + 4) {
    next = onTerminal.err.find("\r\033[K", at);
    if (next == std::string::npos) next = onTerminal.err.size();
    if (next > at) states.push_back(onTerminal.err.substr(at, next - at));
  }
  // A lower bound and no exact count: the first and the last state must be there, while the one
  // between may be missing.
  ASSERT_GE(states.size(), 2u) << onTerminal.err;
  EXPECT_EQ(states.front(), "[0/2]");
  // The counts have one digit, so comparing the characters orders them as numbers. With ten or
  // more files this would no longer hold.
  char last = '0';
  for (size_t i = 1; i < states.size(); ++i) {
    const std::string& state = states[i];
    // The checks below read positions 1 to 5. "[1/2]" takes five characters and the space before
    // the path is the sixth.
    ASSERT_GE(state.size(), 6u) << state;
    EXPECT_TRUE(state.substr(5) == " " + a.string() || state.substr(5) == " " + b.string()) << state;
    EXPECT_EQ(state.compare(0, 1, "["), 0) << state;
    EXPECT_EQ(state.compare(2, 3, "/2]"), 0) << state;
    // Equal counts may follow each other, but the count may not go back.
    EXPECT_GE(state[1], last) << state;
    last = state[1];
  }
  EXPECT_EQ(states.back().compare(0, 5, "[2/2]"), 0) << onTerminal.err;
  // Wiped at the end: the terminal's last line is empty again.
  EXPECT_EQ(onTerminal.err.substr(onTerminal.err.size() - 4), "\r\033[K");
  Result piped = Quendar(args);
  EXPECT_EQ(piped.err, "");
  // Standard output must be the same with and without a terminal; the progress line goes to
  // standard error.
  EXPECT_EQ(piped.out, onTerminal.out);
  // Two files with five lines each.
  EXPECT_EQ(Lines(piped.out).size(), 10u);
}

// The label is given as hex(1), a string written as its bytes, two per UTF-16 unit with the low
// byte first. That lets the file hold a tab and half a surrogate pair.
TEST(Softkeys, JsonWritesControlsAndLoneSurrogatesAsEscapes) {
  // Label units: A, tab, ", \, U+1F4DE, a lone high surrogate, Z, then the zero.
  const char reg[] =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n"
      "@=hex(1):41,00,09,00,22,00,5c,00,3d,d8,de,dc,00,d8,5a,00,00,00\n"
      "\"Open\"=\"\\\\x.exe\"\n"
      "\n";
  const fs::path file = Scratch("files") / "odd.reg";
  WriteReg(file, reg);
  Result r = Quendar({"softkeys", "show", "--json", "--registry", file.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"label\": \"A\\u0009\\\"\\\\\xf0\x9f\x93\x9e\\ud800Z\""), std::string::npos) << r.out;
  Json json;
  // The last character is the newline that ends the object's line; it is dropped before parsing.
  ASSERT_TRUE(ParseJson(r.out.substr(0, r.out.size() - 1), json)) << r.out;
  EXPECT_EQ(json["left"]["label"].text, std::u16string(u"A\t\"\\\U0001F4DE") + char16_t(0xD800) + u"Z");
  // The plain form keeps its one line per value too.
  Result text = Quendar({"softkeys", "show", "--registry", file.string()});
  // In the plain form the quote and the backslash stand as they are; just the tab and the lone
  // surrogate become escapes.
  EXPECT_NE(text.out.find("left label: A\\u0009\"\\\xf0\x9f\x93\x9e\\ud800Z\n"), std::string::npos) << text.out;
}

// DEL and the C1 controls are controls too; the no-break space after them is
// a character like any other.
TEST(Softkeys, JsonWritesDelAndC1ControlsAsEscapes) {
  // The units sit on the borders of the rule: 7f, then 80 and 9f as the first and last C1 control,
  // then a0 as the first one past them.
  const char reg[] =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n"
      "@=hex(1):41,00,7f,00,80,00,9f,00,a0,00,5a,00,00,00\n"
      "\"Open\"=\"\\\\x.exe\"\n"
      "\n";
  const fs::path file = Scratch("files") / "del.reg";
  WriteReg(file, reg);
  Result r = Quendar({"softkeys", "show", "--json", "--registry", file.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  // The no-break space is expected as its two UTF-8 bytes. The Z right after it is no hex digit,
  // so the \xa0 escape ends where it should.
  EXPECT_NE(r.out.find("\"label\": \"A\\u007f\\u0080\\u009f\xc2\xa0Z\""), std::string::npos) << r.out;
  Json json;
  ASSERT_TRUE(ParseJson(r.out.substr(0, r.out.size() - 1), json)) << r.out;
  EXPECT_EQ(json["left"]["label"].text, u"A\u007f\u0080\u009f\u00a0Z");
  Result text = Quendar({"softkeys", "show", "--registry", file.string()});
  EXPECT_NE(text.out.find("left label: A\\u007f\\u0080\\u009f\xc2\xa0Z\n"), std::string::npos) << text.out;
}

// Show, set and reset must all refuse an image whose version is 4.2, and none may touch its
// registry file, which is compared after the last run.
TEST(Softkeys, OlderThanWindowsMobile5IsRefused) {
  host::image::DeviceInfo old;
  old.osMajor = 4;
  old.osMinor = 2;
  const fs::path image = NewImage(Scratch("image"), "today", old);
  const std::string before = Bytes(image / "registry.reg");
  // Taken by value because the loop appends the image option to each list.
  for (std::vector<std::string> args : {std::vector<std::string>{"softkeys", "show"},
                                        {"softkeys", "set", "left", "--label", "a", "--target", "b"},
                                        {"softkeys", "reset"}}) {
    args.insert(args.end(), {"--image", image.string()});
    Result r = Quendar(args);
    // The command lines are valid and the device is what is refused, so the status is 1 and not 2.
    EXPECT_EQ(r.code, 1) << args[1];
    EXPECT_EQ(r.out, "");
    // The dialog's text, for the program, with the version the image reports.
    EXPECT_EQ(r.err,
              "quendar: This application only works on Windows Mobile 5.0 and above. (the device reports Windows CE "
              "4.2)\n");
  }
  EXPECT_EQ(Bytes(image / "registry.reg"), before);
}

TEST(Softkeys, WithoutImageOrRegistryTheDefaultImage) {
  const fs::path data = Scratch("data");
  // Sets the data folder for this run alone. The test builds no image there, so the program has to
  // provide the default one itself, with the Today screen.
  Result r = Quendar({"softkeys", "show", "--json"}, {"XDG_DATA_HOME=" + data.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  Json json;
  ASSERT_TRUE(ParseJson(r.out.substr(0, r.out.size() - 1), json)) << r.out;
  EXPECT_EQ(json["file"].text, U((data / "quendar" / "image" / "registry.reg").string()));
  EXPECT_EQ(json["home_screen"].text, u"today");
}

// Covers unknown commands, missing, repeated and conflicting options, and options that do not
// belong to a command. For each, the status is 2, standard output is empty, and one line on
// standard error starts with the program's name.
TEST(Softkeys, BadCommandLines) {
  // The --jobs values probe the number parsing: zero, a negative one, a word, and 4294967296,
  // which is 2 to the 32nd and would become 0 if it were cut to 32 bits.
  const std::vector<std::vector<std::string>> cases = {
      {"softkeys"},
      {"softkeys", "delete"},
      {"softkey", "show"},
      {"softkeys", "set", "middle", "--label", "a", "--target", "b"},
      {"softkeys", "set", "left", "--label", "a"},
      {"softkeys", "set", "left", "--target", "b"},
      {"softkeys", "set", "left", "--label", "a", "--label", "b", "--target", "c"},
      {"softkeys", "show", "--image", "x", "--registry", "y"},
      {"softkeys", "show", "--registry"},
      {"softkeys", "show", "--registry", ""},
      {"softkeys", "reset", "--json"},
      {"softkeys", "show", "x.reg", "--image", "x"},
      {"softkeys", "show", "--bogus"},
      {"shortcut", "list", "--registry", "x.reg"},
      {"shortcut", "add"},
      {"softkeys", "show", "--jobs", "0"},
      {"softkeys", "show", "--jobs", "-1"},
      {"softkeys", "show", "--jobs", "two"},
      {"softkeys", "show", "--jobs=4294967296"},
      {"softkeys", "show", "--jobs", "2", "--jobs", "3"},
      {"softkeys", "show", "--jobs"},
      {"shortcut", "list", "--jobs", "2"},
  };
  for (const auto& args : cases) {
    Result r = Quendar(args);
    std::string shown;
    // The whole command line goes into each message, as the cases have no names.
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(Lines(r.err).size(), 1u) << shown << r.err;
    EXPECT_EQ(r.err.rfind("quendar: ", 0), 0u) << shown << r.err;
  }
}

// Error lines are one line each, whatever the user typed: control characters
// are written \uXXXX, in the file's prefix too, and a huge value is cut.
TEST(Softkeys, ErrorLinesEscapeControlsAndShortenLongValues) {
  const fs::path dir = Scratch("controls");
  const fs::path image = NewImage(dir, "today");
  // Long values are cut to their first 60 characters, with the full length behind: 32000 letters
  // plus ".cab" make 32004. The .zip case has 4004 characters, which is below the limit of 4095,
  // so it gets as far as the check of its ending.
  struct Case {
    std::vector<std::string> args;
    int code;
    // Empty means that just the status and the number of error lines are checked.
    std::string err;
  } cases[] = {
      {{"shortcut", "add", "Se\narch", "--image", image.string()}, 1,
       "quendar: no catalogue entry is named 'Se\\u000aarch' (see 'quendar shortcut list')\n"},
      {{"shortcut", "add", "\x1b[31mRed", "--image", image.string()}, 1,
       "quendar: no catalogue entry is named '\\u001b[31mRed' (see 'quendar shortcut list')\n"},
      {{"softkeys", "show", "--registry", (dir / "a\rb.reg").string()}, 1, ""},
      {{"softkeys", "set", std::string(32000, 'm'), "--label", "a", "--target", "b"}, 2,
       "quendar: 'softkeys set' needs left or right, not '" + std::string(60, 'm') +
           "... (32000 characters)' (try 'quendar --help')\n"},
      {{"softkeys", "show", "--registry", std::string(32000, 'r')}, 2,
       "quendar: option --registry wants a path of at most 4095 bytes, not '" + std::string(60, 'r') +
           "... (32000 characters)' (try 'quendar --help')\n"},
      {{"package", "show", std::string(32000, 'p') + ".cab"}, 2,
       "quendar: 'package show' wants a path of at most 4095 bytes, not '" + std::string(60, 'p') +
           "... (32004 characters)' (try 'quendar --help')\n"},
      {{"package", "install", std::string(32000, 'p') + ".cab"}, 2,
       "quendar: 'package install' wants a path of at most 4095 bytes, not '" + std::string(60, 'p') +
           "... (32004 characters)' (try 'quendar --help')\n"},
      {{"softkeys", "package", "--output", std::string(4000, 'o') + ".zip"}, 2,
       "quendar: the package '" + std::string(60, 'o') +
           "... (4004 characters)' must end in .cab, .cpf or .xml (try 'quendar --help')\n"},
      {{"softkeys", std::string(32000, 'x') + "\t"}, 2,
       "quendar: unknown command 'softkeys " + std::string(60, 'x') + "... (32001 characters)'" +
           " (try 'quendar --help')\n"},
  };
  for (const Case& c : cases) {
    // Shortened, since some of these arguments are 32000 characters long.
    SCOPED_TRACE(c.args[1].substr(0, 20));
    Result r = Quendar(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The prefix of a file whose name holds a carriage return.
  Result r = Quendar({"softkeys", "show", "--registry", (dir / "a\rb.reg").string()});
  EXPECT_EQ(r.err.rfind((dir / "a").string() + "\\u000db.reg: ", 0), 0u) << r.err;
}

// A write that fails says why, after the dialog's text on the same line.
TEST(Softkeys, AFailedWriteSaysWhy) {
  const fs::path dir = Scratch("readonly-fs");
  fs::create_directory(dir / "mnt");
  // Mounting usually needs root, so a failure skips the test. A file system of its own can be made
  // read-only without affecting anything else.
  if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + (dir / "mnt").string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "a read-only file system is needed, and mounting one is not permitted here";
  const fs::path file = Reg(dir / "mnt", kFixtures[0]);
  const std::string before = Bytes(file);
  // Remembered and not asserted at once: leaving the test here would leave the file system
  // mounted.
  const bool remounted =
      std::system(("mount -o remount,ro '" + (dir / "mnt").string() + "'").c_str()) == 0;
  // Both stay at their defaults when the remount failed; the ASSERT after the unmount stops the
  // test before they are looked at.
  Result set, reset;
  if (remounted) {
    set = Quendar({"softkeys", "set", "left", "--label", "A", "--target", "\\a.exe", "--registry", file.string()});
    reset = Quendar({"softkeys", "reset", "--registry", file.string()});
  }
  // Read before the unmount, since a tmpfs loses its contents with it.
  const std::string after = Bytes(file);
  std::system(("umount '" + (dir / "mnt").string() + "'").c_str());
  // From here on nothing is mounted any more, so checks may end the test.
  ASSERT_TRUE(remounted);
  EXPECT_EQ(set.code, 1);
  EXPECT_EQ(set.err, file.string() + ": Failed to remap left softkey. (Read-only file system)\n");
  EXPECT_EQ(reset.code, 1);
  EXPECT_EQ(reset.err, file.string() + ": Softkeys could not be reset. (Read-only file system)\n");
  EXPECT_EQ(after, before);
}

TEST(Softkeys, AFailedWriteNamesALockFileThatIsNoFile) {
  const fs::path dir = Scratch("lock");
  const fs::path file = Reg(dir, kFixtures[0]);
  const std::string before = Bytes(file);
  fs::path lock = file;
  // Appends to the file name, giving today.reg.lock; the / operator would look for a file inside
  // today.reg.
  lock += ".lock";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program runs.
  std::ofstream(dir / "elsewhere") << "mine";
  fs::create_symlink(dir / "elsewhere", lock);
  Result r = Quendar({"softkeys", "set", "left", "--label", "A", "--target", "\\a.exe", "--registry", file.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, file.string() + ": Failed to remap left softkey. (its lock file is a link or no regular file)\n");
  EXPECT_EQ(Bytes(file), before);
  // The link's target must not be written through or emptied: the link itself is the reason for
  // the refusal.
  EXPECT_EQ(Bytes(dir / "elsewhere"), "mine");
}

// Compares two help texts: the launcher's and the program's. The second must list the commands and
// options and must also appear inside the first.
TEST(Softkeys, HelpDocumentsTheCommands) {
  Result host = Quendar({"--help"});
  EXPECT_EQ(host.code, 0);
  Result program = Quendar({"softkeys", "show", "--help"});
  EXPECT_EQ(program.code, 0);
  for (const char* has : {"softkeys show", "softkeys set", "softkeys reset", "shortcut add", "shortcut list",
                          "--registry FILE", "--json", "--replace", "--jobs N", "Exit status"})
    EXPECT_NE(program.out.find(has), std::string::npos) << has;
  // The launcher's help carries the program's part as it stands.
  EXPECT_NE(host.out.find("--new-image"), std::string::npos);
  // Searches for the program's help as one block, so even a different indentation in the
  // launcher's text would fail.
  EXPECT_NE(host.out.find(program.out), std::string::npos);
}

}  // namespace
}  // namespace cli_test
