// Reading .reg text into a Document as the desktop editor's import reads it:
// the file's encoding and header, then each line in turn, a key line or a
// value line (reg_key_line.cpp, reg_value_line.cpp) or text the import passes
// over. Every line is kept as it was read, and the tree is what applying the
// lines in order gives.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "registry/reg_cursor.h"
#include "registry/reg_document.h"
#include "registry/reg_key_line.h"
#include "registry/reg_scan.h"
#include "registry/reg_value_line.h"

namespace host::registry {

namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16LE text is read in place");

constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4 = "REGEDIT4";
// Any other header that starts so the import takes, and reads nothing under.
constexpr std::string_view kOtherVersion = "REGEDIT";

void AddWarning(Document& doc, const std::string& name, const std::string& what) {
  doc.warning += doc.warning.empty() ? name + ": " : "; ";
  doc.warning += what;
}

template <typename Unit>
class Reader {
 public:
  Reader(const Unit* text, size_t size, uint32_t base, const std::string& name, Document& doc, std::string& error,
         ReadMode mode = ReadMode::kWhole)
      : c_(text, size, base), name_(name), doc_(doc), error_(error), keys_(doc),
        values_(doc.encoding == Encoding::Windows1252), lazy_(mode == ReadMode::kLazy) {}

  bool Run() {
    if (!ReadHeader()) return false;
    if (stopped_) return true;
    if (lazy_) {
      scan::ScanStructure(c_.p, c_.n, c_.pos, structure_);
      c_.n = structure_.end;
    }
    // Room for as many sections, and lines, as a file of this size usually
    // has, so that the lists are not copied as they grow; what is reserved
    // and not used is never touched, and costs no memory. A lazy reading
    // keeps the lines of the few keys a command reaches: room for the whole
    // file's would take a huge page, 2 MB touched, for them.
    if (!lazy_) doc_.lines.reserve(c_.n / 16 + 16);
    doc_.sections.reserve(c_.n / 64 + 16);
    while (c_.pos < c_.n) {
      c_.SetLine(c_.pos);
      const size_t q = c_.SkipBlanks(c_.pos);
      const Unit first = q < c_.end ? c_.p[q] : Unit(0);
      if (first == Unit('[') && KeyLineReader<Unit>::IsKeyLine(c_, q)) {
        EndEntry();
        size_t bodyEnd = 0;
        const bool skip = lazy_ && SkipsBody(bodyEnd);
        std::string what;
        switch (keys_.Read(c_, q, what, !skip)) {
          case KeyLine::kSection: break;
          case KeyLine::kStop: return Stop();
          case KeyLine::kRefused: return Fail(what);
        }
        current_ = static_cast<uint32_t>(doc_.sections.size() - 1);
        // A key's lines are read in file order: those left unread before
        // this section's first.
        if (Key* key = doc_.sections.back().key; !skip && key != nullptr && key->unread) {
          ReadValues(doc_, *key);
          doc_.sections.back().firstLine = static_cast<uint32_t>(doc_.lines.size());
        }
        if (skip) {
          Section& section = doc_.sections.back();
          section.body = c_.SpanOf(c_.next, bodyEnd);
          if (section.key != nullptr && !section.body.empty()) section.key->unread = true;
          c_.pos = bodyEnd;
          lineKnown_ = false;
        } else {
          c_.Advance();
        }
        pending_ = c_.pos;
        continue;
      }
      if (first == Unit('"') || first == Unit('@')) {
        if (!ReadValue(q)) return false;
        if (stopped_) return true;
        continue;
      }
      // A comment, a blank line, or a line the import passes over.
      c_.Advance();
    }
    EndText(c_.n);
    return true;
  }

  // Reads the lines a lazy reading left in the section's body.
  void ReadBody(uint32_t index) {
    Section& section = doc_.sections[index];
    const size_t from = (section.body.offset - c_.base) / sizeof(Unit);
    const size_t to = from + section.body.length / sizeof(Unit);
    section.body = Span();
    section.firstLine = static_cast<uint32_t>(doc_.lines.size());
    section.lineCount = 0;
    current_ = index;
    c_.n = to;
    c_.pos = from;
    pending_ = from;
    Key* key = section.key;
    key->values.reserve(key->values.size() + c_.CountValueLines(from));
    while (c_.pos < c_.n) {
      c_.SetLine(c_.pos);
      const size_t q = c_.SkipBlanks(c_.pos);
      if (q < c_.end && (c_.p[q] == Unit('"') || c_.p[q] == Unit('@'))) {
        ReadValue(q);  // the body was left only where nothing in it can stop or refuse the reading
        continue;
      }
      c_.Advance();
    }
    doc_.sections[index].tail = c_.SpanOf(pending_, to);
  }

