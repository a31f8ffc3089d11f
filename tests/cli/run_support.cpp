/*
 * Runs the program under test as a child process and turns what it leaves behind into values a
 * test can compare: exit code and captured streams, lines of text, UTF-16LE registry files and
 * parsed JSON. The JSON side is a recursive descent over a single line: ParseJson starts a parser
 * whose cursor moves forward through objects and strings, filling a tree that is then read by
 * member name. WriteReg and RegLines mirror each other, so a file written by one comes back from
 * the other as the same lines.
 */
#include "run_support.h"

#include "base/utf.h"
#include "tests/support/executable.h"
#include "tests/support/images.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cli_test {
namespace {

// Holds a reference to the text, so the string must outlive the parser. A failed read leaves the
// cursor where it stopped, and the caller gives up rather than trying another form.
struct JsonParser {
  const std::string& s;
  size_t at = 0;

  void Blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  }
  bool Take(char c) {
    Blanks();
    if (at < s.size() && s[at] == c) return ++at, true;
    return false;
  }
  bool Hex(char16_t& unit) {
    if (at + 4 > s.size()) return false;
    unit = static_cast<char16_t>(std::stoul(s.substr(at, 4), nullptr, 16));
    at += 4;
    return true;
  }
  bool String(std::u16string& out) {
    if (!Take('"')) return false;
    std::string run;  // raw UTF-8 between escapes
    auto flush = [&] {
      out += host::ToUtf16(run);
      run.clear();
    };
    while (at < s.size() && s[at] != '"') {
      const unsigned char c = static_cast<unsigned char>(s[at]);
      if (c < 0x20) return false;  // a raw control character is not JSON
      if (c != '\\') {
        run += s[at++];
        continue;
      }
      flush();
      if (++at >= s.size()) return false;
      const char e = s[at++];
      char16_t unit = 0;
      switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'u':
          if (!Hex(unit)) return false;
          out += unit;
          break;
        default: return false;
      }
    }
    flush();
    return Take('"');
  }
  bool Value(Json& out) {
    Blanks();
    if (at < s.size() && s[at] == '{') return Object(out);
    return String(out.text);
  }
  bool Object(Json& out) {
    if (!Take('{')) return false;
    out.object = true;
    if (Take('}')) return true;
    do {
      std::u16string name;
      if (!String(name) || !Take(':')) return false;
      Json value;
      if (!Value(value)) return false;
      out.members[host::ToUtf8(name)] = std::move(value);
    } while (Take(','));
    return Take('}');
  }
};

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  // A missing name yields this shared empty value, so lookups like json["left"]["label"] can be
  // chained; absent and empty text look the same.
  static const Json none;
  auto it = members.find(name);
  return it == members.end() ? none : it->second;
}

bool ParseJson(const std::string& line, Json& out) {
  JsonParser p{line};
  if (!p.Object(out)) return false;
  p.Blanks();
  return p.at == line.size();
}

Result Quendar(const std::vector<std::string>& args, const std::vector<std::string>& env, bool terminal) {
  const test_support::RunResult r = test_support::RunExecutable(QUENDAR_EXE, args, env, terminal);
  return Result{r.code, r.out, r.err};
}

// Standard error joined to standard output, in the order the lines came.
Result QuendarOneStream(const std::vector<std::string>& args) {
  // The first argument after the script becomes $0 and the rest "$@", so arguments reach the
  // program unsplit; exec makes the exit code the program's own.
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", QUENDAR_EXE};
  shell.insert(shell.end(), args.begin(), args.end());
  const test_support::RunResult r = test_support::RunExecutable("/bin/sh", shell);
  return Result{r.code, r.out, r.err};
}

fs::path Scratch(const std::string& name) { return test_support::Scratch(name); }

fs::path NewImage(const fs::path& dir, const std::string& homeScreen, const host::image::DeviceInfo& info) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  return test_support::MakeImageIn(dir, homeScreen, info);
}

void WriteReg(const fs::path& file, const std::string& utf8) {
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const std::u16string text = host::ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  // Low byte first: U+0041 is written 41 00.
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> RegLines(const fs::path& file) {
  const std::string bytes = Bytes(file);
  std::u16string text;
  // Starts past the two bytes of the byte-order mark; D8 after 3D gives 0xD83D.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::vector<std::string> lines;
  for (const std::string& line : Lines(host::ToUtf8(text)))
    lines.push_back(!line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A closing newline adds no empty line: "a\nb\n" gives two.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace cli_test
