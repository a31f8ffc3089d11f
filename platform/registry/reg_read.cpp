// Reading .reg text into a Document: every line is kept as it was read, and
// the tree is what applying the lines in order gives.

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "registry/reg_text.h"
#include "registry/windows_1252.h"

namespace host::registry {

namespace {

using namespace text;

static_assert(std::endian::native == std::endian::little, "UTF-16LE text is read in place");

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";

// The short names of the roots, which the desktop editor's own import skips:
// such a section is kept as it stands, out of the device's reach.
constexpr std::u16string_view kShortRootNames[] = {u"HKCR", u"HKCU", u"HKLM", u"HKU", u"HKCC", u"HKDD"};

// A table, as every byte of hex data takes two look-ups.
constexpr auto kHexDigits = [] {
  std::array<int8_t, 128> table{};
  for (int c = 0; c < 128; ++c) {
    table[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  }
  return table;
}();

int HexDigit(char16_t c) { return c < 128 ? kHexDigits[c] : -1; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Widen1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = FromWindows1252(static_cast<uint8_t>(bytes[i]));
  return text;
}

// A name as the file spells it, quoted, for an error of one line: control
// characters as escapes.
std::string QuotedForError(std::u16string_view name) {
  std::u16string escaped;
  for (char16_t c : name) {
    if (c == u'\\' || c == u'"') {
      escaped += u'\\';
      escaped += c;
    } else if (c == u'\r') {
      escaped += u"\\r";
    } else if (c == u'\n') {
      escaped += u"\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
      for (const char* h = hex; *h != 0; ++h) escaped += static_cast<char16_t>(*h);
    } else {
      escaped += c;
    }
  }
  return "\"" + host::ToUtf8(escaped) + "\"";
}

// Leaves the bytes a resize adds as they are: every one of them is written
// before it is read, and a value's room is made afresh for each line.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}  // NOLINT: converts as std::allocator does
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using DataBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

template <typename Unit>
class Parser {
 public:
  Parser(const Unit* text, size_t size, uint32_t base, const std::string& name, Document& doc, std::string& error)
      : p_(text), n_(size), base_(base), name_(name), doc_(doc), error_(error),
        ansi_(doc.encoding == Encoding::Windows1252) {}

  bool Run() {
    if (!ReadHeader()) return false;
    // Room for as many lines and sections as a file of this size usually
    // has, so that the lists are not copied as they grow; what is reserved
    // and not used is never touched, and costs no memory.
    doc_.lines.reserve(n_ / 16 + 16);
    doc_.sections.reserve(n_ / 64 + 16);
    size_t pending = pos_;  // where the lines not yet given to an entry start
    bool anySection = false;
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
        } else {
          doc_.sections.back().tail = SpanOf(pending, pos_);
        }
        anySection = true;
        if (!ReadSection(q + 1)) return false;
        Advance();
        pending = pos_;
        continue;
      }
      if (p_[q] == '"' || p_[q] == '@') {
        if (!anySection) return Fail("a [KEY] line before this value (a value outside any key)");
        if (pending < pos_) AddLine(SpanOf(pending, pos_), false);
        size_t start = pos_;
        size_t startLine = line_;
        if (!ReadValue(q, start, startLine)) return false;
        pending = pos_;
        continue;
      }
      return Fail("a [KEY] line, a \"name\"=data line, a ; comment or an empty line");
    }
    if (!anySection) {
      doc_.preamble = SpanOf(0, n_);
    } else {
      doc_.sections.back().tail = SpanOf(pending, n_);
    }
    return true;
  }

  bool Fail(const std::string& what) { return FailAt(line_, what); }

  bool FailAt(size_t line, const std::string& what) {
    error_ = name_ + ":" + std::to_string(line) + ": expected " + what;
    return false;
  }

