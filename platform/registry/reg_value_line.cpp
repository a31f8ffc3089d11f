#include "registry/reg_value_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "base/utf.h"
#include "registry/reg_text.h"
#include "registry/windows_1252.h"

namespace host::registry {

namespace {

using namespace text;

// A table, as every byte of hex data takes two look-ups.
constexpr auto kHexDigits = [] {
  std::array<int8_t, 128> table{};
  for (int c = 0; c < 128; ++c) {
    table[c] = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  }
  return table;
}();

template <typename Unit>
int HexDigit(Unit c) {
  const auto u = static_cast<std::make_unsigned_t<Unit>>(c);
  return u < 128 ? kHexDigits[u] : -1;
}

template <typename Unit>
bool IsBlank(Unit c) {
  return c == Unit(' ') || c == Unit('\t');
}

// The first of the units `a` and `b` in [at, end), or end; UTF-16 text
// eight units at a time.
template <typename Unit>
size_t FindEither(const Unit* p, size_t at, size_t end, char16_t a, char16_t b) {
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Unit, char16_t>) {
    const __m128i first = _mm_set1_epi16(static_cast<short>(a)), second = _mm_set1_epi16(static_cast<short>(b));
    for (; at + 8 <= end; at += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, first), _mm_cmpeq_epi16(units, second)));
      if (hits != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
  }
#endif
  while (at < end && static_cast<char16_t>(p[at]) != a && static_cast<char16_t>(p[at]) != b) ++at;
  return at;
}

std::u16string Widen1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = FromWindows1252(static_cast<uint8_t>(bytes[i]));
  return text;
}

// One byte of hex data as the import reads it, with its C library's
// strtoul in base 16: blanks, a sign, a 0x before a digit, digits.
enum : int { kNoNumber = -1, kTooLarge = -2 };
template <typename Unit>
int ReadHexNumber(const Unit* p, size_t q, size_t end, size_t& after) {
  size_t r = q;
  while (r < end && IsBlank(p[r])) ++r;
  bool negative = false;
  if (r < end && (p[r] == Unit('+') || p[r] == Unit('-'))) negative = p[r++] == Unit('-');
  if (r + 2 < end && p[r] == Unit('0') && (p[r + 1] | 0x20) == Unit('x') && HexDigit(p[r + 2]) >= 0) r += 2;
  const size_t first = r;
  unsigned value = 0;
  for (; r < end && HexDigit(p[r]) >= 0; ++r) value = std::min(value * 16 + static_cast<unsigned>(HexDigit(p[r])), 0x100u);
  if (r == first) return kNoNumber;
  after = r;
  if (value > 0xFF || (negative && value != 0)) return kTooLarge;
  return static_cast<int>(value);
}

}  // namespace

template <typename Unit>
ValueLine ValueLineReader<Unit>::Skip(Cursor<Unit>& c) {
  c.Advance();
  return ValueLine::kSkipped;
}

template <typename Unit>
std::u16string ValueLineReader<Unit>::ToText(std::basic_string_view<Unit> units) const {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return std::u16string(units);
  } else {
    return ansi_ ? Widen1252(units) : host::ToUtf16(units);  // UTF-8 was checked whole before
  }
}

// For UTF-16 text, where the quoted string at q ends when it has no escapes
// (the place of its closing quote); else 0, and ReadQuoted reads it.
template <typename Unit>
size_t ValueLineReader<Unit>::PlainQuotedEnd(const Cursor<Unit>& c, size_t q) const {
  if constexpr (!std::is_same_v<Unit, char16_t>) {
    return 0;
  } else {
    if (q >= c.end || c.p[q] != u'"') return 0;
    const size_t close = FindEither(c.p, q + 1, c.end, u'"', u'\\');
    return close < c.end && c.p[close] == u'"' ? close : 0;
  }
}

// A quoted string on the current line, q at the opening quote; leaves q past
// the closing one. The import knows \\, \", \n, \r and \0, and drops the
// backslash of any other escape; a string that does not close on its line,
// or ends in a backslash, it passes over.
template <typename Unit>
typename ValueLineReader<Unit>::Quoted ValueLineReader<Unit>::ReadQuoted(const Cursor<Unit>& c, size_t& q,
                                                                          std::u16string& out) {
  // UTF-16 text is collected straight into `out`; 8-bit text is converted once.
  constexpr bool kWide = std::is_same_v<Unit, char16_t>;
  std::basic_string<Unit>& units = *[&] {
    if constexpr (kWide) return &out; else return &narrow_;
  }();
  units.clear();
  for (++q; q < c.end;) {
    // The run up to the next quote or backslash goes in at once.
    const size_t run = FindEither(c.p, q, c.end, u'"', u'\\');
    units.append(c.p + q, run - q);
    q = run;
    if (q == c.end) break;
    if (c.p[q] == Unit('"')) {
      ++q;
      if constexpr (!kWide) out = ToText(units);
      return Quoted::kRead;
    }
    if (q + 1 == c.end) break;
    Unit next = c.p[q + 1];
    if (next == Unit('0')) return Quoted::kNul;
    if (next == Unit('r')) next = Unit('\r');
    if (next == Unit('n')) next = Unit('\n');
    units.push_back(next);
    q += 2;
  }
  return Quoted::kOpen;
}

