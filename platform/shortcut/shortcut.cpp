// SHCreateShortcut and the reader of shortcut files.
#include <shellapi_ce.h>

#include "base/utf.h"
#include "base/new_files.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "shortcut/host_shortcut.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

namespace host::shortcut {

namespace {

namespace fs = std::filesystem;

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined
// stand for the C1 control of the same value, as the device's conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t DecodeByte(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

std::optional<char> EncodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

DWORD ErrnoToWin32(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_WRITE_FAULT;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

constexpr char kTemporaryPrefix[] = ".shortcut-";

// Writes the whole file beside its place and links it in, so that no reader
// ever sees half a shortcut and an existing file is never replaced. What
// writers ended midway left in the folder goes first: files of the exact form
// of this writer's temporary files that no writer holds any longer.
DWORD CreateShortcutFile(const fs::path& file, const std::string& bytes) {
  fs::path folder = file.parent_path();
  host::RemoveStaleNewFiles(folder, kTemporaryPrefix);
  fs::path temp;
  int fd = host::CreateNewFile(folder, kTemporaryPrefix, temp, 0644);
  if (fd < 0) return ErrnoToWin32(errno);
  bool written = ::fchmod(fd, 0644) == 0;
  {
    host::image::FileSizeSignalHeld held;
    written = written && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  }
  DWORD result = written ? 0 : ErrnoToWin32(errno);
  // Linked in and unlinked while still held, so that no other writer's sweep
  // takes it first.
  if (result == 0 && ::link(temp.c_str(), file.c_str()) != 0) result = ErrnoToWin32(errno);
  ::unlink(temp.c_str());
  ::close(fd);
  if (result == 0) SyncFolder(folder);
  return result;
}

std::function<void(std::u16string_view)>& AfterCreateHook() {
  static auto* hook = new std::function<void(std::u16string_view)>;
  return *hook;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

std::optional<std::string> EncodeShortcut(std::u16string_view target) {
  std::string bytes = std::to_string(target.size()) + "#";
  for (char16_t c : target) {
    std::optional<char> byte = EncodeChar(c);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

void AfterCreate(std::function<void(std::u16string_view devicePath)> after) { AfterCreateHook() = std::move(after); }

DWORD ReadShortcut(std::u16string_view devicePath, std::u16string& target) {
  fs::path file;
  if (DWORD error = host::image::ToHostPath(devicePath, true, file)) return error;
  if (!host::image::FollowInsideLink(file, file)) return ERROR_FILE_NOT_FOUND;
  // Only a regular file: a folder or a FIFO is refused at once, never waited on.
  const int fd = host::image::OpenRegularFile(file, O_RDONLY);
  if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);

  size_t hash = 0;
  size_t count = 0;
  while (hash < bytes.size() && bytes[hash] >= '0' && bytes[hash] <= '9') {
    count = count * 10 + static_cast<size_t>(bytes[hash] - '0');
    if (count > bytes.size()) return ERROR_BAD_FORMAT;
    ++hash;
  }
  if (hash == 0 || hash >= bytes.size() || bytes[hash] != '#') return ERROR_BAD_FORMAT;
  if (bytes.size() - hash - 1 < count) return ERROR_BAD_FORMAT;
  std::u16string text;
  for (size_t i = 0; i < count; ++i) text.push_back(DecodeByte(static_cast<unsigned char>(bytes[hash + 1 + i])));
  target = std::move(text);
  return 0;
}

}  // namespace host::shortcut

BOOL SHCreateShortcut(LPTSTR shortcutPath, LPTSTR target) {
  namespace fs = std::filesystem;
  using namespace host::shortcut;
  // The device raises an access violation for a null pointer; here it is a plain failure.
  if (!shortcutPath || !target) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view targetText(target);
  if (targetText.empty() || targetText.size() >= kTargetBufferSize) return Fail(ERROR_INVALID_PARAMETER);
  std::optional<std::string> bytes = EncodeShortcut(targetText);
  if (!bytes) return Fail(ERROR_NO_UNICODE_TRANSLATION);

  std::u16string_view path(shortcutPath);
  if (path.empty() || path.back() == u'\\') return Fail(ERROR_INVALID_NAME);
  fs::path file;
  // The device never replaces a shortcut, nor anything else of that name in any case.
  if (host::image::ToHostPath(path, true, file) == 0) return Fail(ERROR_FILE_EXISTS);
  if (DWORD error = host::image::ToHostPath(path, false, file)) return Fail(error);
  std::error_code error;
  if (fs::exists(fs::symlink_status(file, error))) return Fail(ERROR_FILE_EXISTS);
  fs::path folder = file.parent_path();
  fs::file_status folderStatus = fs::status(folder, error);
  if (error || !fs::is_directory(folderStatus)) return Fail(ERROR_PATH_NOT_FOUND);
  // A folder without write permission bits is read-only, also for root.
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((folderStatus.permissions() & kWrite) == fs::perms::none) return Fail(ERROR_ACCESS_DENIED);

  if (DWORD result = CreateShortcutFile(file, *bytes)) return Fail(result);
  if (AfterCreateHook()) AfterCreateHook()(path);
  return TRUE;
}
