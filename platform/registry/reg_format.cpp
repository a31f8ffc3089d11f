// The desktop registry editor's .reg text: reading it into a Document and
// writing a Document back. Entries that did not change are written from the
// text they were read from; the rest are written the way the editor writes them.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <list>
#include <type_traits>
#include <unordered_map>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "registry/windows_1252.h"

namespace host::registry {

namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16LE text is read in place");

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegMultiSz = 7;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

// The editor continues hex data once a line reaches this many characters
// (after a comma), so that no line is longer than 80 with its backslash.
constexpr size_t kWrapColumn = 77;

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The types a "REGEDIT4" file writes as hex data of 8-bit text, which the
// editor widens to UTF-16 when it imports them.
bool IsNarrowHexType(uint32_t type) { return type == kRegExpandSz || type == kRegMultiSz; }

std::u16string Widen1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = FromWindows1252(static_cast<uint8_t>(bytes[i]));
  return text;
}

template <typename Unit>
class Parser {
 public:
  Parser(const Unit* text, size_t size, uint32_t base, const std::string& name, Document& doc, std::string& error)
      : p_(text), n_(size), base_(base), name_(name), doc_(doc), error_(error),
        ansi_(doc.encoding == Encoding::Windows1252) {}

  bool Run() {
    if (!ReadHeader()) return false;
    size_t pending = pos_;
    bool anySection = false;
    Key* section = nullptr;
    bool tracked = false;  // the section's own head and tail are kept
    while (pos_ < n_) {
      SetLine(pos_);
      size_t q = SkipBlanks(pos_);
      if (q == end_ || p_[q] == ';') {
        Advance();
        continue;
      }
      if (p_[q] == '[') {
        if (!anySection) {
          doc_.preamble = SpanOf(0, pos_);
        } else if (section != nullptr && tracked) {
          section->tail = SpanOf(pending, pos_);
        }
        anySection = true;
        if (!ReadSection(q + 1, section, tracked)) return false;
        Advance();
        pending = pos_;
        continue;
      }
      if (p_[q] == '"' || p_[q] == '@') {
        if (section == nullptr) return Fail("a [KEY] line before this value (a value outside any key)");
        size_t start = pos_;
        if (!ReadValue(q, section, pending, start)) return false;
        pending = pos_;
        continue;
      }
      return Fail("a [KEY] line, a \"name\"=data line, a ; comment or an empty line");
    }
    if (!anySection) {
      doc_.preamble = SpanOf(0, n_);
    } else if (section != nullptr && tracked) {
      section->tail = SpanOf(pending, n_);
    }
    return true;
  }

  bool Fail(const std::string& what) {
    error_ = name_ + ":" + std::to_string(line_) + ": expected " + what;
    return false;
  }

 private:
  // Sets the bounds of the line that starts at `start`.
  void SetLine(size_t start) {
    size_t i = start;
    while (i < n_ && p_[i] != '\n') ++i;
    next_ = i < n_ ? i + 1 : n_;
    end_ = (i > start && p_[i - 1] == '\r') ? i - 1 : i;
  }

  void Advance() {
    pos_ = next_;
    ++line_;
  }

  size_t SkipBlanks(size_t q) const {
    while (q < end_ && IsBlank(p_[q])) ++q;
    return q;
  }

  bool RestIsBlank(size_t q) const { return SkipBlanks(q) == end_; }

  std::u16string ToText(std::basic_string_view<Unit> units) const {
    if constexpr (std::is_same_v<Unit, char16_t>) {
      return std::u16string(units);
    } else {
      return ansi_ ? Widen1252(units) : host::ToUtf16(units);  // UTF-8 was checked whole before
    }
  }

  void AssignText(std::u16string& to, std::basic_string_view<Unit> units) const {
    if constexpr (std::is_same_v<Unit, char16_t>) {
      to.assign(units);
    } else {
      to = ToText(units);
    }
  }

  Span SpanOf(size_t from, size_t to) const {
    return Span{static_cast<uint32_t>(base_ + from * sizeof(Unit)), static_cast<uint32_t>((to - from) * sizeof(Unit))};
  }

