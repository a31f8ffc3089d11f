// The program's command line: its words, and what they ask for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/home_screen.h"

namespace cli {

// Splits a command line in WinMain's form into its arguments: blanks and tabs
// separate them, double quotes group, \" is a double quote, and backslashes
// are doubled only where a double quote follows them.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

enum class Verb { Help, Show, Set, Reset, ShortcutAdd, ShortcutList, Package, PackageShow, PackageInstall };

struct Command {
  Verb verb = Verb::Help;
  SoftkeyId softkey = 0;  // set: left or right
  std::u16string label, target;
  std::u16string image;                   // --image; empty: the default image
  std::vector<std::u16string> registries;  // --registry, in the order given
  unsigned jobs = 0;  // --jobs: files run at once; 0: one per core this process may use
  bool json = false;
  std::u16string name;                   // shortcut add: the catalogue entry
  std::optional<std::u16string> folder;  // shortcut add: --folder
  bool replace = false;
  std::u16string output;  // softkeys package: --output, ending in .cab, .cpf or .xml
  bool reset = false;     // softkeys package: --reset
  std::u16string file;    // package show and install: the package
};

// Parses the words. On a bad command line returns false with a one-line error.
bool ParseCommand(const std::vector<std::u16string>& words, Command& out, std::string& error);

// The arguments that ask for `command` on the one registry file `registry`.
std::vector<std::string> ArgumentsFor(const Command& command, const std::u16string& registry);

// The usage of the program's commands, naming the program `exeName`.
std::string UsageText(std::string_view exeName);

}  // namespace cli
