#include "chartype.h"

#include <cstdint>

namespace host {

// C1_SPACE: the platform documents space, tab, carriage return, line feed,
// vertical tab and form feed, and marks every Unicode space besides (the
// classification follows the POSIX "space" class, which takes in the Unicode
// separators). The set taken here is Unicode's White_Space property of the
// device's era (Unicode 4.x):
//   U+0009..U+000D  tab, line feed, vertical tab, form feed, carriage return
//   U+0020          space
//   U+0085          next line
//   U+00A0          no-break space
//   U+1680          ogham space mark
//   U+180E          mongolian vowel separator (a space separator until 6.3)
//   U+2000..U+200A  en quad .. hair space
//   U+2028, U+2029  line and paragraph separator
//   U+202F          narrow no-break space
//   U+205F          medium mathematical space
//   U+3000          ideographic space
// Zero width space (U+200B) and the byte-order mark (U+FEFF) are format
// characters, not spaces, and are kept.
bool IsSpace(char16_t c) {
  if (c >= 0x0009 && c <= 0x000D) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  switch (c) {
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680: case 0x180E:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

namespace {

// Latin Extended-A alternates upper/lower in pairs, except where a letter has
// no partner in the block.
bool PairedLatinA(char16_t c) {
  if (c >= 0x0100 && c <= 0x012F) return true;
  if (c >= 0x0132 && c <= 0x0137) return true;
  if (c >= 0x014A && c <= 0x0177) return true;
  return false;
}
bool OddPairedLatinA(char16_t c) {  // upper at odd code points
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

}  // namespace

namespace {
#include "upper_case_table.inc"
}  // namespace

// Unicode's simple uppercase mapping, one code unit at a time, as the device's
// registry and file system compare names; surrogate halves stay as they are.
char16_t ToUpper(char16_t c) {
  return static_cast<char16_t>(c + kUpperDelta[kUpperBlock[c >> 8]][c & 0xFF]);
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  if (c < 0x80) return c;
  if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)) return c + 0x20;
  if (c == 0x0178) return 0x00FF;
  if (PairedLatinA(c)) return (c & 1) ? c : c + 1;
  if (OddPairedLatinA(c)) return (c & 1) ? c + 1 : c;
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

}  // namespace host
