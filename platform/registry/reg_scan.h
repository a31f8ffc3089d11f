// Where the lines of .reg text break, as the desktop editor's import breaks
// them: at a CR, an LF or a CR LF pair. A NUL unit ends what the import reads
// of the file; it is found by the same search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#if defined(__GLIBC__)
#include <sys/platform/x86.h>
#endif
#endif

namespace host::registry::scan {

#if defined(__x86_64__)
inline bool HasAvx2() {
#if defined(__GLIBC__)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return __builtin_cpu_supports("avx2");
#endif
}
#endif

template <typename Unit>
inline bool IsBreak(Unit c) {
  return c == Unit('\r') || c == Unit('\n') || c == Unit(0);
}

#if defined(__x86_64__)
// Thirty-two bytes at a time where the processor has AVX2, which the search
// of every line for its break mostly is; sixteen with SSE2 otherwise. The C
// library has asked the processor already: asking again (cpuid, which this
// machine's hypervisor traps) would cost each process some 40 us at start.
inline const bool kWideVectors = HasAvx2();

template <typename Unit>
__attribute__((target("avx2"))) inline size_t FindBreakAvx2(const Unit* p, size_t at, size_t n) {
  constexpr size_t kStep = 32 / sizeof(Unit);
  if constexpr (std::is_same_v<Unit, char16_t>) {
    const __m256i cr = _mm256_set1_epi16('\r'), lf = _mm256_set1_epi16('\n'), zero = _mm256_setzero_si256();
    for (; at + kStep <= n; at += kStep) {
      const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
      const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(units, cr), _mm256_cmpeq_epi16(units, lf)),
                                          _mm256_cmpeq_epi16(units, zero));
      if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)); mask != 0) {
        return at + static_cast<size_t>(__builtin_ctz(mask)) / 2;
      }
    }
  } else {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), zero = _mm256_setzero_si256();
    for (; at + kStep <= n; at += kStep) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
      const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf)),
                                          _mm256_cmpeq_epi8(bytes, zero));
      if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)); mask != 0) {
        return at + static_cast<size_t>(__builtin_ctz(mask));
      }
    }
  }
  while (at < n && !IsBreak(p[at])) ++at;
  return at;
}
#endif

// The first CR, LF or NUL at or after `from`, or n.
template <typename Unit>
inline size_t FindBreak(const Unit* p, size_t from, size_t n) {
  size_t at = from;
#if defined(__x86_64__)
  if (kWideVectors) return FindBreakAvx2(p, at, n);
  if constexpr (std::is_same_v<Unit, char16_t>) {
    const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n'), zero = _mm_setzero_si128();
    for (; at + 8 <= n; at += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)), _mm_cmpeq_epi16(units, zero));
      if (const int mask = _mm_movemask_epi8(hit); mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask)) / 2;
    }
  } else {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    for (; at + 16 <= n; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), _mm_cmpeq_epi8(bytes, zero));
      if (const int mask = _mm_movemask_epi8(hit); mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
    }
  }
#endif
  while (at < n && !IsBreak(p[at])) ++at;
  return at;
}

// Where the line after a break at `at` starts (a CR LF pair is one break).
template <typename Unit>
inline size_t AfterBreak(const Unit* p, size_t at, size_t n) {
  if (at >= n) return n;
  return p[at] == Unit('\r') && at + 1 < n && p[at + 1] == Unit('\n') ? at + 2 : at + 1;
}

// What the first pass of a lazy reading finds, in one sweep over the text:
// where each line whose first unit but blanks is [ starts (a key line, or text
// the reader passes over), and where a backslash stands before a 0 (a \0
// escape, which ends the import, or text that only looks like one). Offsets
// are in units; the text ends at `end`, a NUL, or its size.
struct Structure {
  std::vector<uint32_t> brackets;
  std::vector<uint32_t> escapes;
  size_t end = 0;
};

// Scans the text from `from`, the start of a line.
template <typename Unit>
void ScanStructure(const Unit* p, size_t n, size_t from, Structure& out);

}  // namespace host::registry::scan
