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

// Free names tried for the new shortcut beside the old one.
constexpr int kTemporaryNames = 16;

// The device refuses to create over an existing file, but the save dialog has
// asked and the user said yes: make the new shortcut under a free name beside
// the old one and put it in the old one's place in one step, so a failure leaves
// the old one whole. SHCreateShortcut never replaces anything, so a name it
// takes was free, and the only file ever removed is the one made here.
BOOL ReplaceShortcut(const CString& path, const CString& target) {
  for (int attempt = 1; attempt <= kTemporaryNames; ++attempt) {
    CString temporary;
    temporary.Format(TEXT("%s.~%d"), path.GetString(), attempt);
    if (CreateShortcutAt(temporary, target)) {
      if (DeleteAndRenameFile(path, temporary)) return TRUE;
      DeleteFileW(temporary);
      return FALSE;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return FALSE;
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
  // The command line goes in exactly as the catalogue holds it.
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return ReplaceShortcut(path, command);
  return CreateShortcutAt(path, command);
}

void CQuendarDlg::OnAddShortcut() {
  // Nothing selected gives CB_ERR, which no catalogue entry has.
  if (AddCatalogShortcut(catalogCombo.GetCurSel())) AfxMessageBox(msg::kShortcutAdded, msg::kInformation, 0);
}
