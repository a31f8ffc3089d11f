// One booted start of the emulated device, for bench_startup: the program's
// module in a host that exports the platform, as the real executable is.
//
//   bench_startup_device --child-home IMAGE     boot; a byte at the first painted home screen
//   bench_startup_device --child-dialog IMAGE   boot and start the program; a byte at its dialog
#include "host/launcher.h"
#include "qt/application.h"
#include "qt/qt_frontend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

namespace launcher = host::launcher;

void SignalFrame() {
  const char byte = 'f';
  if (write(STDOUT_FILENO, &byte, 1) != 1) std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  launcher::Options options;
  options.image = argv[2];
  std::string error;
  if (!launcher::MountImageForRun(options, "quendar", error) || !launcher::InstallProgramFile(error)) {
    std::fprintf(stderr, "bench_startup_device: %s\n", error.c_str());
    return 1;
  }
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  host::qt::Application app(qtArgc, qtArgv);
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  launcher::DeviceRun run;
  if (mode == "--child-home") {
    run.startProgram = false;
    frontEnd.EndAtHomeFrame(SignalFrame);
  } else {
    frontEnd.EndAtFirstFrame(SignalFrame);
  }
  return launcher::RunDevice(frontEnd, &frontEnd, launcher::ModuleProgram(QUENDAR_MODULE), run);
}
