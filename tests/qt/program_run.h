// Runs of the whole program on the Qt device screen: the application, a
// fresh device image, and the run to its end under a driver.
#pragma once

#include "driver.h"

#include "host/launcher.h"
#include "qt/application.h"

#include <filesystem>
#include <string>

namespace qttest {

host::qt::Application& App();
// A new image of that home screen in a fresh folder.
std::filesystem::path MakeImage(const std::string& homeScreen);
void Mount(const std::filesystem::path& image);
// The program's resources registered for as long as it lives, and gone
// again after, so that the next test in this process registers its own.
class ProgramResources {
 public:
  ProgramResources();
  ~ProgramResources();
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;
};

// The linked program as the device starts it: afresh each time, as the
// device loads its module anew, and leaving nothing of its state behind (a
// restart's unwind too). Counts its starts in `starts` when given.
host::launcher::ProgramStart FreshProgram(int* starts = nullptr);

// Runs the program on the mounted image until it ends; the driver's steps
// must all have run. The program's exit code.
int RunToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver);

// Runs the device from its boot to its home screen, without starting the
// program, until the driver's steps close the window; they must all have run
// and the run end as the emulator's does.
void RunHomeScreenToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver);

}  // namespace qttest
