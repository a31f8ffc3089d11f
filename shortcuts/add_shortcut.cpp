#include <afxwin.h>
#include <commdlg.h>
#include <gsgetfile.h>
#include <shellapi_ce.h>
#include <string.h>

#include "app/app_state.h"
#include "app/quendar_dlg.h"
#include "commands/messages.h"
#include "shortcuts/file_record.h"
#include "shortcuts/shortcuts.h"

namespace {

const WCHAR shortcutSaveFilter[] = TEXT("Shortcut Files (*.lnk)\0*.lnk\0");

// SHCreateShortcut takes both strings as writable; it gets private copies.
BOOL CreateShortcutAt(CString path, CString target) {
  return SHCreateShortcut(path.GetBuffer(path.GetLength()), target.GetBuffer(target.GetLength()));
}

// A replacement is made under "<name>.~" and eight random letters or digits
// beside the old one; these are the only names the clean-up below removes.
constexpr WCHAR kTemporaryMark[] = TEXT(".~");
constexpr int kRandomChars = 8;
constexpr int kAttempts = 16;

CString RandomPart() {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  // Another process drawing at the same tick sits elsewhere in memory.
  unsigned long long x = GetTickCount() ^ reinterpret_cast<UINT_PTR>(&counter) ^ (++counter * 0x9E3779B97F4A7C15ull);
  CString part;
  for (int i = 0; i < kRandomChars; ++i) {
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    part += static_cast<WCHAR>(alphabet[x % 36]);
  }
  return part;
}

BOOL IsTemporaryName(const CString& name) {
  const int mark = name.ReverseFind(TEXT('~'));
  if (mark < 5 || mark != name.GetLength() - kRandomChars - 1 || name.GetAt(mark - 1) != TEXT('.')) return FALSE;
  for (int i = mark + 1; i < name.GetLength(); ++i) {
    const WCHAR c = name.GetAt(i);
    if (!((c >= TEXT('a') && c <= TEXT('z')) || (c >= TEXT('0') && c <= TEXT('9')))) return FALSE;
  }
  // What it replaced was a shortcut.
  CString replaced = name.Left(mark - 1);
  replaced.MakeLower();
  return replaced.GetLength() > 4 && replaced.Right(4) == TEXT(".lnk");
}

// A replacement ended midway leaves its new shortcut under its temporary
// name; the next add to that folder removes such files, and only those.
void RemoveStaleReplacements(const CString& path) {
  const int slash = path.ReverseFind(TEXT('\\'));
  if (slash < 0) return;
  const CString folder = path.Left(slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(folder + TEXT("*.~*"), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (IsTemporaryName(CString(found.cFileName))) DeleteFileW(folder + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The device refuses to create over an existing file, but the save dialog has
// asked and the user said yes: make the new shortcut under a free name beside
// the old one and put it in the old one's place in one step, so a failure leaves
// the old one whole. SHCreateShortcut never replaces anything, so a name it
// takes was free, and the only file ever removed is the one made here. Another
// add's clean-up may take it away before it is renamed: then it is made again.
BOOL ReplaceShortcut(const CString& path, const CString& target) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const CString temporary = path + kTemporaryMark + RandomPart();
    if (!CreateShortcutAt(temporary, target)) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return FALSE;
    }
    if (DeleteAndRenameFile(path, temporary)) return TRUE;
    const DWORD error = GetLastError();
    if (GetFileAttributesW(temporary) == INVALID_FILE_ATTRIBUTES) continue;
    DeleteFileW(temporary);
    SetLastError(error);
    return FALSE;
  }
  return FALSE;
}

}  // namespace

CString PromptShortcutPath(CString displayName) {
  // The catalogue's names are far shorter than the buffer; a longer one is cut
  // so that the proposed name still ends with a zero.
  WCHAR file[kFileBufferChars];
  memset(file, 0, sizeof(file));
  const int chars = displayName.GetLength() < kFileBufferChars ? displayName.GetLength() : kFileBufferChars - 1;
  memcpy(file, displayName.GetString(), chars * sizeof(WCHAR));

  OPENFILENAME record;
  memset(&record, 0, sizeof(record));
  record.lStructSize = kOpenFileNameSize;
  record.hwndOwner = appState.ownerWindow;
  record.lpstrFilter = shortcutSaveFilter;
  record.nFilterIndex = 0;
  record.lpstrFile = file;
  record.nMaxFile = kFileBufferChars;
  record.lpstrFileTitle = nullptr;
  record.nMaxFileTitle = kFileBufferChars;
  record.lpstrInitialDir = appState.shortcutFolder;
  record.lpstrTitle = TEXT("Save New Shortcut");
  record.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  record.lpstrDefExt = TEXT("lnk");

  CString result;
  if (gsGetSaveFileName(&record) != 1) return result;

  CString path(file);
  CString name;
  SplitPath(path, appState.shortcutFolder, name);
  if (name.IsEmpty()) return result;
  return path;
}

BOOL AddCatalogShortcut(int index) {
  if (index < 0 || index >= appState.catalogCommands.GetCount()) return FALSE;
  CString name = appState.catalogNames.GetAt(index);
  CString command = appState.catalogCommands.GetAt(index);

  CString path = PromptShortcutPath(name);
  if (path.IsEmpty()) return FALSE;

  return SaveCatalogShortcut(path, command);
}

BOOL SaveCatalogShortcut(const CString& path, const CString& command) {
  RemoveStaleReplacements(path);
  // The command line goes in exactly as the catalogue holds it.
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return ReplaceShortcut(path, command);
  return CreateShortcutAt(path, command);
}

void CQuendarDlg::OnAddShortcut() {
  // Nothing selected gives CB_ERR, which no catalogue entry has.
  if (AddCatalogShortcut(catalogCombo.GetCurSel())) AfxMessageBox(msg::kShortcutAdded, msg::kInformation, 0);
}
