// The device's character classification and case mapping, as the string class
// and the file system use them. Host-side API; UTF-16 code units.
#pragma once

namespace host {

// True for the characters the device's classification marks C1_SPACE
// (GetStringTypeW, CT_CTYPE1). See chartype.cpp for the exact set.
bool IsSpace(char16_t c);

// The device's upper-case table for every code unit of the Basic Multilingual
// Plane (generated): Unicode's simple uppercase mapping, except where the
// desktop's table keeps a letter as it is (the dotless i, the long s, the micro
// sign, the final sigma, the titlecase digraphs ...); surrogate halves map to
// themselves. Names that compare without regard to case compare their ToUpper.
char16_t ToUpper(char16_t c);
// Lower case of the device's casing table: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic. Others map to themselves.
char16_t ToLower(char16_t c);

}  // namespace host
