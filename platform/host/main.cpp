// The executable: the command line, the device image, the Qt device screen,
// the device's run with the program's module, and a clean end.
#include "host/launcher.h"
#include "host/options.h"
#include "host/program_module.h"
#include "qt/application.h"
#include "qt/qt_frontend.h"
#include "system/host_clock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace launcher = host::launcher;

namespace {

int Fail(const std::string& exe, const std::string& error, int code) {
  std::fprintf(stderr, "%s: %s\n", exe.c_str(), launcher::PrintableLine(error).c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string exe = launcher::ExeBaseName(argc > 0 ? argv[0] : "");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // A command for the program itself: it runs without a screen and decides
  // what to work on.
  // The program's module is loaded for it as for any start.
  const auto module = launcher::ModuleBesideExecutable(QUENDAR_MODULE_FILE);
  if (launcher::IsProgramCommandLine(args)) {
    std::string error;
    launcher::ProgramModule program;
    if (!program.Load(module, launcher::ProgramInstance(), error)) return Fail(exe, error, launcher::kExitFailed);
    return launcher::RunCommandLine(exe, args);
  }
  launcher::Options options;
  std::string error;
  if (!launcher::ParseOptions(args, options, error)) return Fail(exe, error, launcher::kExitUsage);

  switch (options.mode) {
    case launcher::Mode::Help: {
      std::fputs(launcher::HelpText(exe).c_str(), stdout);
      // The program's own commands, in its words.
      launcher::ProgramModule program;
      if (!program.Load(module, launcher::ProgramInstance(), error)) return Fail(exe, error, launcher::kExitFailed);
      std::fputs("\n", stdout);
      std::fflush(stdout);
      const std::string programHelp[] = {"--help"};
      return launcher::RunCommandLine(exe, programHelp);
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

  const bool screenshot = !options.screenshot.empty() || !options.homeScreenshot.empty();
  if (!screenshot && !launcher::HasDisplay())
    return Fail(exe, "no display to show the device on (DISPLAY and WAYLAND_DISPLAY are unset); run with "
                     "--screenshot FILE to get a picture of the screen instead",
                launcher::kExitFailed);
  // A picture needs no display: it is rendered off screen unless the user
  // chose a platform.
  if (screenshot && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  if (!launcher::MountImageForRun(options, exe, error) || !launcher::InstallProgramFile(error))
    return Fail(exe, error, launcher::kExitFailed);

  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  host::qt::Application app(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromStdString(exe));
  host::qt::QtFrontEnd frontEnd;
  if (options.zoom) frontEnd.SetZoom(*options.zoom);
  launcher::DeviceRun run;
  if (!options.homeScreenshot.empty()) {
    frontEnd.SetHomeScreenshot(options.homeScreenshot);
    run.startProgram = false;
  } else if (screenshot) {
    frontEnd.SetScreenshot(options.screenshot);
  } else {
    frontEnd.Show();
  }

  int code = launcher::RunDevice(frontEnd, &frontEnd, launcher::ModuleProgram(module), run);
  // No worker asleep on the device clock wakes into a process that is ending.
  host::clock::Shutdown();
  if (screenshot && !frontEnd.screenshotTaken()) {
    const char* what = options.homeScreenshot.empty() ? "the program ended before its dialog was shown; no screenshot"
                                                      : "the device ended before its home screen was shown; no screenshot";
    return Fail(exe, frontEnd.screenshotError().empty() ? what : frontEnd.screenshotError(), launcher::kExitFailed);
  }
  // The run stopped at a box instead of the dialog: say what it said.
  if (screenshot && !frontEnd.firstBoxText().empty())
    return Fail(exe, QString::fromStdU16String(frontEnd.firstBoxText()).toStdString(), launcher::kExitFailed);
  return code;
}
