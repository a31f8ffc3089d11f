// The command line's words as they arrive: host paths are the bytes given,
// texts must be UTF-8, and files follow the command as plain words too.
#include <gtest/gtest.h>

#include "cli/command_line.h"

namespace {

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's fatal checks need a function returning void.
// A refused line is therefore reported with its error, and the caller's comparisons still run on
// whatever `command` then holds.
cli::Command Parsed(const std::vector<std::string>& words) {
  cli::Command command;
  std::string error;
  EXPECT_TRUE(cli::ParseCommand(words, command, error)) << error;
  return command;
}

TEST(CommandLine, PathsAreTheBytesGiven) {
  // The bytes 0xFE and 0xFF occur in no UTF-8 sequence, so a path put through a text conversion
  // could not come back equal. The '.' also ends the \xff escape, which would otherwise take in
  // any hex digits after it.
  const std::string name = "r\xfe\xff.reg";  // not UTF-8
  EXPECT_EQ(Parsed({"softkeys", "show", "--registry", name}).registries, std::vector<std::string>{name});
  // The one-word form `--image=...` must keep the bytes just as the two-word form does.
  EXPECT_EQ(Parsed({"softkeys", "show", "--image=im\xfe"}).image, "im\xfe");
  EXPECT_EQ(Parsed({"softkeys", "package", "--output", "p\xff.xml"}).output, "p\xff.xml");
  EXPECT_EQ(Parsed({"package", "show", "p\xff.cab"}).file, "p\xff.cab");
}

TEST(CommandLine, FilesFollowTheCommandInTheOrderGiven) {
  // Files stand before, between and after the options here. `left` is taken as the side, `L` and
  // `T` as option values, and `--registry b.reg` joins the plain files at its own place, giving a,
  // b, c.
  const cli::Command set =
      Parsed({"softkeys", "set", "left", "a.reg", "--label", "L", "--registry", "b.reg", "c.reg", "--target", "T"});
  EXPECT_EQ(set.side, cli::Side::Left);
  EXPECT_EQ(set.registries, (std::vector<std::string>{"a.reg", "b.reg", "c.reg"}));
  EXPECT_EQ(set.label, u"L");
  EXPECT_EQ(Parsed({"softkeys", "reset", "x.reg", "y.reg"}).registries, (std::vector<std::string>{"x.reg", "y.reg"}));
  EXPECT_EQ(Parsed({"softkeys", "package", "x.reg", "--output", "o.cab"}).registries, std::vector<std::string>{"x.reg"});
}

TEST(CommandLine, TextsAreUtf8) {
  // The label's 10 bytes become 7 UTF-16 units: C3 A9 is the one unit 00E9, and F0 9F 93 9E is the
  // surrogate pair D83D DCDE.
  const cli::Command set = Parsed({"softkeys", "set", "right", "--label=Caf\xc3\xa9 \xf0\x9f\x93\x9e", "--target", ""});
  EXPECT_EQ(set.label, u"Caf\u00e9 \U0001F4DE");
  // An empty text is a value like another, whereas an empty `--registry` is refused in the table
  // below.
  EXPECT_EQ(set.target, u"");
}

TEST(CommandLine, BadCommandLinesSayWhyInOneLine) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      // Texts that are no UTF-8: a stray byte, an overlong form, a surrogate,
      // a sequence cut short.
      {{"softkeys", "set", "left", "--label", "a\xfe", "--target", "t"}, "option --label wants UTF-8 text, not 'a\\udcfe'"},
      {{"softkeys", "set", "left", "--label", "l", "--target", "\xc0\xaf"},
       "option --target wants UTF-8 text, not '\\udcc0\\udcaf'"},
      {{"softkeys", "set", "left", "--label", "\xed\xa0\x80", "--target", "t"},
       "option --label wants UTF-8 text, not '\\udced\\udca0\\udc80'"},
      {{"softkeys", "set", "left", "--label", "l", "--target", "\xe2\x82"},
       "option --target wants UTF-8 text, not '\\udce2\\udc82'"},
      {{"shortcut", "add", "Ne\xffw"}, "'shortcut add' wants a catalogue name in UTF-8, not 'Ne\\udcffw'"},
      {{"shortcut", "add", "New SMS", "--folder", "\\F\xfe"}, "option --folder wants UTF-8 text, not '\\F\\udcfe'"},
      // Empty names.
      {{"package", "show", ""}, "'package show' needs a package FILE, not an empty name"},
      {{"package", "install", ""}, "'package install' needs a package FILE, not an empty name"},
      {{"softkeys", "show", ""}, "'softkeys show' got an empty FILE name"},
      {{"softkeys", "show", "--registry", ""}, "option --registry needs a value"},
      // Counts, with their range.
      {{"softkeys", "show", "--jobs", "99999999999"},
       "option --jobs needs a whole number from 1 to 4294967295, not '99999999999'"},
      {{"softkeys", "show", "--jobs", "0"}, "option --jobs needs a whole number from 1 to 4294967295, not '0'"},
      // What cannot go together.
      {{"softkeys", "show", "a.reg", "--image", "d"}, "--image and registry files cannot be used together"},
      {{"softkeys", "package", "a.reg", "b.reg", "--output", "o.xml"}, "'softkeys package' takes one registry FILE"},
      {{"shortcut", "list", "x"}, "unexpected argument 'x'"},
      {{"softkeys", "set", "--label", "l", "--target", "t"}, "'softkeys set' needs left or right"},
      {{"softkeys", "set", "up", "--label", "l", "--target", "t"}, "'softkeys set' needs left or right, not 'up'"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so no message or field of an earlier row can satisfy a later one.
    cli::Command command;
    std::string error;
    EXPECT_FALSE(cli::ParseCommand(c.words, command, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
