// The device's registry functions: argument checks first, then the store.

#include <mutex>
#include <string>
#include <unordered_set>

#include "registry/host_registry.h"
#include "registry/reg_document.h"
#include "registry/registry_store.h"
#include "winreg.h"

using host::registry::detail::KeyPath;

namespace {

bool BreaksLine(std::u16string_view name) {
  return name.find(u'\r') != std::u16string_view::npos || name.find(u'\n') != std::u16string_view::npos;
}

std::u16string_view View(LPCWSTR text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// Splits "A\B\C" into names. A leading backslash or an empty name between two
// is a bad path; one trailing backslash is accepted, as on the device. Names a
// line break would split cannot be kept in the registry file, so they are
// refused (the device would take them).
LONG SplitPath(LPCWSTR subKey, KeyPath& path) {
  std::u16string_view rest = View(subKey);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  if (rest.empty()) return ERROR_SUCCESS;
  for (;;) {
    size_t slash = rest.find(u'\\');
    std::u16string_view name = rest.substr(0, slash);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > host::registry::kMaxKeyNameLength || BreaksLine(name)) return ERROR_INVALID_PARAMETER;
    path.emplace_back(name);
    if (path.size() > host::registry::kMaxDepth) return ERROR_INVALID_PARAMETER;
    if (slash == std::u16string_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(slash + 1);
  }
}

// The handles given out and not closed, for OpenKeyCount.
struct OpenKeys {
  std::mutex mutex;
  std::unordered_set<HKEY> handles;
};

OpenKeys& Open() {
  static OpenKeys* keys = new OpenKeys;  // never destroyed: closes may come at exit
  return *keys;
}

LONG Given(LONG result, const HKEY* handle) {
  if (result == ERROR_SUCCESS) {
    std::lock_guard<std::mutex> guard(Open().mutex);
    Open().handles.insert(*handle);
  }
  return result;
}

// A value's name may hold a line break, as on the device: the file writes it
// escaped.
LONG CheckValueName(std::u16string_view name) {
  if (name.size() > host::registry::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  if (phkResult == nullptr || ulOptions != 0) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  if (LONG error = SplitPath(lpSubKey, path)) return error;
  // samDesired is ignored: the device opens every key for reading and writing.
  return Given(host::registry::detail::OpenKey(hKey, path, phkResult), phkResult);
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
  if (lpSubKey == nullptr || phkResult == nullptr || Reserved != 0 || dwOptions != REG_OPTION_NON_VOLATILE) {
    return ERROR_INVALID_PARAMETER;
  }
  KeyPath path;
  if (LONG error = SplitPath(lpSubKey, path)) return error;
  return Given(host::registry::detail::CreateKey(hKey, path, phkResult, lpdwDisposition), phkResult);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) return ERROR_INVALID_PARAMETER;
  return host::registry::detail::QueryValue(hKey, View(lpValueName), lpType, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (Reserved != 0 || (lpData == nullptr && cbData != 0) || cbData > host::registry::kMaxValueBytes) {
    return ERROR_INVALID_PARAMETER;
  }
  std::u16string_view name = View(lpValueName);
  if (LONG error = CheckValueName(name)) return error;
  return host::registry::detail::SetValue(hKey, name, dwType, lpData, cbData);
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  if (LONG error = SplitPath(lpSubKey, path)) return error;
  return host::registry::detail::DeleteKey(hKey, path);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return host::registry::detail::DeleteValue(hKey, View(lpValueName));
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  // Keys have no class and no recorded write time here.
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
    lpClass[0] = 0;
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = FILETIME{0, 0};
  return host::registry::detail::EnumKey(hKey, dwIndex, lpName, lpcchName);
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return host::registry::detail::EnumValue(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData);
}

LONG RegCloseKey(HKEY hKey) {
  LONG result = host::registry::detail::CloseKey(hKey);
  if (result == ERROR_SUCCESS) {
    std::lock_guard<std::mutex> guard(Open().mutex);
    Open().handles.erase(hKey);
  }
  return result;
}

size_t host::registry::OpenKeyCount() {
  std::lock_guard<std::mutex> guard(Open().mutex);
  return Open().handles.size();
}

LONG RegFlushKey(HKEY hKey) { return host::registry::detail::FlushKey(hKey); }