 private:
  // Sets the bounds of the line that starts at `start`.
  void SetLine(size_t start) {
    size_t i;
    if (known_ < knownEnds_.size() && knownEnds_[known_].first == start) {
      i = knownEnds_[known_++].second;
    } else {
      i = FindNewline(start);
    }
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

  // Blank, or a ; comment after data, which the editor's import passes over.
  bool RestIsBlankOrComment(size_t q) const {
    q = SkipBlanks(q);
    return q == end_ || p_[q] == ';';
  }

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

  // The line number of a place in the text, for an error about an earlier line.
  size_t LineOf(uint32_t offset) const {
    size_t at = (offset - base_) / sizeof(Unit);
    return 1 + static_cast<size_t>(std::count(p_, p_ + at, Unit('\n')));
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

  void AddLine(Span text, bool setsValue, bool replaced = false, uint32_t nameBytes = 0) {
    Line line;
    line.text = text;
    line.nameBytes = nameBytes;
    line.setsValue = setsValue;
    line.replaced = replaced;
    doc_.lines.push_back(line);
    ++doc_.sections.back().lineCount;
  }

  // Every section of the key and of the keys below it becomes text only: a
  // [-KEY] line deleted what they made.
  void Orphan(Key& key) {
    for (uint32_t s = key.lastSection; s != 0; s = doc_.sections[s - 1].previous) doc_.sections[s - 1].key = nullptr;
    for (auto& child : key.children) Orphan(*child);
  }

  static void AppendFolded(std::u16string& path, std::u16string_view name) {
    for (char16_t c : name) path += FoldCase(c);
  }

  // [ROOT\path] or [-ROOT\path]; q is just past the bracket.
  bool ReadSection(size_t q) {
    size_t close = end_;
    while (close > q && p_[close - 1] != ']') --close;
    if (close == q) return Fail("a ] closing the key name");
    --close;  // at the last bracket: the desktop editor ignores what follows it, a comment
    bool remove = q < close && p_[q] == '-';
    if (remove) ++q;
    // The desktop editor skips a section whose root follows a blank: kept as
    // text, as one under a short root name is.
    if (q < close && (p_[q] == ' ' || p_[q] == '\t')) {
      Section skipped;
      skipped.head = SpanOf(pos_, next_);
      skipped.firstLine = static_cast<uint32_t>(doc_.lines.size());
      doc_.sections.push_back(skipped);
      return true;
    }

    // The names go into strings kept from one section to the next, so that
    // a section line of names seen before allocates nothing.
    std::vector<std::u16string>& parts = parts_;
    size_t count = 0;
    size_t from = q;
    // The keys the names share with the last section line's are that line's:
    // sections of one parent follow each other, and a [-KEY] line, the only
    // one that takes keys away, forgets them.
    size_t reused = remove ? 0 : SharedLevels(q, close);
    if (reused > 0) {
      count = reused;
      from = q + prevEnds_[reused - 1] + 1;
      if (ends_.size() < reused) ends_.resize(reused);
      std::copy(prevEnds_.begin(), prevEnds_.begin() + static_cast<ptrdiff_t>(reused), ends_.begin());
    }
    // Each name ends at a backslash or at the closing bracket.
    for (size_t i = from; i <= close; ++i) {
      i = FindEither(i, close, u'\\', u'\\');
      // The desktop editor reads a doubled or a trailing backslash after the
      // root as one separator.
      if (i == from && count > 0) {
        from = i + 1;
        continue;
      }
      if (i == from) return Fail("a key name between backslashes");
      if (count == ends_.size()) ends_.emplace_back();
      ends_[count] = i - q;
      if (count == parts.size()) parts.emplace_back();
      if (count == partFrom_.size()) partFrom_.emplace_back();
      partFrom_[count] = from;
      AssignText(parts[count++], std::basic_string_view<Unit>(p_ + from, i - from));
      if (parts[count - 1].size() > kMaxKeyNameLength) return Fail("a key name of at most 255 characters");
      if (count > kMaxDepth) return Fail("at most 512 levels of keys");
      from = i + 1;
    }
    if (count == 0) return Fail("a key name in the brackets");

    Section section;
    section.head = SpanOf(pos_, next_);
    section.firstLine = static_cast<uint32_t>(doc_.lines.size());
    Key* key = nullptr;
    if (reused > 0) {
      key = prevKeys_[reused - 1];
      ReadKeys(key, reused, count, q, close, section);
      return true;
    }
    Root found = kRootCount;
    for (size_t r = 0; r < kRootCount; ++r) {
      if (NamesEqual(parts[0], RootName(static_cast<Root>(r)))) found = static_cast<Root>(r);
    }
    if (found == kRootCount) {
      bool shortName = std::any_of(std::begin(kShortRootNames), std::end(kShortRootNames),
                                   [&](std::u16string_view n) { return NamesEqual(parts[0], n); });
      if (!shortName) {
        return Fail("a root key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                    "HKEY_CURRENT_CONFIG or HKEY_DYN_DATA)");
      }
      doc_.sections.push_back(section);  // kept as text
      return true;
    }
    key = doc_.roots[found].get();
    if (std::find(doc_.rootOrder.begin(), doc_.rootOrder.end(), found) == doc_.rootOrder.end()) {
      doc_.rootOrder.push_back(found);
    }

    if (remove) {
      prevKeys_.clear();
      if (count == 1) return Fail("a key below the root to delete (root keys cannot be deleted)");
      std::u16string path(RootName(found));
      for (size_t i = 1; i < count; ++i) {
        path += u'\\';
        AppendFolded(path, parts[i]);
      }
      for (size_t i = 1; i < count && key != nullptr; ++i) key = key->FindChild(parts[i]);
      if (key != nullptr) {
        Orphan(*key);
        key->parent->RemoveChild(key->parent->ChildIndex(key));
      }
      doc_.sections.push_back(section);
      doc_.deletions[path] = static_cast<uint32_t>(doc_.sections.size());
      return true;
    }
    prevKeys_.assign(1, key);
    ReadKeys(key, 1, count, q, close, section);
    return true;
  }

  // The keys of the names from `level` on, below `key`, and the section of the last.
  void ReadKeys(Key* key, size_t level, size_t count, size_t q, size_t close, Section& section) {
    prevKeys_.resize(level);
    for (size_t i = level; i < count; ++i) {
      Key* child = key->FindChild(parts_[i]);
      key = child != nullptr ? child : AddChild(*key, i);
      prevKeys_.push_back(key);
    }
    prevFrom_ = q;
    prevLength_ = close - q;
    prevEnds_.assign(ends_.begin(), ends_.begin() + static_cast<ptrdiff_t>(count));
    key->explicitSection = true;
    // Room for the section's values at once: a list grown one by one would
    // leave its smaller copies in the arena.
    if (key->values.capacity() == 0) key->values.reserve(CountValueLines(next_));
    section.key = key;
    section.previous = key->lastSection;
    doc_.sections.push_back(section);
    key->lastSection = static_cast<uint32_t>(doc_.sections.size());
  }

  // How many names of the section line from q to close are, separator
  // included, the last line's own text: their keys are that line's.
  size_t SharedLevels(size_t q, size_t close) const {
    if (prevKeys_.empty()) return 0;
    size_t length = std::min(close - q, prevLength_);
    // Four units at a time: section lines of one parent share long prefixes.
    size_t same = 0;
    while (same + 4 <= length && std::memcmp(p_ + q + same, p_ + prevFrom_ + same, 4 * sizeof(Unit)) == 0) same += 4;
    while (same < length && p_[q + same] == p_[prevFrom_ + same]) ++same;
    size_t levels = 0;
    while (levels < prevKeys_.size() && prevEnds_[levels] < same) ++levels;
    return levels;
  }

  // The first line feed at or after `from`, or n_. The bytes are searched
  // with memchr, which is many times faster than a loop over the units; in
  // UTF-16 a match is a line feed only as the low byte of a whole unit.
  size_t FindNewline(size_t from) const {
    if constexpr (std::is_same_v<Unit, char>) {
      const void* found = from < n_ ? std::memchr(p_ + from, '\n', n_ - from) : nullptr;
      return found == nullptr ? n_ : static_cast<size_t>(static_cast<const char*>(found) - p_);
    } else {
      const char* bytes = reinterpret_cast<const char*>(p_);
      size_t at = from * 2;
      const size_t size = n_ * 2;
      while (at < size) {
        const void* found = std::memchr(bytes + at, '\n', size - at);
        if (found == nullptr) return n_;
        size_t offset = static_cast<size_t>(static_cast<const char*>(found) - bytes);
        if (offset % 2 == 0 && p_[offset / 2] == u'\n') return offset / 2;
        at = offset + 1;
      }
      return n_;
    }
  }

  // The lines from `from` up to the next section line that start a value.
  // Where each of those lines ends is kept for SetLine, which reads them next.
  size_t CountValueLines(size_t from) {
    size_t count = 0;
    knownEnds_.clear();
    known_ = 0;
    for (size_t start = from; start < n_;) {
      size_t i = start;
      while (i < n_ && IsBlank(p_[i])) ++i;
      if (i == n_ || p_[i] == '[') break;
      count += p_[i] == '"' || p_[i] == '@';
      const size_t end = FindNewline(i);
      knownEnds_.emplace_back(start, end);
      start = end + 1;
    }
    return count;
  }

  // A key for the i-th name of the section line; in UTF-16 its name is the
  // file's own text, not a copy.
  Key* AddChild(Key& parent, size_t i) {
    if constexpr (std::is_same_v<Unit, char16_t>) {
      return parent.AddChild(ArenaText::Kept(std::u16string_view(p_ + partFrom_[i], parts_[i].size())));
    } else {
      return parent.AddChild(parts_[i]);
    }
  }

  // The first of the units `a` and `b` in [at, end), or end; UTF-16 text
  // eight units at a time.
  size_t FindEither(size_t at, size_t end, char16_t a, char16_t b) const {
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Unit, char16_t>) {
      const __m128i first = _mm_set1_epi16(static_cast<short>(a)), second = _mm_set1_epi16(static_cast<short>(b));
      for (; at + 8 <= end; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + at));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, first), _mm_cmpeq_epi16(units, second)));
        if (hits != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
      }
    }
