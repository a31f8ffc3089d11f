// A run that would have shown the device and could not start: its one line
// goes to standard error, which nobody reads when the desktop's menu started
// the run; then it is shown in a message box as well, named and drawn as the
// program is.
#pragma once

#include <filesystem>
#include <string>

namespace host::launcher {

struct StartupErrorBox {
  std::string exeName;                  // the caption when the program names itself nothing
  char* argv0 = nullptr;                // the toolkit's own argv[0]
  std::filesystem::path programModule;  // for the program's name and icon
  std::filesystem::path screenModule;   // the toolkit that draws the box
};

// Shows `text` in the box when standard error is not a terminal (a terminal
// shows the line already) and returns once it is closed; nothing otherwise.
void ShowWhereNoTerminal(const StartupErrorBox& box, const std::string& text);

}  // namespace host::launcher