  bool Matches(size_t q, std::string_view word, bool ignoreCase) const {
    if (end_ - q < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char16_t c = static_cast<char16_t>(p_[q + i]);
      char16_t w = static_cast<char16_t>(word[i]);
      if (ignoreCase ? FoldCase(c) != FoldCase(w) : c != w) return false;
    }
    return true;
  }

  bool ReadHeader() {
    SetLine(0);
    bool known = false;
    for (std::string_view header : {kVersion5, kVersion4}) {
      if (Matches(0, header, false) && RestIsBlank(header.size())) known = true;
    }
    if (!known) return Fail("the header \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\" on the first line");
    doc_.crlf = next_ == n_ || end_ != next_ - 1;
    Advance();
    return true;
  }

  // [ROOT\path] or [-ROOT\path]; q is just past the bracket.
  bool ReadSection(size_t q, Key*& section, bool& tracked) {
    size_t close = end_;
    while (close > q && p_[close - 1] != ']') --close;
    if (close == q) return Fail("a ] closing the key name");
    --close;  // at the bracket; anything after it must be blank
    if (!RestIsBlank(close + 1)) return Fail("nothing after the ] of a key name");
    bool remove = q < close && p_[q] == '-';
    if (remove) ++q;

    // The names go into strings kept from one section to the next, so that
    // a section line of names seen before allocates nothing.
    std::vector<std::u16string>& parts = parts_;
    size_t count = 0;
    size_t from = q;
    for (size_t i = q; i <= close; ++i) {
      if (i == close || p_[i] == '\\') {
        if (i == from) return Fail("a key name between backslashes");
        if (count == parts.size()) parts.emplace_back();
        AssignText(parts[count++], std::basic_string_view<Unit>(p_ + from, i - from));
        if (parts[count - 1].size() > kMaxKeyNameLength) return Fail("a key name of at most 255 characters");
        if (count > kMaxDepth) return Fail("at most 512 levels of keys");
        from = i + 1;
      }
    }
    if (count == 0) return Fail("a key name in the brackets");
    Key* key = nullptr;
    for (size_t r = 0; r < kRootCount; ++r) {
      Root root = static_cast<Root>(r);
      if (!NamesEqual(parts[0], RootName(root))) continue;
      key = doc_.roots[r].get();
      if (std::find(doc_.rootOrder.begin(), doc_.rootOrder.end(), root) == doc_.rootOrder.end()) {
        doc_.rootOrder.push_back(root);
      }
    }
    if (key == nullptr) {
      return Fail("a root key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                  "HKEY_CURRENT_CONFIG or HKEY_DYN_DATA)");
    }

    if (remove) {
      if (count == 1) return Fail("a key below the root to delete (root keys cannot be deleted)");
      for (size_t i = 1; i < count && key != nullptr; ++i) key = key->FindChild(parts[i]);
      if (key != nullptr) key->parent->RemoveChild(key->parent->ChildIndex(key));
      section = nullptr;
      tracked = false;
      return true;
    }
    // The line can be kept as the key's head only when it spells every name
    // as the key keeps it; a key made earlier under another spelling keeps
    // that one, and its head is then written afresh.
    bool sameSpelling = false;
    for (size_t r = 0; r < kRootCount; ++r) {
      if (doc_.roots[r].get() == key) sameSpelling = parts[0] == RootName(static_cast<Root>(r));
    }
    for (size_t i = 1; i < count; ++i) {
      Key* child = key->FindChild(parts[i]);
      if (child != nullptr && child->name != parts[i]) sameSpelling = false;
      key = child != nullptr ? child : key->AddChild(parts[i]);
    }
    section = key;
    tracked = !key->fromFile;
    if (tracked) {
      key->explicitSection = true;
      if (key->order == 0) key->order = ++sections_;
      key->fromFile = sameSpelling;
      if (sameSpelling) key->head = SpanOf(pos_, next_);
      tracked = sameSpelling;
    }
    return true;
  }

