#include "store/locations.h"
#include "store/softkey_store.h"

namespace {

// Strings are stored with their terminating zero: (length + 1) * 2 bytes.
DWORD StringByteSize(const CString& text) { return static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR)); }

LONG CreateKey(HKEY root, LPCWSTR keyPath) {
  appState.lastRegResult = RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &appState.regKey,
                                           &appState.regDisposition);
  return appState.lastRegResult;
}

// The type a write passes: the string type the reads found, else REG_SZ. A
// softkey value the device keeps as a DWORD or a binary still becomes a string,
// as the home screen reads it; valueType itself keeps what the read found.
DWORD StoredType() { return appState.valueType == REG_EXPAND_SZ ? REG_EXPAND_SZ : REG_SZ; }

LONG SetString(LPCWSTR valueName, const CString& text) {
  return RegSetValueExW(appState.regKey, valueName, 0, StoredType(), reinterpret_cast<const BYTE*>(text.GetString()),
                        StringByteSize(text));
}

const SoftkeyLocation* ManilaLocation(SoftkeyId softkey) {
  if (!IsManilaMode()) return nullptr;
  return FindSoftkeyLocation(CurrentHomeScreenMode(), softkey);
}

}  // namespace

BOOL WriteStringValue(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, CString text) {
  if (CreateKey(root, keyPath) != ERROR_SUCCESS) return FALSE;
  appState.lastRegResult = SetString(valueName, text);
  RegCloseKey(appState.regKey);
  return appState.lastRegResult == ERROR_SUCCESS;
}

BOOL WriteManilaLabel(SoftkeyId softkey, CString text) {
  const SoftkeyLocation* location = ManilaLocation(softkey);
  if (location == nullptr) return FALSE;
  return WriteStringValue(HKEY_LOCAL_MACHINE, appState.homeKeyPath, location->labelValue, text);
}

BOOL WriteManilaTarget(SoftkeyId softkey, CString text) {
  const SoftkeyLocation* location = ManilaLocation(softkey);
  if (location == nullptr) return FALSE;
  if (CreateKey(HKEY_LOCAL_MACHINE, appState.homeKeyPath) != ERROR_SUCCESS) return FALSE;
  appState.lastRegResult = SetString(location->targetValue, text);

  // The companion goes with the target whatever the target's own write gave; its
  // result counts for nothing.
  switch (location->companion) {
    case CompanionKind::EmptyBytes:
      RegSetValueExW(appState.regKey, location->companionValue, 0, StoredType(), nullptr, 0);
      break;
    case CompanionKind::LauncherPath:
      SetString(location->companionValue, CString(kLauncherPath));
      break;
    case CompanionKind::None:
      break;
  }

  RegCloseKey(appState.regKey);
  return appState.lastRegResult == ERROR_SUCCESS;
}

BOOL WriteSoftkeyLabel(SoftkeyId softkey, CString text) {
  if (IsManilaMode()) return WriteManilaLabel(softkey, text);
  return WriteStringValue(HKEY_CURRENT_USER, TodayKeyPath(softkey), nullptr, text);
}

BOOL WriteSoftkeyTarget(SoftkeyId softkey, CString text) {
  if (IsManilaMode()) return WriteManilaTarget(softkey, text);
  return WriteStringValue(HKEY_CURRENT_USER, TodayKeyPath(softkey), kTodayTargetValue, text);
}

BOOL ResetManilaSoftkeys() {
  // All four writes are made, whatever an earlier one gave.
  BOOL ok = WriteSoftkeyLabel(kLeftSoftkey, CString());
  ok = WriteSoftkeyTarget(kLeftSoftkey, CString()) && ok;
  ok = WriteSoftkeyLabel(kRightSoftkey, CString()) && ok;
  ok = WriteSoftkeyTarget(kRightSoftkey, CString()) && ok;
  return ok;
}

BOOL ResetSoftkeys() {
  if (IsManilaMode()) return ResetManilaSoftkeys();
  // The device deletes the key with both softkeys' subkeys and everything else
  // below it, which returns the Today screen to its defaults.
  appState.lastRegResult = RegDeleteKeyW(HKEY_CURRENT_USER, kTodayKeysPath);
  return appState.lastRegResult == ERROR_SUCCESS;
}
