#include "registry/reg_scan.h"

namespace host::registry::scan {

namespace {

template <typename Unit>
bool IsBlank(Unit c) {
  return c == Unit(' ') || c == Unit('\t');
}

// The line that starts at `start` opens with a [ after any blanks.
template <typename Unit>
void LineStart(const Unit* p, size_t n, size_t start, Structure& out) {
  size_t i = start;
  while (i < n && IsBlank(p[i])) ++i;
  if (i < n && p[i] == Unit('[')) out.brackets.push_back(static_cast<uint32_t>(start));
}

#if defined(__x86_64__)
// Thirty-two units as thirty-two bytes. A UTF-16 unit past 0xFF becomes 0xFF,
// which is none of the units looked for: each unit is then one bit of a mask.
template <typename Unit>
__attribute__((target("avx2"))) inline __m256i Load32(const Unit* p) {
  if constexpr (sizeof(Unit) == 2) {
    const __m256i most = _mm256_set1_epi16(0xFF);
    const __m256i low = _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), most);
    const __m256i high = _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), most);
    // Packed a 128-bit lane at a time; the permutation puts the units back in order.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
  } else {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
}

__attribute__((target("avx2"))) inline uint32_t Units(__m256i bytes, char c) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))));
}

__attribute__((target("avx2"))) inline uint32_t Units(__m256i bytes, char c, char d, char e) {
  const __m256i hits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c)),
                                                       _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(d))),
                                       _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(e)));
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

// Thirty-two units at a time, as masks of a bit a unit: the breaks, the
// units after them (where lines start), and the [s, blanks, backslashes and
// zeros among them. A line that starts with a [ is found from the masks
// alone; one that starts with blanks, which a file seldom has, is looked at
// unit by unit.
template <typename Unit>
__attribute__((target("avx2"))) size_t ScanAvx2(const Unit* p, size_t n, size_t at, Structure& out) {
  // The last unit of the block before was a backslash; a break, so that this
  // block's first unit starts a line. (The first line's start is the caller's.)
  uint32_t slashCarry = 0, startCarry = 0;
  for (; at + 32 <= n; at += 32) {
    const __m256i v = Load32(p + at);
    const uint32_t nuls = Units(v, '\0');
    const uint32_t breaks = Units(v, '\r', '\n', '\0');
    const uint32_t slashes = Units(v, '\\');
    const uint32_t escapes = ((slashes << 1) | slashCarry) & Units(v, '0');
    const uint32_t opening = ((breaks << 1) | startCarry) & Units(v, '[', ' ', '\t');
    slashCarry = slashes >> 31;
    startCarry = breaks >> 31;
    if ((escapes | opening | nuls) == 0) continue;  // most blocks
    // Nothing at or after a NUL belongs to the text.
    const uint32_t before = nuls == 0 ? ~0u : (1u << __builtin_ctz(nuls)) - 1;
    for (uint32_t bits = escapes & before; bits != 0; bits &= bits - 1) {
      out.escapes.push_back(static_cast<uint32_t>(at + static_cast<unsigned>(__builtin_ctz(bits))));
    }
    for (uint32_t bits = opening & before; bits != 0; bits &= bits - 1) {
      const size_t i = at + static_cast<unsigned>(__builtin_ctz(bits));
      if (p[i] == Unit('[')) out.brackets.push_back(static_cast<uint32_t>(i));
      else LineStart(p, n, i, out);
    }
    if (nuls != 0) return at + static_cast<unsigned>(__builtin_ctz(nuls));
  }
  if (startCarry != 0) LineStart(p, n, at, out);
  return at;  // the rest a unit at a time
}
#endif

}  // namespace

template <typename Unit>
void ScanStructure(const Unit* p, size_t n, size_t from, Structure& out) {
  out.brackets.clear();
  out.escapes.clear();
  LineStart(p, n, from, out);
  size_t at = from;
#if defined(__x86_64__)
  if (kWideVectors) {
    at = ScanAvx2(p, n, at, out);
    if (at < n && p[at] == Unit(0)) {
      out.end = at;
      return;
    }
  }
#endif
  for (; at < n; ++at) {
    const Unit c = p[at];
    if (c == Unit(0)) break;
    if (c == Unit('\r') || c == Unit('\n')) {
      LineStart(p, n, at + 1, out);
    } else if (c == Unit('0') && at > from && p[at - 1] == Unit('\\')) {
      out.escapes.push_back(static_cast<uint32_t>(at));
    }
  }
  out.end = at;
}

template void ScanStructure<char>(const char*, size_t, size_t, Structure&);
template void ScanStructure<char16_t>(const char16_t*, size_t, size_t, Structure&);

}  // namespace host::registry::scan
