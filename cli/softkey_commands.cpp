// softkeys show, set and reset: the dialog's fields, Apply and Reset.
#include <afxwin.h>

#include "app/app_state.h"
#include "cli/cli.h"
#include "cli/console.h"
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

int SetSoftkey(const Command& command) {
  switch (StoreSoftkey(command.softkey, CString(command.label.c_str()), CString(command.target.c_str()))) {
    case ApplyOutcome::InvalidText:
      Err(msg::kInvalidFields);
      return kExitFailed;
    case ApplyOutcome::WriteFailed:
      Err(RemapFailedText(command.softkey));
      return kExitFailed;
    case ApplyOutcome::Stored:
      break;
  }
  Out(RemapDoneText(command.softkey));
  return kExitDone;
}

int ResetSoftkeysNow() {
  // On the Today screen a failure is also a second reset in a row: the key is
  // gone already.
  if (!ResetAndRefresh()) {
    Err(msg::kResetFailed);
    return kExitFailed;
  }
  Out(msg::kResetDone);
  // Where the dialog would offer the restart.
  if (!IsManilaMode()) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

}  // namespace cli
