// shortcut add and list: the dialog's catalogue and its Add.
#include "app/program_calls.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failure_reason.h"
#include "cli/messages.h"
#include "cli/runs.h"
#include "commands/messages.h"
#include "image/host_image.h"

namespace cli {
namespace {

int FindCatalogEntry(const AppState& state, const std::u16string& name) {
  for (INT_PTR i = 0; i < state.catalogNames.GetCount(); ++i) {
    if (name == state.catalogNames.GetAt(i).GetString()) return static_cast<int>(i);
  }
  return -1;
}

bool IsFolder(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

int AddShortcut(const Context& context, const Command& command) {
  const std::string& program = context.programName;
  const AppState& state = *context.program->state;
  const int index = FindCatalogEntry(state, command.name);
  if (index < 0) {
    Complain(program, "no catalogue entry is named '" + Shortened(host::ToUtf8(command.name)) + "' (see '" + program +
                          " shortcut list')");
    return kExitFailed;
  }
  // The folder the save dialog would open in, unless another is given.
  CString folder = command.folder ? CString(command.folder->c_str()) : state.shortcutFolder;
  CString bare = folder;
  while (bare.GetLength() > 1 && bare.Right(1) == TEXT("\\")) bare = bare.Left(bare.GetLength() - 1);
  if (!IsFolder(bare)) {
    Complain(program, Shortened(host::ToUtf8(bare.GetString())) + ": no such folder on the device");
    return kExitFailed;
  }
  if (bare.Right(1) != TEXT("\\")) bare += TEXT("\\");
  const CString path = bare + state.catalogNames.GetAt(index) + TEXT(".lnk");
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && !command.replace) {
    Err(std::u16string(path.GetString()) + msg::kShortcutExists);
    return kExitFailed;
  }
  if (!context.program->saveCatalogShortcut(path, state.catalogCommands.GetAt(index))) {
    const DWORD error = GetLastError();
    std::filesystem::path folderOnHost;
    host::image::ToHostPath(std::u16string_view(bare.GetString()), true, folderOnHost);
    // The image refuses a link at the shortcut's place that leads out of it.
    std::filesystem::path placeOnHost;
    const bool linkOut = error == ERROR_ACCESS_DENIED &&
                         host::image::ToHostPath(std::u16string_view(path.GetString()), true, placeOnHost) ==
                             ERROR_ACCESS_DENIED;
    const std::u16string why = linkOut ? u"a link leading out of the image"
                                       : WriteFailureReason(static_cast<LONG>(error), folderOnHost / "x");
    Complain(program, host::ToUtf8(path.GetString()) + ": the shortcut could not be made" +
                          (why.empty() ? "" : " (" + host::ToUtf8(why) + ")"));
    return kExitFailed;
  }
  // The dialog's text, and the file it made.
  Out(std::u16string(::msg::kShortcutAdded) + u": " + path.GetString());
  return kExitDone;
}

int ListCatalog(const Context& context) {
  const AppState& state = *context.program->state;
  for (INT_PTR i = 0; i < state.catalogNames.GetCount(); ++i) {
    OutRaw(Printable(state.catalogNames.GetAt(i).GetString()) + "\t" + Printable(state.catalogCommands.GetAt(i).GetString()));
  }
  return kExitDone;
}

}  // namespace cli
