// shortcut list and add through the real executable, on a device image.
#include "tests/support/executable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_support.h"

namespace cli_test {
namespace {

// Counts the folder's direct entries only, without descending into subfolders. The directory
// iterator throws if the folder is missing, so a caller needs an image that already has it.
size_t Entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(Shortcut, ListFollowsTheDevicesFiles) {
  const fs::path image = NewImage(Scratch("image"), "today");
  Result r = Quendar({"shortcut", "list", "--image", image.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // The count and the first and last lines pin both the set and its order. Each line is the
  // entry's name, a tab, then the command.
  ASSERT_EQ(lines.size(), 15u) << r.out;
  EXPECT_EQ(lines.front(), "New SMS\ttmail.exe -service \"SMS\" -to \"\" -body \"\"");
  EXPECT_EQ(lines.back(), "Task Manager\ttaskmgr.exe");

  // fs::remove returns false when there was nothing to delete, so the assertion stops the test
  // here instead of letting it compare two listings of an unchanged image.
  ASSERT_TRUE(fs::remove(image / "files" / "Windows" / "taskmgr.exe"));
  r = Quendar({"shortcut", "list", "--image", image.string()});
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 14u) << r.out;
  // Only the entry whose program was removed drops out. The one before it becomes the last line,
  // so 15 lines become 14 and the order of the rest holds.
  EXPECT_EQ(lines.back(), "Search\tshfind.exe ?ceshell.dll,-8213");
}

TEST(Shortcut, AddKeepsAnExistingFileUnlessToldToReplaceIt) {
  const fs::path image = NewImage(Scratch("image"), "today");
  const fs::path folder = image / "files" / "Windows" / "Start Menu" / "Programs";
  const fs::path file = folder / "Calendar [Week].lnk";
  const std::vector<std::string> add = {"shortcut", "add", "Calendar [Week]", "--image", image.string()};

  // Taken before the first add, so the comparison at the end allows for exactly one new entry, the
  // shortcut itself.
  const size_t entries = Entries(folder);
  Result first = Quendar(add);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "Shortcut Added successfully: \\Windows\\Start Menu\\Programs\\Calendar [Week].lnk\n");
  // The number before '#' is the length of the command after it: "poutlook.exe calendar -vw " is
  // 26 characters and "?outres.dll,-10002" is 18, which makes 44.
  EXPECT_EQ(Bytes(file), "44#poutlook.exe calendar -vw ?outres.dll,-10002");

  // The stream is a temporary, closed at the end of this statement, so the content is on disk
  // before the next run starts. It differs from what add writes, which makes an overwrite visible.
  std::ofstream(file, std::ios::binary) << "7#old.exe";
  Result again = Quendar(add);
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "\\Windows\\Start Menu\\Programs\\Calendar [Week].lnk: exists\n");
  EXPECT_EQ(Bytes(file), "7#old.exe");

  std::vector<std::string> replace = add;
  replace.push_back("--replace");
  Result replaced = Quendar(replace);
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_EQ(replaced.out, first.out);
  EXPECT_EQ(Bytes(file), "44#poutlook.exe calendar -vw ?outres.dll,-10002");
  // Nothing left beside it from the replacement: the folder holds what it did
  // before, and the shortcut.
  EXPECT_EQ(Entries(folder), entries + 1);
}

// Sorted because directory iteration has no specified order; two snapshots can then be compared as
// whole vectors.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A replacement ended midway leaves its new shortcut under "<name>.~" and eight
// random letters or digits; the next add to that folder removes those, and no
// other name. Names of another form never stand in the way of a replacement.
TEST(Shortcut, ReplaceWithLeftoversOfEarlierRunsInTheFolder) {
  const fs::path image = NewImage(Scratch("image"), "today");
  const fs::path folder = image / "files" / "Windows" / "Start Menu" / "Programs";
  // Taken before any file is planted, so the expected list below has to add the shortcut and the
  // kept names itself.
  const std::vector<std::string> before = Names(folder);
  std::ofstream(folder / "Calendar [Week].lnk", std::ios::binary) << "7#old.exe";
  std::vector<std::string> kept;
  // Suffixes of one or two digits, too short to be taken for a leftover.
  for (int n = 1; n <= 16; ++n) kept.push_back("Calendar [Week].lnk.~" + std::to_string(n));
  // Each name misses the leftover form in one way: capitals in the suffix, seven characters, nine
  // characters, a file that is no .lnk, and no ".~" suffix at all.
  for (const char* name : {"Notes.lnk.~A1B2C3D4", "Notes.lnk.~abcdefg", "Notes.lnk.~abcdefghi", "mine.txt.~abcdefgh",
                           ".shortcut-notes.txt"})
    kept.push_back(name);
  for (const std::string& name : kept) std::ofstream(folder / name) << "mine";
  // Both must go, though the second belongs to another shortcut and has its extension in capitals:
  // the cleanup covers the whole folder, not just the name being added.
  for (const char* stale : {"Calendar [Week].lnk.~k3j9x2ab", "Notes.LNK.~a1b2c3d4"})
    std::ofstream(folder / stale) << "7#old.exe";

  Result r = Quendar({"shortcut", "add", "Calendar [Week]", "--replace", "--image", image.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Bytes(folder / "Calendar [Week].lnk"), "44#poutlook.exe calendar -vw ?outres.dll,-10002");
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), kept.begin(), kept.end());
  expected.push_back("Calendar [Week].lnk");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder), expected);
  // The names alone would not show a kept file that had been overwritten, so the contents are
  // compared too.
  for (const std::string& name : kept) EXPECT_EQ(Bytes(folder / name), "mine") << name;
}

