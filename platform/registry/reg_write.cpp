// Writing a Document as .reg text: each line of the file it was read from as
// it was read, unless it sets a value that changed (written afresh in its
// place) or one removed since; values and keys the file did not have are
// written the way the editor writes them.

#include <cstring>
#include <span>

#include "base/utf.h"
#include "registry/reg_document.h"
#include "registry/reg_order.h"
#include "registry/reg_text.h"
#include "registry/windows_1252.h"

namespace host::registry {

namespace {

using namespace text;

// The editor continues hex data once a line reaches this many characters
// (after a comma), so that no line is longer than 80 with its backslash.
constexpr size_t kWrapColumn = 77;

// Output in the document's encoding. Text the encoding cannot carry exactly
// is noted, so that the caller can refuse to write it.
class Writer {
 public:
  // With a sink, the output is handed on in pieces of about kPiece bytes and
  // `out` holds only what is not handed on yet.
  Writer(const Document& doc, std::string& out, SerializeSink* sink = nullptr)
      : doc_(doc), out_(out), sink_(sink), utf16_(doc.encoding == Encoding::Utf16Le) {}

  // Counts the output's bytes and keeps only its last few, which EndsWith
  // looks at: the file's own text is not copied just to be counted.
  static Writer Counting(const Document& doc, std::string& out) {
    Writer w(doc, out);
    w.counting_ = true;
    return w;
  }

  static constexpr size_t kPiece = 256 * 1024;
  static constexpr size_t kKeep = 8;  // more than EndsWith's longest look, and even for UTF-16

  static std::u16string_view NewlineOf(LineEnd end) {
    return end == LineEnd::kCrLf ? u"\r\n" : end == LineEnd::kLf ? u"\n" : u"\r";
  }

  // Hands what is made so far on to the sink (or, when counting, forgets it),
  // all but the last few bytes, which EndsWith still looks at.
  bool HandOn() {
    if (counting_) {
      Forget();
      return true;
    }
    if (sink_ == nullptr || out_.size() < kPiece) return true;
    size_t keep = kKeep;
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
    if (dropAt_ != 0 && dropAt_ - 1 >= span.offset && dropAt_ - 1 < span.offset + span.length) {
      // The continuation at the end of the file, with something after it now.
      size_t width = utf16_ ? 2 : 1;
      uint32_t at = dropAt_ - 1 - span.offset;
      out_.append(doc_.source->data() + span.offset, at);
      out_.append(doc_.source->data() + span.offset + at + width, span.length - at - width);
      return;
    }
    if (counting_ && span.length >= kKeep) {
      // Counted, and only its end is kept in view, where it lies in the source.
      passed_ += out_.size() + span.length;
      out_.clear();
      tail_ = doc_.source->data() + span.offset + span.length - kKeep;
      return;
    }
    out_.append(doc_.source->data() + span.offset, span.length);
  }

  // Leaves out the unit at this offset + 1 of the source (0: none).
  void DropAt(uint32_t offset) { dropAt_ = offset; }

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
  // A line is written after the one where the import stops.
  void PastImportEnd() { reachable_ = false; }
  WriteLoss Loss() const {
    return !exact_ ? WriteLoss::kInexactText : !reachable_ ? WriteLoss::kPastImportEnd : WriteLoss::kNone;
  }
  size_t Bytes() const { return Size(); }

  std::u16string_view LineBreak() const { return NewlineOf(doc_.lineEnd); }

  // The file's line break; after a lone CR an LF would join it into one
  // break, so a file of LF breaks takes another CR there.
  void Newline() {
    if (doc_.lineEnd == LineEnd::kLf && EndsWith("\r")) {
      Text(u"\r");
      return;
    }
    Text(LineBreak());
  }

  // Text read from a file may end without a line break; what follows needs one.
  void EnsureNewline() {
    if (utf16_ ? Size() <= 2 : Size() == 0) return;
    if (EndsWith("\n") || EndsWith("\r")) return;
    Newline();
  }

