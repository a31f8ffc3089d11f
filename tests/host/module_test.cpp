// The program as the device loads it: its module, loaded for each start and
// gone at its end, in an executable that exports the platform as the real
// one does.
#include "tests/support/images.h"
#include "host/launcher.h"
#include "host/program_module.h"

#include "filedialog/scripted_file_dialogs.h"
#include "frontend/scripted_frontend.h"
#include "image/host_image.h"
#include "profiles.h"
#include "windows/host_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace launcher = host::launcher;

const fs::path kModule = QUENDAR_MODULE;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_support::MakeImage("today");
    std::string error;
    ASSERT_TRUE(host::image::MountImage(dir_, error)) << error;
  }
  void TearDown() override {
    host::windows::Reset();
    host::image::UnmountImage();
    fs::remove_all(dir_);
  }

  static HWND Dialog() { return host::windows::ActiveWindow(); }
  static void Click(int id) { ASSERT_TRUE(host::windows::Click(GetDlgItem(Dialog(), id))); }

  fs::path dir_;
  host::ScriptedFrontEnd frontEnd;
  host::ScriptedFileDialogs fileDialogs;
};

// What one run remembers (the save dialog's folder) is gone at the next
// start, as in a new process; the module is unmapped after each run.
TEST_F(ModuleTest, EveryStartIsANewRunOfTheProgram) {
  constexpr int kAdd = 1014;
  frontEnd.Then([&] {
    fileDialogs.Type(u"\\My Documents\\", u"First");
    Click(kAdd);
    ASSERT_TRUE(host::windows::PressCaptionOk());
  });
  frontEnd.Then([&] {
    fileDialogs.Cancel();
    Click(kAdd);
    ASSERT_TRUE(host::windows::PressCaptionOk());
  });
  const launcher::ProgramStart start = launcher::ModuleProgram(kModule);
  ASSERT_FALSE(launcher::ProgramModule::IsMapped(kModule));
  EXPECT_EQ(start(u""), launcher::kExitOk);
  EXPECT_FALSE(launcher::ProgramModule::IsMapped(kModule)) << "the module stayed loaded";
  EXPECT_EQ(start(u""), launcher::kExitOk);
  EXPECT_FALSE(launcher::ProgramModule::IsMapped(kModule));
  EXPECT_EQ(frontEnd.StepsRun(), 2u);

  const auto& calls = fileDialogs.calls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_TRUE(calls[0].accepted);
  EXPECT_EQ(calls[0].result, u"\\My Documents\\First.lnk");
  ASSERT_TRUE(calls[0].initialDir && calls[1].initialDir);
  EXPECT_NE(*calls[0].initialDir, u"\\My Documents\\");
  EXPECT_EQ(*calls[1].initialDir, *calls[0].initialDir);
  // The class library names the application after the module's device file.
  ASSERT_EQ(frontEnd.Boxes().size(), 1u);
  EXPECT_EQ(frontEnd.Boxes()[0].text, u"Shortcut Added successfully");
  EXPECT_EQ(frontEnd.Boxes()[0].caption, u"Quendar");
}

TEST_F(ModuleTest, AMissingModuleFailsTheStartWithoutAWindow) {
  EXPECT_EQ(launcher::ModuleProgram(dir_ / "none.so")(u""), launcher::kExitFailed);
  EXPECT_TRUE(host::windows::TopLevelWindows().empty());
  launcher::ProgramModule module;
  std::string error;
  EXPECT_FALSE(module.Load(dir_ / "none.so", launcher::ProgramInstance(), error));
  EXPECT_NE(error.find("none.so"), std::string::npos) << error;
}

}  // namespace
