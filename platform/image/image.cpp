#include "image/host_image.h"

#include "base/utf.h"
#include "image/host_files.h"
#include "image/image_internal.h"
#include "registry/host_registry.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::image {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDeviceIni = "device.ini";
constexpr const char* kRegistry = "registry.reg";
constexpr const char* kFiles = "files";
constexpr size_t kMaxDeviceIniBytes = 64 * 1024;

struct Mounted {
  bool mounted = false;
  fs::path dir;
  fs::path files;      // as given
  fs::path canonical;  // files/ with every link resolved, for containment checks
  DeviceInfo info;
};

Mounted& Current() {
  static Mounted* state = new Mounted;  // never destroyed: workers may still ask at exit
  return *state;
}

std::string Quote(const fs::path& p) { return "\"" + p.string() + "\""; }

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes bytes to the descriptor, flushes and closes it; false with errno.
bool WriteAndClose(int fd, const std::string& bytes) {
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = error;
  return ok;
}

std::string Failure(const fs::path& file, const char* what, int error) {
  return Quote(file) + ": " + what + ": " + std::strerror(error);
}

// A file of a new image: made new, so nothing planted under its name is written
// through or replaced.
bool WriteNewFile(const fs::path& file, const std::string& bytes, std::string& error) {
  const int fd = OpenRegularFile(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || !WriteAndClose(fd, bytes)) {
    error = Failure(file, "cannot write the file", errno);
    return false;
  }
  return true;
}

// The registry editor's own form: UTF-16LE with a byte-order mark and CRLF,
// or 8-bit for a "REGEDIT4" file.
std::string RegistryFileBytes(const std::string& text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') crlf += '\r';
    crlf += text[i];
  }
  if (crlf.rfind("REGEDIT4", 0) == 0) return crlf;
  const std::u16string wide = host::ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Device path of a profile entry -> path relative to files/.
bool RelativeOf(const std::string& devicePath, fs::path& out, std::string& error) {
  if (devicePath.empty() || (devicePath[0] != '\\' && devicePath[0] != '/')) {
    error = "profile entry \"" + devicePath + "\": not an absolute device path";
    return false;
  }
  out.clear();
  std::string element;
  auto flush = [&]() {
    if (element.empty()) return true;
    if (element == "." || element == "..") return false;
    out /= element;
    element.clear();
    return true;
  };
  for (size_t i = 1; i <= devicePath.size(); ++i) {
    if (i == devicePath.size() || devicePath[i] == '\\' || devicePath[i] == '/') {
      if (!flush()) {
        error = "profile entry \"" + devicePath + "\": \".\" and \"..\" are not device path elements";
        return false;
      }
    } else {
      element += devicePath[i];
    }
  }
  if (out.empty()) {
    error = "profile entry \"" + devicePath + "\": names no file";
    return false;
  }
  return true;
}

bool LayFiles(const fs::path& files, const Profile& profile, std::string& error) {
  for (const FileEntry& entry : profile.files) {
    fs::path relative;
    if (!RelativeOf(entry.path, relative, error)) return false;
    const fs::path target = files / relative;
    if (int failed = MakeFolders(files, entry.folder ? relative : relative.parent_path())) {
      error = Failure(target, "cannot make its folder", failed);
      return false;
    }
    if (!entry.folder && !WriteNewFile(target, entry.contents, error)) return false;
  }
  return true;
}

}  // namespace

// ---- creation ----

bool IsImage(const fs::path& dir) {
  // A device.ini or files/ of the wrong kind still marks an image: mounting it
  // says what is wrong with it.
  std::error_code ec;
  return fs::exists(fs::symlink_status(dir / kDeviceIni, ec)) && fs::is_directory(dir / kFiles, ec);
}

bool WithinLimits(const DeviceInfo& info) {
  auto in = [](int n, int low, int high) { return n >= low && n <= high; };
  return in(info.screenWidth, kMinScreenSide, kMaxScreenSide) && in(info.screenHeight, kMinScreenSide, kMaxScreenSide) &&
         in(info.dpi, kMinDpi, kMaxDpi);
}

