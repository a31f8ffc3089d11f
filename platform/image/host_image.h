// The device image: one folder that is one emulated device.
//
//   device.ini     what the device reports about itself (version, screen)
//   registry.reg   the device registry (see registry/host_registry.h)
//   files/         what "\" is on the device
//
// One image is mounted at a time, process-wide. Mount, unmount and SetScreen
// run on the user-interface thread while no other thread uses the image.
#pragma once

#include <wintypes.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::image {

// The screens and densities an image may have: anything outside is far more
// likely a typing slip than a device of the era (and a huge screen would take
// gigabytes to draw). The launcher's command line takes the same ranges.
inline constexpr int kMinScreenSide = 120, kMaxScreenSide = 4096;
inline constexpr int kMinDpi = 48, kMaxDpi = 960;

// What the device reports. The defaults are a Windows Mobile 6 device:
// Windows CE 5.2 build 1236, VGA portrait at 192 dots per inch.
struct DeviceInfo {
  DWORD osMajor = 5, osMinor = 2, osBuild = 1236, platformId = 3;
  int screenWidth = 480, screenHeight = 640, dpi = 192;
};

// One entry of an image's file tree. `path` is an absolute device path in
// UTF-8 ("\Windows\calc.exe"); folders are made as needed for files.
struct FileEntry {
  std::string path;
  std::string contents;  // bytes of the file
  bool folder = false;   // an (empty) folder instead of a file
};

// What a new image starts with: its registry as .reg text (UTF-8 or ASCII,
// any line ends; written out in the registry editor's format) and its files.
struct Profile {
  std::string name;
  std::string registry;
  std::vector<FileEntry> files;
};

// Lays out a new image in dir (created if missing). Refuses a dir that is not
// empty, an image included, and a screen or density outside the limits above,
// and leaves it as it was. Every file is made new, never through a link. On failure returns
// false, sets error and removes what it made.
bool CreateImage(const std::filesystem::path& dir, const Profile& profile, const DeviceInfo& info,
                 std::string& error);

// True when dir holds a device.ini and a files/ folder (MountImage checks that
// they are a regular file and a folder of the image's own).
bool IsImage(const std::filesystem::path& dir);

// Makes dir the device: reads device.ini, checks files/ (a folder, not a link)
// and mounts the registry (which must exist). Any mounted image is unmounted first, so on
// failure none is mounted. On failure returns false, sets error and changes
// nothing in the image.
bool MountImage(const std::filesystem::path& dir, std::string& error);
void UnmountImage();
bool IsMounted();

// The mounted image's folder and its files/ folder (empty when none).
const std::filesystem::path& ImageDir();
const std::filesystem::path& FilesRoot();

// Of the mounted image (the defaults when none is mounted).
const DeviceInfo& Device();
// The screen turned or resized; not saved to device.ini.
void SetScreen(int width, int height);

// Reads and writes device.ini. ReadDeviceInfo reads only a regular file, not a
// link, and fails with an error naming the file and line on anything it does
// not understand or outside the limits above. WriteDeviceInfo writes a new file
// under a random name beside it and renames it over the old one.
bool ReadDeviceInfo(const std::filesystem::path& file, DeviceInfo& info, std::string& error);
bool WriteDeviceInfo(const std::filesystem::path& file, const DeviceInfo& info, std::string& error);

// Device path -> host path inside files/ of the mounted image.
// Only absolute device paths ("\Windows\calc.exe"; '/' also separates);
// elements match case-insensitively, as on the device, an exact match first.
// Never leads outside files/: no "." or "..", no link whose target lies
// outside. With mustExist the whole path must exist; otherwise its folder must,
// and a last element that matches nothing is kept as given. Returns 0 or a
// Win32 error: ERROR_INVALID_NAME (relative path, "..", a character names may
// not hold), ERROR_PATH_NOT_FOUND (a folder on the way is missing, or no image
// is mounted), ERROR_FILE_NOT_FOUND (the last element, with mustExist),
// ERROR_ACCESS_DENIED (a link leading out), ERROR_FILENAME_EXCED_RANGE.
DWORD ToHostPath(std::u16string_view devicePath, bool mustExist, std::filesystem::path& out);

}  // namespace host::image
