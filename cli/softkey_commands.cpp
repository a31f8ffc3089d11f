// softkeys show, set and reset: the dialog's fields, Apply and Reset.
#include <afxwin.h>

#include "app/app_state.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failure_reason.h"
#include "cli/runs.h"
#include "commands/commands.h"
#include "commands/messages.h"
#include "store/home_screen.h"

namespace cli {
namespace {

std::u16string_view View(const CString& text) { return {text.GetString(), static_cast<size_t>(text.GetLength())}; }

std::string JsonSoftkey(const CString& label, const CString& target) {
  return "{\"label\": " + JsonString(View(label)) + ", \"target\": " + JsonString(View(target)) + "}";
}

}  // namespace

const char16_t* HomeScreenName() {
  switch (CurrentHomeScreenMode()) {
    case HomeScreenMode::Manila3D: return u"touchflo3d";
    case HomeScreenMode::Manila2D: return u"touchflo";
    case HomeScreenMode::TodayKeys: break;
  }
  return u"today";
}

namespace {

// The dialog's text and, on the same line, why the registry file refused the
// write: "Failed to remap left softkey. (Read-only file system)".
void WriteFailed(LPCWSTR text, LONG error, const std::u16string& file) {
  const std::u16string why = WriteFailureReason(error, host::ToUtf8(file));
  Err(std::u16string(text) + (why.empty() ? u"" : u" (" + why + u")"));
}

}  // namespace

int ShowSoftkeys(const Command& command, const std::u16string& file) {
  // The four values as start-up read them for the dialog's fields.
  if (command.json) {
    OutRaw("{\"file\": " + JsonString(file) + ", \"home_screen\": " + JsonString(HomeScreenName()) +
           ", \"left\": " + JsonSoftkey(appState.leftLabel, appState.leftTarget) +
           ", \"right\": " + JsonSoftkey(appState.rightLabel, appState.rightTarget) + "}");
    return kExitDone;
  }
  Out(u"home screen: " + std::u16string(HomeScreenName()));
  Out(u"left label: " + std::u16string(View(appState.leftLabel)));
  Out(u"left target: " + std::u16string(View(appState.leftTarget)));
  Out(u"right label: " + std::u16string(View(appState.rightLabel)));
  Out(u"right target: " + std::u16string(View(appState.rightTarget)));
  return kExitDone;
}

int SetSoftkey(const Command& command, const std::u16string& file) {
  LONG failure = 0;
  switch (StoreSoftkey(command.softkey, CString(command.label.c_str()), CString(command.target.c_str()), &failure)) {
    case ApplyOutcome::InvalidText:
      Err(msg::kInvalidFields);
      return kExitFailed;
    case ApplyOutcome::WriteFailed:
      WriteFailed(RemapFailedText(command.softkey), failure, file);
      return kExitFailed;
    case ApplyOutcome::Stored:
      break;
  }
  Out(RemapDoneText(command.softkey));
  return kExitDone;
}

int ResetSoftkeysNow(const std::u16string& file) {
  // On the Today screen a failure is also a second reset in a row: the key is
  // gone already.
  if (!ResetAndRefresh()) {
    WriteFailed(msg::kResetFailed, appState.lastRegResult, file);
    return kExitFailed;
  }
  Out(msg::kResetDone);
  // Where the dialog would offer the restart.
  if (!IsManilaMode()) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

}  // namespace cli
