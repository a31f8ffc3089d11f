#include "app/program_calls.h"

#include <string>

#include "app/startup.h"
#include "shortcuts/shortcuts.h"
#include "store/locations.h"

namespace {

BOOL StartUp() {
  if (!CheckOsVersion()) return FALSE;
  LoadSettings();
  return TRUE;
}

// A softkey's label or target as it is stored, whole, up to its first zero:
// start-up's reading trims blanks and a target's last backslash for the
// dialog, but a package carries what set and Apply stored. Empty when
// absent. The store's scratch (appState.valueType) is left as start-up left
// it, so that a write after it takes the type set would.
CString StoredText(SoftkeyId softkey, BOOL target) {
  HKEY root = HKEY_CURRENT_USER;
  CString path = TodayKeyPath(softkey);
  LPCWSTR name = target ? kTodayTargetValue : nullptr;
  if (IsManilaMode()) {
    const SoftkeyLocation* location = FindSoftkeyLocation(CurrentHomeScreenMode(), softkey);
    if (location == nullptr) return CString();
    root = HKEY_LOCAL_MACHINE;
    path = appState.homeKeyPath;
    name = target ? location->targetValue : location->labelValue;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.GetString(), 0, 0, &key) != ERROR_SUCCESS) return CString();
  DWORD type = 0, size = 0;
  std::u16string text;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    text.assign((size + 1) / 2, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
      text.clear();
  }
  RegCloseKey(key);
  return CString(text.substr(0, text.find(u'\0')).c_str());
}

const ProgramCalls kCalls = {
    &appState,        &StartUp,    &StoreSoftkey,       &RemapDoneText, &RemapFailedText,
    &ResetAndRefresh, &StoredText, &SaveCatalogShortcut,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ProgramCalls* QuendarProgramCalls() { return &kCalls; }