bool CreateImage(const fs::path& dir, const Profile& profile, const DeviceInfo& info, std::string& error) {
  if (!WithinLimits(info)) {
    error = Quote(dir) + ": a screen of " + std::to_string(info.screenWidth) + "x" + std::to_string(info.screenHeight) +
            " at " + std::to_string(info.dpi) + " dpi is outside what a device can be";
    return false;
  }
  std::error_code ec;
  const bool existed = fs::exists(dir, ec);
  if (existed) {
    if (!fs::is_directory(dir, ec)) {
      error = Quote(dir) + ": not a folder";
      return false;
    }
    if (!fs::is_empty(dir, ec) || ec) {
      error = Quote(dir) + (IsImage(dir) ? ": already a device image" : ": not empty and not a device image");
      return false;
    }
  } else if (!fs::create_directories(dir, ec)) {
    error = Quote(dir) + ": cannot create the folder: " + ec.message();
    return false;
  }
  // device.ini comes last, so that a half-made folder never passes as an image.
  const bool made = fs::create_directory(dir / kFiles, ec) && LayFiles(dir / kFiles, profile, error) &&
                    WriteNewFile(dir / kRegistry, RegistryFileBytes(profile.registry), error) &&
                    WriteDeviceInfo(dir / kDeviceIni, info, error);
  if (made) return true;
  if (ec && error.empty()) error = Quote(dir / kFiles) + ": " + ec.message();
  // Take back what this call made.
  std::error_code ignored;
  if (existed) {
    for (const auto& entry : fs::directory_iterator(dir, ignored)) fs::remove_all(entry.path(), ignored);
  } else {
    fs::remove_all(dir, ignored);
  }
  return false;
}

// ---- device.ini ----

