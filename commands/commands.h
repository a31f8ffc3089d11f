// The Apply and Reset commands.
#pragma once

#include "app/quendar_dlg.h"
#include "store/home_screen.h"

// Stores the label and target fields of one softkey's row and tells the user
// how it went.
void ApplySoftkey(CQuendarDlg& dialog, SoftkeyId softkey);

// Apply's work without its report, for the dialog and the command line alike:
// refuses an empty label or target, writes both (label first, both always
// attempted) as one change of the registry and, once both are stored, flushes
// them and refreshes a TouchFLO home screen.
enum class ApplyOutcome { InvalidText, WriteFailed, Stored };
// `failure`, when given, receives the registry result of the first write that
// failed (lastRegResult keeps the last call's, as Apply leaves it).
ApplyOutcome StoreSoftkey(SoftkeyId softkey, const CString& label, const CString& target, LONG* failure = nullptr);

// The texts Apply reports for a softkey; null for a code that is no softkey.
LPCWSTR RemapDoneText(SoftkeyId softkey);
LPCWSTR RemapFailedText(SoftkeyId softkey);

// Reset's work without its questions: the store's reset (one change of the
// registry) and, when it
// succeeded, the flush and a TouchFLO home screen's refresh. FALSE when the
// store reported failure.
BOOL ResetAndRefresh();

// Asks the device to restart; when it does, the call never comes back.
BOOL SoftReset();
