#include "host/launcher.h"

#include "afx/host_afx.h"
#include "base/utf.h"
#include "filedialog/file_dialog.h"
#include "frontend/frontend.h"
#include "image/host_image.h"
#include "profiles.h"
#include "resources/host_resources.h"
#include "restart/host_restart.h"
#include "system/host_clock.h"

#include <winuser.h>

#include <cstdio>
#include <system_error>

namespace host::launcher {
namespace fs = std::filesystem;

namespace {

// Where a device loader would map the first executable module.
HINSTANCE const kProgramInstance = reinterpret_cast<HINSTANCE>(0x00010000);

constexpr WORD kVersionType = 16;  // RT_VERSION

std::string Quote(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string Names() {
  std::string names;
  for (std::string_view n : ProfileNames()) names += (names.empty() ? "" : ", ") + std::string(n);
  return names;
}

bool IsEmptyFolder(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && fs::is_empty(dir, ec) && !ec;
}

}  // namespace

std::string ExeBaseName(std::string_view argv0) {
  std::string name = fs::path(argv0).filename().string();
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "program" : name;
}

HINSTANCE ProgramInstance() { return kProgramInstance; }

bool RegisterProgramResources(std::span<const BYTE> res, std::string& error) {
  std::string why;
  if (!resources::RegisterModule(kProgramInstance, res, why)) {
    error = "the program's resources are damaged: " + why;
    return false;
  }
  return true;
}

bool VersionLine(std::string& out, std::string& error) {
  auto bytes = resources::Find(kProgramInstance, resources::ResId{true, kVersionType, {}},
                               resources::ResId{true, 1, {}});
  resources::VersionInfo info;
  std::string why;
  if (!bytes) {
    error = "the program has no version resource";
    return false;
  }
  if (!resources::ParseVersionInfo(*bytes, info, why)) {
    error = "the program's version resource is damaged: " + why;
    return false;
  }
  std::string product;
  for (const auto& [key, value] : info.strings)
    if (key == u"ProductName") product = ToUtf8(value);
  if (product.empty()) {
    error = "the program's version resource names no product";
    return false;
  }
  // Three numbers, as a release names itself; the fourth only when it counts.
  const WORD* v = info.productVersion;
  out = product + " " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]);
  if (v[3] != 0) out += "." + std::to_string(v[3]);
  return true;
}

bool CreateImageFromOptions(const Options& options, std::string& error) {
  const image::Profile* profile = FindProfile(options.homeScreen);
  if (!profile) {
    error = "unknown home screen '" + options.homeScreen + "' (choose " + Names() + ")";
    return false;
  }
  image::DeviceInfo info;
  if (options.osMajor) info.osMajor = *options.osMajor;
  if (options.osMinor) info.osMinor = *options.osMinor;
  if (options.screenWidth) info.screenWidth = *options.screenWidth;
  if (options.screenHeight) info.screenHeight = *options.screenHeight;
  if (options.dpi) info.dpi = *options.dpi;
  return image::CreateImage(options.image, *profile, info, error);
}

bool MountImageForRun(const Options& options, std::string_view exeName, std::string& error) {
  fs::path dir = options.image;
  if (dir.empty()) {
    dir = DefaultImageDir(exeName, error);
    if (dir.empty()) return false;
    std::error_code ec;
    if (!fs::exists(dir, ec) || IsEmptyFolder(dir)) {
      fs::create_directories(dir.parent_path(), ec);
      const image::Profile* profile = FindProfile(ProfileNames().front());
      if (!image::CreateImage(dir, *profile, image::DeviceInfo{}, error)) return false;
    }
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = Quote(dir) + (fs::exists(dir, ec) ? ": not a folder" : ": no such folder");
    return false;
  }
  if (!image::IsImage(dir)) {
    error = Quote(dir) + ": not a device image (it needs device.ini and files/; make one with --new-image)";
    return false;
  }
  return image::MountImage(dir, error);
}

int RunProgram(std::string_view exeName, FrontEnd& frontEnd, FileDialogPresenter* presenter,
               const std::u16string& commandLine) {
  SetFrontEnd(&frontEnd);
  SetFileDialogPresenter(presenter);
  int code = kExitOk;
  const std::u16string name = ToUtf16(std::string(exeName));
  // A restart ends the program from wherever it asked, as on the device; the
  // front end has already said so. A restart is a clean end.
  restart::RunUntilRestart([&] {
    int result = afx::RunApplication(kProgramInstance, name, commandLine);
    code = result < 0 ? kExitFailed : result;
  });
  clock::Shutdown();
  SetFileDialogPresenter(nullptr);
  SetFrontEnd(nullptr);
  image::UnmountImage();
  return code;
}

}  // namespace host::launcher

namespace host::launcher {

bool IsProgramCommandLine(std::span<const std::string> args) { return !args.empty() && args.front().rfind('-', 0) != 0; }

}  // namespace host::launcher
