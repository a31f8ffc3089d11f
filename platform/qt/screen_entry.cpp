// The screen module's entry: the Qt application, the device screen, and the
// device's run on it with the program's module.
#include "host/launcher.h"
#include "host/screen_module.h"
#include "qt/application.h"
#include "qt/qt_frontend.h"
#include "system/host_clock.h"

namespace launcher = host::launcher;

extern "C" __attribute__((visibility("default"))) int QuendarRunScreen(const launcher::ScreenRun& run,
                                                                       std::string& error) {
  const launcher::Options& options = *run.options;
  const bool screenshot = !options.screenshot.empty() || !options.homeScreenshot.empty();
  int qtArgc = 1;
  char* qtArgv[] = {run.argv0, nullptr};
  host::qt::Application app(qtArgc, qtArgv);
  QApplication::setApplicationName(QString::fromStdString(run.exeName));
  // The desktop entry of that name: a window manager takes its icon from it.
  QGuiApplication::setDesktopFileName(QString::fromStdString(run.exeName));
  host::qt::QtFrontEnd frontEnd;
  if (options.zoom) frontEnd.SetZoom(*options.zoom);
  launcher::DeviceRun device;
  if (!options.homeScreenshot.empty()) {
    frontEnd.SetHomeScreenshot(options.homeScreenshot);
    device.startProgram = false;
  } else if (screenshot) {
    frontEnd.SetScreenshot(options.screenshot);
  } else {
    frontEnd.Show();
  }

  const int code = launcher::RunDevice(frontEnd, &frontEnd, launcher::ModuleProgram(run.programModule), device);
  // No worker asleep on the device clock wakes into a process that is ending.
  host::clock::Shutdown();
  if (screenshot && !frontEnd.screenshotTaken()) {
    const char* what = options.homeScreenshot.empty() ? "the program ended before its dialog was shown; no screenshot"
                                                      : "the device ended before its home screen was shown; no screenshot";
    error = frontEnd.screenshotError().empty() ? what : frontEnd.screenshotError();
    return launcher::kExitFailed;
  }
  // The run stopped at a box instead of the dialog: say what it said.
  if (screenshot && !frontEnd.firstBoxText().empty()) {
    error = QString::fromStdU16String(frontEnd.firstBoxText()).toStdString();
    return launcher::kExitFailed;
  }
  return code;
}
