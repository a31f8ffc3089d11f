#include "registry/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/new_files.h"
#include "registry/store_files.h"

namespace host::registry {

// Each change opens the lock file afresh: a descriptor shared with a forked
// child would share its lock too. A link or anything but a regular file in its
// place is refused. The generation is written in place, so a lock file with a
// second name (a hard link planted beside it) would let each change write over
// the start of some other file: a lock that is to be written must have one link.
std::filesystem::path LockPathFor(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  if (NameBeside(file, "", ".lock") == lock.filename().string()) return lock;
  // FNV-1a: a name that differs only past the cut gets a lock of its own.
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : file.filename().string()) hash = (hash ^ c) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return file.parent_path() / NameBeside(file, "", std::string("-") + hex + ".lock");
}

FileLock::FileLock(const std::filesystem::path& file, Mode mode) {
  const std::string path = LockPathFor(file).string();
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error_ = ERROR_ACCESS_DENIED;
    return;
  }
  int flags = mode == kExclusive ? O_RDWR | O_CREAT : mode == kExclusiveIfThere ? O_RDWR : O_RDONLY;
  fd_ = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = errno == ELOOP ? ERROR_ACCESS_DENIED : errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
    return;
  }
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || (mode == kExclusive && st.st_nlink != 1)) {
    error_ = ERROR_ACCESS_DENIED;
    return;
  }
  while (flock(fd_, mode == kShared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) {
      error_ = ERROR_LOCK_VIOLATION;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

uint64_t FileLock::Generation() const {
  char text[kDigits + 1] = {};
  ssize_t n = pread(fd_, text, kDigits, 0);
  uint64_t value = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Written in place at a fixed width, so the file never needs truncating.
LONG FileLock::SetGeneration(uint64_t value) {
  char text[kDigits + 1];
  for (int i = kDigits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  text[kDigits] = '\n';
  FileSizeSignalHeld held;
  ssize_t n = pwrite(fd_, text, sizeof text, 0);
  if (n == static_cast<ssize_t>(sizeof text)) return ERROR_SUCCESS;
  return ErrorFromErrno(n < 0 ? errno : ENOSPC);
}

// One byte after the generation's line: never part of a generation an older
// reader would parse.
LONG FileLock::MarkWriting(bool writing) {
  const char mark = writing ? 'w' : '\n';
  FileSizeSignalHeld held;
  ssize_t n = pwrite(fd_, &mark, 1, kDigits + 1);
  if (n == 1) return ERROR_SUCCESS;
  return ErrorFromErrno(n < 0 ? errno : ENOSPC);
}

bool FileLock::MayHaveLeftovers() const {
  char mark = 0;
  const ssize_t marked = pread(fd_, &mark, 1, kDigits + 1);
  if (marked == 1 && mark == 'w') return true;
  const uint64_t generation = Generation();
  // A new lock file is looked beside until a change has done so and left its
  // mark: a command that changes nothing keeps generation 0, and would
  // otherwise search the folder at every run.
  if (generation == 0) return marked != 1;
  return generation % 64 == 0;
}

}  // namespace host::registry
