// The launcher's device: the image's home-screen data, the program's file on
// the image, how the program starts, and the boot.
#include "host/launcher.h"

#include "afx/host_afx.h"
#include "base/utf.h"
#include "filedialog/file_dialog.h"
#include "frontend/frontend.h"
#include "homescreen/host_homescreen.h"
#include "host/program_module.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "profiles.h"

#include <winuser.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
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

// Far more than any device's list of home screens.
constexpr size_t kMaxHomeScreenFileBytes = 1024 * 1024;

}  // namespace

std::string PrintableLine(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned c = static_cast<unsigned char>(text[i]);
    // The C1 controls (U+0080 to U+009F, in UTF-8 0xC2 and 0x80 to 0x9F)
    // steer a terminal as much as the C0 ones.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c1) c = static_cast<unsigned char>(text[++i]);
    if (c < 0x20 || c == 0x7F || c1) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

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
  homescreen::DeviceData data;
  std::string text, error;
  fs::path file;
  const DWORD found = image::ToHostPath(kHomeScreenFile, true, file);
  if (found == ERROR_FILE_NOT_FOUND || found == ERROR_PATH_NOT_FOUND) {
    text = LegacyHomeScreenFile();  // an image made before it had one
  } else if (found != 0) {
    error = found == ERROR_ACCESS_DENIED ? "a link leading out of the image" : "not a file of the image's own";
  } else if (int failed = image::ReadRegularFile(file, text, kMaxHomeScreenFileBytes)) {
    error = failed == EACCES || failed == ELOOP ? "not a regular file"
            : failed == ENOENT                  ? "a link leading out of the image"
                                                : std::strerror(failed);
  }
  const bool parsed = error.empty() && homescreen::ParseDeviceData(text, data, error);
  homescreen::DeviceData kinds;
  std::string unused;
  homescreen::ParseDeviceData(LegacyHomeScreenFile(), kinds, unused);
  if (!parsed) {
    const std::string name = file.empty() ? ToUtf8(kHomeScreenFile) : file.string();
    std::fprintf(stderr, "%s\n", PrintableLine(name + ": " + error + "; the device uses its kinds' own home screens").c_str());
    return kinds;
  }
  homescreen::TakeLooksLeftOut(kinds, data);
  return data;
}

bool InstallProgramFile(std::string& error) {
  fs::path existing;
  if (image::ToHostPath(kProgramDevicePath, true, existing) == 0) return true;
  // Each folder on the way as the image already spells it, else made; every
  // step through the image's own path check, so that a link leading out is
  // refused rather than written through.
  const std::u16string path = kProgramDevicePath;
  std::u16string device;
  fs::path host;
  auto fail = [&](const std::string& why) {
    error = "cannot place the program on the image: " + (host.empty() ? ToUtf8(device) : host.string()) + ": " + why;
    return false;
  };
  for (size_t at = 1; at <= path.size();) {
    size_t end = path.find(u'\\', at);
    if (end == std::u16string::npos) end = path.size();
    device += u"\\" + path.substr(at, end - at);
    at = end + 1;
    host.clear();
    if (DWORD refused = image::ToHostPath(device, false, host)) {
      return fail(refused == ERROR_ACCESS_DENIED ? "a link leading out of the image" : "not a folder of the image");
    }
    if (end == path.size()) break;
    if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return fail(std::strerror(errno));
    std::error_code ec;
    if (!fs::is_directory(host, ec)) return fail("not a folder");
  }
  const int fd = image::OpenRegularFile(host, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return fail(errno == EEXIST || errno == ELOOP ? "something else stands there" : std::strerror(errno));
  const std::string& bytes = ProgramFileEntry().contents;
  bool written = true;
  {
    image::FileSizeSignalHeld held;
    for (size_t done = 0; written && done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) done += static_cast<size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
  }
  const int writeError = errno;
  ::close(fd);
  if (!written) {
    ::unlink(host.c_str());
    return fail(std::strerror(writeError));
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