  // A section written afresh is set off from what precedes it by a blank line,
  // as the editor writes sections.
  void EnsureBlankLine() {
    EnsureNewline();
    // The last break and the one before it, with nothing between.
    const size_t last = EndsWith("\r\n") ? 2 : 1;
    if (EndsWithAfter(last, "\n") || EndsWithAfter(last, "\r")) return;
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

  // Counted, and dropped but for the last bytes.
  void Forget() {
    if (out_.size() <= kKeep) return;
    passed_ += out_.size() - kKeep;
    out_.erase(0, out_.size() - kKeep);
    tail_ = nullptr;
  }

  // The byte `back` places before the output's end (0: the last); what a
  // counting writer left in the source is read there.
  char ByteFromEnd(size_t back) const {
    if (back < out_.size()) return out_[out_.size() - 1 - back];
    return tail_[kKeep - 1 - (back - out_.size())];
  }

  // Whether the output ends in these ASCII characters in its encoding.
  bool EndsWith(std::string_view ascii) const { return EndsWithAfter(0, ascii); }

  // Whether it does so before its last `skip` characters.
  bool EndsWithAfter(size_t skip, std::string_view ascii) const {
    size_t width = utf16_ ? 2 : 1;
    size_t start = utf16_ ? 2 : 0;
    if (Size() < start + (skip + ascii.size()) * width) return false;
    for (size_t i = 0; i < ascii.size(); ++i) {
      size_t back = (skip + ascii.size() - i) * width;  // from the end to this character's first byte, + 1
      if (ByteFromEnd(back - 1) != ascii[i]) return false;
      if (utf16_ && ByteFromEnd(back - 2) != '\0') return false;
    }
    return true;
  }

  const Document& doc_;
  std::string& out_;
  SerializeSink* sink_;
  size_t passed_ = 0;  // bytes handed to the sink already
  bool utf16_;
  uint32_t dropAt_ = 0;
  bool exact_ = true;
  bool reachable_ = true;
  bool counting_ = false;
  const char* tail_ = nullptr;  // while counting: the last kKeep bytes before out_, in the source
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

char16_t UnitAt(std::span<const uint8_t> data, size_t i) {
  return static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
}

// Whether "..." holds the value exactly: one terminating zero, no other zero,
// nothing that would break the line, and text the file's encoding can carry.
bool FitsPlainString(std::span<const uint8_t> data, Encoding encoding) {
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

// The 8-bit form of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data in a "REGEDIT4" file;
// false when some byte pair is not a character of the code page.
bool Narrow1252(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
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

void WriteValue(Writer& w, const Value& value) {
  const std::u16string_view newline = w.LineBreak();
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
    std::span<const uint8_t> bytes = value.data;
    std::vector<uint8_t> narrow;
    if (w.encoding() == Encoding::Windows1252 && IsNarrowHexType(value.type)) {
      // The editor widens these bytes on import; data that is not text of the
      // code page has no form that it would import exactly, and is refused.
      if (!Narrow1252(value.data, narrow)) w.Inexact();
      bytes = narrow;
    }
    if (value.type == kRegBinary) {
      line += u"hex:";
    } else {
      line += u"hex(";
      AppendHex(line, value.type, 1);
      line += u"):";
    }
    size_t column = line.size();
    for (size_t i = 0; i < bytes.size(); ++i) {
      AppendHex(line, bytes[i], 2);
      if (i + 1 == bytes.size()) break;
      line += u',';
      column += 3;
      if (column >= kWrapColumn) {
        line += u'\\';
        line += newline;
        line += u"  ";
        column = 2;
      }
    }
  }
  line += newline;
  w.Text(line);
}

void WriteFileSection(Writer& w, const Document& doc, const WriteOrder& order, uint32_t index) {
  const Section& section = doc.sections[index];
  const Key* key = section.key;
  if (key != nullptr && !order.Live(index + 1)) return;  // its key was deleted since
  if (doc.openEnd != 0 && index + 1 == doc.sections.size()) {
    bool followed = order.entries().back().section != index + 1;
    if (key != nullptr) {
      for (const Value& value : key->values) followed = followed || value.line == 0;
    }
    if (followed) w.DropAt(doc.openEnd);
  }
  w.EnsureNewline();
  w.Raw(section.head);
  w.Raw(section.body);  // lines not read yet, as they stand
  for (uint32_t l = section.firstLine; l < section.firstLine + section.lineCount; ++l) {
    const Line& line = doc.lines[l];
    w.EnsureNewline();
    if (key == nullptr || !line.setsValue) {
      w.Raw(line.text);
    } else if (order.ValueLives(l)) {
      if (const Value* changed = order.Changed(l)) {
        if (!changed->text.empty()) {
          w.Raw(changed->text);
        } else {
          WriteValue(w, *changed);
        }
      } else {
        w.Raw(line.text);
      }
    } else if (line.replaced) {
      // Removed since; without this, the line it replaced would set it again.
      w.Raw(Span{line.text.offset, line.nameBytes});
      w.Text(u"=-");
      w.Newline();
    }
  }
  if (key != nullptr && key->lastSection == index + 1) {
    for (const Value& value : key->values) {
      if (value.line != 0) continue;
      w.EnsureNewline();
      WriteValue(w, value);
    }
  }
  if (!section.tail.empty()) {
    w.EnsureNewline();
    w.Raw(section.tail);
  }
}

void WriteFreshSection(Writer& w, const Document& doc, const Key& key) {
  w.EnsureBlankLine();
  w.Text(u"[");
  w.Text(PathOf(doc, key));
  w.Text(u"]");
  w.Newline();
  for (const Value& value : key.values) WriteValue(w, value);
  // The blank line that ends a section written afresh.
  w.Newline();
}

bool WriteDocument(Writer& w, std::string& out, const Document& doc) {
  if (doc.encoding == Encoding::Utf16Le) out += "\xFF\xFE";
  if (doc.encoding == Encoding::Utf8Bom) out += "\xEF\xBB\xBF";
  w.Raw(doc.preamble);
  WriteOrder order(doc);
  bool stopped = false;  // past the line where the import stops
  for (const WriteOrder::Entry& entry : order.entries()) {
    if (entry.fresh != nullptr) {
      // Past the stop nothing is read: a key made or filled by a call would
      // be lost there, and one the file only implied and left empty is not
      // written, as it would not be read either.
      if (stopped) {
        if (!entry.fresh->explicitSection && entry.fresh->values.empty()) continue;
        w.PastImportEnd();
      }
      WriteFreshSection(w, doc, *entry.fresh);
    } else {
      WriteFileSection(w, doc, order, entry.section - 1);
      stopped = stopped || entry.section == doc.stop;
    }
    if (!w.HandOn()) return false;
  }
  w.Raw(doc.trailer);
  return w.Finish();
}

}  // namespace

std::string Serialize(const Document& doc, WriteLoss* loss) {
  std::string out;
  out.reserve((doc.source ? doc.source->size() : 0) + 4096);
  Writer w(doc, out);
  WriteDocument(w, out, doc);
  if (loss != nullptr) *loss = w.Loss();
  return out;
}

bool Serialize(const Document& doc, SerializeSink& sink, WriteLoss* loss) {
  std::string out;
  out.reserve(Writer::kPiece + 64 * 1024);
  Writer w(doc, out, &sink);
  bool ok = WriteDocument(w, out, doc);
  if (loss != nullptr) *loss = w.Loss();
  return ok;
}

uint64_t SerializedSize(const Document& doc, WriteLoss* loss) {
  std::string out;
  out.reserve(4096);
  Writer w = Writer::Counting(doc, out);
  WriteDocument(w, out, doc);
  if (loss != nullptr) *loss = w.Loss();
  return w.Bytes();
}

uint64_t ValueLineSize(const Document& doc, const Value& value, bool* exact) {
  std::string out;
  Writer w = Writer::Counting(doc, out);
  w.Newline();  // one a line before it may lack
  WriteValue(w, value);
  *exact = w.Loss() == WriteLoss::kNone;
  return w.Bytes();
}

uint64_t KeySectionSize(const Document& doc, const Key& key, bool* exact) {
  std::string out;
  Writer w = Writer::Counting(doc, out);
  w.Newline();  // the blank line that sets it off
  w.Newline();
  w.Text(u"[");
  w.Text(PathOf(doc, key));
  w.Text(u"]");
  w.Newline();
  w.Newline();  // the blank line that ends it
  *exact = w.Loss() == WriteLoss::kNone;
  return w.Bytes();
}

}  // namespace host::registry