template <typename Unit>
ValueLine ValueLineReader<Unit>::Read(Cursor<Unit>& c, size_t q) {
  data_.clear();
  plain_ = {};
  openEnd_ = 0;
  nameInPlace_ = false;
  if (c.p[q] == Unit('@')) {
    name_ = {};
    ++q;
  } else if (const size_t close = PlainQuotedEnd(c, q); close != 0) {
    // In UTF-16 a name without escapes is read where it lies.
    name_ = std::u16string_view(reinterpret_cast<const char16_t*>(c.p) + q + 1, close - q - 1);
    nameInPlace_ = true;
    q = close + 1;
  } else {
    switch (ReadQuoted(c, q, name16_)) {
      case Quoted::kRead: break;
      case Quoted::kOpen: return Skip(c);
      case Quoted::kNul: return ValueLine::kStop;
    }
    name_ = name16_;
  }
  nameEnd_ = q;
  q = c.SkipBlanks(q);
  if (q == c.end || c.p[q] != Unit('=')) return Skip(c);
  q = c.SkipBlanks(q + 1);
  // The import trims the line's trailing blanks before it reads the data.
  size_t end = c.end;
  while (end > q && IsBlank(c.p[end - 1])) --end;

  if (q < end && c.p[q] == Unit('-')) {
    if (!c.RestIsBlankOrComment(q + 1)) return Skip(c);
    c.Advance();
    return ValueLine::kDelete;
  }
  if (q < end && c.p[q] == Unit('"')) {
    // A UTF-16 string without escapes goes from the file's text to the
    // value's data in one copy; the others are collected first.
    if (const size_t close = PlainQuotedEnd(c, q); close != 0) {
      plain_ = std::u16string_view(reinterpret_cast<const char16_t*>(c.p) + q + 1, close - q - 1);
      q = close + 1;
    } else {
      switch (ReadQuoted(c, q, text16_)) {
        case Quoted::kRead: break;
        case Quoted::kOpen: return Skip(c);
        case Quoted::kNul: return ValueLine::kStop;
      }
      data_.resize((text16_.size() + 1) * 2);
      std::memcpy(data_.data(), text16_.data(), text16_.size() * 2);
      data_[data_.size() - 2] = data_[data_.size() - 1] = 0;
    }
    if (!c.RestIsBlankOrComment(q)) return Skip(c);
    type_ = kRegSz;
    c.Advance();
    return ValueLine::kSet;
  }
  if (c.Matches(q, "dword:")) return ReadDword(c, q + 6);
  if (c.Matches(q, "hex:")) {
    type_ = kRegBinary;
    return ReadHex(c, q + 4, end);
  }
  if (c.Matches(q, "hex(")) {
    q += 4;
    if (!ReadHexType(c, q, end)) return Skip(c);
    return ReadHex(c, q, end);
  }
  return Skip(c);
}

// Up to eight hex digits between blanks, then the end of the line or a comment.
template <typename Unit>
ValueLine ValueLineReader<Unit>::ReadDword(Cursor<Unit>& c, size_t q) {
  q = c.SkipBlanks(q);
  if (q == c.end) return Skip(c);
  uint32_t number = 0;
  size_t digits = 0;
  for (; q < c.end && HexDigit(c.p[q]) >= 0; ++q, ++digits) number = number << 4 | static_cast<uint32_t>(HexDigit(c.p[q]));
  if (digits > 8 || !c.RestIsBlankOrComment(q)) return Skip(c);
  type_ = kRegDword;
  data_.resize(4);
  std::memcpy(data_.data(), &number, 4);
  c.Advance();
  return ValueLine::kSet;
}

