// Device images for tests, made from the device profiles in a scratch folder
// of the running test.
#pragma once

#include "image/host_image.h"

#include <filesystem>
#include <string>

namespace test_support {

// A new image of the profile `homeScreen` ("today", "touchflo", "touchflo3d")
// in `dir`, which must be new or empty. Not mounted. A failure is the test's.
std::filesystem::path MakeImageIn(const std::filesystem::path& dir, const std::string& homeScreen,
                                  const host::image::DeviceInfo& info = {});
// The same in the test's fresh scratch folder `name`.
std::filesystem::path MakeImage(const std::string& homeScreen, const host::image::DeviceInfo& info = {},
                                const std::string& name = "image");

}  // namespace test_support
