// Reading a package file and applying it as one change of the registry.
#include <fcntl.h>
#include <sys/stat.h>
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

// Why a package file could not be read, from the errno of its open or read.
std::string Unreadable(int error) {
  switch (error) {
    case ENOENT: return "there is no such file";
    case ELOOP: return "a link, which is not followed";
    case EACCES: return "not a regular file, or not readable";
    case EFBIG: return "the package is larger than 1 MB";
    default: return std::string("cannot be read (") + std::strerror(error) + ")";
  }
}

// At most the cap and one read more: a larger file is refused, however
// large, without being held.
int ReadCapped(int fd, std::vector<uint8_t>& bytes) {
  struct stat st;
  if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxPackageBytes) return EFBIG;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (bytes.size() + static_cast<size_t>(n) > kMaxPackageBytes) return EFBIG;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// The registry's refusal in words, as the device's result box gives it.
std::string Refused(LONG result) {
  switch (result) {
    case ERROR_ACCESS_DENIED: return "the registry file may not be written";
    case ERROR_DISK_FULL: return "there is no room to write the registry file";
    case ERROR_WRITE_FAULT: return "the registry file could not be written";
    case ERROR_NO_UNICODE_TRANSLATION: return "a character the registry file's code page cannot hold";
    case ERROR_REGISTRY_CORRUPT: return "another program left the registry file malformed";
    case ERROR_LOCK_VIOLATION: return "the registry file's lock could not be taken";
    default: return "the registry refused the change";
  }
}

}  // namespace

bool ReadPackageFile(const std::filesystem::path& file, std::vector<Setting>& out, std::string& error) {
  out.clear();
  const int fd = image::OpenRegularFile(file, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    error = Unreadable(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  const int failed = ReadCapped(fd, bytes);
  close(fd);
  if (failed != 0) {
    error = Unreadable(failed);
    return false;
  }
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
  std::string text;
  if (const int failed = image::ReadRegularFile(file, text, kMaxPackageBytes)) {
    error = Unreadable(failed);
    return false;
  }
  std::vector<Setting> settings;
  if (!ReadPackage(std::vector<uint8_t>(text.begin(), text.end()), file.filename().string(), settings, error))
    return false;
  if (LONG result = Apply(settings)) {
    error = Refused(result);
    return false;
  }
  return true;
}

}  // namespace host::installer
