#include "tests/support/images.h"

#include "tests/support/scratch.h"
#include "profiles/profiles.h"

#include <gtest/gtest.h>

namespace test_support {

std::filesystem::path MakeImageIn(const std::filesystem::path& dir, const std::string& homeScreen,
                                  const host::image::DeviceInfo& info) {
  const host::image::Profile* profile = FindProfile(homeScreen);
  EXPECT_NE(profile, nullptr) << homeScreen;
  std::string error;
  if (profile) {
    EXPECT_TRUE(host::image::CreateImage(dir, *profile, info, error)) << error;
  }
  return dir;
}

std::filesystem::path MakeImage(const std::string& homeScreen, const host::image::DeviceInfo& info,
                                const std::string& name) {
  return MakeImageIn(Scratch(name), homeScreen, info);
}

}  // namespace test_support
