// What the reader and the writer of .reg text share: the value types the
// format writes in its own forms, and which data a "REGEDIT4" file keeps as
// 8-bit text of its code page.
#pragma once

#include <cstdint>

namespace host::registry::text {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// The types a "REGEDIT4" file writes as hex data of 8-bit text, which the
// editor widens to UTF-16 when it imports them.
inline bool IsNarrowHexType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

}  // namespace host::registry::text