 private:
  bool Fail(const std::string& what) {
    size_t line = c_.line;
    if (!lineKnown_) {
      // Past a section left unread the lines are not counted: count them now.
      line = 1;
      for (size_t at = 0; at < c_.pos; at = scan::AfterBreak(c_.p, scan::FindBreak(c_.p, at, c_.pos), c_.pos)) ++line;
    }
    error_ = name_ + ":" + std::to_string(line) + ": expected " + what;
    return false;
  }

  // Whether the lines after the key line at the cursor can wait, read only
  // when a call reaches its key, and up to where (the next key line). They
  // cannot when they might change how the reading goes on: a \0 escape may
  // end it, a continued last line may take in the next key line, and more
  // data than a value may hold refuses the file.
  bool SkipsBody(size_t& bodyEnd) {
    const size_t from = c_.next;
    size_t end = c_.n;
    for (; bracketAt_ < structure_.brackets.size(); ++bracketAt_) {
      const size_t line = structure_.brackets[bracketAt_];
      if (line < from) continue;
      const size_t q = c_.SkipBlanksFrom(line);
      if (KeyLineReader<Unit>::IsKeyLine(c_.p, q, scan::FindBreak(c_.p, q, c_.n))) {
        end = line;
        break;
      }
    }
    while (escapeAt_ < structure_.escapes.size() && structure_.escapes[escapeAt_] < from) ++escapeAt_;
    if (escapeAt_ < structure_.escapes.size() && structure_.escapes[escapeAt_] < end) return false;
    if (end - from > 2 * kMaxValueBytes) return false;
    if (EndsContinued(from, end)) return false;
    bodyEnd = end;
    return true;
  }

  // Whether the last line in [from, end) that is not blank or a comment ends
  // in a backslash.
  bool EndsContinued(size_t from, size_t end) const {
    for (;;) {
      size_t at = end;
      while (at > from && IsSpace(c_.p[at - 1])) --at;
      if (at == from) return false;
      size_t start = at - 1;
      while (start > from && c_.p[start - 1] != Unit('\r') && c_.p[start - 1] != Unit('\n')) --start;
      size_t q = start;
      while (q < at && Cursor<Unit>::IsBlank(c_.p[q])) ++q;
      if (c_.p[q] != Unit(';')) return c_.p[at - 1] == Unit('\\');
      end = start;  // a comment, which a continuation passes over
    }
  }

  static bool IsSpace(Unit c) { return c == Unit(' ') || c == Unit('\t') || c == Unit('\r') || c == Unit('\n'); }

  // The text since the last entry becomes the preamble or the last section's
  // tail.
  void EndEntry() {
    if (doc_.sections.empty()) {
      doc_.preamble = c_.SpanOf(0, c_.pos);
    } else {
      doc_.sections.back().tail = c_.SpanOf(pending_, c_.pos);
    }
  }

  // The end of what is read; a NUL ended it where the text goes on.
  void EndText(size_t at) {
    if (doc_.sections.empty()) {
      doc_.preamble = c_.SpanOf(0, at);
    } else {
      doc_.sections.back().tail = c_.SpanOf(pending_, at);
    }
    if (at < total_) {
      const Span rest = c_.SpanOf(at, total_);
      doc_.trailer = Span{rest.offset, rest.length + doc_.trailer.length};
    }
  }

  // The import ends at the line at the cursor: it and all after it is text.
  bool Stop() {
    EndEntry();
    Section rest;
    rest.head = c_.SpanOf(c_.pos, total_);
    rest.firstLine = static_cast<uint32_t>(doc_.lines.size());
    doc_.sections.push_back(rest);
    doc_.stop = static_cast<uint32_t>(doc_.sections.size());
    current_ = doc_.stop - 1;
    stopped_ = true;
    return true;
  }

