// The launcher's device: the image's home-screen data, the program's file on
// the image, how the program starts, and the boot.
#include "host/launcher.h"

#include "afx/host_afx.h"
#include "base/utf.h"
#include "filedialog/file_dialog.h"
#include "frontend/frontend.h"
#include "homescreen/host_homescreen.h"
#include "host/program_module.h"
#include "image/host_image.h"
#include "profiles.h"

#include <winuser.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace host::launcher {
namespace fs = std::filesystem;

namespace {

// What the program leaves in the queue dies with its process: a quit it
// posted must not end the home screen's loop.
void ForgetProgramQuit() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

int ExitCodeOf(int result) { return result < 0 ? kExitFailed : result; }

}  // namespace

std::u16string ProgramName() {
  std::u16string name = kProgramDevicePath;
  name = name.substr(name.rfind(u'\\') + 1);
  return name.substr(0, name.rfind(u'.'));
}

ProgramStart LinkedProgram() {
  return [](const std::u16string& commandLine) {
    const int result = afx::RunApplication(ProgramInstance(), ProgramName(), commandLine);
    ForgetProgramQuit();
    return ExitCodeOf(result);
  };
}

ProgramStart ModuleProgram(const fs::path& module) {
  return [module](const std::u16string& commandLine) {
    int result = kExitFailed;
    {
      ProgramModule loaded;
      std::string error;
      if (!loaded.Load(module, ProgramInstance(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailed;
      }
      result = ExitCodeOf(afx::RunApplication(ProgramInstance(), ProgramName(), commandLine));
    }  // unloaded here, or on the way out of a restart
    ForgetProgramQuit();
    return result;
  };
}

fs::path ModuleFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path exeDir = ec ? fs::current_path() : self.parent_path();
  // The build tree has no such folder beside its executable.
  const fs::path installed = (exeDir / HOST_MODULE_DIR).lexically_normal();
  return fs::is_directory(installed, ec) ? installed : exeDir;
}

homescreen::DeviceData DeviceDataOfImage() {
  fs::path file;
  std::string text;
  const bool own = image::ToHostPath(kHomeScreenFile, true, file) == 0;
  if (own) {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    text = LegacyHomeScreenFile();
  }
  homescreen::DeviceData data;
  std::string error;
  if (!homescreen::ParseDeviceData(text, data, error)) {
    std::fprintf(stderr, "%s: %s; the device uses its kinds' own home screens\n", file.string().c_str(),
                 error.c_str());
    homescreen::ParseDeviceData(LegacyHomeScreenFile(), data, error);
  }
  return data;
}

bool InstallProgramFile(std::string& error) {
  fs::path existing;
  if (image::ToHostPath(kProgramDevicePath, true, existing) == 0) return true;
  // Each folder on the way as the image already spells it, else made.
  const std::u16string path = kProgramDevicePath;
  fs::path host = image::FilesRoot();
  std::u16string device;
  size_t at = 1;
  while (at <= path.size()) {
    size_t end = path.find(u'\\', at);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string element = path.substr(at, end - at);
    device += u"\\" + element;
    at = end + 1;
    fs::path found;
    host = image::ToHostPath(device, true, found) == 0 ? found : host / ToUtf8(element);
    if (end == path.size()) break;
    std::error_code ec;
    fs::create_directory(host, ec);
    if (ec) {
      error = "cannot place the program on the image: " + host.string() + ": " + ec.message();
      return false;
    }
  }
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << ProgramFileEntry().contents;
  if (!out.flush()) {
    error = "cannot place the program on the image: " + host.string();
    return false;
  }
  return true;
}

int RunDevice(FrontEnd& frontEnd, FileDialogPresenter* presenter, const ProgramStart& start, const DeviceRun& run) {
  SetFrontEnd(&frontEnd);
  SetFileDialogPresenter(presenter);
  bool startFailed = false;
  homescreen::SetProgram(kProgramDevicePath, [&](const std::u16string& arguments) {
    if (start(arguments) == kExitFailed && !startFailed) startFailed = true;
  });
  homescreen::BootOptions boot;
  boot.data = DeviceDataOfImage;
  if (run.startProgram) boot.atBoot = [] { homescreen::Open(kProgramDevicePath); };
  boot.homeShown = run.homeShown;
  homescreen::RunDevice(boot);
  homescreen::SetProgram({}, nullptr);
  SetFileDialogPresenter(nullptr);
  SetFrontEnd(nullptr);
  image::UnmountImage();
  return startFailed ? kExitFailed : kExitOk;
}

}  // namespace host::launcher
