// Reading a package file and applying it as one change of the registry.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/utf.h"
#include "image/host_files.h"
#include "installer/installer_internal.h"
#include "winreg.h"

namespace host::installer {
namespace {

// Room for the cabinet's own headers around a document at its limit.
constexpr size_t kMaxPackageBytes = kMaxDocumentBytes + 64 * 1024;

std::u16string Joined(const std::vector<std::u16string>& names) {
  std::u16string path;
  for (const std::u16string& name : names) path += (path.empty() ? u"" : u"\\") + name;
  return path;
}

LONG ApplyOne(const Setting& s) {
  const std::u16string path = Joined(s.key);
  switch (s.kind) {
    case Setting::kSet: {
      HKEY key = nullptr;
      DWORD disposition = 0;
      if (LONG error = RegCreateKeyExW(s.root, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, &disposition)) return error;
      LONG result = RegSetValueExW(key, s.name.c_str(), 0, s.type, s.data.data(), static_cast<DWORD>(s.data.size()));
      RegCloseKey(key);
      return result;
    }
    case Setting::kRemoveValue: {
      HKEY key = nullptr;
      LONG result = RegOpenKeyExW(s.root, path.c_str(), 0, 0, &key);
      if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // gone already
      if (result != ERROR_SUCCESS) return result;
      result = RegDeleteValueW(key, s.name.c_str());
      RegCloseKey(key);
      return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    case Setting::kRemoveKey: {
      LONG result = RegDeleteKeyW(s.root, path.c_str());
      return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

bool ReadPackageFile(const std::filesystem::path& file, std::vector<Setting>& out, std::string& error) {
  out.clear();
  int fd = image::OpenRegularFile(file, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENOENT  ? "there is no such file"
            : errno == ELOOP ? "a link, which is not followed"
            : errno == EACCES ? "not a regular file, or not readable"
                             : std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read (") + std::strerror(errno) + ")";
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > kMaxPackageBytes) {
      close(fd);
      error = "the package is larger than 1 MB";
      return false;
    }
  }
  close(fd);
  return ReadPackage(bytes, file.filename().string(), out, error);
}

LONG Apply(const std::vector<Setting>& settings) {
  registry::BeginChange();
  for (const Setting& s : settings) {
    if (LONG error = ApplyOne(s)) {
      registry::DiscardChange();
      return error;
    }
  }
  return registry::EndChange();
}

std::u16string ResultText(std::u16string_view fileName, bool succeeded) {
  return u"Installation of " + std::u16string(fileName) + (succeeded ? u" was successful." : u" was unsuccessful.");
}

bool InstallFile(const std::filesystem::path& file, std::string& error) {
  std::vector<Setting> settings;
  if (!ReadPackageFile(file, settings, error)) return false;
  if (LONG result = Apply(settings)) {
    error = "the registry refused the change (error " + std::to_string(result) + ")";
    return false;
  }
  return true;
}

}  // namespace host::installer
