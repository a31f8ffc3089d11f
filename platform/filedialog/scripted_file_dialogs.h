// The file-dialog presenter of the scripted front end: tests queue the user's
// answers, each carried out through the dialog model so that its rules apply,
// and read back a copy of every record the program passed.
#pragma once

#include "filedialog/file_dialog.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A copy of one record as the program passed it, and how its dialog ended.
struct FileDialogCall {
  FileDialogKind kind = FileDialogKind::Open;
  DWORD structSize = 0;
  HWND owner = nullptr;
  HINSTANCE instance = nullptr;
  std::optional<std::u16string> filterList;  // every string with its zero, and the final zero
  std::vector<FileFilter> filters;
  bool customFilter = false;
  DWORD maxCustFilter = 0;
  DWORD filterIndex = 0;
  std::u16string file;  // the buffer's text when the dialog opened
  DWORD maxFile = 0;
  bool fileTitleBuffer = false;
  DWORD maxFileTitle = 0;
  std::optional<std::u16string> initialDir;
  std::optional<std::u16string> title;
  DWORD flags = 0;
  std::optional<std::u16string> defExt;
  LPARAM custData = 0;
  bool hook = false;
  bool templateName = false;

  std::u16string openedIn;  // the folder the dialog showed first
  std::vector<ConfirmResult> outcomes;  // of each confirming answer, in order
  bool answered = false;  // false: the script ran out while it was open
  bool accepted = false;
  std::u16string result;  // the path accepted
};

class ScriptedFileDialogs : public FileDialogPresenter {
 public:
  // Becomes the presenter in use; the one before it comes back on destruction.
  ScriptedFileDialogs();
  ~ScriptedFileDialogs() override;
  ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
  ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

  // Answers, taken in order; one dialog takes answers until it ends, so a
  // refused confirmation (a missing folder, No to replacing) leaves the next
  // answer to the same dialog.
  // Opens the folder of `devicePath`, picks its file and confirms. When the
  // filter in force hides it, the open form switches to the first filter that
  // lists it and the save form types its name.
  void Choose(std::u16string devicePath);
  // Opens `folder` (the folder shown when empty), types `name` and confirms.
  void Type(std::u16string folder, std::u16string name);
  // Confirms the file-name field as it is (the proposed name, say).
  void Confirm();
  // Opens `folder` and confirms the folder itself.
  void ChooseFolder(std::u16string folder);
  // Opens a folder without confirming.
  void GoTo(std::u16string folder);
  // Switches to the filter pair `index` (0-based) of the record's list.
  void SelectFilter(size_t index);
  void Cancel();

  size_t pendingAnswers() const { return answers_.size(); }
  const std::vector<FileDialogCall>& calls() const { return calls_; }

  bool Run(FileDialog& dialog) override;

 private:
  enum class Step { Choose, Type, Confirm, ChooseFolder, GoTo, Filter, Cancel };
  struct Answer {
    Step step;
    std::u16string folder;
    std::u16string name;
    size_t index = 0;
  };

  std::deque<Answer> answers_;
  std::vector<FileDialogCall> calls_;
  FileDialogPresenter* previous_;
};

}  // namespace host