namespace {

bool ParseNumber(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The whole of a fixed-name file of the image; only a regular file, never read
// through a link.
bool ReadImageFile(const fs::path& file, std::string& bytes, std::string& error) {
  const int fd = OpenRegularFile(file, O_RDONLY);
  if (fd < 0) {
    const int failed = errno;
    struct stat st;
    const bool regular = ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (failed == ELOOP) error = Quote(file) + ": a link, not a file of the image's own";
    else if (failed == EACCES && !regular) error = Quote(file) + ": not a regular file";
    else if (failed == ENOENT) error = Quote(file) + ": cannot read the file (an image needs its " + file.filename().string() + ")";
    else error = Failure(file, "cannot read the file", failed);
    return false;
  }
  bytes.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Failure(file, "cannot read the file", errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kMaxDeviceIniBytes) {
      error = Quote(file) + ": larger than a device.ini can be";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace

bool ReadDeviceInfo(const fs::path& file, DeviceInfo& info, std::string& error) {
  std::string bytes;
  if (!ReadImageFile(file, bytes, error)) return false;
  std::istringstream in(bytes);
  DeviceInfo read;
  struct Key {
    const char* name;
    DWORD* dword;
    int* number;
    long long min, max;
  } keys[] = {
      {"OSMajor", &read.osMajor, nullptr, 0, 0xFFFFFFFFLL},
      {"OSMinor", &read.osMinor, nullptr, 0, 0xFFFFFFFFLL},
      {"OSBuild", &read.osBuild, nullptr, 0, 0xFFFFFFFFLL},
      {"PlatformId", &read.platformId, nullptr, 0, 0xFFFFFFFFLL},
      {"ScreenWidth", nullptr, &read.screenWidth, kMinScreenSide, kMaxScreenSide},
      {"ScreenHeight", nullptr, &read.screenHeight, kMinScreenSide, kMaxScreenSide},
      {"DPI", nullptr, &read.dpi, kMinDpi, kMaxDpi},
  };
  bool inDevice = false, sawSection = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = Quote(file) + " line " + std::to_string(number) + ": ";
    line = Trimmed(line);
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = Trimmed(line.substr(3));
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') {
        error = where + "expected a section name in brackets";
        return false;
      }
      inDevice = line == "[Device]";
      sawSection = sawSection || inDevice;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      error = where + "expected key=value";
      return false;
    }
    if (!inDevice) continue;  // other sections are for other readers
    const std::string name = Trimmed(line.substr(0, eq));
    const std::string value = Trimmed(line.substr(eq + 1));
    Key* key = nullptr;
    for (Key& k : keys) {
      if (name == k.name) key = &k;
    }
    if (!key) {
      error = where + "unknown key \"" + name + "\"";
      return false;
    }
    long long n = 0;
    if (!ParseNumber(value, n) || n < key->min || n > key->max) {
      error = where + "expected a number from " + std::to_string(key->min) + " to " + std::to_string(key->max) +
              " for " + name;
      return false;
    }
    if (key->dword) *key->dword = static_cast<DWORD>(n);
    else *key->number = static_cast<int>(n);
  }
  if (!sawSection) {
    error = Quote(file) + ": expected a [Device] section";
    return false;
  }
  info = read;
  return true;
}

bool WriteDeviceInfo(const fs::path& file, const DeviceInfo& info, std::string& error) {
  std::ostringstream out;
  out << "; What the emulated device reports about itself.\n"
      << "[Device]\n"
      << "OSMajor=" << info.osMajor << "\n"
      << "OSMinor=" << info.osMinor << "\n"
      << "OSBuild=" << info.osBuild << "\n"
      << "PlatformId=" << info.platformId << "\n"
      << "ScreenWidth=" << info.screenWidth << "\n"
      << "ScreenHeight=" << info.screenHeight << "\n"
      << "DPI=" << info.dpi << "\n";
  // Written beside it under a new random name and renamed over it: a link
  // planted under any name is neither written through nor followed.
  if (const int failed = ReplaceFile(file, out.str())) {
    error = Failure(file, "cannot write the file", failed);
    return false;
  }
  return true;
}

// ---- mounting ----

bool MountImage(const fs::path& dir, std::string& error) {
  // Whatever the outcome, the image mounted before is gone: a failed mount
  // never leaves the device half on one image and half on another.
  UnmountImage();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = Quote(dir) + ": no such folder";
    return false;
  }
  DeviceInfo info;
  if (!ReadDeviceInfo(dir / kDeviceIni, info, error)) return false;
  const fs::path files = dir / kFiles;
  if (fs::is_symlink(fs::symlink_status(files, ec))) {
    error = Quote(files) + ": a link; the device's files must be inside its image";
    return false;
  }
  if (!fs::is_directory(files, ec)) {
    error = Quote(files) + ": an image needs its files/ folder";
    return false;
  }
  const fs::path canonical = fs::canonical(files, ec);
  if (ec) {
    error = Quote(files) + ": " + ec.message();
    return false;
  }
  // The registry is the image's own file too: a link in its place would have
  // the device read another file, wherever it lies.
  struct stat registry;
  if (::lstat((dir / kRegistry).c_str(), &registry) == 0 && S_ISLNK(registry.st_mode)) {
    error = Quote(dir / kRegistry) + ": a link, not a file of the image's own";
    return false;
  }
  if (!host::registry::Mount(dir / kRegistry, false, error)) return false;
  Mounted& m = Current();
  m.dir = dir;
  m.files = files;
  m.canonical = canonical;
  m.info = info;
  m.mounted = true;
  return true;
}

void UnmountImage() {
  Mounted& m = Current();
  if (!m.mounted) return;
  host::registry::Unmount();
  m = Mounted();
}

bool IsMounted() { return Current().mounted; }
const fs::path& ImageDir() { return Current().dir; }
const fs::path& FilesRoot() { return Current().files; }
const DeviceInfo& Device() { return Current().info; }

void SetScreen(int width, int height) {
  Current().info.screenWidth = width;
  Current().info.screenHeight = height;
}

namespace internal {
const fs::path* CanonicalRoot() {
  const Mounted& m = Current();
  return m.mounted ? &m.canonical : nullptr;
}
}  // namespace internal

}  // namespace host::image
