#include "filedialog/file_dialog.h"

#include "filedialog/device_files.h"
#include "frontend/frontend.h"
#include "system/host_find.h"

#include <winuser.h>

#include <algorithm>

namespace host {

namespace {

constexpr char16_t kBackslash = u'\\';

std::u16string ReadString(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The filter list: pairs of zero-ended strings, ended by an empty string. A
// description left without its pattern is dropped.
std::vector<FileFilter> ReadFilters(LPCWSTR list) {
  std::vector<FileFilter> filters;
  if (!list) return filters;
  for (;;) {
    std::u16string description(list);
    if (description.empty()) break;
    list += description.size() + 1;
    std::u16string pattern(list);
    if (pattern.empty()) break;
    list += pattern.size() + 1;
    filters.push_back({std::move(description), std::move(pattern)});
  }
  return filters;
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  // The device's file system drops trailing blanks and dots from a name.
  while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) text.remove_suffix(1);
  return text;
}

bool ValidName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || std::u16string_view(u"/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

bool HasExtension(std::u16string_view name) {
  size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && dot + 1 < name.size();
}

}  // namespace

FileDialog::FileDialog(OPENFILENAMEW& record, FileDialogKind kind)
    : record_(record), kind_(kind), filters_(ReadFilters(record.lpstrFilter)) {
  title_ = record.lpstrTitle ? std::u16string(record.lpstrTitle)
                             : std::u16string(kind == FileDialogKind::Save ? u"Save As" : u"Open");
  // nFilterIndex is 1-based; 0 asks for the custom filter, which this dialog
  // does not offer, so it falls back to the first pair like an index out of range.
  if (record.nFilterIndex >= 1 && record.nFilterIndex <= filters_.size()) filterIndex_ = record.nFilterIndex - 1;
  // A missing or empty initial folder opens the root.
  if (!GoTo(ReadString(record.lpstrInitialDir))) folder_ = u"\\";
  // The proposed name: the buffer's text up to its zero, within nMaxFile.
  if (record.lpstrFile) {
    size_t length = 0;
    while (length < record.nMaxFile && record.lpstrFile[length]) ++length;
    fileName_.assign(record.lpstrFile, length);
  }
}

bool FileDialog::SelectFilter(size_t index) {
  if (index >= filters_.size()) return false;
  // The list is drawn afresh, without the open form's choice.
  if (kind_ == FileDialogKind::Open && index != filterIndex_) fileName_.clear();
  filterIndex_ = index;
  return true;
}

bool FileDialog::Matches(std::u16string_view name) const {
  if (filters_.empty()) return true;
  return MatchesFilePattern(name, filters_[filterIndex_].pattern);
}

std::vector<FileDialogEntry> FileDialog::Entries() const {
  std::vector<FileDialogEntry> entries;
  for (DeviceFileEntry& item : ListDeviceFolder(folder_)) {
    if (item.folder || Matches(item.name)) entries.push_back({std::move(item.name), item.folder});
  }
  std::sort(entries.begin(), entries.end(), [](const FileDialogEntry& a, const FileDialogEntry& b) {
    if (a.folder != b.folder) return a.folder;
    return CompareNoCase(a.name, b.name) < 0;
  });
  return entries;
}

bool FileDialog::EnterFolder(std::u16string_view name) {
  if (!ValidName(name) || name.find(kBackslash) != std::u16string_view::npos) return false;
  return GoTo(folder_ + std::u16string(name));
}

bool FileDialog::Up() {
  if (folder_ == u"\\") return false;
  size_t cut = folder_.rfind(kBackslash, folder_.size() - 2);
  ShowFolder(folder_.substr(0, cut + 1));
  return true;
}

bool FileDialog::GoTo(std::u16string_view folderPath) {
  std::u16string canonical;
  if (!ResolveDeviceFolder(folderPath, canonical)) return false;
  ShowFolder(std::move(canonical));
  return true;
}

void FileDialog::ShowFolder(std::u16string folder) {
  // The open form's choice is a file of the list shown: another folder's
  // list does not hold it.
  if (kind_ == FileDialogKind::Open && CompareNoCase(folder, folder_) != 0) fileName_.clear();
  folder_ = std::move(folder);
}

bool FileDialog::SelectFile(std::u16string_view name) {
  for (const FileDialogEntry& entry : Entries()) {
    if (!entry.folder && CompareNoCase(entry.name, name) == 0) {
      fileName_ = entry.name;
      return true;
    }
  }
  return false;
}

ConfirmResult FileDialog::Confirm() {
  if (done_) return ConfirmResult::NoName;
  std::u16string_view typed = Trim(fileName_);
  if (typed.empty()) return ConfirmResult::NoName;
  if (kind_ == FileDialogKind::Open) return ConfirmListed(typed);

  // Split the field into a folder part and a name; a leading backslash starts
  // from the root, anything else from the folder shown.
  std::u16string folder = typed.front() == kBackslash ? std::u16string(u"\\") : folder_;
  if (typed.front() == kBackslash) typed.remove_prefix(1);
  size_t cut = typed.rfind(kBackslash);
  std::u16string_view name = cut == std::u16string_view::npos ? typed : typed.substr(cut + 1);
  if (cut != std::u16string_view::npos) {
    std::u16string_view rest = typed.substr(0, cut);
    while (!rest.empty()) {
      size_t next = rest.find(kBackslash);
      std::u16string_view part = rest.substr(0, next);
      if (!part.empty()) {
        if (!ValidName(part)) return ConfirmResult::InvalidName;
        folder.append(part).push_back(kBackslash);
      }
      rest = next == std::u16string_view::npos ? std::u16string_view() : rest.substr(next + 1);
    }
  }

  // A field naming a folder (or ending in a backslash) opens that folder.
  if (name.empty()) {
    if (!GoTo(folder)) return ConfirmResult::PathNotFound;
    fileName_.clear();
    return ConfirmResult::EnteredFolder;
  }
  if (!ValidName(name)) return ConfirmResult::InvalidName;
  if (DeviceItemKind(folder + std::u16string(name)) == DeviceItem::Folder) {
    GoTo(folder + std::u16string(name));
    fileName_.clear();
    return ConfirmResult::EnteredFolder;
  }

  std::u16string fileName(name);
  if (record_.lpstrDefExt && record_.lpstrDefExt[0] && !HasExtension(fileName)) {
    fileName.append(u".").append(record_.lpstrDefExt);
  }

  std::u16string canonical;
  bool folderExists = ResolveDeviceFolder(folder, canonical);
  if (folderExists) folder = canonical;
  else if (flags() & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) return ConfirmResult::PathNotFound;

  std::u16string path = folder + fileName;
  DeviceItem existing = folderExists ? DeviceItemKind(path) : DeviceItem::None;
  if (existing == DeviceItem::Folder) {
    // The default extension turned the name into a folder's: open it.
    GoTo(path);
    fileName_.clear();
    return ConfirmResult::EnteredFolder;
  }
  if ((flags() & OFN_FILEMUSTEXIST) && existing == DeviceItem::None) return ConfirmResult::FileNotFound;
  if (kind_ == FileDialogKind::Save && (flags() & OFN_OVERWRITEPROMPT) && existing == DeviceItem::File) {
    FrontEnd* frontEnd = CurrentFrontEnd();
    std::u16string question = fileName + u" already exists.\nDo you want to replace it?";
    // Without a front end nobody can say Yes: the file is kept.
    if (!frontEnd || frontEnd->MessageBox(owner(), question, title_, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      return ConfirmResult::Declined;
    }
  }
  return Accept(std::move(path), folder.size());
}

// The device's open form has no name field: it confirms only what its list
// shows, a file (under the list's spelling) or a folder to open.
ConfirmResult FileDialog::ConfirmListed(std::u16string_view name) {
  for (const FileDialogEntry& entry : Entries()) {
    if (CompareNoCase(entry.name, name) != 0) continue;
    if (entry.folder) {
      GoTo(folder_ + entry.name);
      return ConfirmResult::EnteredFolder;
    }
    return Accept(folder_ + entry.name, folder_.size());
  }
  return ConfirmResult::FileNotFound;
}

ConfirmResult FileDialog::ConfirmFolder() {
  if (done_ || (flags() & OFN_FILEMUSTEXIST)) return ConfirmResult::NoName;
  return Accept(folder_, folder_.size());
}

ConfirmResult FileDialog::Accept(std::u16string path, size_t nameOffset) {
  if (opener_ && nameOffset < path.size() && opener_(path)) return ConfirmResult::Opened;
  result_ = std::move(path);
  resultNameOffset_ = nameOffset;
  done_ = true;
  accepted_ = true;
  return ConfirmResult::Accepted;
}

void FileDialog::Cancel() {
  done_ = true;
  accepted_ = false;
  result_.clear();
}

DWORD FileDialog::WriteResult() const {
  size_t needed = result_.size() + 1;
  if (needed > record_.nMaxFile) {
    // As the platform reports a short buffer: the size needed, in characters,
    // in the buffer's first character.
    if (record_.lpstrFile && record_.nMaxFile >= 1) record_.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(needed, 0xFFFF));
    return FNERR_BUFFERTOOSMALL;
  }
  std::copy(result_.begin(), result_.end(), record_.lpstrFile);
  record_.lpstrFile[result_.size()] = 0;

  std::u16string_view name = std::u16string_view(result_).substr(resultNameOffset_);
  size_t dot = name.rfind(u'.');
  record_.nFileOffset = static_cast<WORD>(resultNameOffset_);
  record_.nFileExtension =
      static_cast<WORD>(dot == std::u16string_view::npos ? result_.size() : resultNameOffset_ + dot + 1);
  if (!filters_.empty()) record_.nFilterIndex = static_cast<DWORD>(filterIndex_ + 1);
  if (record_.lpstrFileTitle && name.size() < record_.nMaxFileTitle) {
    std::copy(name.begin(), name.end(), record_.lpstrFileTitle);
    record_.lpstrFileTitle[name.size()] = 0;
  }
  return 0;
}

bool MatchesFilePattern(std::u16string_view name, std::u16string_view patterns) {
  while (true) {
    size_t next = patterns.find(u';');
    std::u16string_view pattern = patterns.substr(0, next);
    while (!pattern.empty() && pattern.front() == u' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == u' ') pattern.remove_suffix(1);
    if (!pattern.empty() && system::MatchesWildcard(pattern, name)) return true;
    if (next == std::u16string_view::npos) return false;
    patterns.remove_prefix(next + 1);
  }
}

namespace {
FileDialogPresenter* currentPresenter = nullptr;
}

FileDialogPresenter* CurrentFileDialogPresenter() { return currentPresenter; }
void SetFileDialogPresenter(FileDialogPresenter* presenter) { currentPresenter = presenter; }

}  // namespace host
