// gsGetOpenFileName and gsGetSaveFileName: the record is checked, the dialog
// model built over it, and the presenter in use runs it.
#include <gsgetfile.h>

#include "filedialog/file_dialog.h"

#include <winuser.h>

namespace {

// Modal over its owner: the owner takes no input while the dialog is up, and
// gets it back however the dialog ends, the focus with it, as after a
// message box.
class OwnerDisabled {
 public:
  explicit OwnerDisabled(HWND owner)
      : owner_(owner && IsWindow(owner) && IsWindowEnabled(owner) ? owner : nullptr), focus_(GetFocus()) {
    if (owner_) EnableWindow(owner_, FALSE);
  }
  ~OwnerDisabled() {
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    if (focus_ && IsWindow(focus_) && !GetFocus()) SetFocus(focus_);
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  HWND owner_;
  HWND focus_;
};

thread_local DWORD lastDialogError = 0;

BOOL Fail(DWORD error) {
  lastDialogError = error;
  return FALSE;
}

BOOL RunFileDialog(OPENFILENAME* record, host::FileDialogKind kind, bool opensOnTap = false,
                   std::function<bool(const std::u16string&)> open = {}) {
  if (!record) return Fail(CDERR_INITIALIZATION);
  // 76 names the Windows CE form; the library knows no other.
  if (record->lStructSize != OPENFILENAME_SIZE_CE) return Fail(CDERR_STRUCTSIZE);
  if (!record->lpstrFile || record->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
  host::FileDialogPresenter* presenter = host::CurrentFileDialogPresenter();
  if (!presenter) return Fail(CDERR_DIALOGFAILURE);

  host::FileDialog dialog(*record, kind);
  dialog.SetOpensOnTap(opensOnTap);
  dialog.SetOpener(std::move(open));
  bool ran;
  {
    OwnerDisabled modal(record->hwndOwner);
    ran = presenter->Run(dialog);
  }
  if (!ran) return Fail(CDERR_DIALOGFAILURE);
  if (!dialog.accepted()) return Fail(0);
  if (DWORD error = dialog.WriteResult()) return Fail(error);
  lastDialogError = 0;
  return 1;
}

}  // namespace

BOOL gsGetOpenFileName(OPENFILENAME* record) { return RunFileDialog(record, host::FileDialogKind::Open); }

BOOL gsGetSaveFileName(OPENFILENAME* record) { return RunFileDialog(record, host::FileDialogKind::Save); }

DWORD CommDlgExtendedError() { return lastDialogError; }

BOOL host::BrowseForFile(OPENFILENAMEW* record, std::function<bool(const std::u16string& path)> open) {
  return RunFileDialog(record, host::FileDialogKind::Open, true, std::move(open));
}
