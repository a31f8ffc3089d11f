// `softkeys set` with a text the registry file cannot hold (a REGEDIT4 file is
// in Windows-1252, which has no omega): the command fails with the reason, and
// whichever of the two texts it is, the file stays byte for byte as it was;
// the other text, a key made for it and a companion are not stored either.
#include <gtest/gtest.h>

#include <fstream>

#include "run_support.h"

namespace cli_test {
namespace {

// The image's registry rewritten as the older editor keeps it.
void MakeRegedit4(const fs::path& file) {
  const std::string utf16 = Bytes(file);
  ASSERT_EQ(utf16.substr(0, 2), "\xFF\xFE");
  std::string text;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
    ASSERT_EQ(utf16[i + 1], 0) << "not ASCII at " << i;
    text += utf16[i];
  }
  const std::string header = "Windows Registry Editor Version 5.00";
  ASSERT_EQ(text.compare(0, header.size(), header), 0);
  text.replace(0, header.size(), "REGEDIT4");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(RefusedText, ASetOfATextTheFileCannotHoldLeavesTheFileByteForByte) {
  const std::string omega = "\xCE\xA9";
  for (const char* homeScreen : {"today", "touchflo", "touchflo3d"}) {
    for (const bool labelRefused : {true, false}) {
      SCOPED_TRACE(std::string(homeScreen) + (labelRefused ? ": the label" : ": the target"));
      const fs::path image = NewImage(Scratch(homeScreen) / "image", homeScreen);
      MakeRegedit4(image / "registry.reg");
      const std::string before = Bytes(image / "registry.reg");
      Result set = Quendar({"softkeys", "set", "right", "--label", labelRefused ? omega : "ok", "--target",
                            labelRefused ? "\\Windows\\ok.exe" : "\\Windows\\" + omega + ".exe", "--image",
                            image.string()});
      EXPECT_EQ(set.code, 1);
      EXPECT_EQ(set.err, "Failed to remap right softkey. (a character the file's code page cannot hold)\n");
      EXPECT_EQ(Bytes(image / "registry.reg"), before);
    }
  }
}

}  // namespace
}  // namespace cli_test
