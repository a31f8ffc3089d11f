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
template <typename Unit>
__attribute__((target("avx2"))) inline __m256i equal(__m256i a, __m256i b) {
  if constexpr (sizeof(Unit) == 2) return _mm256_cmpeq_epi16(a, b); else return _mm256_cmpeq_epi8(a, b);
}

// Thirty-two bytes at a time: a mask of the breaks, the backslashes and the
// zeros in them, as bits (two bits a unit in UTF-16).
template <typename Unit>
__attribute__((target("avx2"))) size_t ScanAvx2(const Unit* p, size_t n, size_t at, Structure& out) {
  constexpr size_t kStep = 32 / sizeof(Unit);
  constexpr unsigned kBits = sizeof(Unit);  // mask bits a unit
  __m256i cr, lf, zero, backslash, digit;
  if constexpr (sizeof(Unit) == 2) {
    cr = _mm256_set1_epi16('\r'), lf = _mm256_set1_epi16('\n'), zero = _mm256_setzero_si256();
    backslash = _mm256_set1_epi16('\\'), digit = _mm256_set1_epi16('0');
  } else {
    cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), zero = _mm256_setzero_si256();
    backslash = _mm256_set1_epi8('\\'), digit = _mm256_set1_epi8('0');
  }
  uint32_t carry = 0;  // the last unit of the block before was a backslash
  for (; at + kStep <= n; at += kStep) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
    const auto breaks = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(equal<Unit>(v, cr), equal<Unit>(v, lf)), equal<Unit>(v, zero))));
    const auto slashes = static_cast<uint32_t>(_mm256_movemask_epi8(equal<Unit>(v, backslash)));
    const auto zeros = static_cast<uint32_t>(_mm256_movemask_epi8(equal<Unit>(v, digit)));
    for (uint32_t pairs = ((slashes << kBits) | carry) & zeros; pairs != 0;) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(pairs));
      out.escapes.push_back(static_cast<uint32_t>(at + bit / kBits));
      pairs &= ~((kBits == 2 ? 3u : 1u) << bit);
    }
    carry = slashes >> (32 - kBits);
    for (uint32_t bits = breaks; bits != 0;) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(bits));
      const size_t i = at + bit / kBits;
      if (p[i] == Unit(0)) return i;
      LineStart(p, n, i + 1, out);
      bits &= ~((kBits == 2 ? 3u : 1u) << bit);
    }
  }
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