  // A quoted string on the current line, q at the opening quote; leaves q past
  // the closing one.
  bool ReadQuoted(size_t& q, std::u16string& out, const char* what) {
    // UTF-16 text is collected straight into `out`; 8-bit text is converted once.
    constexpr bool kWide = std::is_same_v<Unit, char16_t>;
    std::basic_string<Unit> narrow;
    std::basic_string<Unit>& units = *[&] {
      if constexpr (kWide) return &out; else return &narrow;
    }();
    units.clear();
    for (++q; q < end_; ++q) {
      Unit c = p_[q];
      if (c == '"') {
        ++q;
        if constexpr (!kWide) out = ToText(units);
        return true;
      }
      if (c == '\\') {
        // \r and \n are what another editor writes for a line break.
        Unit next = q + 1 < end_ ? p_[q + 1] : Unit(0);
        if (next == 'r') {
          next = '\r';
        } else if (next == 'n') {
          next = '\n';
        } else if (next != '\\' && next != '"') {
          return Fail("\\\\, \\\", \\r or \\n after a backslash in a quoted name or string");
        }
        ++q;
        c = next;
      }
      units.push_back(c);
    }
    return Fail(what);
  }

  bool ReadValue(size_t q, Key* section, size_t lead, size_t start) {
    std::u16string name;
    if (p_[q] == '@') {
      ++q;
    } else if (!ReadQuoted(q, name, "a \" closing the value name")) {
      return false;
    }
    if (name.size() > kMaxValueNameLength) return Fail("a value name of at most 16383 characters");
    q = SkipBlanks(q);
    if (q == end_ || p_[q] != '=') return Fail("= after the value name");
    q = SkipBlanks(q + 1);

    Value value;
    value.name = name;
    if (q < end_ && p_[q] == '-') {
      if (!RestIsBlank(q + 1)) return Fail("nothing after =- (a value deletion)");
      size_t at = section->ValueIndex(name);
      if (at < section->values.size()) section->RemoveValue(at);
      Advance();
      return true;
    }
    if (q < end_ && p_[q] == '"') {
      std::u16string text;
      if (!ReadQuoted(q, text, "a \" closing the string")) return false;
      if (!RestIsBlank(q)) return Fail("the end of the line after a quoted string");
      value.type = kRegSz;
      value.data.resize((text.size() + 1) * 2);
      std::memcpy(value.data.data(), text.data(), text.size() * 2);
      Advance();
    } else if (Matches(q, "dword:", true)) {
      q += 6;
      uint32_t number = 0;
      size_t digits = 0;
      for (; q < end_ && HexDigit(p_[q]) >= 0; ++q, ++digits) number = number << 4 | HexDigit(p_[q]);
      if (digits == 0 || digits > 8 || !RestIsBlank(q)) return Fail("1 to 8 hex digits after dword:");
      value.type = kRegDword;
      value.data.resize(4);
      std::memcpy(value.data.data(), &number, 4);
      Advance();
    } else if (Matches(q, "hex", true)) {
      q += 3;
      value.type = kRegBinary;
      if (q < end_ && p_[q] == '(') {
        uint32_t type = 0;
        size_t digits = 0;
        for (++q; q < end_ && HexDigit(p_[q]) >= 0; ++q, ++digits) type = type << 4 | HexDigit(p_[q]);
        if (digits == 0 || digits > 8 || q == end_ || p_[q] != ')') return Fail("a hex type number and ) after hex(");
        value.type = type;
        ++q;
      }
      if (q == end_ || p_[q] != ':') return Fail(": after hex or hex(N)");
      if (!ReadHexBytes(q + 1, value.data)) return false;
      if (ansi_ && IsNarrowHexType(value.type)) {
        std::u16string text = Widen1252(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        value.data.resize(text.size() * 2);
        if (!text.empty()) std::memcpy(value.data.data(), text.data(), text.size() * 2);
      }
    } else {
      return Fail("a quoted string, dword:, hex: or hex(N): after =");
    }

    value.lead = SpanOf(lead, start);
    value.text = SpanOf(start, pos_);
    if (Value* existing = section->FindValue(name)) {
      // A repeated entry keeps the first spelling, so its own text cannot stay.
      if (existing->name != name) value.text = Span();
      value.name = existing->name;
      *existing = std::move(value);
    } else {
      // Most keys hold a handful of values: room for them at once spares the
      // copies of a list grown one by one.
      if (section->values.capacity() == 0) section->values.reserve(8);
      Value& added = section->AddValue(name);
      added = std::move(value);
    }
    return true;
  }

  // Comma-separated bytes, continued over lines ending in a backslash. Leaves
  // pos_ at the line after the last one used.
  bool ReadHexBytes(size_t q, std::vector<uint8_t>& data) {
    data.reserve((end_ - q + 1) / 3);
    for (;;) {
      q = SkipBlanks(q);
      if (q == end_) break;
      if (p_[q] == '\\') {
        if (!RestIsBlank(q + 1)) return Fail("the end of the line after a \\ continuation");
        if (next_ >= n_) return Fail("more hex data after the \\ continuation, not the end of the file");
        Advance();
        SetLine(pos_);
        q = pos_;
        continue;
      }
      int high = HexDigit(p_[q]);
      if (high < 0) return Fail("a hex byte (00 to ff)");
      int byte = high;
      if (++q < end_ && HexDigit(p_[q]) >= 0) byte = byte << 4 | HexDigit(p_[q++]);
      if (data.size() >= kMaxValueBytes) return Fail("at most 16 MiB of value data");
      data.push_back(static_cast<uint8_t>(byte));
      q = SkipBlanks(q);
      if (q == end_) break;
      if (p_[q] == ',') {
        ++q;
      } else if (p_[q] != '\\') {
        return Fail("a comma between hex bytes");
      }
    }
    Advance();
    return true;
  }

  const Unit* p_;
  size_t n_;
  uint32_t base_;
  const std::string& name_;
  Document& doc_;
  std::string& error_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t next_ = 0;
  size_t line_ = 1;
  bool ansi_;
  uint32_t sections_ = 0;
  std::vector<std::u16string> parts_;  // the names of the section line being read
};

// Output in the document's encoding. Text the encoding cannot carry exactly
// is noted, so that the caller can refuse to write it.
class Writer {
 public:
  // With a sink, the output is handed on in pieces of about kPiece bytes and
  // `out` holds only what is not handed on yet.
  Writer(const Document& doc, std::string& out, SerializeSink* sink = nullptr)
      : doc_(doc), out_(out), sink_(sink), utf16_(doc.encoding == Encoding::Utf16Le) {}

