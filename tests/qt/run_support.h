// What the whole runs on the Qt device screen share: the one application,
// images made and mounted, a run to its end.
#pragma once

#include "driver.h"

#include "host/launcher.h"
#include "qt/application.h"
#include "resources/module_resources.h"

#include <gtest/gtest.h>

namespace qttest {

inline host::qt::Application& App() {
  static int argc = 1;
  static char name[] = "quendar";
  static char* argv[] = {name, nullptr};
  static auto* app = new host::qt::Application(argc, argv);
  return *app;
}

inline std::filesystem::path MakeImage(const std::string& homeScreen) {
  host::launcher::Options options;
  options.mode = host::launcher::Mode::NewImage;
  options.image = FreshDir(homeScreen);
  options.homeScreen = homeScreen;
  std::string error;
  EXPECT_TRUE(host::launcher::CreateImageFromOptions(options, error)) << error;
  return options.image;
}

inline void Mount(const std::filesystem::path& image) {
  host::launcher::Options options;
  options.image = image;
  std::string error;
  ASSERT_TRUE(host::launcher::MountImageForRun(options, "quendar", error)) << error;
}

// Runs the program on the mounted image until it ends; the driver's steps
// must all have run.
inline int RunToEnd(host::qt::QtFrontEnd& frontEnd, Driver& driver) {
  std::string error;
  EXPECT_TRUE(host::launcher::RegisterProgramResources({g_moduleResources, g_moduleResourcesSize}, error)) << error;
  driver.Start();
  int code = host::launcher::RunProgram("quendar", frontEnd, &frontEnd);
  EXPECT_EQ(driver.failure(), "");
  EXPECT_TRUE(driver.allDone());
  return code;
}

}  // namespace qttest
