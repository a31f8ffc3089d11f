#include <afxwin.h>

#include "commands/commands.h"
#include "commands/feedback.h"
#include "commands/messages.h"
#include "resources/resource.h"
#include "store/softkey_store.h"

namespace {

struct ApplyRow {
  SoftkeyId softkey;
  int labelField;
  int targetField;
  LPCWSTR done;
  LPCWSTR failed;
};

const ApplyRow kRows[] = {
    {kLeftSoftkey, IDC_LABEL_LEFT, IDC_TARGET_LEFT, msg::kRemapLeftDone, msg::kRemapLeftFailed},
    {kRightSoftkey, IDC_LABEL_RIGHT, IDC_TARGET_RIGHT, msg::kRemapRightDone, msg::kRemapRightFailed},
};

const ApplyRow* RowOf(SoftkeyId softkey) {
  for (const ApplyRow& row : kRows) {
    if (row.softkey == softkey) return &row;
  }
  return nullptr;
}

// The registry's answers that refuse the text itself rather than fail to
// store it.
bool RefusesText(LONG result) { return result == ERROR_NO_UNICODE_TRANSLATION || result == ERROR_INVALID_PARAMETER; }

}  // namespace

LPCWSTR RemapDoneText(SoftkeyId softkey) {
  const ApplyRow* row = RowOf(softkey);
  return row != nullptr ? row->done : nullptr;
}

LPCWSTR RemapFailedText(SoftkeyId softkey) {
  const ApplyRow* row = RowOf(softkey);
  return row != nullptr ? row->failed : nullptr;
}

ApplyOutcome StoreSoftkey(SoftkeyId softkey, const CString& label, const CString& target, LONG* failure) {
  // Taken whole: a label of blanks is a label.
  if (label.IsEmpty() || target.IsEmpty()) return ApplyOutcome::InvalidText;

  // Both are always attempted, the label first; a value that was stored stays.
  // Label, target and companion are one change of the registry, so that
  // another instance's Apply never leaves half of each.
  BeginStoreChange();
  const BOOL labelStored = WriteSoftkeyLabel(softkey, label);
  const LONG labelResult = appState.lastRegResult;
  const BOOL targetStored = WriteSoftkeyTarget(softkey, target);
  const LONG targetResult = appState.lastRegResult;
  // A text the registry cannot hold as it is (a character its file's code
  // page lacks) is refused with the whole change: the other text, a key made
  // for it and a companion are not kept either, so that a refusal leaves the
  // registry as it was.
  if (RefusesText(labelResult) || RefusesText(targetResult)) {
    DiscardStoreChange();
    if (failure) *failure = RefusesText(labelResult) ? labelResult : targetResult;
    return ApplyOutcome::WriteFailed;
  }
  const BOOL saved = EndStoreChange();
  if (!labelStored || !targetStored || !saved) {
    if (failure) *failure = !labelStored ? labelResult : !targetStored ? targetResult : appState.lastRegResult;
    return ApplyOutcome::WriteFailed;
  }

  RegFlushKey(HKEY_CURRENT_USER);
  if (IsManilaMode()) {
    // The TouchFLO values live under HKEY_LOCAL_MACHINE: flushing only the
    // current user would leave what the user is told is saved unflushed.
    RegFlushKey(HKEY_LOCAL_MACHINE);
    RefreshHomeScreen();
  }
  return ApplyOutcome::Stored;
}

void ApplySoftkey(CQuendarDlg& dialog, SoftkeyId softkey) {
  const ApplyRow* row = RowOf(softkey);
  if (row == nullptr) return;

  CString label;
  CString target;
  dialog.GetDlgItemText(row->labelField, label);
  dialog.GetDlgItemText(row->targetField, target);
  switch (StoreSoftkey(softkey, label, target)) {
    case ApplyOutcome::InvalidText:
      AfxMessageBox(msg::kInvalidFields, msg::kError, 0);
      break;
    case ApplyOutcome::WriteFailed:
      AfxMessageBox(row->failed, msg::kError, 0);
      break;
    case ApplyOutcome::Stored:
      // The TouchFLO screens have been refreshed; the Today screen gets a bubble.
      if (IsManilaMode()) AfxMessageBox(row->done, msg::kInformation, 0);
      else ShowNotification(&dialog, row->done);
      break;
  }
}

void CQuendarDlg::OnApplyLeft() { ApplySoftkey(*this, kLeftSoftkey); }

void CQuendarDlg::OnApplyRight() { ApplySoftkey(*this, kRightSoftkey); }