// Replacements ended at random moments leave nothing for good: the next add
// to the folder finds the folder as it was, with the shortcut.
TEST(Shortcut, ReplacementsKilledMidwayLeaveNothingBehind) {
  const fs::path image = NewImage(Scratch("image"), "today");
  const fs::path folder = image / "files" / "Windows" / "Start Menu" / "Programs";
  const std::vector<std::string> add = {"shortcut", "add", "Calendar [Week]", "--replace", "--image", image.string()};
  // This completed add puts the shortcut in place before the snapshot, so every round below is a
  // replacement and the names must come out unchanged.
  ASSERT_EQ(Quendar(add).code, 0);
  const std::vector<std::string> names = Names(folder);
  // The fixed seed repeats the same series of delays; where each kill lands in the child's work
  // still depends on scheduling.
  std::mt19937 random(2024);
  int killed = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t pid = test_support::StartExecutable(QUENDAR_EXE, add);
    ASSERT_GT(pid, 0);
    // Waits between 0 and 39999 microseconds, to spread the kills over the run of the executable.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    if (::kill(pid, SIGKILL) == 0) ++killed;
    // Reaping the child before the next round ensures that no two runs work in the folder at once.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  EXPECT_GT(killed, 0);
  // This run is left to finish, since it is the next add that clears what a killed one left; only
  // then are the names compared.
  Result last = Quendar(add);
  EXPECT_EQ(last.code, 0) << last.err;
  EXPECT_EQ(Names(folder), names);
  EXPECT_EQ(Bytes(folder / "Calendar [Week].lnk"), "44#poutlook.exe calendar -vw ?outres.dll,-10002");
}

TEST(Shortcut, AddIntoAnotherFolderAndItsRefusals) {
  const fs::path image = NewImage(Scratch("image"), "touchflo");
  // Device paths match without regard to case, as on the device.
  Result other = Quendar({"shortcut", "add", "New Note", "--folder", "\\my documents", "--image", image.string()});
  EXPECT_EQ(other.code, 0) << other.err;
  // The folder was given in lower case but is checked under the image's own spelling, so on a
  // case-sensitive host a second folder made from the argument would fail here.
  EXPECT_EQ(Bytes(image / "files" / "My Documents" / "New Note.lnk"), "12#notes.exe -n");
  // The device's root is a folder like any other.
  Result root = Quendar({"shortcut", "add", "New Note", "--folder", "\\", "--image", image.string()});
  EXPECT_EQ(root.code, 0) << root.err;
  EXPECT_EQ(Bytes(image / "files" / "New Note.lnk"), "12#notes.exe -n");

  // The args follow "shortcut add", and err is the whole of stderr. Unlike device paths, catalogue
  // names match by case: "New Note" is an entry, "new note" is not.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"New Fax"}, "quendar: no catalogue entry is named 'New Fax' (see 'quendar shortcut list')\n"},
      {{"new note"}, "quendar: no catalogue entry is named 'new note' (see 'quendar shortcut list')\n"},
      {{"New Note", "--folder", "\\Nowhere"}, "quendar: \\Nowhere: no such folder on the device\n"},
      {{"New Note", "--folder", "\\Windows\\calc.exe"}, "quendar: \\Windows\\calc.exe: no such folder on the device\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"shortcut", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--image", image.string()});
    Result r = Quendar(args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fs::exists(image / "files" / "Windows" / "Start Menu" / "Programs" / "New Fax.lnk"));
}

// A link at the shortcut's place that leads out of the image is not written
// through, and the line says what stands there.
TEST(Shortcut, ALinkOutOfTheImageAtItsPlaceIsRefusedAndNamed) {
  const fs::path dir = Scratch("link");
  const fs::path image = NewImage(dir / "image", "today");
  // Beside the image folder, not under it, so a link to it leaves the image.
  const fs::path outside = dir / "outside.txt";
  std::ofstream(outside) << "outside";
  const fs::path place = image / "files" / "My Documents" / "New Note.lnk";
  fs::create_symlink(outside, place);
  // With --replace, an occupied place is no reason to refuse, so the failure comes from the link
  // itself.
  Result r = Quendar({"shortcut", "add", "New Note", "--folder", "\\My Documents", "--replace", "--image",
                      image.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quendar: \\My Documents\\New Note.lnk: the shortcut could not be made (a link leading out of "
                   "the image)\n");
  // The target's content shows nothing was written through the link, and is_symlink, which does
  // not follow it, shows the link was not replaced by a file.
  EXPECT_EQ(Bytes(outside), "outside");
  EXPECT_TRUE(fs::is_symlink(place));
}

}  // namespace
}  // namespace cli_test
