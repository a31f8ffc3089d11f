// The launcher's command line. Nothing here names the program: the name shown
// in texts is the executable's base name, passed in.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host::launcher {

enum class Mode { Run, NewImage, Help, Version };

struct Options {
  Mode mode = Mode::Run;
  // Run: the image to run on (empty: the default image). NewImage: the folder
  // to create it in.
  std::filesystem::path image;
  std::filesystem::path screenshot;  // Run: render the screen to this PNG, then end
  std::filesystem::path homeScreenshot;  // Run: boot, render the home screen, end
  // Run: each device pixel shown as zoom x zoom host pixels; none: the largest
  // whole multiple that fits the host screen.
  std::optional<int> zoom;
  // NewImage only.
  std::string homeScreen;
  std::optional<unsigned> osMajor, osMinor;
  std::optional<int> screenWidth, screenHeight;
  std::optional<int> dpi;
};

// Parses the arguments after the program name. Each option takes its value as
// the next argument or after '=' ("--image=DIR"). --help and --version win
// over everything else that parses. On failure returns false with a one-line
// error (no program name, no trailing newline).
bool ParseOptions(std::span<const std::string> args, Options& out, std::string& error);

// The --help text, naming the program `exeName`.
std::string HelpText(std::string_view exeName);

// Where the default image lives: $XDG_DATA_HOME/<exeName>/image when
// XDG_DATA_HOME is an absolute path, else $HOME/.local/share/<exeName>/image.
// Empty, with an error, when neither is usable.
std::filesystem::path DefaultImageDir(std::string_view exeName, std::string& error);

// True when Qt can open a window: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform plugin (offscreen included).
bool HasDisplay();

}  // namespace host::launcher