  static constexpr size_t kPiece = 256 * 1024;

  // Hands on all but the last few bytes, which EndsWith still looks at.
  bool Pass() {
    if (sink_ == nullptr || out_.size() < kPiece) return true;
    size_t keep = 8;
    size_t give = out_.size() - keep;
    if (!sink_->Write(out_.data(), give)) return false;
    out_.erase(0, give);
    passed_ += give;
    return true;
  }

  bool Finish() {
    if (sink_ == nullptr || out_.empty()) return true;
    passed_ += out_.size();
    bool ok = sink_->Write(out_.data(), out_.size());
    out_.clear();
    return ok;
  }

  void Raw(Span span) {
    if (span.empty()) return;
    out_.append(doc_.source->data() + span.offset, span.length);
  }

  void Text(std::u16string_view text) {
    if (doc_.encoding == Encoding::Windows1252) {
      for (char16_t c : text) {
        uint8_t byte = '?';
        if (!ToWindows1252(c, byte)) exact_ = false;
        out_ += static_cast<char>(byte);
      }
      return;
    }
    if (!utf16_) {
      if (HasLoneSurrogate(text)) exact_ = false;
      out_ += host::ToUtf8(text);
      return;
    }
    size_t at = out_.size();
    out_.resize(at + text.size() * 2);
    std::memcpy(out_.data() + at, text.data(), text.size() * 2);
  }

  void Inexact() { exact_ = false; }
  bool Exact() const { return exact_; }

  void Newline() { Text(doc_.crlf ? u"\r\n" : u"\n"); }

  // Text read from a file may end without a line break; what follows needs one.
  // A last line that ended in a lone CR gets only the LF it lacks: a second CR
  // would become part of that line when it is read back.
  void EnsureNewline() {
    if (utf16_ ? Size() <= 2 : Size() == 0) return;
    if (EndsWith("\n")) return;
    if (EndsWith("\r")) {
      Text(u"\n");
      return;
    }
    Newline();
  }

  // A section written afresh is set off from what precedes it by a blank line,
  // as the editor writes sections.
  void EnsureBlankLine() {
    EnsureNewline();
    if (EndsWith("\n\n") || EndsWith("\n\r\n") || EndsWith("\r\r\n")) return;
    Newline();
  }

  Encoding encoding() const { return doc_.encoding; }

 private:
  static bool HasLoneSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (c < 0xD800 || c > 0xDFFF) continue;
      if (c >= 0xDC00 || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
      ++i;
    }
    return false;
  }