#endif
    while (at < end && static_cast<char16_t>(p_[at]) != a && static_cast<char16_t>(p_[at]) != b) ++at;
    return at;
  }

  size_t QuoteOrBackslash(size_t at) const { return FindEither(at, end_, u'"', u'\\'); }

  // For UTF-16 text, where the quoted string at q ends when it has no escapes
  // (the place of its closing quote); else 0, and ReadQuoted reads it.
  size_t PlainQuotedEnd(size_t q) const {
    if constexpr (!std::is_same_v<Unit, char16_t>) {
      return 0;
    } else {
      if (q >= end_ || p_[q] != '"') return 0;
      size_t close = q + 1;
      close = QuoteOrBackslash(close);
      return close < end_ && p_[close] == '"' ? close : 0;
    }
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
    escaped_ = false;
    for (++q; q < end_; ++q) {
      // The run up to the next quote or backslash goes in at once.
      size_t run = q;
      run = QuoteOrBackslash(run);
      units.append(p_ + q, run - q);
      q = run;
      if (q == end_) break;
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
        escaped_ = true;
      }
      units.push_back(c);
    }
    return Fail(what);
  }

  bool ReadValue(size_t q, size_t start, size_t startLine) {
    // The name and data are read into buffers kept from one value to the
    // next, and copied once into the document's arena.
    DataBuffer& data = data_;
    data.clear();
    size_t nameFrom = q + 1;
    bool nameEscaped = false;
    // In UTF-16 a name without escapes is read where it lies.
    std::u16string_view name;
    if (p_[q] == '@') {
      ++q;
    } else if (const size_t close = PlainQuotedEnd(q); close != 0) {
      name = std::u16string_view(reinterpret_cast<const char16_t*>(p_) + q + 1, close - q - 1);
      q = close + 1;
    } else if (!ReadQuoted(q, name16_, "a \" closing the value name")) {
      return false;
    } else {
      name = name16_;
      nameEscaped = escaped_;
    }
    if (name.size() > kMaxValueNameLength) return Fail("a value name of at most 16383 characters");
    size_t nameEnd = q;
    q = SkipBlanks(q);
    if (q == end_ || p_[q] != '=') return Fail("= after the value name");
    q = SkipBlanks(q + 1);
    Key* key = doc_.sections.back().key;

    uint32_t type = kRegBinary;
    if (q < end_ && p_[q] == '-') {
      if (!RestIsBlankOrComment(q + 1)) return Fail("nothing after =- (a value deletion)");
      Advance();
      if (key != nullptr) {
        size_t at = key->ValueIndex(name);
        if (at < key->values.size()) {
          doc_.lines[key->values[at].line - 1].setsValue = false;
          key->RemoveValue(at);
        }
      }
      AddLine(SpanOf(start, pos_), false);
      return true;
    }
    // A UTF-16 string without escapes goes from the file's text to the
    // value's data in one copy; the others are collected first.
    std::u16string_view plain;
    if constexpr (std::is_same_v<Unit, char16_t>) {
      if (const size_t close = PlainQuotedEnd(q); close != 0) {
        plain = std::u16string_view(p_ + q + 1, close - q - 1);
        q = close + 1;
        if (!RestIsBlankOrComment(q)) return Fail("the end of the line after a quoted string");
        type = kRegSz;
        Advance();
      }
    }
    if (plain.data() != nullptr) {
      // read above
    } else if (q < end_ && p_[q] == '"') {
      std::u16string& text = text16_;
      if (!ReadQuoted(q, text, "a \" closing the string")) return false;
      if (!RestIsBlankOrComment(q)) return Fail("the end of the line after a quoted string");
      type = kRegSz;
      data.resize((text.size() + 1) * 2);
      std::memcpy(data.data(), text.data(), text.size() * 2);
      data[data.size() - 2] = data[data.size() - 1] = 0;
      Advance();
    } else if (Matches(q, "dword:", true)) {
      q += 6;
      uint32_t number = 0;
      size_t digits = 0;
      for (; q < end_ && HexDigit(p_[q]) >= 0; ++q, ++digits) number = number << 4 | HexDigit(p_[q]);
      if (digits == 0 || digits > 8 || !RestIsBlankOrComment(q)) return Fail("1 to 8 hex digits after dword:");
      type = kRegDword;
      data.resize(4);
      std::memcpy(data.data(), &number, 4);
      Advance();
    } else if (Matches(q, "hex", true)) {
      q += 3;
      if (q < end_ && p_[q] == '(') {
        uint32_t number = 0;
        size_t digits = 0;
        for (++q; q < end_ && HexDigit(p_[q]) >= 0; ++q, ++digits) number = number << 4 | HexDigit(p_[q]);
        if (digits == 0 || digits > 8 || q == end_ || p_[q] != ')') return Fail("a hex type number and ) after hex(");
        type = number;
        ++q;
      }
      if (q == end_ || p_[q] != ':') return Fail(": after hex or hex(N)");
      if (!ReadHexBytes(q + 1, data)) return false;
      if (ansi_ && IsNarrowHexType(type)) {
        // 8-bit text of the code page, widened as the editor widens it.
        size_t count = data.size();
        data.resize(count * 2);
        for (size_t i = count; i-- > 0;) {
          char16_t c = FromWindows1252(data[i]);
          data[2 * i] = static_cast<uint8_t>(c & 0xFF);
          data[2 * i + 1] = static_cast<uint8_t>(c >> 8);
        }
      }
    } else {
      return Fail("a quoted string, dword:, hex: or hex(N): after =");
    }

    Span text = SpanOf(start, pos_);
    auto nameBytes = static_cast<uint32_t>((nameEnd - start) * sizeof(Unit));
    if (key == nullptr) {  // a section kept as text
      AddLine(text, false);
      return true;
    }
    auto line = static_cast<uint32_t>(doc_.lines.size() + 1);
    Value* value = key->FindValue(name);
    if (value != nullptr) {
      // Two spellings of one name: the later would silently take the place of
      // the earlier, which the file may mean as another entry.
      if (value->name.view() != name) {
        return FailAt(startLine, "one spelling of a value name: " + QuotedForError(name) + " here and " +
                                     QuotedForError(value->name.view()) + " on line " +
                                     std::to_string(LineOf(doc_.lines[value->line - 1].text.offset)) +
                                     " are one name to the registry");
      }
      doc_.lines[value->line - 1].setsValue = false;
      AddLine(text, true, true, nameBytes);
    } else {
      // In UTF-16 a name without escapes is the file's own text, not a copy.
      if constexpr (std::is_same_v<Unit, char16_t>) {
        value = nameEscaped ? &key->AddValue(name)
                            : &key->AddValue(ArenaText::Kept(std::u16string_view(p_ + nameFrom, name.size())));
      } else {
        value = &key->AddValue(name);
      }
      AddLine(text, true, false, nameBytes);
    }
    value->type = type;
    if (plain.data() != nullptr) {
      value->data.AssignText(plain.data(), plain.size(), key->values.get_allocator());
    } else {
      value->data.Assign(data.data(), data.size(), key->values.get_allocator());
    }
    value->text = text;
    value->line = line;
    return true;
  }

  // Comma-separated bytes, continued over lines ending in a backslash; a blank
  // or comment line among the continued ones is passed over, and the data may
  // end with the file. Leaves pos_ at the line after the last one used.
  bool ReadHexBytes(size_t q, DataBuffer& data) {
    data.reserve((end_ - q + 1) / 3);
    for (;;) {
      // The editor's own form, two digits and a comma, without the general
      // steps, into room for as many as the line can hold.
      const size_t had = data.size();
      const size_t room = std::min((end_ - q) / 3, kMaxValueBytes - std::min(had, kMaxValueBytes));
      data.resize(had + room);
      uint8_t* out = data.data() + had;
      size_t made = 0;
      while (made < room && p_[q + 2] == ',') {
        const int high = HexDigit(p_[q]);
        const int low = HexDigit(p_[q + 1]);
        if ((high | low) < 0) break;
        out[made++] = static_cast<uint8_t>(high << 4 | low);
        q += 3;
      }
      data.resize(had + made);
      q = SkipBlanks(q);
      if (q == end_ || p_[q] == ';') break;
      if (p_[q] == '\\') {
        if (!RestIsBlank(q + 1)) return Fail("the end of the line after a \\ continuation");
        size_t backslash = q;
        for (;;) {
          Advance();
          if (pos_ >= n_) {
            doc_.openEnd = SpanOf(0, backslash).length + base_ + 1;
            return true;
          }
          SetLine(pos_);
          q = SkipBlanks(pos_);
          if (q != end_ && p_[q] != ';') break;
        }
        continue;
      }
      int high = HexDigit(p_[q]);
      if (high < 0) return Fail("a hex byte (00 to ff)");
      int byte = high;
      if (++q < end_ && HexDigit(p_[q]) >= 0) byte = byte << 4 | HexDigit(p_[q++]);
      if (data.size() >= kMaxValueBytes) return Fail("at most 16 MiB of value data");
      data.push_back(static_cast<uint8_t>(byte));
      q = SkipBlanks(q);
      if (q == end_ || p_[q] == ';') break;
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
  std::vector<std::pair<size_t, size_t>> knownEnds_;  // lines' starts and their line feeds, found ahead
  size_t known_ = 0;                                  // the next of them to use
  std::vector<std::u16string> parts_;  // the names of the section line being read
  std::vector<size_t> partFrom_;       // where each of those names starts
  std::vector<size_t> ends_;           // where each ends, from the line's first name
  std::vector<Key*> prevKeys_;         // the keys of the last section line's names (none: forgotten)
  std::vector<size_t> prevEnds_;       // where its names end, from its first name
  size_t prevFrom_ = 0;                // where its first name starts
  size_t prevLength_ = 0;              // up to its closing bracket
  bool escaped_ = false;               // the last quoted string had a \ escape
  std::u16string name16_;              // the name of the value being read
  std::u16string text16_;              // its quoted string
  DataBuffer data_;                    // its data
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
  // A document takes about as many bytes of arena as its file has (twice as
  // many for 8-bit text, made UTF-16). Room past what is used is never
  // touched and costs no memory, where a second block would.
  out = Document(std::max<size_t>(bytes->size() * 2 + bytes->size() / 8, 16 * 1024));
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

}  // namespace host::registry
