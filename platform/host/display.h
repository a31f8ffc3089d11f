// Whether the display a run would show the device on answers, asked before
// anything is made: the toolkit aborts the process when it cannot open one.
#pragma once

#include <string>

namespace host::launcher {

// True when a display named by DISPLAY or WAYLAND_DISPLAY answers, or when
// QT_QPA_PLATFORM names a platform that needs none of them. When only one of
// the two named displays answers, QT_QPA_PLATFORM is set to its platform
// (unless the user set it), so that the toolkit tries no other. False with
// the display's name (DISPLAY's, else WAYLAND_DISPLAY's) when none answers.
bool DisplayAnswers(std::string& unreachable);

}  // namespace host::launcher
