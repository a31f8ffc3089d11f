#include "image/host_files.h"

#include "image/image_internal.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::image {

namespace fs = std::filesystem;

namespace {

std::string RandomPart() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string part(10, 'x');
  for (char& c : part) c = kAlphabet[pick(generator)];
  return part;
}

bool Within(const fs::path& root, const fs::path& p) {
  auto q = p.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++q) {
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

int Refuse(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int CreateNewFile(const fs::path& folder, std::string_view prefix, fs::path& made, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / (std::string(prefix) + RandomPart());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      made = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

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

bool FollowInsideLink(const fs::path& host, fs::path& end) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(host, ec))) {
    end = host;
    return !ec;
  }
  const fs::path* root = internal::CanonicalRoot();
  const fs::path resolved = fs::canonical(host, ec);
  if (ec || !root || !Within(*root, resolved)) return false;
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
