// A whole emulated device for the program's tests: an image made from one of
// the device profiles in a temporary folder, mounted, with AppState back at its
// load values before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/app_state_support.h"
#include "tests/support/images.h"
#include "tests/support/scratch.h"
#include "image/host_image.h"
#include "registry/host_registry.h"
#include "profiles.h"


class DeviceFixture : public ::testing::Test {
 protected:
  // Makes and mounts an image of `profile`; call once at the start of a test.
  void MakeDevice(const char* profile, host::image::DeviceInfo info = {}) {
    root_ = test_support::Scratch("device");
    image_ = test_support::MakeImageIn(root_ / "image", profile, info);
    std::string error;
    ASSERT_TRUE(host::image::MountImage(image_, error)) << error;
    ResetAppState();
  }

  void TearDown() override {
    host::registry::FailMutation(0);
    host::image::UnmountImage();
    if (!root_.empty()) std::filesystem::remove_all(root_);
    ResetAppState();
  }

  // The host file behind a device path of the mounted image.
  std::filesystem::path HostPath(const char16_t* devicePath) {
    std::filesystem::path out;
    EXPECT_EQ(host::image::ToHostPath(devicePath, false, out), 0u) << host::ToUtf8(devicePath);
    return out;
  }

  std::filesystem::path root_;
  std::filesystem::path image_;
};
