#include "app/startup.h"

#include <afxwin.h>
#include <string.h>
#include <shlobj.h>

#include "commands/messages.h"
#include "store/softkey_store.h"

namespace {

// The record's size names its form; the device's version record is 276 bytes.
constexpr DWORD kOsVersionInfoSize = 276;

struct CatalogRow {
  LPCWSTR name;
  LPCWSTR command;
};

// The shell interprets these when a shortcut to one is opened; the program
// never runs them itself.
const CatalogRow kCatalog[] = {
    {TEXT("New SMS"), TEXT("tmail.exe -service \"SMS\" -to \"\" -body \"\"")},
    {TEXT("New Mail"), TEXT("tmail.exe -to \"\" -body \"\"")},
    {TEXT("New Appt"), TEXT("poutlook.exe calendar -new ?outres.dll,-10002")},
    {TEXT("New Task"), TEXT("poutlook.exe tasks -new")},
    {TEXT("New Contact"), TEXT("poutlook.exe contacts -new ?outres.dll,-10000")},
    {TEXT("New Note"), TEXT("notes.exe -n")},
    {TEXT("Calendar [Agenda]"), TEXT("poutlook.exe calendar -va ?outres.dll,-10002")},
    {TEXT("Calendar [Day]"), TEXT("poutlook.exe calendar -vd ?outres.dll,-10002")},
    {TEXT("Calendar [Week]"), TEXT("poutlook.exe calendar -vw ?outres.dll,-10002")},
    {TEXT("Calendar [Month]"), TEXT("poutlook.exe calendar -vm ?outres.dll,-10002")},
    {TEXT("Calendar [Year]"), TEXT("poutlook.exe calendar -vy ?outres.dll,-10002")},
    {TEXT("SMS Inbox"), TEXT("tmail.exe -service \"SMS\"")},
    {TEXT("Outlook E-mail"), TEXT("tmail.exe -service \"ActiveSync\"")},
    {TEXT("Search"), TEXT("shfind.exe ?ceshell.dll,-8213")},
};

}  // namespace

BOOL CheckOsVersion() {
  OSVERSIONINFOW info;
  memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = kOsVersionInfoSize;
  if (!GetVersionExW(&info)) return FALSE;
  // Windows Mobile 5.0 is Windows CE 5; minor version and build do not matter.
  if (info.dwMajorVersion > 4) return TRUE;
  AfxMessageBox(msg::kOsTooOld);
  return FALSE;
}

void LoadSettings() {
  // Detection first: every read goes to the home screen it chose.
  {
    StoreReading reading;
    DetectHomeScreen();
    LoadCurrentSoftkeys();
  }
  BuildShortcutCatalog();
  appState.browseFolder = GetSpecialFolder(CSIDL_STARTMENU);
  appState.shortcutFolder = GetSpecialFolder(CSIDL_PROGRAMS);
}

void BuildShortcutCatalog() {
  for (const CatalogRow& row : kCatalog) {
    appState.catalogNames.Add(row.name);
    appState.catalogCommands.Add(row.command);
  }
  if (FileExists(TEXT("\\Windows\\taskmgr.exe"))) {
    appState.catalogNames.Add(TEXT("Task Manager"));
    appState.catalogCommands.Add(TEXT("taskmgr.exe"));
  }
}

CString GetSpecialFolder(int folder) {
  WCHAR* buffer = new WCHAR[MAX_PATH];
  memset(buffer, 0, MAX_PATH * sizeof(WCHAR));
  SHGetSpecialFolderPath(nullptr, buffer, folder, FALSE);
  CString path(buffer);
  delete[] buffer;
  // One backslash, whatever the path ends with; no path stays empty.
  if (!path.IsEmpty()) path += TEXT("\\");
  return path;
}

BOOL FileExists(CString path) {
  WIN32_FIND_DATAW found;
  memset(&found, 0, sizeof(found));
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(search);
  return TRUE;
}
