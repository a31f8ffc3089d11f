#include "cli/failure_reason.h"

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "base/utf.h"

namespace cli {
namespace {

std::u16string Host(int error) { return host::ToUtf16(std::strerror(error)); }

std::filesystem::path Folder(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The registry maps several host causes onto one Win32 result; the file and
// its file system say which of them it was.
std::u16string AccessDenied(const std::filesystem::path& file) {
  struct statvfs fs;
  if (::statvfs(Folder(file).c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return Host(EROFS);
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return u"the file is read-only";
  // Each change takes the lock kept beside the file, which must be a file of
  // its own.
  std::filesystem::path lock = file;
  lock += ".lock";
  if (::lstat(lock.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1))
    return u"its lock file is a link or no regular file";
  return Host(EACCES);
}

// A file system without room for another copy of the file is full; one with
// room refused it by the process's file-size limit, when one is set.
std::u16string DiskFull(const std::filesystem::path& file) {
  struct statvfs fs;
  struct stat st;
  struct rlimit limit;
  const bool room = ::statvfs(Folder(file).c_str(), &fs) == 0 && ::stat(file.c_str(), &st) == 0 &&
                    static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >
                        static_cast<unsigned long long>(st.st_size) + 64 * 1024;
  if (room && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return Host(EFBIG);
  return Host(ENOSPC);
}

}  // namespace

std::u16string WriteFailureReason(LONG error, const std::filesystem::path& file) {
  switch (error) {
    case ERROR_SUCCESS: return {};
    case ERROR_ACCESS_DENIED: return AccessDenied(file);
    case ERROR_DISK_FULL: return DiskFull(file);
    case ERROR_FILE_NOT_FOUND: return u"nothing there to change";
    case ERROR_PATH_NOT_FOUND: return u"no such folder";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return u"a file of that name is in the way";
    case ERROR_LOCK_VIOLATION: return u"the file's lock could not be taken";
    case ERROR_REGISTRY_CORRUPT: return u"another program left the file malformed";
    case ERROR_NO_UNICODE_TRANSLATION: return u"a character the file's code page cannot hold";
    case ERROR_NOT_SUPPORTED: return u"the desktop registry editor stops importing the file before where this change would go";
    case ERROR_WRITE_FAULT: return Host(EIO);
    case ERROR_FILENAME_EXCED_RANGE: return Host(ENAMETOOLONG);
    case ERROR_TOO_MANY_OPEN_FILES: return Host(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY: return Host(ENOMEM);
    default: return u"error " + host::ToUtf16(std::to_string(error));
  }
}

}  // namespace cli
