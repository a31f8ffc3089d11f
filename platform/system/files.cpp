// The device's file services over the mounted image.
#include <windows.h>

#include "base/utf.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "system/system_internal.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host::system;
namespace fs = std::filesystem;

namespace {

// Resolves a device path or sets the last error.
bool Resolve(LPCWSTR path, bool mustExist, fs::path& out) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (DWORD error = host::image::ToHostPath(path, mustExist, out)) {
    SetLastError(error);
    return false;
  }
  return true;
}

bool IsRoot(const fs::path& host) {
  std::error_code ec;
  return fs::equivalent(host, host::image::FilesRoot(), ec);
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// The name a new entry gets: the last element as the caller wrote it.
fs::path WithGivenName(const fs::path& resolved, LPCWSTR devicePath) {
  const std::u16string_view path(devicePath);
  const size_t slash = path.find_last_of(u"\\/");
  return resolved.parent_path() / host::ToUtf8(path.substr(slash + 1));
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool CopyBytes(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

struct File : Object {
  int fd = -1;
  bool canRead = false, canWrite = false;
  ~File() override {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
  fs::path host;
  if (!Resolve(fileName, true, host)) return INVALID_FILE_ATTRIBUTES;
  WIN32_FIND_DATAW data;
  if (!Describe(host, data)) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return data.dwFileAttributes;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  fs::path host;
  if (!Resolve(pathName, false, host)) return FALSE;
  if (::mkdir(host.c_str(), 0777) != 0) return Fail(ErrnoToWin32(errno));
  SyncFolder(host.parent_path());
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  fs::path host;
  if (!Resolve(pathName, true, host)) return FALSE;
  if (IsRoot(host)) return Fail(ERROR_ACCESS_DENIED);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(host, ec))) return Fail(ERROR_DIRECTORY);
  if (::rmdir(host.c_str()) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
  fs::path host;
  if (!Resolve(fileName, true, host)) return FALSE;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return Fail(ErrnoToWin32(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && ReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) return Fail(ErrnoToWin32(errno));
  SyncFolder(host.parent_path());
  return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
  fs::path from, to;
  if (!Resolve(existingFileName, true, from) || !Resolve(newFileName, false, to)) return FALSE;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
    // The same entry under another spelling: only its case changes.
    if (!fs::equivalent(from, to, ec)) return Fail(ERROR_ALREADY_EXISTS);
    to = WithGivenName(to, newFileName);
  }
  if (IsRoot(from)) return Fail(ERROR_ACCESS_DENIED);
  if (::rename(from.c_str(), to.c_str()) != 0) return Fail(ErrnoToWin32(errno));
  SyncFolder(to.parent_path());
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  fs::path from, to;
  if (!Resolve(existingFileName, true, from) || !Resolve(newFileName, false, to)) return FALSE;
  if (!host::image::FollowInsideLink(from, from)) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  // Any entry of that name exists, a dangling link included.
  if (failIfExists && ::lstat(to.c_str(), &st) == 0) return Fail(ERROR_FILE_EXISTS);
  if (::stat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || ReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
    std::error_code ec;
    if (fs::equivalent(from, to, ec)) return Fail(ERROR_SHARING_VIOLATION);
  }
  const int in = host::image::OpenRegularFile(from, O_RDONLY);
  if (in < 0) return Fail(ErrnoToWin32(errno == ELOOP ? EACCES : errno));
  // Into a new temporary file beside the target, then renamed over it, so that
  // a failed copy leaves the target as it was.
  fs::path temporary;
  const int out = host::image::CreateNewFile(to.parent_path(), ".copy~", temporary);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return Fail(ErrnoToWin32(error));
  }
  const bool copied = CopyBytes(in, out) && ::fstat(in, &st) == 0 && ::fchmod(out, st.st_mode & 07777) == 0 &&
                      ::fsync(out) == 0;
  int error = copied ? 0 : (errno != 0 ? errno : EIO);
  ::close(in);
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Fail(ErrnoToWin32(error));
  }
  SyncFolder(to.parent_path());
  return TRUE;
}

// Windows CE: the destination must exist; it is replaced by the source in one
// step and the source name is gone.
BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source) {
  fs::path to, from;
  if (!Resolve(destination, true, to) || !Resolve(source, true, from)) return FALSE;
  struct stat toStat, fromStat;
  if (::stat(to.c_str(), &toStat) != 0 || ::stat(from.c_str(), &fromStat) != 0) return Fail(ErrnoToWin32(errno));
  if (S_ISDIR(toStat.st_mode) || S_ISDIR(fromStat.st_mode) || ReadOnly(toStat)) return Fail(ERROR_ACCESS_DENIED);
  if (toStat.st_ino == fromStat.st_ino && toStat.st_dev == fromStat.st_dev) return Fail(ERROR_SHARING_VIOLATION);
  if (::rename(from.c_str(), to.c_str()) != 0) return Fail(ErrnoToWin32(errno));
  SyncFolder(to.parent_path());
  if (from.parent_path() != to.parent_path()) SyncFolder(from.parent_path());
  return TRUE;
}

