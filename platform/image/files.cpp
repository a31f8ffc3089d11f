#include "image/host_files.h"

#include "image/image_internal.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::image {

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int Refuse(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int OpenRegularFile(const fs::path& file, int flags, mode_t mode, bool* created) {
  if (created) *created = false;
  // Non-blocking while it is unknown what the name is: opening a FIFO would
  // otherwise wait for its other end.
  const int base = (flags & O_ACCMODE) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const bool create = flags & O_CREAT;
  int fd = -1;
  bool made = false;
  if (create && (flags & O_EXCL)) {
    fd = ::open(file.c_str(), base | O_CREAT | O_EXCL, mode);
    made = fd >= 0;
  } else {
    // Open what is there, else make it new; a name that appears in between is
    // opened on the next round.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      fd = ::open(file.c_str(), base);
      if (fd >= 0 || errno != ENOENT || !create) break;
      fd = ::open(file.c_str(), base | O_CREAT | O_EXCL, mode);
      made = fd >= 0;
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    // A write-only open reports EISDIR for a folder and ENXIO for a FIFO
    // nobody reads: both are names that are not regular files.
    if (errno == EISDIR || errno == ENXIO) errno = EACCES;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
  if (!S_ISREG(st.st_mode)) return Refuse(fd, EACCES);
  if ((flags & O_TRUNC) && !made && ::ftruncate(fd, 0) != 0) return Refuse(fd, errno);
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
  if (created) *created = made;
  return fd;
}

int ReadRegularFile(const fs::path& file, std::string& bytes, size_t limit) {
  fs::path end;
  if (!FollowInsideLink(file, end)) return ENOENT;
  const int fd = OpenRegularFile(end, O_RDONLY);
  if (fd < 0) return errno;
  std::string read;
  char buffer[16 * 1024];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n > 0 && read.size() + static_cast<size_t>(n) > limit) error = EFBIG;
    if (n <= 0 || error) break;
    read.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (error == 0) bytes = std::move(read);
  return error;
}

int ReplaceFile(const fs::path& file, std::string_view bytes) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  struct stat old;
  const bool existed = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const std::string prefix = NewFilePrefixFor(file);
  RemoveStaleNewFiles(folder, prefix);
  fs::path temporary;
  const int fd = CreateNewFile(folder, prefix, temporary, 0666);
  if (fd < 0) return errno;
  int error = 0;
  {
    FileSizeSignalHeld held;
    if ((existed && ::fchmod(fd, old.st_mode & 07777) != 0) || !WriteAll(fd, bytes) || ::fsync(fd) != 0)
      error = errno;
  }
  // Renamed while still held, so that no other writer's sweep takes it first.
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  ::close(fd);
  if (error != 0) return error;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

bool FollowInsideLink(const fs::path& host, fs::path& end) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(host, ec))) {
    end = host;
    return !ec;
  }
  const fs::path* root = internal::CanonicalRoot();
  const fs::path resolved = fs::canonical(host, ec);
  if (ec || !root || !internal::Within(*root, resolved)) return false;
  end = resolved;
  return true;
}

int MakeFolders(const fs::path& base, const fs::path& relative) {
  fs::path at = base;
  for (const fs::path& element : relative) {
    at /= element;
    if (::mkdir(at.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return errno;
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

}  // namespace host::image
