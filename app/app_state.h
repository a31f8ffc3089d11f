// The one program-wide record: every subsystem reads or writes it, and it lives
// for the whole run. Its initialisers are the values at load.
#pragma once

#include <afxstr.h>
#include <windows.h>

#include "quendar_version.h"

struct AppState {
  // Registry scratch, shared by every store operation (they never overlap).
  LONG lastRegResult = 0;
  HWND ownerWindow = nullptr;
  BOOL isManila3D = FALSE;
  BOOL isManila2D = FALSE;
  HKEY regKey = nullptr;
  DWORD regDisposition = 0;
  DWORD regDataSize = 0;

  CString browseFolder{TEXT("\\")};
  CString shortcutFolder{TEXT("\\")};
  CString versionText{u"" QUENDAR_VERSION};  // the build's version
  CString lastBrowseExt{TEXT("lnk")};
  CString manilaKeyPath{TEXT("Software\\HTC\\Manila")};
  CString manila2dKeyPath{TEXT("Software\\HTC\\Manila2D\\Home")};
  // Declared after manilaKeyPath so that it starts as an independent copy of it.
  CString homeKeyPath{manilaKeyPath};

  CString leftLabel;
  CString rightLabel;
  CString leftTarget;
  CString rightTarget;

  DWORD valueType = REG_SZ;

  // The shortcut catalogue: entry i of one list belongs to entry i of the other.
  CStringArray catalogCommands;
  CStringArray catalogNames;
};

extern AppState appState;

// Empties the catalogue, the four current values and the nine paths and texts;
// leaves the mode flags, the registry scratch and ownerWindow as they are.
void ClearState();