// ---- handles ----

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  // Sharing is not enforced: one program runs on the emulated device.
  fs::path host;
  if (!Resolve(fileName, false, host)) return INVALID_HANDLE_VALUE;
  const bool read = desiredAccess & GENERIC_READ;
  const bool write = desiredAccess & GENERIC_WRITE;
  int flags = read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  // A link inside the image opens the file at its end; nothing is ever made
  // through a link, nor opened through one.
  struct stat st;
  bool exists = ::lstat(host.c_str(), &st) == 0;
  const bool link = exists && S_ISLNK(st.st_mode);
  if (link) {
    exists = host::image::FollowInsideLink(host, host) && ::lstat(host.c_str(), &st) == 0;
    if (!exists && creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING)
      return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  }
  switch (creationDisposition) {
    case CREATE_NEW:
      if (exists) return SetLastError(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:
      if (!exists) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
      break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
      if (!exists) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
      flags |= O_TRUNC;
      break;
    default:
      return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  }
  // A folder, a FIFO or a device is no file to open.
  if (exists && !S_ISREG(st.st_mode)) return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  // Read-only by mode, so that it holds for root too.
  if (exists && ReadOnly(st) && (write || (flags & O_TRUNC)))
    return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  auto file = std::make_shared<File>();
  bool created = false;
  file->fd = host::image::OpenRegularFile(host, flags, mode, &created);
  if (file->fd < 0) {
    const int error = errno;
    if (error == EEXIST) return SetLastError(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
    return SetLastError(ErrnoToWin32(error == ELOOP ? EACCES : error)), INVALID_HANDLE_VALUE;
  }
  file->canRead = read;
  file->canWrite = write;
  // Opening what was there already reports it, on success too.
  SetLastError(!created && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : 0);
  return AddHandle(file);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
  auto file = std::dynamic_pointer_cast<File>(FindHandle(handle));
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (bytesRead) *bytesRead = 0;
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < bytesToRead) {
    const ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, bytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(ERROR_READ_FAULT);
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID) {
  auto file = std::dynamic_pointer_cast<File>(FindHandle(handle));
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (bytesWritten) *bytesWritten = 0;
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < bytesToWrite) {
    const ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, bytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (bytesWritten) *bytesWritten = done;
      return Fail(ErrnoToWin32(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
  auto file = std::dynamic_pointer_cast<File>(FindHandle(handle));
  struct stat st;
  if (!file || ::fstat(file->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(0);  // INVALID_FILE_SIZE can be a real low half
  return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  auto file = std::dynamic_pointer_cast<File>(FindHandle(handle));
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                     : moveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit offset.
  const int64_t offset = distanceHigh
                             ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                    static_cast<uint32_t>(distance))
                             : distance;
  const off_t at = ::lseek(file->fd, offset, whence);
  if (at < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
  SetLastError(0);
  return static_cast<DWORD>(at);
}

BOOL FlushFileBuffers(HANDLE handle) {
  auto file = std::dynamic_pointer_cast<File>(FindHandle(handle));
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (::fsync(file->fd) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  // Search handles close with FindClose only, as on the device.
  if (!std::dynamic_pointer_cast<File>(FindHandle(object))) return Fail(ERROR_INVALID_HANDLE);
  RemoveHandle(object);
  return TRUE;
}
