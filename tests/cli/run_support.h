// Running the real executable as a script would, and reading what it leaves.
#pragma once

#include "image/host_image.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cli_test {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string out, err;
};

// Runs the executable with `args` (and `env`, "NAME=value" entries added to
// a display-less environment). stdout and stderr are captured apart; with
// `terminal`, stderr is a pseudo-terminal and what it showed lands in err.
Result Quendar(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool terminal = false);
// The same with stderr on stdout's file, as a terminal interleaves them:
// everything lands in out, in the order it was written.
Result QuendarOneStream(const std::vector<std::string>& args);

// A fresh folder for the running test.
fs::path Scratch(const std::string& name);

// A device image of the given home screen in `dir` (emptied first).
fs::path NewImage(const fs::path& dir, const std::string& homeScreen, const host::image::DeviceInfo& info = {});

// Registry files in the editor's own form: UTF-16LE with a byte-order mark.
void WriteReg(const fs::path& file, const std::string& utf8);
std::vector<std::string> RegLines(const fs::path& file);  // as UTF-8, without line ends
std::string Bytes(const fs::path& file);

std::vector<std::string> Lines(const std::string& text);

// Just enough JSON for `softkeys show --json`: objects of strings and objects.
// Strings come back as UTF-16, \uXXXX units as they were written.
struct Json {
  std::u16string text;
  std::map<std::string, Json> members;
  bool object = false;
  const Json& operator[](const std::string& name) const;
};
// False when `line` is not one such object and nothing after it.
bool ParseJson(const std::string& line, Json& out);

}  // namespace cli_test
