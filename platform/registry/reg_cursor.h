// The line of .reg text at hand while it is read, shared by the readers of
// key lines and value lines. Unit is char for 8-bit text, char16_t for UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "registry/reg_document.h"
#include "registry/reg_scan.h"

namespace host::registry {

template <typename Unit>
struct Cursor {
  Cursor(const Unit* text, size_t size, uint32_t base) : p(text), n(size), base(base) {}

  // Sets the bounds of the line that starts at `start`. A NUL ends the text
  // there: the import reads nothing past it.
  void SetLine(size_t start) {
    size_t i;
    if (knownAt < known.size() && known[knownAt].first == start) {
      i = known[knownAt++].second;
    } else {
      i = BreakAfter(start);
    }
    end = i;
    next = scan::AfterBreak(p, i, n);
  }

  // How many lines from `from` up to the next one that starts with [ start a
  // value. Where each of those lines breaks is kept for SetLine, which reads
  // them next.
  size_t CountValueLines(size_t from) {
    size_t count = 0;
    known.clear();
    knownAt = 0;
    for (size_t start = from; start < n;) {
      size_t i = start;
      while (i < n && IsBlank(p[i])) ++i;
      if (i == n || p[i] == Unit('[')) break;
      count += p[i] == Unit('"') || p[i] == Unit('@');
      const size_t at = BreakAfter(i);
      known.emplace_back(start, at);
      start = scan::AfterBreak(p, at, n);
    }
    return count;
  }

  void Advance() {
    pos = next;
    ++line;
  }

  static bool IsBlank(Unit c) { return c == Unit(' ') || c == Unit('\t'); }

  size_t SkipBlanks(size_t q) const {
    while (q < end && IsBlank(p[q])) ++q;
    return q;
  }

  // Blank, or a ; comment after data.
  // Past the blanks at `q`, on a line not set yet.
  size_t SkipBlanksFrom(size_t q) const {
    while (q < n && IsBlank(p[q])) ++q;
    return q;
  }

  bool RestIsBlankOrComment(size_t q) const {
    q = SkipBlanks(q);
    return q == end || p[q] == Unit(';');
  }

  Span SpanOf(size_t from, size_t to) const {
    return Span{static_cast<uint32_t>(base + from * sizeof(Unit)), static_cast<uint32_t>((to - from) * sizeof(Unit))};
  }

  // Whether the line has `word` at q, exactly.
  bool Matches(size_t q, std::string_view word) const {
    if (end - q < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (p[q + i] != Unit(word[i])) return false;
    }
    return true;
  }

  // The break of the line at or after `from`; a NUL ends the text there.
  size_t BreakAfter(size_t from) {
    const size_t i = scan::FindBreak(p, from, n);
    if (i < n && p[i] == Unit(0)) n = i;
    return i;
  }

  const Unit* p;
  size_t n;       // units read: up to the first NUL, once a line has met it
  uint32_t base;  // the offset of the first unit in the file
  size_t pos = 0;   // where the line starts
  size_t end = 0;   // where its text ends, at its break
  size_t next = 0;  // where the next line starts
  size_t line = 1;  // its number, for errors
  std::vector<std::pair<size_t, size_t>> known;  // lines' starts and their breaks, found ahead
  size_t knownAt = 0;                            // the next of them to use
};

}  // namespace host::registry
