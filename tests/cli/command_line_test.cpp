// The command line travels as one string, as WinMain's lpCmdLine does: the
// launcher quotes the arguments and the program splits them back.
#include <gtest/gtest.h>

#include "base/utf.h"
#include "cli/command_line.h"
#include "host/launcher.h"

namespace {

TEST(CommandLine, EveryArgumentComesBackAsItWasGiven) {
  const std::vector<std::string> args = {
      "softkeys",
      "",                           // empty
      "two words",                  // blank inside
      "tab\there",
      "say \"hi\"",                 // quotes
      "\\Windows\\calc.exe",        // backslashes not before a quote stay single
      "ends in a backslash\\",      // before the closing quote
      "\\\\server\\share\\\\",      // several, at both ends
      "back\\\"slash quote",        // a backslash right before a quote
      "\"",
      "--label=Caf\xc3\xa9 \xf0\x9f\x93\x9e",  // beyond ASCII, outside the BMP too
  };
  const std::u16string line = host::launcher::QuoteCommandLine(args);
  const std::vector<std::u16string> words = cli::SplitCommandLine(line);
  ASSERT_EQ(words.size(), args.size()) << host::ToUtf8(line);
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(host::ToUtf8(words[i]), args[i]) << i;
}

TEST(CommandLine, SplitsTheDevicesForms) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"  a \t b  ", {u"a", u"b"}},
      {u"a\"b c\"d", {u"ab cd"}},          // quotes group inside a word
      {u"\"a\\\\\" b", {u"a\\", u"b"}},     // 2n backslashes and a quote: n, and the quote ends
      {u"a\\\\\\\"b", {u"a\\\"b"}},        // 2n+1: n and a literal quote
      {u"\"unterminated word", {u"unterminated word"}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::SplitCommandLine(c.line), c.words) << host::ToUtf8(c.line);
}

}  // namespace
