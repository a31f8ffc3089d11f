// Measures how the desktop registry editor (Wine's reg and regedit) compares
// names, for every UTF-16 code unit of the Basic Multilingual Plane, and writes
// the classes of code units it takes for one letter to tools/unicode/peer_case_classes.txt.
// make_upper_case_table.cpp builds the case table from that file. Run it again
// with a newer Wine, in an empty prefix:
//   c++ -std=c++20 tools/unicode/measure_peer_case.cpp -o /tmp/measure_peer_case
//   WINEPREFIX=/tmp/peer-case WINEDEBUG=-all /tmp/measure_peer_case > tools/unicode/peer_case_classes.txt
//
// One file is imported with `wine reg import`: a key named by each code unit,
// holding a value whose name gives the unit in hex, and one key holding a value
// named by each unit whose data is the unit. Keys that the peer takes for one
// merge, so each key of the export (`wine regedit /e`) lists its whole class in
// its values; values that it takes for one name merge too, so each class must
// also leave one value, named by its first unit and holding its last. Both
// measures must agree or nothing is written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Units a name cannot hold in the file: the line ends, the path separator and
// the terminator. Each is ASCII, whose case the peer folds as everyone does.
bool Unwritable(uint32_t c) { return c == 0 || c == '\n' || c == '\r' || c == '\\'; }

void Put(std::u16string& out, std::u16string_view text) { out += text; }

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Hex(uint32_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", c);
  return Ascii(buffer);
}

// A quoted name holding one unit.
std::u16string Quoted(char16_t c) {
  std::u16string q = u"\"";
  if (c == u'"') q += u'\\';
  q += c;
  q += u'"';
  return q;
}

bool WriteUtf16(const std::string& path, const std::u16string& text) {
  std::ofstream out(path, std::ios::binary);
  out.write("\xFF\xFE", 2);
  for (char16_t c : text) {
    char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    out.write(pair, 2);
  }
  return static_cast<bool>(out);
}

bool ReadUtf16(const std::string& path, std::u16string& text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string bytes = buffer.str();
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return false;
  text.clear();
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  }
  return true;
}

std::vector<std::u16string> Lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

uint32_t ParseHex(std::u16string_view s) {
  uint32_t v = 0;
  for (char16_t c : s) v = v << 4 | static_cast<uint32_t>(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
  return v;
}

// The unit a quoted one-unit name stands for, from a line starting with it.
bool QuotedUnit(const std::u16string& line, char16_t& c, size_t& after) {
  if (line.size() < 3 || line[0] != u'"') return false;
  if (line[1] == u'\\') {
    c = line[2];
    after = 4;
  } else {
    c = line[1];
    after = 3;
  }
  return after <= line.size() && line[after - 1] == u'"';
}

}  // namespace

int main() {
  const std::string folder = "/tmp";
  const std::string probe = folder + "/peer-case-probe.reg";
  const std::string exported = folder + "/peer-case-export.reg";
  const std::u16string base = u"HKEY_CURRENT_USER\\Software\\PeerCase";

  std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (Unwritable(c)) continue;
    Put(text, u"[" + base + u"\\Keys\\" + std::u16string(1, static_cast<char16_t>(c)) + u"]\r\n");
    Put(text, u"\"" + Hex(c) + u"\"=dword:00000001\r\n\r\n");
  }
  Put(text, u"[" + base + u"\\Values]\r\n");
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (Unwritable(c)) continue;
    Put(text, Quoted(static_cast<char16_t>(c)) + u"=dword:" + Hex(c) + u"\r\n");
  }
  Put(text, u"\r\n");
  if (!WriteUtf16(probe, text)) return std::fprintf(stderr, "cannot write %s\n", probe.c_str()), 1;
  std::string import = "wine reg import '" + probe + "' >/dev/null 2>&1";
  std::string exportCmd = "wine regedit /e '" + exported + "' 'HKEY_CURRENT_USER\\Software\\PeerCase' >/dev/null 2>&1";
  if (std::system(import.c_str()) != 0) return std::fprintf(stderr, "wine reg import failed\n"), 1;
  if (std::system(exportCmd.c_str()) != 0) return std::fprintf(stderr, "wine regedit /e failed\n"), 1;
  std::u16string out;
  if (!ReadUtf16(exported, out)) return std::fprintf(stderr, "cannot read %s\n", exported.c_str()), 1;

  // Classes from the keys: the values of each key name its members.
  std::vector<std::set<uint32_t>> classes;
  std::map<uint32_t, size_t> classOf;
  const std::u16string keyPrefix = u"[" + base + u"\\Keys\\";
  const std::u16string valuesHead = u"[" + base + u"\\Values]";
  std::map<uint32_t, uint32_t> valueData;  // surviving value name -> data
  enum { kNone, kKey, kValues } in = kNone;
  for (const std::u16string& line : Lines(out)) {
    if (line.rfind(keyPrefix, 0) == 0 && line.size() == keyPrefix.size() + 2 && line.back() == u']') {
      classes.emplace_back();
      in = kKey;
      continue;
    }
    if (line == valuesHead) {
      in = kValues;
      continue;
    }
    if (!line.empty() && line[0] == u'[') {
      in = kNone;
      continue;
    }
    if (in == kKey && line.size() == 21 && line[0] == u'"') {
      uint32_t c = ParseHex(std::u16string_view(line).substr(1, 4));
      classes.back().insert(c);
      classOf[c] = classes.size() - 1;
    } else if (in == kValues) {
      char16_t c;
      size_t after;
      if (!QuotedUnit(line, c, after)) continue;
      valueData[c] = ParseHex(std::u16string_view(line).substr(after + 7));
    }
  }

  // Every writable unit found once; the value names tell the same classes.
  size_t measured = 0;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (Unwritable(c)) continue;
    ++measured;
    if (!classOf.count(c)) return std::fprintf(stderr, "U+%04X is missing from the export\n", c), 1;
  }
  size_t valueClasses = 0;
  for (const auto& members : classes) {
    auto found = valueData.find(*members.begin());
    if (found == valueData.end() || found->second != *members.rbegin()) {
      return std::fprintf(stderr, "value names disagree with key names at U+%04X\n", *members.begin()), 1;
    }
    ++valueClasses;
  }
  if (valueClasses != valueData.size()) return std::fprintf(stderr, "value names merged that key names keep apart\n"), 1;

  std::printf("# Code units the desktop registry editor takes for one letter in a name, one class\n");
  std::printf("# a line, measured by tools/unicode/measure_peer_case.cpp on every BMP code unit\n");
  std::printf("# (%zu measured; NUL, LF, CR and backslash cannot stand in a name). Units not\n", measured);
  std::printf("# listed match only themselves.\n");
  for (const auto& members : classes) {
    if (members.size() < 2) continue;
    const char* sep = "";
    for (uint32_t c : members) {
      std::printf("%s%04X", sep, c);
      sep = " ";
    }
    std::printf("\n");
  }
  return 0;
}
