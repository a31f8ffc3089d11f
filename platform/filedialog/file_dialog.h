// The device-style file dialog behind gsGetOpenFileName and gsGetSaveFileName,
// as a model over the device image's file tree. A presenter (the Qt front end,
// or the scripted one of the tests) shows it and feeds the user's choices in
// through its operations; every rule of the dialog lives here, so that both
// presenters behave alike.
#pragma once

#include <commdlg.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class FileDialogKind { Open, Save };

struct FileFilter {
  std::u16string description;
  std::u16string pattern;  // one or more wildcards separated by ';'
};

struct FileDialogEntry {
  std::u16string name;  // as the file system spells it
  bool folder = false;
};

// What a Confirm did. Only Accepted ends the dialog; every other outcome leaves
// it open for the user to try again.
enum class ConfirmResult {
  Accepted,      // the dialog ended with a path (see Result)
  EnteredFolder, // the name was a folder: the dialog now shows it
  NoName,        // nothing to confirm
  InvalidName,   // characters a device file name cannot hold
  PathNotFound,  // OFN_PATHMUSTEXIST: the folder of the path is missing
  FileNotFound,  // OFN_FILEMUSTEXIST: the file is missing
  Declined,      // OFN_OVERWRITEPROMPT: the user said No to replacing the file
  Opened,        // a browser opened the file itself and stays up (SetOpener)
};

class FileDialog {
 public:
  // Reads the record's input fields; the record must outlive the dialog, which
  // writes its result there on Accept. The caller has checked lStructSize.
  FileDialog(OPENFILENAMEW& record, FileDialogKind kind);

  FileDialogKind kind() const { return kind_; }
  // A browser of files (the shell's File Explorer) opens what is tapped: a
  // folder, or a file, which a plain open dialog only selects.
  bool opensOnTap() const { return opensOnTap_; }
  void SetOpensOnTap(bool on) { opensOnTap_ = on; }
  // A browser may open some files over itself: each file it would accept is
  // offered to `open` first, while the dialog still shows; when that takes
  // it, the dialog stays up in its folder (Opened) instead of ending.
  void SetOpener(std::function<bool(const std::u16string& path)> open) { opener_ = std::move(open); }
  const OPENFILENAMEW& record() const { return record_; }
  HWND owner() const { return record_.hwndOwner; }
  DWORD flags() const { return record_.Flags; }
  // lpstrTitle, or "Open" / "Save As" when the record names none.
  const std::u16string& title() const { return title_; }

  // The pairs of lpstrFilter in order, and the one in force (0-based; the record's
  // nFilterIndex 0 or 1 both give the first pair). No pairs: every file shows.
  const std::vector<FileFilter>& filters() const { return filters_; }
  size_t filterIndex() const { return filterIndex_; }
  bool SelectFilter(size_t index);

  // The folder shown: a device path ending in a backslash ("\" for the root).
  const std::u16string& folder() const { return folder_; }
  // Folders first, then the files that match the filter in force; each group in
  // case-insensitive order of name. Read afresh from the image on each call.
  std::vector<FileDialogEntry> Entries() const;
  // Into a folder of the current one (by name, any case), up to the parent, or to
  // any folder by its device path. False, and nothing changes, when there is no
  // such folder (or, for Up, at the root).
  bool EnterFolder(std::u16string_view name);
  bool Up();
  bool GoTo(std::u16string_view folderPath);

  // The file-name field: what the record proposed, a selected file's name, or
  // what the user typed (a bare name, or a path relative to the folder shown, or
  // from the root when it starts with a backslash).
  const std::u16string& fileName() const { return fileName_; }
  void TypeName(std::u16string_view name) { fileName_ = name; }
  // Selects a file listed in Entries() (any case); false when it is not listed.
  bool SelectFile(std::u16string_view name);

  // In the open form the field holds the file chosen in the list: a change of
  // folder or filter clears it, and only a file listed in the folder shown is accepted
  // (FileNotFound otherwise; a listed folder's name opens it).
  // In the save form, confirms the file-name field, applying the record's
  // rules: the default extension, OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST and
  // OFN_OVERWRITEPROMPT (a Yes/No question through the front end's message
  // box, under the dialog's title).
  ConfirmResult Confirm();
  // Confirms the folder shown itself, as the library's folder choice does: the
  // path returned ends in a backslash and names no file. Refused (NoName) under
  // OFN_FILEMUSTEXIST.
  ConfirmResult ConfirmFolder();
  void Cancel();

  bool done() const { return done_; }
  bool accepted() const { return accepted_; }
  // The full device path accepted; empty until then.
  const std::u16string& result() const { return result_; }

  // Writes the accepted path into the record (lpstrFile, nFileOffset,
  // nFileExtension, nFilterIndex, lpstrFileTitle). Returns 0, or
  // FNERR_BUFFERTOOSMALL when the path and its zero exceed nMaxFile: then
  // lpstrFile[0] holds the size needed and nothing else is written.
  DWORD WriteResult() const;

 private:
  ConfirmResult Accept(std::u16string path, size_t nameOffset);
  ConfirmResult ConfirmListed(std::u16string_view name);
  void ShowFolder(std::u16string folder);
  bool Matches(std::u16string_view name) const;

  OPENFILENAMEW& record_;
  FileDialogKind kind_;
  bool opensOnTap_ = false;
  std::function<bool(const std::u16string& path)> opener_;
  std::u16string title_;
  std::vector<FileFilter> filters_;
  size_t filterIndex_ = 0;
  std::u16string folder_;
  std::u16string fileName_;
  bool done_ = false;
  bool accepted_ = false;
  std::u16string result_;
  size_t resultNameOffset_ = 0;
};

// Draws a dialog and feeds the user's choices into it until it is done.
// Returns false when it cannot (no display, a finished script): the dialog then
// ends as failed (CDERR_DIALOGFAILURE).
class FileDialogPresenter {
 public:
  virtual ~FileDialogPresenter() = default;
  virtual bool Run(FileDialog& dialog) = 0;
};

// The presenter in use (not owned); null: every file dialog fails.
FileDialogPresenter* CurrentFileDialogPresenter();
void SetFileDialogPresenter(FileDialogPresenter* presenter);

// The open dialog as a browser of files that opens what is tapped, offering
// each file to `open` first (FileDialog::SetOpener); otherwise as
// gsGetOpenFileName.
BOOL BrowseForFile(OPENFILENAMEW* record, std::function<bool(const std::u16string& path)> open = {});

// Case-insensitive wildcard match of one file name against a pattern list such
// as "*.lnk" or "*.exe;*.cpl" ('*' any run, '?' one character; "*.*" all files).
bool MatchesFilePattern(std::u16string_view name, std::u16string_view patterns);

}  // namespace host
