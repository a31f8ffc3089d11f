// Measures how the desktop registry editor reads the forms of peer_forms.h,
// as Wine's `regedit /s` (the editor a .reg file opens with) or `reg import`
// (the command line's) imports them: each file is imported into a prefix of
// its own, and what the registry then holds below each form's key is taken
// from the registry's own store (user.reg), which keeps every value's type and
// bytes exactly (an export would drop the bytes after a string's first NUL).
// Writes the result to stdout; with Wine 8 installed (apt-get install wine64):
//   cmake --build build --target measure_peer_forms
//   build/tools/regpeer/measure_peer_forms regedit > tools/regpeer/peer_forms_regedit.txt
//   build/tools/regpeer/measure_peer_forms reg > tools/regpeer/peer_forms_reg.txt
//
// The result has a block for each form: "form ID exit N" with the import's
// exit code, then "key PATH" for each key that has values or no subkeys and
// "value PATH|NAME|TYPE|DATA", sorted; PATH is below the form's key ("." for
// it), TYPE in hex, DATA the bytes in hex. Names keep printable ASCII but
// for | and %, and give every other UTF-16 unit as %XXXX.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "peer_forms_result.h"
#include "tools/regpeer/peer_forms.h"

namespace {

int Run(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The store's quoted text from `at` (just past the opening quote or bracket)
// up to the unescaped `close`; leaves `at` past it.
std::u16string Unescape(const std::string& line, size_t& at, char close) {
  std::u16string out;
  while (at < line.size() && line[at] != close) {
    char c = line[at++];
    if (c != '\\' || at == line.size()) {
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
      continue;
    }
    c = line[at++];
    static const std::string kLetters = "abefnrtv";
    static const char16_t kCodes[] = {7, 8, 27, 12, 10, 13, 9, 11};
    if (size_t k = kLetters.find(c); k != std::string::npos) {
      out += kCodes[k];
    } else if (c == 'x') {
      unsigned value = 0;
      for (int n = 0; n < 4 && at < line.size() && HexValue(line[at]) >= 0; ++n) value = value * 16 + HexValue(line[at++]);
      out += static_cast<char16_t>(value);
    } else if (c >= '0' && c <= '7') {
      unsigned value = static_cast<unsigned>(c - '0');
      for (int n = 1; n < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++n) value = value * 8 + (line[at++] - '0');
      out += static_cast<char16_t>(value);
    } else {
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  }
  ++at;
  return out;
}

std::vector<uint8_t> StringData(const std::u16string& text) {
  std::vector<uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<uint8_t>(c & 0xFF));
    data.push_back(static_cast<uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

struct Stored {
  std::set<std::string> keys;
  std::map<std::string, std::vector<std::string>> lines;  // by form id
};

// The keys and values below Software\PeerForms in the store's file.
Stored ReadStore(const std::string& text) {
  Stored stored;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Continued hex data is joined to its line.
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' && lines.back()[0] != '[') {
      lines.back().pop_back();
      size_t from = line.find_first_not_of(' ');
      lines.back() += from == std::string::npos ? "" : line.substr(from);
      continue;
    }
    lines.push_back(line);
  }
  const std::u16string prefix = u"Software\\PeerForms\\";
  std::string form, path;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t at = 1;
      std::u16string key = Unescape(line, at, ']');
      form.clear();
      if (key.compare(0, prefix.size(), prefix) != 0) continue;
      std::u16string rest = key.substr(prefix.size());
      size_t slash = rest.find(u'\\');
      form = peer_forms_result::EncodeName(rest.substr(0, slash));
      path = slash == std::u16string::npos ? "." : peer_forms_result::EncodeName(rest.substr(slash + 1));
      stored.lines[form].push_back("key " + path);
      continue;
    }
    if (form.empty()) continue;
    size_t at = 0;
    std::u16string name;
    if (line[0] == '@') {
      at = 1;
    } else {
      at = 1;
      name = Unescape(line, at, '"');
    }
    if (at >= line.size() || line[at] != '=') continue;
    ++at;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (line.compare(at, 4, "str(") == 0) {
      size_t close = line.find("):", at);
      type = static_cast<uint32_t>(std::stoul(line.substr(at + 4, close - at - 4), nullptr, 16));
      at = close + 3;
      data = StringData(Unescape(line, at, '"'));
    } else if (line[at] == '"') {
      ++at;
      type = 1;
      data = StringData(Unescape(line, at, '"'));
    } else if (line.compare(at, 6, "dword:") == 0) {
      type = 4;
      uint32_t number = static_cast<uint32_t>(std::stoul(line.substr(at + 6), nullptr, 16));
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(number >> (8 * i)));
    } else if (line.compare(at, 3, "hex") == 0) {
      at += 3;
      type = 3;
      if (line[at] == '(') {
        size_t close = line.find(')', at);
        type = static_cast<uint32_t>(std::stoul(line.substr(at + 1, close - at - 1), nullptr, 16));
        at = close + 1;
      }
      ++at;  // the colon
      for (; at + 1 < line.size(); at += 3) data.push_back(static_cast<uint8_t>(HexValue(line[at]) * 16 + HexValue(line[at + 1])));
    } else {
      std::fprintf(stderr, "cannot read the store's line: %s\n", line.c_str());
      std::exit(1);
    }
    stored.lines[form].push_back(peer_forms_result::ValueLine(path, name, type, data));
  }
  return stored;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string peer = argc == 2 ? argv[1] : "";
  if (peer != "regedit" && peer != "reg") return std::fprintf(stderr, "usage: measure_peer_forms regedit|reg\n"), 2;
  const std::string importCommand = peer == "regedit" ? "wine regedit /s" : "wine reg import";
  char folder[] = "/tmp/peer-forms-XXXXXX";
  if (mkdtemp(folder) == nullptr) return std::perror("mkdtemp"), 1;
  const std::string prefix = std::string(folder) + "/prefix";
  setenv("WINEPREFIX", prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  if (Run("wine reg /? >/dev/null 2>&1") != 0) return std::fprintf(stderr, "wine does not start\n"), 1;

  const std::string file = std::string(folder) + "/form.reg";
  std::string windowsFile = "Z:" + file;
  std::replace(windowsFile.begin(), windowsFile.end(), '/', '\\');
  std::vector<std::pair<std::string, int>> exits;
  for (const peer_forms::Form& form : peer_forms::Forms()) {
    if (!WriteFile(file, form.bytes)) return std::fprintf(stderr, "cannot write %s\n", file.c_str()), 1;
    exits.emplace_back(form.id, Run(importCommand + " '" + windowsFile + "' >/dev/null 2>&1"));
  }
  Run("wineserver -w");
  const std::string store = ReadFile(prefix + "/user.reg");
  if (store.empty()) return std::fprintf(stderr, "no user.reg in %s\n", prefix.c_str()), 1;
  Stored stored = ReadStore(store);

  std::printf("# How `wine %s` reads each form of tools/regpeer/peer_forms.h, measured\n", importCommand.c_str() + 5);
  std::printf("# by tools/regpeer/measure_peer_forms.cpp. Do not edit; measure again.\n");
  for (const auto& [id, exit] : exits) {
    std::printf("form %s exit %d\n", id.c_str(), exit);
    std::vector<std::string>& lines = stored.lines[id];
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  }
  Run("rm -rf '" + std::string(folder) + "'");
  return 0;
}
