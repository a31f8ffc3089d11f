#include "cli/text.h"

namespace cli {
namespace {

// The code point of the UTF-8 sequence at `at`, and its length; 0 for a
// length where no valid sequence starts.
size_t NextCodePoint(std::string_view bytes, size_t at, char32_t& c) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  size_t extra;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) c = lead & 0x1F, extra = 1;
  else if ((lead & 0xF0) == 0xE0) c = lead & 0x0F, extra = 2;
  else if ((lead & 0xF8) == 0xF0) c = lead & 0x07, extra = 3;
  else return 0;
  if (at + extra >= bytes.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

void Append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// Decodes `bytes`; a byte that starts no valid sequence becomes its lone
// surrogate. False when there was one.
bool Decode(std::string_view bytes, std::u16string& out) {
  out.clear();
  out.reserve(bytes.size());
  bool valid = true;
  for (size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const size_t length = NextCodePoint(bytes, at, c);
    if (length == 0) {
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at]));
      valid = false;
      ++at;
      continue;
    }
    Append(out, c);
    at += length;
  }
  return valid;
}

}  // namespace

bool DecodeUtf8(std::string_view bytes, std::u16string& out) { return Decode(bytes, out); }

std::u16string PathText(std::string_view bytes) {
  std::u16string text;
  Decode(bytes, text);
  return text;
}

}  // namespace cli
