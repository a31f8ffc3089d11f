// Choosing a target file, and making shortcut files for catalogue entries.
#pragma once

#include <afxstr.h>

// The full path of the file the user chose, or empty. Remembers its folder and
// the last three characters of its name for the next time.
CString BrowseForTarget();

// The full path the user confirmed in the save dialog, or empty.
CString PromptShortcutPath(CString displayName);

// TRUE when a shortcut for catalogue entry `index` was made.
BOOL AddCatalogShortcut(int index);

// Makes the shortcut file at `path` launching `command`; a file already there
// is replaced, as after the save dialog's confirmed overwrite.
BOOL SaveCatalogShortcut(const CString& path, const CString& command);
