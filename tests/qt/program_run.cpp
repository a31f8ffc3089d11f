#include "program_run.h"

#include "host/launcher.h"
#include "resources/module_resources.h"

#include <gtest/gtest.h>

namespace qttest {

using host::launcher::Options;

host::qt::Application& App() {
  static int argc = 1;
  static char name[] = "quendar";
  static char* argv[] = {name, nullptr};
  static auto* app = new host::qt::Application(argc, argv);
  return *app;
}

std::filesystem::path MakeImage(const std::string& homeScreen) {
  Options options;
  options.mode = host::launcher::Mode::NewImage;
  options.image = FreshDir(homeScreen);
  options.homeScreen = homeScreen;
  std::string error;
  EXPECT_TRUE(host::launcher::CreateImageFromOptions(options, error)) << error;
  return options.image;
}

void Mount(const std::filesystem::path& image) {
  Options options;
  options.image = image;
  std::string error;
  ASSERT_TRUE(host::launcher::MountImageForRun(options, "quendar", error)) << error;
}

int RunToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver) {
  std::string error;
  EXPECT_TRUE(host::launcher::RegisterProgramResources({g_moduleResources, g_moduleResourcesSize}, error)) << error;
  driver.Start();
  int code = host::launcher::RunProgram("quendar", frontEnd, &frontEnd);
  EXPECT_EQ(driver.failure(), "");
  EXPECT_TRUE(driver.allDone());
  return code;
}

}  // namespace qttest