  size_t Size() const { return passed_ + out_.size(); }

  // Whether the output ends in these ASCII characters in its encoding.
  bool EndsWith(std::string_view ascii) const {
    size_t width = utf16_ ? 2 : 1;
    size_t start = utf16_ ? 2 : 0;
    if (Size() < start + ascii.size() * width) return false;
    size_t at = out_.size() - ascii.size() * width;
    for (size_t i = 0; i < ascii.size(); ++i) {
      if (out_[at + i * width] != ascii[i]) return false;
      if (utf16_ && out_[at + i * width + 1] != '\0') return false;
    }
    return true;
  }

  const Document& doc_;
  std::string& out_;
  SerializeSink* sink_;
  size_t passed_ = 0;  // bytes handed to the sink already
  bool utf16_;
  bool exact_ = true;
};

// A quoted name or string; a line break in a name has no other form.
void AppendEscaped(std::u16string& line, std::u16string_view text) {
  line += u'"';
  for (char16_t c : text) {
    if (c == u'\r') {
      line += u"\\r";
      continue;
    }
    if (c == u'\n') {
      line += u"\\n";
      continue;
    }
    if (c == u'\\' || c == u'"') line += u'\\';
    line += c;
  }
  line += u'"';
}

char16_t UnitAt(const std::vector<uint8_t>& data, size_t i) {
  return static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
}

// Whether "..." holds the value exactly: one terminating zero, no other zero,
// nothing that would break the line, and text the file's encoding can carry.
bool FitsPlainString(const std::vector<uint8_t>& data, Encoding encoding) {
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t count = data.size() / 2;
  if (UnitAt(data, count - 1) != 0) return false;
  for (size_t i = 0; i + 1 < count; ++i) {
    char16_t c = UnitAt(data, i);
    if (c == 0 || c == u'\r' || c == u'\n') return false;
    uint8_t byte;
    if (encoding == Encoding::Windows1252 && !ToWindows1252(c, byte)) return false;
    if (encoding != Encoding::Utf16Le && c >= 0xD800 && c <= 0xDFFF) {
      bool pair = c < 0xDC00 && i + 2 < count && UnitAt(data, i + 1) >= 0xDC00 && UnitAt(data, i + 1) <= 0xDFFF;
      if (!pair) return false;
      ++i;
    }
  }
  return true;
}

// The 8-bit form of REG_EXPAND_SZ and REG_MULTI_SZ data in a "REGEDIT4" file;
// false when some byte pair is not a character of the code page.
bool Narrow1252(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
  if (data.size() % 2 != 0) return false;
  out.resize(data.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    if (!ToWindows1252(UnitAt(data, i), out[i])) return false;
  }
  return true;
}

void AppendHex(std::u16string& line, uint32_t value, int minDigits) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  char16_t buffer[8];
  int n = 0;
  do {
    buffer[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < minDigits);
  while (n > 0) line += buffer[--n];
}

void WriteValue(Writer& w, const Value& value, bool crlf) {
  std::u16string line;
  if (value.name.empty()) {
    line += u'@';
  } else {
    AppendEscaped(line, value.name);
  }
  line += u'=';
  if (value.type == kRegSz && FitsPlainString(value.data, w.encoding())) {
    std::u16string text(value.data.size() / 2 - 1, u'\0');
    std::memcpy(text.data(), value.data.data(), text.size() * 2);
    AppendEscaped(line, text);
  } else if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t number;
    std::memcpy(&number, value.data.data(), 4);
    line += u"dword:";
    AppendHex(line, number, 8);
  } else {
    const std::vector<uint8_t>* bytes = &value.data;
    std::vector<uint8_t> narrow;
    if (w.encoding() == Encoding::Windows1252 && IsNarrowHexType(value.type)) {
      // The editor widens these bytes on import; data that is not text of the
      // code page has no form that it would import exactly.
      if (!Narrow1252(value.data, narrow)) w.Inexact();
      bytes = &narrow;
    }
    if (value.type == kRegBinary) {
      line += u"hex:";
    } else {
      line += u"hex(";
      AppendHex(line, value.type, 1);
      line += u"):";
    }
    size_t column = line.size();
    for (size_t i = 0; i < bytes->size(); ++i) {
      AppendHex(line, (*bytes)[i], 2);
      if (i + 1 == bytes->size()) break;
      line += u',';
      column += 3;
      if (column >= kWrapColumn) {
        line += crlf ? u"\\\r\n  " : u"\\\n  ";
        column = 2;
      }
    }
  }
  line += crlf ? u"\r\n" : u"\n";
  w.Text(line);
}

