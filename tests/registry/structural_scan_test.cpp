// The first pass of a lazy reading against its definition read a unit at a
// time: where the lines that open with a [ (after blanks) start, where a
// backslash stands before a 0, and where a NUL ends the text. The pass reads
// many units at once, so each piece of structure is put at every offset
// around the edges of its blocks, in 8-bit text and in UTF-16.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/reg_scan.h"

namespace regtest {
namespace {

using host::registry::scan::ScanStructure;
using host::registry::scan::Structure;

template <typename Unit>
bool IsBlank(Unit c) {
  return c == Unit(' ') || c == Unit('\t');
}

// The definition: every line from `from` on, in order, up to the first NUL.
template <typename Unit>
Structure Defined(const std::basic_string<Unit>& text, size_t from) {
  Structure out;
  size_t end = from;
  while (end < text.size() && text[end] != Unit(0)) ++end;
  out.end = end;
  bool lineStart = true;
  for (size_t i = from; i < end; ++i) {
    if (lineStart) {
      size_t q = i;
      while (q < end && IsBlank(text[q])) ++q;
      if (q < end && text[q] == Unit('[')) out.brackets.push_back(static_cast<uint32_t>(i));
    }
    lineStart = text[i] == Unit('\r') || text[i] == Unit('\n');
    if (text[i] == Unit('0') && i > from && text[i - 1] == Unit('\\')) out.escapes.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

template <typename Unit>
std::basic_string<Unit> Widened(const std::string& text) {
  return std::basic_string<Unit>(text.begin(), text.end());
}

template <typename Unit>
void ExpectAsDefined(const std::string& narrow, size_t from) {
  const std::basic_string<Unit> text = Widened<Unit>(narrow);
  Structure scanned;
  scanned.brackets.assign(3, 0xdeadbeef);  // left from an earlier scan: gone
  scanned.escapes.assign(3, 0xdeadbeef);
  ScanStructure(text.data(), text.size(), from, scanned);
  const Structure defined = Defined(text, from);
  EXPECT_EQ(scanned.brackets, defined.brackets);
  EXPECT_EQ(scanned.escapes, defined.escapes);
  EXPECT_EQ(scanned.end, defined.end);
}

// Pieces of structure, and look-alikes that are none.
const char* const kPieces[] = {
    "\r\n[K]",      // a key line
    "\n[K]",        // after a bare LF
    "\r[K]",        // after a bare CR
    "\r\n  \t[K]",  // after blanks
    "\r\n  x[K]",   // blanks, then text: no key line
    "\r\n\r\n",     // an empty line
    "x[K]",         // a [ inside a line
    "\\0",          // an escape
    "\\\\0",        // a backslash, then an escape
    "\r\n\\0[",     // an escape that opens a line
    "0\\",          // the other way round: none
    "\r\n[\\0]",    // both in one line
};

TEST(StructuralScan, EachPieceAtEveryOffsetAsDefined) {
  for (const char* piece : kPieces) {
    for (size_t offset = 0; offset < 70; ++offset) {
      // Long enough for a few blocks of either width around the piece.
      const std::string text = std::string(offset, 'a') + piece + std::string(40, 'b') + piece + std::string(9, 'c');
      SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(piece)) << " at " << offset);
      ExpectAsDefined<char>(text, 0);
      ExpectAsDefined<char16_t>(text, 0);
    }
  }
}

TEST(StructuralScan, TextEndsAtItsFirstNul) {
  for (size_t offset = 0; offset < 70; ++offset) {
    SCOPED_TRACE(offset);
    // Structure after the NUL, in its own block and in the next, is not the text's.
    const std::string text = "[A]\r\n" + std::string(offset, 'a') + std::string(1, '\0') + "\r\n[B]\\0\r\n" +
                             std::string(40, 'b') + "\r\n[C]\\0";
    ExpectAsDefined<char>(text, 0);
    ExpectAsDefined<char16_t>(text, 0);
  }
}

TEST(StructuralScan, UnitsPastAByteAreNoneOfItsCharacters) {
  // Each has one of the looked-for characters in a byte of its own, or
  // is negative as a 16-bit number.
  for (const char16_t unit : {u'\u015B', u'\u5B00', u'\u010A', u'\u0D0D', u'\u0100', u'\u8000', u'\uFF00',
                              u'\u5C30', u'\u0120', u'\uFFFF'}) {
    SCOPED_TRACE(static_cast<int>(unit));
    for (size_t offset = 0; offset < 40; ++offset) {
      std::u16string text = u"[K]\r\n" + std::u16string(offset, u'a');
      text += unit;
      text += u"[\\0\r\n" + std::u16string(40, unit) + u"\r\n" + unit + u"[L]\r\n[M]";
      const Structure defined = Defined(text, 0);
      Structure scanned;
      ScanStructure(text.data(), text.size(), 0, scanned);
      EXPECT_EQ(scanned.brackets, defined.brackets);
      EXPECT_EQ(scanned.escapes, defined.escapes);
      EXPECT_EQ(scanned.end, defined.end);
    }
  }
}

TEST(StructuralScan, StartsAtTheLineItIsGiven) {
  // A scan from the line after the header: a backslash before it escapes nothing.
  const std::string text = "REGEDIT4\\\r\n0\\0\r\n" + std::string(50, 'a') + "\r\n[K]\r\n";
  for (size_t from : {size_t{0}, size_t{11}, size_t{12}}) {
    SCOPED_TRACE(from);
    ExpectAsDefined<char>(text, from);
    ExpectAsDefined<char16_t>(text, from);
  }
}

TEST(StructuralScan, LinesOfEveryLengthAsDefined) {
  // Key lines and breaks at every distance from each other and from a
  // block's edges, the last line's end at the text's end too.
  for (size_t length = 0; length < 40; ++length) {
    std::string text;
    for (int line = 0; line < 6; ++line) text += (line % 2 ? "[" : " [") + std::string(length, 'k') + "]\r\n";
    for (size_t cut : {text.size(), text.size() - 1, text.size() - 2}) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", cut " << cut);
      ExpectAsDefined<char>(text.substr(0, cut), 0);
      ExpectAsDefined<char16_t>(text.substr(0, cut), 0);
    }
  }
}

}  // namespace
}  // namespace regtest
