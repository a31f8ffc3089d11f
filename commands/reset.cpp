#include <afxwin.h>
#include <pkfuncs.h>

#include "app/app_state.h"
#include "commands/commands.h"
#include "commands/feedback.h"
#include "commands/messages.h"
#include "store/softkey_store.h"

namespace {

void EmptyCurrentSoftkeys(CQuendarDlg& dialog) {
  appState.leftLabel.Empty();
  appState.rightLabel.Empty();
  appState.leftTarget.Empty();
  appState.rightTarget.Empty();
  dialog.FillSoftkeyFields();
}

}  // namespace

BOOL ResetAndRefresh() {
  BeginStoreChange();
  const BOOL reset = ResetSoftkeys();
  if (!EndStoreChange() || !reset) return FALSE;
  // What the user is told has been reset must be on disk.
  RegFlushKey(IsManilaMode() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER);
  if (IsManilaMode()) RefreshHomeScreen();
  return TRUE;
}

void CQuendarDlg::OnReset() {
  if (AfxMessageBox(msg::kConfirmReset, msg::kQuestion, 0) != IDYES) return;
  // A failed reset says nothing: on the Today screen that is a second reset in
  // a row, whose key is gone already.
  if (!ResetAndRefresh()) return;

  if (IsManilaMode()) {
    AfxMessageBox(msg::kResetDone, msg::kInformation, 0);
    EmptyCurrentSoftkeys(*this);
    return;
  }

  ShowNotification(this, msg::kResetDone);
  EmptyCurrentSoftkeys(*this);
  // The Today screen takes up its default keys only after a restart.
  if (AfxMessageBox(msg::kOfferRestart, msg::kQuestion, 0) != IDYES) return;
  ClearState();
  RemoveNotification();
  SoftReset();
}

BOOL SoftReset() { return KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr); }
