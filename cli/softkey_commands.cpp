// softkeys show, set and reset: the dialog's fields, Apply and Reset.
#include "app/program_calls.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failure_reason.h"
#include "cli/messages.h"
#include "cli/runs.h"
#include "commands/messages.h"

namespace cli {
namespace {

std::u16string_view View(const CString& text) { return {text.GetString(), static_cast<size_t>(text.GetLength())}; }

std::string JsonSoftkey(const CString& label, const CString& target) {
  return "{\"label\": " + JsonString(View(label)) + ", \"target\": " + JsonString(View(target)) + "}";
}

// The dialog's text and, on the same line, why the registry file refused the
// write: "Failed to remap left softkey. (Read-only file system)".
void WriteFailed(LPCWSTR text, LONG error, const std::string& file) {
  const std::u16string why = WriteFailureReason(error, file);
  Err(std::u16string(text) + (why.empty() ? u"" : u" (" + why + u")"));
}

}  // namespace

const char16_t* HomeScreenName(const AppState& state) {
  if (state.isManila3D) return u"touchflo3d";
  if (state.isManila2D) return u"touchflo";
  return u"today";
}

bool IsTodayScreen(const AppState& state) { return !state.isManila3D && !state.isManila2D; }

int ShowSoftkeys(const Context& context, const Command& command, const std::u16string& file) {
  // The four values as start-up read them for the dialog's fields.
  const AppState& state = *context.program->state;
  if (command.json) {
    OutRaw("{\"file\": " + JsonString(file) + ", \"home_screen\": " + JsonString(HomeScreenName(state)) +
           ", \"left\": " + JsonSoftkey(state.leftLabel, state.leftTarget) +
           ", \"right\": " + JsonSoftkey(state.rightLabel, state.rightTarget) + "}");
    return kExitDone;
  }
  Out(u"home screen: " + std::u16string(HomeScreenName(state)));
  Out(u"left label: " + std::u16string(View(state.leftLabel)));
  Out(u"left target: " + std::u16string(View(state.leftTarget)));
  Out(u"right label: " + std::u16string(View(state.rightLabel)));
  Out(u"right target: " + std::u16string(View(state.rightTarget)));
  return kExitDone;
}

int SetSoftkey(const Context& context, const Command& command, const std::string& file) {
  const ProgramCalls& program = *context.program;
  const SoftkeyId softkey = command.side == Side::Left ? kLeftSoftkey : kRightSoftkey;
  LONG failure = 0;
  switch (program.storeSoftkey(softkey, CString(command.label.c_str()), CString(command.target.c_str()), &failure)) {
    case ApplyOutcome::InvalidText:
      Err(::msg::kInvalidFields);
      return kExitFailed;
    case ApplyOutcome::WriteFailed:
      WriteFailed(program.remapFailedText(softkey), failure, file);
      return kExitFailed;
    case ApplyOutcome::Stored:
      break;
  }
  Out(program.remapDoneText(softkey));
  // Where the device shows the bubble: its home screen reads the keys at boot.
  if (IsTodayScreen(*program.state)) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

int ResetSoftkeysNow(const Context& context, const std::string& file) {
  const ProgramCalls& program = *context.program;
  const AppState& state = *program.state;
  if (!program.resetAndRefresh()) {
    // On the Today screen the reset removes the softkeys' key; with none
    // there, they are at their defaults already, which is what was asked.
    if (IsTodayScreen(state) && state.lastRegResult == ERROR_FILE_NOT_FOUND) {
      Out(msg::kAlreadyAtDefaults);
      return kExitDone;
    }
    WriteFailed(msg::kResetFailed, state.lastRegResult, file);
    return kExitFailed;
  }
  Out(::msg::kResetDone);
  // Where the dialog would offer the restart.
  if (IsTodayScreen(state)) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

}  // namespace cli
