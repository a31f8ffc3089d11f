// The command line's own texts: it never asks, so it says what the dialog
// would ask, and it says what the dialog leaves unsaid.
#pragma once

namespace cli::msg {

inline constexpr char16_t kResetNeedsRestart[] = u"A soft reset of the device activates the changes.";
inline constexpr char16_t kResetFailed[] = u"Softkeys could not be reset.";
inline constexpr char16_t kAlreadyAtDefaults[] = u"Softkeys already were at their defaults.";
inline constexpr char16_t kShortcutExists[] = u": exists";

}  // namespace cli::msg
