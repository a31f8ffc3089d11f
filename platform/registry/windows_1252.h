// Windows-1252, the ANSI code page of the device's Western languages, in which
// a "REGEDIT4" file keeps its text.
#pragma once

#include <cstdint>

namespace host::registry {

// Every byte has a character: the five the code page leaves undefined map to
// the C1 controls of the same number, as the platform's own conversion does.
char16_t FromWindows1252(uint8_t byte);

// False when the code page has no byte for `c`.
bool ToWindows1252(char16_t c, uint8_t& byte);

}  // namespace host::registry
