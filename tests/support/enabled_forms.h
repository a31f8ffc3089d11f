// The forms a Today item's "Enabled" value may be stored in, and whether the
// device then counts the item enabled. One table, run against the program's
// detection and against the home screen, so the two can never disagree.
#pragma once

#include <winreg.h>

#include <vector>

struct EnabledForm {
  const char* name;
  bool present;  // false: the item has no "Enabled" value
  DWORD type;
  std::vector<BYTE> bytes;
  bool enabled;
};

// Up to four bytes of any type are read into a 32-bit zero; only 1 enables.
inline const std::vector<EnabledForm>& EnabledForms() {
  static const std::vector<EnabledForm> forms = {
      {"Absent", false, 0, {}, true},
      {"DwordOne", true, REG_DWORD, {1, 0, 0, 0}, true},
      {"DwordZero", true, REG_DWORD, {0, 0, 0, 0}, false},
      {"DwordTwo", true, REG_DWORD, {2, 0, 0, 0}, false},
      {"DwordOneInTheHighByteToo", true, REG_DWORD, {1, 0, 0, 1}, false},
      {"BinaryOneByte", true, REG_BINARY, {1}, true},
      {"BinaryTwoBytes", true, REG_BINARY, {1, 0}, true},
      {"BinaryThreeBytes", true, REG_BINARY, {1, 0, 0}, true},
      {"BinaryFourBytes", true, REG_BINARY, {1, 0, 0, 0}, true},
      {"BinaryFiveBytes", true, REG_BINARY, {1, 0, 0, 0, 0}, false},
      {"BinaryEmpty", true, REG_BINARY, {}, false},
      {"StringOne", true, REG_SZ, {'1', 0, 0, 0}, false},
      {"StringHoldingUnitOne", true, REG_SZ, {1, 0, 0, 0}, true},
      {"BigEndianOne", true, 5 /* REG_DWORD_BIG_ENDIAN */, {0, 0, 0, 1}, false},
  };
  return forms;
}

// Stores the form as the item key's "Enabled" (or removes it); 0 on success.
inline LONG StoreEnabled(HKEY item, const EnabledForm& form) {
  if (!form.present) {
    const LONG removed = RegDeleteValueW(item, u"Enabled");
    return removed == ERROR_FILE_NOT_FOUND ? 0 : removed;
  }
  return RegSetValueExW(item, u"Enabled", 0, form.type, form.bytes.data(), static_cast<DWORD>(form.bytes.size()));
}