// The type number of hex(N): and its "):", q just past the parenthesis. The
// import takes "hex():" for type 0 and a minus for the number's negative;
// it refuses a 0x, and itself fails on a blank, a plus or more than eight
// digits, where the line is passed over here.
template <typename Unit>
bool ValueLineReader<Unit>::ReadHexType(const Cursor<Unit>& c, size_t& q, size_t end) {
  if (q == end || (q + 1 < end && (c.p[q + 1] | 0x20) == Unit('x'))) return false;
  const bool negative = c.p[q] == Unit('-');
  if (negative) ++q;
  uint32_t number = 0;
  size_t digits = 0;
  for (; q < end && HexDigit(c.p[q]) >= 0; ++q, ++digits) number = number << 4 | static_cast<uint32_t>(HexDigit(c.p[q]));
  if (digits > 8 || (negative && digits == 0)) return false;
  if (q + 1 >= end || c.p[q] != Unit(')') || c.p[q + 1] != Unit(':')) return false;
  q += 2;
  type_ = negative ? 0u - number : number;
  return true;
}

// Comma-separated bytes, continued over lines ending in a backslash; a blank
// or comment line among the continued ones is passed over, and the data may
// end with the file. A continued line that does not start with a hex digit
// ends the value unread, and is taken with it.
template <typename Unit>
ValueLine ValueLineReader<Unit>::ReadHex(Cursor<Unit>& c, size_t q, size_t end) {
  for (;;) {
    size_t backslash = 0;
    const HexLine line = ReadHexLine(c, q, end, backslash);
    if (line == HexLine::kBad) return Skip(c);
    if (data_.size() > kMaxValueBytes) return ValueLine::kRefused;
    if (line == HexLine::kDone) {
      c.Advance();
      break;
    }
    for (;;) {
      c.Advance();
      if (c.pos >= c.n) {
        openEnd_ = c.SpanOf(0, backslash).length + c.base + 1;
        goto done;
      }
      c.SetLine(c.pos);
      q = c.SkipBlanks(c.pos);
      if (q != c.end && c.p[q] != Unit(';')) break;
    }
    if (HexDigit(c.p[q]) < 0) return Skip(c);
    end = c.end;
  }
done:
  if (!IsNarrowHexType(type_)) return ValueLine::kSet;
  const size_t count = data_.size();
  if (ansi_) {
    // 8-bit text of the code page, widened as the import widens it.
    data_.resize(count * 2);
    for (size_t i = count; i-- > 0;) {
      const char16_t w = FromWindows1252(data_[i]);
      data_[2 * i] = static_cast<uint8_t>(w & 0xFF);
      data_[2 * i + 1] = static_cast<uint8_t>(w >> 8);
    }
  } else if (count >= 2 && count % 2 == 0 && (data_[count - 2] | data_[count - 1]) != 0) {
    // The import ends text it is given without a terminating zero with one.
    data_.push_back(0);
    data_.push_back(0);
  }
  return ValueLine::kSet;
}

// The bytes of one line of hex data from q, up to `end`.
template <typename Unit>
typename ValueLineReader<Unit>::HexLine ValueLineReader<Unit>::ReadHexLine(const Cursor<Unit>& c, size_t q, size_t end,
                                                                            size_t& backslash) {
  const Unit* p = c.p;
  // The editor's own form, two digits and a comma, without the general steps,
  // into room for as many as the line can hold.
  const size_t had = data_.size();
  data_.resize(had + (end - q) / 3 + 1);
  uint8_t* out = data_.data() + had;
  size_t made = 0;
  while (q + 2 < end && p[q + 2] == Unit(',')) {
    const int high = HexDigit(p[q]);
    const int low = HexDigit(p[q + 1]);
    if ((high | low) < 0) break;
    out[made++] = static_cast<uint8_t>(high << 4 | low);
    q += 3;
  }
  data_.resize(had + made);
  for (;;) {
    if (q == end) return HexLine::kDone;
    size_t after = q;
    const int byte = ReadHexNumber(p, q, end, after);
    if (byte == kTooLarge) return HexLine::kBad;
    if (byte == kNoNumber) {
      size_t t = q;
      while (t < end && IsBlank(p[t])) ++t;
      if (t < end && p[t] == Unit(';')) return HexLine::kDone;
      if (t == end || p[t] != Unit('\\')) return HexLine::kBad;
      backslash = t;
      return c.RestIsBlankOrComment(t + 1) ? HexLine::kContinued : HexLine::kBad;
    }
    data_.push_back(static_cast<uint8_t>(byte));
    q = after;
    if (q < end && p[q] != Unit(',')) {
      while (q < end && IsBlank(p[q])) ++q;
      return q == end || p[q] == Unit(';') ? HexLine::kDone : HexLine::kBad;
    }
    if (q < end) ++q;
  }
}

template class ValueLineReader<char>;
template class ValueLineReader<char16_t>;

}  // namespace host::registry
