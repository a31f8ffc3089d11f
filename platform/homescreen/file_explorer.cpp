// File Explorer: the device's folders in the file dialog's own look (folders
// first, Up, a file opened by a tap or Enter), each file opened by the shell
// as a tap on it opens it on the device. A package installs over the
// explorer, which stays; for any other file it closes, and comes back in the
// folder it was in until it is closed.
#include "homescreen/home_internal.h"

#include "filedialog/file_dialog.h"

namespace host::homescreen {

void RunFileExplorer() {
  std::u16string folder = u"\\My Documents";
  for (;;) {
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW record{};
    record.lStructSize = OPENFILENAME_SIZE_CE;
    record.hwndOwner = internal::HomeWindow();
    record.lpstrFile = file;
    record.nMaxFile = MAX_PATH;
    record.lpstrInitialDir = folder.c_str();
    record.lpstrTitle = u"File Explorer";
    record.Flags = OFN_FILEMUSTEXIST;
    if (!BrowseForFile(&record, internal::InstallPackage)) return;
    const std::u16string path = file;
    const size_t slash = path.rfind(u'\\');
    folder = slash == 0 || slash == std::u16string::npos ? u"\\" : path.substr(0, slash);
    Open(path);
  }
}

}  // namespace host::homescreen