// Whether the key is written with a [KEY] line: when the file or a call gave
// it a section, when it has values, or when nothing below it would name it.
bool HasHead(const Key& key) {
  return key.explicitSection || !key.values.empty() || (key.parent != nullptr && key.children.empty());
}

std::u16string PathOf(const Document& doc, const Key& key) {
  std::vector<const Key*> chain;
  for (const Key* k = &key; k != nullptr; k = k->parent) chain.push_back(k);
  std::u16string path;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (doc.roots[r].get() == chain.back()) path = RootName(static_cast<Root>(r));
  }
  for (size_t i = chain.size() - 1; i-- > 0;) {
    path += u'\\';
    path += chain[i]->name;
  }
  return path;
}

void WriteSection(Writer& w, const Document& doc, const Key& key) {
  if (key.fromFile) {
    w.EnsureNewline();
    w.Raw(key.head);
  } else {
    w.EnsureBlankLine();
    w.Text(u"[");
    w.Text(PathOf(doc, key));
    w.Text(u"]");
    w.Newline();
  }
  for (const Value& value : key.values) {
    w.EnsureNewline();
    w.Raw(value.lead);
    w.EnsureNewline();
    if (!value.text.empty()) {
      w.Raw(value.text);
    } else {
      WriteValue(w, value, doc.crlf);
    }
  }
  if (key.fromFile) {
    if (!key.tail.empty()) {
      w.EnsureNewline();
      w.Raw(key.tail);
    }
  } else {
    // The blank line that ends a section written afresh; a last value kept
    // from the file may lack its line break.
    w.EnsureNewline();
    w.Newline();
  }
}

// The sections in the order they are written: the file's own in the order
// read, each new one directly after the last section below its nearest
// ancestor with a section (at the end when it has none). New sections are
// placed in tree order, so that one made below another new one follows it.
class SectionOrder {
 public:
  explicit SectionOrder(const Document& doc) {
    std::vector<Root> roots = doc.rootOrder;
    for (size_t r = 0; r < kRootCount; ++r) {
      if (std::find(roots.begin(), roots.end(), static_cast<Root>(r)) == roots.end()) roots.push_back(static_cast<Root>(r));
    }
    for (Root root : roots) Collect(*doc.roots[root]);
    std::stable_sort(read_.begin(), read_.end(), [](const Key* a, const Key* b) { return a->order < b->order; });
    for (const Key* key : read_) sections_.push_back(key);
    if (fresh_.empty()) return;
    // The last section of each subtree, for the keys that have any: the pass
    // runs in file order, so each key ends with its subtree's latest section.
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
      for (const Key* k = *it; k != nullptr; k = k->parent) last_[k] = it;
    }
    for (const Key* key : fresh_) Place(key);
  }

  const std::list<const Key*>& sections() const { return sections_; }

 private:
  void Collect(const Key& key) {
    if (HasHead(key)) (key.order != 0 ? read_ : fresh_).push_back(&key);
    for (const auto& child : key.children) Collect(*child);
  }

  void Place(const Key* key) {
    const Key* anchor = key->parent;
    while (anchor != nullptr && !HasHead(*anchor)) anchor = anchor->parent;
    if (anchor == nullptr) {
      auto at = sections_.insert(sections_.end(), key);
      for (const Key* k = key; k != nullptr; k = k->parent) last_[k] = at;
      return;
    }
    auto after = last_.at(anchor);
    auto at = sections_.insert(std::next(after), key);
    last_[key] = at;
    // Up to the anchor every subtree now ends with this section; above it,
    // only those that ended where it was put.
    bool belowAnchor = true;
    for (const Key* k = key->parent; k != nullptr; k = k->parent) {
      if (!belowAnchor) {
        auto found = last_.find(k);
        if (found == last_.end() || found->second != after) break;
      }
      last_[k] = at;
      if (k == anchor) belowAnchor = false;
    }
  }

  std::vector<const Key*> read_;
  std::vector<const Key*> fresh_;
  std::list<const Key*> sections_;
  std::unordered_map<const Key*, std::list<const Key*>::iterator> last_;
};

