// What the program offers a tool on the host that does its work without the
// dialog (the command line): the dialog's start-up, the record it leaves, and
// the commands' work without their reports. The program's module exports one
// table of them under one name; the tool loads the module as the device
// starts the program and reaches the program through this table alone.
#pragma once

#include "app/app_state.h"
#include "commands/commands.h"
#include "store/home_screen.h"

struct ProgramCalls {
  // The program-wide record, as start-up and the commands leave it.
  AppState* state;
  // The dialog's start-up without the dialog: CheckOsVersion, whose refusal
  // shows its message box, then LoadSettings once it passed. FALSE when the
  // version gate refused.
  BOOL (*startUp)();
  // Apply's work and texts, Reset's work (see commands.h).
  ApplyOutcome (*storeSoftkey)(SoftkeyId softkey, const CString& label, const CString& target, LONG* failure);
  LPCWSTR (*remapDoneText)(SoftkeyId softkey);
  LPCWSTR (*remapFailedText)(SoftkeyId softkey);
  BOOL (*resetAndRefresh)();
  // A softkey's label (FALSE) or target (TRUE) as it is stored, whole, up to
  // its first zero; empty when absent. Start-up's reading trims both for the
  // dialog's fields; a package carries what was stored.
  CString (*storedText)(SoftkeyId softkey, BOOL target);
  // Add's work once the path is chosen (see shortcuts.h).
  BOOL (*saveCatalogShortcut)(const CString& path, const CString& command);
};

// The module's one entry for such a tool.
extern "C" const ProgramCalls* QuendarProgramCalls();
inline constexpr char kProgramCallsName[] = "QuendarProgramCalls";
