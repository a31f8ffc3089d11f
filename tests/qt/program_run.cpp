/*
 * Sets up and drives whole in-process runs for the Qt tests. App comes first, since Qt needs its
 * application object before widgets; an image is then made and mounted, and the module resources
 * are registered for the length of the run. The run functions start the driver before the blocking
 * call that its steps must end, then check that it reported no failure and finished its steps.
 */
#include "program_run.h"

#include "host/launcher.h"
#include "resources/host_resources.h"
#include "resources/module_resources.h"

#include "tests/support/app_state_support.h"
#include "tests/support/images.h"

#include <gtest/gtest.h>

namespace qttest {

using host::launcher::Options;

host::qt::Application& App() {
  static int argc = 1;
  static char name[] = "quendar";
  static char* argv[] = {name, nullptr};
  // Never deleted, so it outlives each test; argc and argv are static because Qt keeps referring
  // to them.
  static auto* app = new host::qt::Application(argc, argv);
  return *app;
}

std::filesystem::path MakeImage(const std::string& homeScreen) { return test_support::MakeImage(homeScreen, {}, homeScreen); }

void Mount(const std::filesystem::path& image) {
  Options options;
  options.image = image;
  std::string error;
  // A fatal failure returns only from Mount, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  ASSERT_TRUE(host::launcher::MountImageForRun(options, "quendar", error)) << error;
}

ProgramResources::ProgramResources() {
  std::string error;
  EXPECT_TRUE(host::launcher::RegisterProgramResources({g_moduleResources, g_moduleResourcesSize}, error)) << error;
}

ProgramResources::~ProgramResources() { host::resources::UnregisterModule(host::launcher::ProgramInstance()); }

host::launcher::ProgramStart FreshProgram(int* starts) {
  // Holds the bare pointer, so the caller's counter must outlive the returned function.
  return [starts](const std::u16string& arguments) {
    if (starts) ++*starts;
    struct Fresh {
      Fresh() { ResetAppState(); }
      ~Fresh() { ResetAppState(); }
    } fresh;
    return host::launcher::LinkedProgram()(arguments);
  };
}

int RunToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver) {
  ProgramResources resources;
  driver.Start();
  // Afresh, as the device loads the program anew, and nothing of it left for
  // the next test.
  ResetAppState();
  int code = host::launcher::RunProgram("quendar", frontEnd, &frontEnd);
  ResetAppState();
  EXPECT_EQ(driver.failure(), "");
  EXPECT_TRUE(driver.allDone());
  return code;
}

void RunHomeScreenToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver) {
  driver.Start();
  frontEnd.Show();
  host::launcher::DeviceRun run;
  run.startProgram = false;
  EXPECT_EQ(host::launcher::RunDevice(frontEnd, &frontEnd, FreshProgram(), run), host::launcher::kExitOk);
  EXPECT_EQ(driver.failure(), "");
  EXPECT_TRUE(driver.allDone());
}

}  // namespace qttest