// The offset of the first byte that is not part of well-formed UTF-8 (no
// overlong forms, no surrogates, nothing past U+10FFFF), or npos.
size_t FirstInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0) return i;
    char32_t c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return i;  // the file ends inside the character
      auto next = static_cast<uint8_t>(s[i + k]);
      if ((next & 0xC0) != 0x80) return i + k;
      c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += extra + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool Parse(std::string bytes, const std::string& name, Document& out, std::string& error) {
  auto source = std::make_shared<SourceBytes>(bytes.size());
  if (!bytes.empty()) std::memcpy(source->data(), bytes.data(), bytes.size());
  return Parse(std::shared_ptr<const SourceBytes>(std::move(source)), name, out, error);
}

bool Parse(std::shared_ptr<const SourceBytes> bytes, const std::string& name, Document& out, std::string& error) {
  out = Document();
  out.source = std::move(bytes);
  const std::string_view s(out.source->data(), out.source->size());
  if (s.size() >= 2 && static_cast<uint8_t>(s[0]) == 0xFF && static_cast<uint8_t>(s[1]) == 0xFE) {
    out.encoding = Encoding::Utf16Le;
    // The text starts one unit in, past the byte-order mark.
    std::u16string_view units(out.source->units() + 1, (s.size() - 2) / 2);
    if (s.size() % 2 != 0) {
      size_t line = 1;
      for (char16_t c : units) line += c == u'\n';
      error = name + ":" + std::to_string(line) + ": expected UTF-16 text of whole characters (the file ends mid-character)";
      return false;
    }
    Parser<char16_t> parser(units.data(), units.size(), 2, name, out, error);
    return parser.Run();
  }
  if (s.size() >= 2 && static_cast<uint8_t>(s[0]) == 0xFE && static_cast<uint8_t>(s[1]) == 0xFF) {
    error = name + ":1: expected UTF-16 little-endian or UTF-8 text (this file is UTF-16 big-endian)";
    return false;
  }
  uint32_t base = 0;
  out.encoding = Encoding::Utf8;
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") {
    out.encoding = Encoding::Utf8Bom;
    base = 3;
  } else if (s.substr(0, 8) == "REGEDIT4") {
    // The editor writes this header's files in the ANSI code page.
    out.encoding = Encoding::Windows1252;
  }
  if (out.encoding != Encoding::Windows1252) {
    std::string_view text(s.data() + base, s.size() - base);
    size_t bad = FirstInvalidUtf8(text);
    if (bad != std::string_view::npos) {
      size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(bad), '\n'));
      char what[64];
      std::snprintf(what, sizeof what, "UTF-8 text (byte 0x%02x does not belong here)", static_cast<uint8_t>(text[bad]));
      error = name + ":" + std::to_string(line) + ": expected " + what;
      return false;
    }
  }
  Parser<char> parser(s.data() + base, s.size() - base, base, name, out, error);
  return parser.Run();
}

namespace {

bool WriteDocument(Writer& w, std::string& out, const Document& doc) {
  if (doc.encoding == Encoding::Utf16Le) out += "\xFF\xFE";
  if (doc.encoding == Encoding::Utf8Bom) out += "\xEF\xBB\xBF";
  w.Raw(doc.preamble);
  SectionOrder order(doc);
  for (const Key* key : order.sections()) {
    WriteSection(w, doc, *key);
    if (!w.Pass()) return false;
  }
  return w.Finish();
}

}  // namespace

std::string Serialize(const Document& doc, bool* exact) {
  std::string out;
  out.reserve((doc.source ? doc.source->size() : 0) + 4096);
  Writer w(doc, out);
  WriteDocument(w, out, doc);
  if (exact != nullptr) *exact = w.Exact();
  return out;
}

bool Serialize(const Document& doc, SerializeSink& sink, bool* exact) {
  std::string out;
  out.reserve(Writer::kPiece + 64 * 1024);
  Writer w(doc, out, &sink);
  bool ok = WriteDocument(w, out, doc);
  if (exact != nullptr) *exact = w.Exact();
  return ok;
}

}  // namespace host::registry