  bool ReadHeader() {
    c_.SetLine(0);
    size_t q = 0;
    // A byte-order mark written twice: the import takes the header after it.
    if constexpr (std::is_same_v<Unit, char16_t>) {
      if (c_.end > 0 && c_.p[0] == u'\uFEFF') q = 1;
    }
    q = c_.SkipBlanks(q);
    for (std::string_view header : {kVersion5, kVersion4}) {
      if (!c_.Matches(q, header)) continue;
      const size_t after = q + header.size();
      if (c_.SkipBlanks(after) != c_.end) continue;
      if (after != c_.end) AddWarning(doc_, name_, "the desktop registry editor does not import a file whose header line ends in blanks");
      SetLineEnd();
      c_.Advance();
      pending_ = c_.pos;
      return true;
    }
    if (c_.Matches(q, kOtherVersion)) {
      SetLineEnd();
      c_.Advance();
      return Stop();
    }
    return Fail("the header \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\" on the first line");
  }

  void SetLineEnd() {
    if (c_.end == c_.n) return;  // the header is the whole text: the editor's own line ends
    if (c_.p[c_.end] == Unit('\n')) {
      doc_.lineEnd = LineEnd::kLf;
    } else if (c_.next == c_.end + 1) {
      doc_.lineEnd = LineEnd::kCr;
    }
  }

  void AddLine(Span text, bool setsValue, bool replaced = false, uint32_t nameBytes = 0) {
    Line line;
    line.text = text;
    line.nameBytes = nameBytes;
    line.setsValue = setsValue;
    line.replaced = replaced;
    doc_.lines.push_back(line);
    ++doc_.sections[current_].lineCount;
  }

  bool ReadValue(size_t q) {
    const size_t start = c_.pos;
    const ValueLine read = values_.Read(c_, q);
    if (read == ValueLine::kStop) return Stop();
    if (read == ValueLine::kRefused) return Fail("at most 16 MiB of value data");
    if (values_.openEnd() != 0) doc_.openEnd = values_.openEnd();
    // Skipped, or outside any key, or named longer than the device allows:
    // the import stores nothing, and the lines stay text.
    std::u16string_view name = values_.name();
    if (read == ValueLine::kSkipped || doc_.sections.empty() || name.size() > kMaxValueNameLength) return true;
    if (pending_ < start) AddLine(c_.SpanOf(pending_, start), false);
    pending_ = c_.pos;
    const Span text = c_.SpanOf(start, c_.pos);
    Key* key = doc_.sections[current_].key;
    if (key == nullptr) {  // a section kept as text
      AddLine(text, false);
      return true;
    }
    if (read == ValueLine::kDelete) {
      const size_t at = key->ValueIndex(name);
      if (at < key->values.size()) {
        doc_.lines[key->values[at].line - 1].setsValue = false;
        key->RemoveValue(at);
      }
      AddLine(text, false);
      return true;
    }
    const auto line = static_cast<uint32_t>(doc_.lines.size() + 1);
    const auto nameBytes = static_cast<uint32_t>((values_.nameEnd() - start) * sizeof(Unit));
    Value* value = key->FindValue(name);
    if (value != nullptr) {
      // Set again, in this spelling or another: one value, which keeps the
      // name it was made with and takes this line's data.
      doc_.lines[value->line - 1].setsValue = false;
      AddLine(text, true, true, nameBytes);
    } else {
      // In UTF-16 a name without escapes is the file's own text, not a copy.
      value = values_.nameInPlace() ? &key->AddValue(ArenaText::Kept(name)) : &key->AddValue(name);
      AddLine(text, true, false, nameBytes);
    }
    value->type = values_.type();
    if (values_.plain().data() != nullptr) {
      value->data.AssignText(values_.plain().data(), values_.plain().size(), key->values.get_allocator());
    } else {
      value->data.Assign(values_.data().data(), values_.data().size(), key->values.get_allocator());
    }
    value->text = text;
    value->line = line;
    return true;
  }

  Cursor<Unit> c_;
  const size_t total_ = c_.n;  // the text's units, a NUL and what follows it too
  const std::string& name_;
  Document& doc_;
  std::string& error_;
  KeyLineReader<Unit> keys_;
  ValueLineReader<Unit> values_;
  size_t pending_ = 0;  // where the lines not yet given to an entry start
  bool stopped_ = false;
  uint32_t current_ = 0;  // the section being read
  // A lazy reading: what the first pass found, and the next of its key lines
  // and escapes to look at.
  bool lazy_;
  scan::Structure structure_;
  size_t bracketAt_ = 0;
  size_t escapeAt_ = 0;
  bool lineKnown_ = true;  // c_.line counts the lines read so far
};

// The text of the document's source, past its byte-order mark.
template <typename Unit>
Reader<Unit> ReaderOf(Document& doc, std::string& error, ReadMode mode, const std::string& name) {
  const std::string_view s(doc.source->data(), doc.source->size());
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return Reader<char16_t>(doc.source->units() + 1, (s.size() - 2) / 2, 2, name, doc, error, mode);
  } else {
    const uint32_t base = doc.encoding == Encoding::Utf8Bom ? 3 : 0;
    return Reader<char>(s.data() + base, s.size() - base, base, name, doc, error, mode);
  }
}

