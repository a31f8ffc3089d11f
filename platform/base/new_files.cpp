#include "base/new_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomChars = 12;
constexpr char kMark[] = ".tmp-";

std::mt19937_64& Generator() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

std::string RandomPart() {
  std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string part(kRandomChars, 'x');
  for (char& c : part) c = kAlphabet[pick(Generator())];
  return part;
}

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// The longest name the folder takes, in bytes.
size_t NameMax(const fs::path& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : 255;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string NameBeside(const fs::path& file, std::string_view lead, std::string_view trail, size_t reserve) {
  std::string name = file.filename().string();
  const size_t around = lead.size() + trail.size() + reserve;
  const size_t max = NameMax(FolderOf(file));
  const size_t room = max > around ? max - around : 0;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return std::string(lead) + name + std::string(trail);
}

std::string NewFilePrefixFor(const fs::path& file) { return NameBeside(file, ".", kMark, kRandomChars); }

// A sweeper may lock a new file in the moment between its making and its
// locking here and take it for a dead writer's: then the name no longer
// leads to it, and another is made.
int CreateNewFile(const fs::path& folder, std::string_view prefix, fs::path& made, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / (std::string(prefix) + RandomPart());
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return -1;
      continue;
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // A file system without locks has no sweeper that could take it either.
    const bool taken = locked != 0 && errno == EWOULDBLOCK;
    struct stat mine, named;
    if (!taken && ::fstat(fd, &mine) == 0 && ::lstat(candidate.c_str(), &named) == 0 && SameFile(mine, named)) {
      made = candidate;
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

bool IsNewFileName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomChars || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void RemoveStaleNewFiles(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path();
    if (!IsNewFileName(candidate.filename().string(), prefix)) continue;
    struct stat named;
    if (::lstat(candidate.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, still;
    // Held by nobody, and still what the name leads to: a writer renames its
    // file away only while holding it.
    if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(candidate.c_str(), &still) == 0 && SameFile(still, opened))
      ::unlink(candidate.c_str());
    ::close(fd);
  }
}

void SeedNewFileNames(uint64_t seed) { Generator().seed(seed); }

}  // namespace host
