#include "filedialog/scripted_file_dialogs.h"

namespace host {

namespace {

std::optional<std::u16string> Copy(LPCWSTR text) {
  if (!text) return std::nullopt;
  return std::u16string(text);
}

// The filter list with its zeros, up to and including the empty string that ends it.
std::optional<std::u16string> CopyFilterList(LPCWSTR list) {
  if (!list) return std::nullopt;
  std::u16string copy;
  for (;;) {
    std::u16string_view item(list);
    copy.append(item).push_back(0);
    if (item.empty()) break;
    list += item.size() + 1;
  }
  return copy;
}

FileDialogCall CopyRecord(const FileDialog& dialog) {
  const OPENFILENAMEW& r = dialog.record();
  FileDialogCall call;
  call.kind = dialog.kind();
  call.structSize = r.lStructSize;
  call.owner = r.hwndOwner;
  call.instance = r.hInstance;
  call.filterList = CopyFilterList(r.lpstrFilter);
  call.filters = dialog.filters();
  call.customFilter = r.lpstrCustomFilter != nullptr;
  call.maxCustFilter = r.nMaxCustFilter;
  call.filterIndex = r.nFilterIndex;
  if (r.lpstrFile) {
    size_t length = 0;
    while (length < r.nMaxFile && r.lpstrFile[length]) ++length;
    call.file.assign(r.lpstrFile, length);
  }
  call.maxFile = r.nMaxFile;
  call.fileTitleBuffer = r.lpstrFileTitle != nullptr;
  call.maxFileTitle = r.nMaxFileTitle;
  call.initialDir = Copy(r.lpstrInitialDir);
  call.title = Copy(r.lpstrTitle);
  call.flags = r.Flags;
  call.defExt = Copy(r.lpstrDefExt);
  call.custData = r.lCustData;
  call.hook = r.lpfnHook != nullptr;
  call.templateName = r.lpTemplateName != nullptr;
  call.openedIn = dialog.folder();
  return call;
}

}  // namespace

ScriptedFileDialogs::ScriptedFileDialogs() : previous_(CurrentFileDialogPresenter()) { SetFileDialogPresenter(this); }

ScriptedFileDialogs::~ScriptedFileDialogs() {
  if (CurrentFileDialogPresenter() == this) SetFileDialogPresenter(previous_);
}

void ScriptedFileDialogs::Choose(std::u16string devicePath) {
  size_t cut = devicePath.rfind(u'\\');
  std::u16string folder = cut == std::u16string::npos ? std::u16string() : devicePath.substr(0, cut + 1);
  std::u16string name = cut == std::u16string::npos ? devicePath : devicePath.substr(cut + 1);
  // A path without a folder picks in the root, as device paths start there.
  if (folder.empty()) folder = u"\\";
  answers_.push_back({Step::Choose, std::move(folder), std::move(name)});
}

void ScriptedFileDialogs::Type(std::u16string folder, std::u16string name) {
  answers_.push_back({Step::Type, std::move(folder), std::move(name)});
}

void ScriptedFileDialogs::Confirm() { answers_.push_back({Step::Confirm, {}, {}}); }

void ScriptedFileDialogs::ChooseFolder(std::u16string folder) {
  answers_.push_back({Step::ChooseFolder, std::move(folder), {}});
}

void ScriptedFileDialogs::GoTo(std::u16string folder) { answers_.push_back({Step::GoTo, std::move(folder), {}}); }

void ScriptedFileDialogs::SelectFilter(size_t index) { answers_.push_back({Step::Filter, {}, {}, index}); }

void ScriptedFileDialogs::Cancel() { answers_.push_back({Step::Cancel, {}, {}}); }

bool ScriptedFileDialogs::Run(FileDialog& dialog) {
  calls_.push_back(CopyRecord(dialog));
  // calls_ may grow if a step opens another dialog; index, not reference.
  size_t callIndex = calls_.size() - 1;
  auto outcome = [&](ConfirmResult result) { calls_[callIndex].outcomes.push_back(result); };

  while (!dialog.done()) {
    if (answers_.empty()) return false;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    switch (answer.step) {
      case Step::Choose:
        if (!dialog.GoTo(answer.folder)) {
          outcome(ConfirmResult::PathNotFound);
          break;
        }
        if (!dialog.SelectFile(answer.name)) {
          // The open form takes only a listed file: the user switches to a
          // filter that lists it. The save form takes the name typed.
          bool listed = false;
          for (size_t i = 0; dialog.kind() == FileDialogKind::Open && !listed && i < dialog.filters().size(); ++i)
            listed = dialog.SelectFilter(i) && dialog.SelectFile(answer.name);
          if (!listed) dialog.TypeName(answer.name);
        }
        outcome(dialog.Confirm());
        break;
      case Step::Type:
        if (!answer.folder.empty() && !dialog.GoTo(answer.folder)) {
          outcome(ConfirmResult::PathNotFound);
          break;
        }
        dialog.TypeName(answer.name);
        outcome(dialog.Confirm());
        break;
      case Step::Confirm:
        outcome(dialog.Confirm());
        break;
      case Step::ChooseFolder:
        if (!dialog.GoTo(answer.folder)) {
          outcome(ConfirmResult::PathNotFound);
          break;
        }
        outcome(dialog.ConfirmFolder());
        break;
      case Step::GoTo:
        dialog.GoTo(answer.folder);
        break;
      case Step::Filter:
        dialog.SelectFilter(answer.index);
        break;
      case Step::Cancel:
        dialog.Cancel();
        break;
    }
  }
  FileDialogCall& call = calls_[callIndex];
  call.answered = true;
  call.accepted = dialog.accepted();
  call.result = dialog.result();
  return true;
}

}  // namespace host
