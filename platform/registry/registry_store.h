// Inside of the registry service: the calls on the mounted document. The Reg*
// functions check their arguments and then call these, which take the
// process-wide lock themselves and store every change (store_writes.cpp).
// Paths are already split into key names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wintypes.h"

namespace host::registry::detail {

using KeyPath = std::vector<std::u16string>;

LONG OpenKey(HKEY parent, const KeyPath& path, HKEY* result);
LONG CreateKey(HKEY parent, const KeyPath& path, HKEY* result, DWORD* disposition);
LONG QueryValue(HKEY key, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size);
LONG SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
LONG DeleteKey(HKEY parent, const KeyPath& path);
LONG DeleteValue(HKEY key, std::u16string_view name);
LONG EnumKey(HKEY key, DWORD index, WCHAR* name, DWORD* nameChars);
LONG EnumValue(HKEY key, DWORD index, WCHAR* name, DWORD* nameChars, DWORD* type, BYTE* data, DWORD* size);
LONG CloseKey(HKEY key);
LONG FlushKey(HKEY key);

}  // namespace host::registry::detail
