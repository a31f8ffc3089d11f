// The executable: the command line, the device image, and the device's run
// with the program's module on the screen, which is a module of its own.
// Built twice (see CMakeLists.txt): the command line's, which hands a run
// that shows the device to the device's.
#include "host/display.h"
#include "host/launcher.h"
#include "host/options.h"
#include "host/program_module.h"
#include "host/screen_module.h"
#include "host/startup_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace launcher = host::launcher;

namespace {

char** startArgv = nullptr;

int Fail(const std::string& exe, const std::string& error, int code) {
  std::fprintf(stderr, "%s: %s\n", exe.c_str(), launcher::PrintableLine(error).c_str());
  return code;
}

#ifndef QUENDAR_SHOWS_THE_DEVICE
// This run, started again as this process in the executable built on the
// shared C++ runtime, which Qt and the package formats' libraries bring.
[[noreturn]] void StartOnSharedRuntime() {
  const auto device = launcher::ModuleFolder() / QUENDAR_DEVICE_FILE;
  std::fflush(stdout);
  execv(device.c_str(), startArgv);
  Fail(launcher::ExeBaseName(startArgv[0] ? startArgv[0] : ""),
       "cannot start \"" + device.string() + "\": " + std::strerror(errno), launcher::kExitFailed);
  _exit(launcher::kExitFailed);
}
constexpr void (*kToSharedRuntime)() = &StartOnSharedRuntime;
#else
constexpr void (*kToSharedRuntime)() = nullptr;
#endif

}  // namespace

int main(int argc, char** argv) {
  startArgv = argv;
  const std::string exe = launcher::ExeBaseName(argc > 0 ? argv[0] : "");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto module = launcher::ModuleFolder() / QUENDAR_MODULE_FILE;
  // A command for the program itself: it runs without a screen, loads the
  // program only when it needs it, and decides what to work on.
  if (launcher::IsProgramCommandLine(args)) {
    const int code = launcher::RunProgramTool(exe, args, module, kToSharedRuntime);
    // The command has stored and said everything; what the process holds
    // goes with it at once instead of being freed and unloaded piece by piece.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  launcher::Options options;
  std::string error;
  if (!launcher::ParseOptions(args, options, error)) return Fail(exe, error, launcher::kExitUsage);

  switch (options.mode) {
    case launcher::Mode::Help: {
      std::fputs(launcher::HelpText(exe).c_str(), stdout);
      // The program's own commands, in their words.
      std::fputs("\n", stdout);
      std::fflush(stdout);
      const std::string programHelp[] = {"--help"};
      return launcher::RunProgramTool(exe, programHelp, module, nullptr);
    }
    case launcher::Mode::Version: {
      std::string line;
      launcher::ProgramModule program;
      if (!program.Load(module, launcher::ProgramInstance(), error) ||
          !launcher::VersionLine(line, error))
        return Fail(exe, error, launcher::kExitFailed);
      std::printf("%s\n", line.c_str());
      return launcher::kExitOk;
    }
    case launcher::Mode::NewImage:
      if (!launcher::CreateImageFromOptions(options, error)) return Fail(exe, error, launcher::kExitFailed);
      std::printf("%s: created a %s image in %s\n", exe.c_str(), options.homeScreen.c_str(),
                  options.image.string().c_str());
      return launcher::kExitOk;
    case launcher::Mode::Run: break;
  }
#ifndef QUENDAR_SHOWS_THE_DEVICE
  // The screen needs Qt, and Qt the shared C++ runtime.
  StartOnSharedRuntime();
#endif

  const bool screenshot = !options.screenshot.empty() || !options.homeScreenshot.empty();
  if (!screenshot) {
    if (!launcher::HasDisplay())
      return Fail(exe, "no display to show the device on (DISPLAY and WAYLAND_DISPLAY are unset); run with "
                       "--screenshot FILE to get a picture of the screen instead",
                  launcher::kExitFailed);
    // Asked before anything is made: the toolkit ends the process on a
    // display it cannot open.
    std::string display;
    if (!launcher::DisplayAnswers(display)) return Fail(exe, "cannot open display " + display, launcher::kExitFailed);
  }
  // A picture needs no display: it is rendered off screen unless the user
  // chose a platform.
  if (screenshot && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The screen's module lives where the program's does.
  const auto screen = module.parent_path() / QUENDAR_SCREEN_FILE;
  if (!launcher::MountImageForRun(options, exe, error) || !launcher::InstallProgramFile(error)) {
    const int code = Fail(exe, error, launcher::kExitFailed);
    // A run that would have shown the device shows why it cannot.
    if (!screenshot) launcher::ShowWhereNoTerminal({exe, argv[0], module, screen}, exe + ": " + error);
    return code;
  }

  const launcher::ScreenRun run{exe, argv[0], &options, module};
  const int code = launcher::RunOnScreen(screen, run, error);
  if (!error.empty()) return Fail(exe, error, code);
  return code;
}