// The offset of the first byte that is not part of well-formed UTF-8 (no
// overlong forms, no surrogates, nothing past U+10FFFF), or npos; `wide` is
// set when some character is not ASCII.
size_t FirstInvalidUtf8(std::string_view s, bool& wide) {
  wide = false;
  size_t i = 0;
  while (i < s.size()) {
    // ASCII, which most of a file is, eight bytes at a time.
    if (i + 8 <= s.size()) {
      uint64_t eight;
      std::memcpy(&eight, s.data() + i, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    wide = true;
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

bool Parse(std::string bytes, const std::string& name, Document& out, std::string& error, ReadMode mode) {
  auto source = std::make_shared<SourceBytes>(bytes.size());
  if (!bytes.empty()) std::memcpy(source->data(), bytes.data(), bytes.size());
  return Parse(std::shared_ptr<const SourceBytes>(std::move(source)), name, out, error, mode);
}

void ReadValues(Document& doc, Key& key) {
  if (!key.unread) return;
  key.unread = false;
  std::vector<uint32_t> unread;
  for (uint32_t s = key.lastSection; s != 0; s = doc.sections[s - 1].previous) {
    if (doc.sections[s - 1].key == &key && !doc.sections[s - 1].body.empty()) unread.push_back(s - 1);
  }
  std::string error;
  auto read = [&](auto reader) {
    for (auto it = unread.rbegin(); it != unread.rend(); ++it) reader.ReadBody(*it);
  };
  if (doc.encoding == Encoding::Utf16Le) {
    read(ReaderOf<char16_t>(doc, error, ReadMode::kLazy, std::string()));
  } else {
    read(ReaderOf<char>(doc, error, ReadMode::kLazy, std::string()));
  }
}

bool Parse(std::shared_ptr<const SourceBytes> bytes, const std::string& name, Document& out, std::string& error,
           ReadMode mode) {
  // A document takes about as many bytes of arena as its file has (twice as
  // many for 8-bit text, made UTF-16). Room past what is used is never
  // touched and costs no memory, where a second block would.
  out = Document(std::max<size_t>(bytes->size() * 2 + bytes->size() / 8, 16 * 1024));
  out.source = std::move(bytes);
  const std::string_view s(out.source->data(), out.source->size());
  if (s.size() >= 2 && static_cast<uint8_t>(s[0]) == 0xFF && static_cast<uint8_t>(s[1]) == 0xFE) {
    out.encoding = Encoding::Utf16Le;
    // The text starts one unit in, past the byte-order mark; the import
    // passes over an odd last byte.
    if (s.size() % 2 != 0) out.trailer = Span{static_cast<uint32_t>(s.size() - 1), 1};
    return ReaderOf<char16_t>(out, error, mode, name).Run();
  }
  if (s.size() >= 2 && static_cast<uint8_t>(s[0]) == 0xFE && static_cast<uint8_t>(s[1]) == 0xFF) {
    error = name + ":1: expected UTF-16 little-endian text (this file is UTF-16 big-endian)";
    return false;
  }
  uint32_t base = 0;
  out.encoding = Encoding::Windows1252;
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") {
    out.encoding = Encoding::Utf8Bom;
    base = 3;
  }
  const std::string_view text(s.data() + base, s.size() - base);
  bool wide = false;
  const size_t bad = FirstInvalidUtf8(text, wide);
  if (out.encoding == Encoding::Utf8Bom) {
    if (bad != std::string_view::npos) {
      size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(bad), '\n'));
      char what[64];
      std::snprintf(what, sizeof what, "UTF-8 text (byte 0x%02x does not belong here)", static_cast<uint8_t>(text[bad]));
      error = name + ":" + std::to_string(line) + ": expected " + what;
      return false;
    }
    AddWarning(out, name, "the desktop registry editor does not import a file that starts with a UTF-8 byte-order mark");
  } else if (wide && bad == std::string_view::npos) {
    AddWarning(out, name, "the desktop registry editor reads this file as Windows-1252 text, though it looks like UTF-8");
  }
  return ReaderOf<char>(out, error, mode, name).Run();
}

}  // namespace host::registry
