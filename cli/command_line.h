// The program's command line: its words, and what they ask for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Verb { Help, Show, Set, Reset, ShortcutAdd, ShortcutList, Package, PackageShow, PackageInstall };
enum class Side { None, Left, Right };

// Texts are UTF-16, decoded from the UTF-8 given; host paths are the bytes
// given, used as they stand.
struct Command {
  Verb verb = Verb::Help;
  Side side = Side::None;  // set: left or right
  std::u16string label, target;
  std::string image;                    // --image; empty: the default image
  std::vector<std::string> registries;  // --registry and plain FILEs, in the order given
  unsigned jobs = 0;  // --jobs: files run at once; 0: one per core this process may use
  bool json = false;
  std::u16string name;                   // shortcut add: the catalogue entry
  std::optional<std::u16string> folder;  // shortcut add: --folder, a device folder
  bool replace = false;
  std::string output;  // softkeys package: --output, ending in .cab, .cpf or .xml
  bool reset = false;  // softkeys package: --reset
  std::string file;    // package show and install: the package
};

// Parses the arguments after the program's name. On a bad command line
// returns false with a one-line error.
bool ParseCommand(std::span<const std::string> words, Command& out, std::string& error);

// The arguments that ask for `command` on the one registry file `registry`.
std::vector<std::string> ArgumentsFor(const Command& command, const std::string& registry);

// The usage of the program's commands, naming the program `exeName`.
std::string UsageText(std::string_view exeName);

}  // namespace cli
