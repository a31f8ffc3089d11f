#include "registry/store_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

namespace host::registry {

LONG ErrorFromErrno(int error, LONG otherwise) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return otherwise;
  }
}

std::string ErrorText(LONG error) {
  switch (error) {
    case ERROR_DISK_FULL: return std::strerror(ENOSPC);
    case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::strerror(ENOENT);
    case ERROR_FILENAME_EXCED_RANGE: return std::strerror(ENAMETOOLONG);
    case ERROR_TOO_MANY_OPEN_FILES: return std::strerror(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY: return std::strerror(ENOMEM);
    case ERROR_LOCK_VIOLATION: return "its lock could not be taken";
    case ERROR_REGISTRY_IO_FAILED: return "it could not be read";
    case ERROR_WRITE_FAULT: return std::strerror(EIO);
    default: return "error " + std::to_string(error);
  }
}

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;

uint64_t Rotate(uint64_t v, int bits) { return v << bits | v >> (64 - bits); }

uint64_t Word(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace

// Four lanes of multiply and rotate over 32-byte blocks, mixed at the end:
// several gigabytes a second, so that checking a file costs less than reading it.
void ContentHash::Block(const unsigned char* block) {
  for (int i = 0; i < 4; ++i) lanes_[i] = Rotate(lanes_[i] + Word(block + 8 * i) * kPrime2, 31) * kPrime1;
}

void ContentHash::Add(const char* data, size_t size) {
  auto p = reinterpret_cast<const unsigned char*>(data);
  total_ += size;
  if (pendingSize_ > 0) {
    size_t take = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    size -= take;
    if (pendingSize_ < sizeof pending_) return;
    Block(pending_);
    pendingSize_ = 0;
  }
  for (; size >= sizeof pending_; p += sizeof pending_, size -= sizeof pending_) Block(p);
  std::memcpy(pending_, p, size);
  pendingSize_ = size;
}

uint64_t ContentHash::Value() const {
  uint64_t h = total_ * kPrime1;
  for (uint64_t lane : lanes_) h = Rotate(h ^ lane, 27) * kPrime1 + kPrime2;
  for (size_t i = 0; i < pendingSize_; ++i) h = Rotate(h ^ (pending_[i] * kPrime2), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  return h;
}

ReadFailure ReadFile(const std::filesystem::path& file, std::shared_ptr<SourceBytes>& bytes, struct stat& st,
                     int& errorNumber) {
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return errno == ENOENT ? ReadFailure::Missing : ReadFailure::Io;
  }
  ReadFailure failure = ReadFailure::None;
  if (fstat(fd, &st) != 0) {
    errorNumber = errno;
    failure = ReadFailure::Io;
  } else if (!S_ISREG(st.st_mode)) {
    failure = ReadFailure::NotRegular;
  } else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    failure = ReadFailure::TooLarge;
  }
  if (failure != ReadFailure::None) {
    close(fd);
    return failure;
  }
  bytes = std::make_shared<SourceBytes>(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errorNumber = n < 0 ? errno : EIO;
      close(fd);
      return ReadFailure::Io;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return ReadFailure::None;
}

namespace {

// Reads the file a piece at a time, each handed to `take` with its offset, so
// that checking a large file holds no second copy of it. False when it cannot
// be read whole as a regular file, or when `take` says there is no need to
// read on.
bool ReadPieces(const std::filesystem::path& file, struct stat& st,
                const std::function<bool(const char* piece, size_t size, uint64_t at)>& take) {
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return false;
  }
  // A piece the cache hands over quickly, and few enough reads.
  std::unique_ptr<char[]> piece(new char[1 << 20]);
  uint64_t done = 0;
  for (;;) {
    ssize_t n = read(fd, piece.get(), 1 << 20);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !take(piece.get(), static_cast<size_t>(n), done))) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  close(fd);
  return done == static_cast<uint64_t>(st.st_size);  // else changed while read: read it again whole
}

}  // namespace

bool HashFile(const std::filesystem::path& file, struct stat& st, uint64_t& hash) {
  ContentHash content;
  if (!ReadPieces(file, st, [&](const char* piece, size_t size, uint64_t) {
        content.Add(piece, size);
        return true;
      })) {
    return false;
  }
  hash = content.Value();
  return true;
}

bool FileHolds(const std::filesystem::path& file, struct stat& st, const SourceBytes& bytes) {
  return ReadPieces(file, st,
                    [&](const char* piece, size_t size, uint64_t at) {
                      return at + size <= bytes.size() && std::memcmp(piece, bytes.data() + at, size) == 0;
                    }) &&
         static_cast<uint64_t>(st.st_size) == bytes.size();
}

namespace {

// Hands the serialized bytes straight to a file, hashing them on the way;
// `error` is the errno of a failed write.
struct FileSink final : SerializeSink {
  FileSink(int fd, bool hashing) : fd(fd), hashing(hashing) {}
  bool Write(const char* data, size_t size) override {
    if (hashing) hash.Add(data, size);
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }
  int fd;
  bool hashing;
  int error = 0;
  ContentHash hash;
};

LONG Fail(Temporary& temp, int error) {
  DiscardTemporary(temp);
  return ErrorFromErrno(error);
}

// A new file under a fresh random name beside `file`, with the mode and owner
// of `like`.
LONG CreateTemporary(const std::filesystem::path& file, const struct stat* like, Temporary& out) {
  out = Temporary();
  out.owner = getpid();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  out.fd = CreateNewFile(folder, NewFilePrefixFor(file), out.path, 0666);
  if (out.fd < 0) return ErrorFromErrno(errno);
  if (like != nullptr) {
    // Another owner is kept when this process may give it (root); otherwise
    // the file becomes this user's, as any editor's save would make it.
    if (fchown(out.fd, like->st_uid, like->st_gid) != 0 && errno != EPERM) return Fail(out, errno);
    if (fchmod(out.fd, like->st_mode & 07777) != 0) return Fail(out, errno);
  }
  return ERROR_SUCCESS;
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& file) {
  RemoveStaleNewFiles(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."), NewFilePrefixFor(file));
}

// A write that would lose data is refused: text the file's encoding cannot
// hold, or a line the desktop editor's import would never reach.
namespace {
LONG ErrorOfLoss(WriteLoss loss) {
  return loss == WriteLoss::kInexactText ? ERROR_NO_UNICODE_TRANSLATION : ERROR_NOT_SUPPORTED;
}
}  // namespace

// The file's mode and owner stay: the temporary file takes them before a byte
// is written, and a mode that cannot be given is a failed write, since a file
// left readable by everyone would be worse than no change.
LONG WriteTemporary(const std::filesystem::path& file, const Document& doc, const struct stat* like, bool hash,
                    Temporary& out) {
  if (LONG error = CreateTemporary(file, like, out)) return error;
  // Written as it is made: a file of many megabytes is never held whole.
  FileSizeSignalHeld held;
  FileSink sink(out.fd, hash);
  WriteLoss loss = WriteLoss::kNone;
  if (!Serialize(doc, sink, &loss)) return Fail(out, sink.error);
  if (loss != WriteLoss::kNone) {
    DiscardTemporary(out);
    return ErrorOfLoss(loss);
  }
  if (fstat(out.fd, &out.written) != 0) return Fail(out, errno);
  out.hashed = hash;
  if (hash) out.hash = sink.hash.Value();
  return ERROR_SUCCESS;
}

namespace {

// Reservations grow in steps of this much, so that most calls of a large
// change find their room allocated already.
constexpr off_t kReserveStep = 64 * 1024;

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Allocates the file's first `size` bytes, of which `from` are allocated
// already: by fallocate where the file system can, else by writing zeros
// past them, so that either way a full disk fails here. 0 or errno.
int Allocate(int fd, off_t from, off_t size) {
  FileSizeSignalHeld held;
  for (;;) {
    if (fallocate(fd, 0, 0, size) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  static const char kZeros[64 * 1024] = {};
  for (off_t at = from; at < size;) {
    const ssize_t n = pwrite(fd, kZeros, static_cast<size_t>(std::min<off_t>(size - at, sizeof kZeros)), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    at += n;
  }
  return 0;
}

}  // namespace

LONG ReserveTemporary(const std::filesystem::path& file, const Document& doc, const struct stat* like,
                      uint64_t growth, Temporary& temp) {
  const bool fresh = temp.fd < 0 || !temp.reservedOnly;
  uint64_t needed = temp.needed + growth;
  if (fresh) {
    WriteLoss loss = WriteLoss::kNone;
    needed = SerializedSize(doc, &loss);
    if (loss != WriteLoss::kNone) return ErrorOfLoss(loss);
  }
  if (!fresh && static_cast<off_t>(needed) <= temp.reserved) {
    temp.needed = needed;
    return ERROR_SUCCESS;
  }
  Temporary made;
  if (fresh) {
    if (LONG error = CreateTemporary(file, like, made)) return error;
  }
  Temporary& out = fresh ? made : temp;
  const off_t from = fresh ? 0 : temp.reserved;
  const off_t step = (static_cast<off_t>(needed) + kReserveStep - 1) / kReserveStep * kReserveStep;
  int failed = Allocate(out.fd, from, step);
  if (IsFull(failed)) {
    // No room for the step: the document's exact size, counted, decides.
    needed = SerializedSize(doc);
    failed = static_cast<off_t>(needed) <= from ? 0 : Allocate(out.fd, from, static_cast<off_t>(needed));
    if (failed == 0) out.reserved = std::max(from, static_cast<off_t>(needed));
  } else if (failed == 0) {
    out.reserved = step;
  }
  if (failed != 0) {
    if (fresh) DiscardTemporary(made);
    return ErrorFromErrno(failed);
  }
  out.reservedOnly = true;
  out.needed = needed;
  if (fresh) {
    DiscardTemporary(temp);
    temp = made;
  }
  return ERROR_SUCCESS;
}

LONG FillTemporary(const Document& doc, Temporary& temp) {
  if (lseek(temp.fd, 0, SEEK_SET) != 0) return Fail(temp, errno);
  FileSizeSignalHeld held;
  FileSink sink(temp.fd, false);
  WriteLoss loss = WriteLoss::kNone;
  if (!Serialize(doc, sink, &loss)) return Fail(temp, sink.error);
  if (loss != WriteLoss::kNone) {
    DiscardTemporary(temp);
    return ErrorOfLoss(loss);
  }
  const off_t end = lseek(temp.fd, 0, SEEK_CUR);
  if (end < 0 || ftruncate(temp.fd, end) != 0) return Fail(temp, errno);
  temp.reservedOnly = false;
  return ERROR_SUCCESS;
}

LONG FlushTemporary(Temporary& temp) {
  if (fsync(temp.fd) != 0) return Fail(temp, errno);
  // The time a flush may set on some file systems belongs to the identity.
  if (fstat(temp.fd, &temp.written) != 0) return Fail(temp, errno);
  return ERROR_SUCCESS;
}

// Renamed while its descriptor still holds it, so that no sweep takes it for
// a dead writer's first; its bytes are flushed already.
LONG InstallTemporary(Temporary& temp, const std::filesystem::path& file) {
  if (rename(temp.path.c_str(), file.c_str()) != 0) return Fail(temp, errno);
  temp.path.clear();
  close(temp.fd);
  temp.fd = -1;
  FlushFolder(file);
  return ERROR_SUCCESS;
}

void DiscardTemporary(Temporary& temp) {
  if (temp.fd >= 0) close(temp.fd);
  temp.fd = -1;
  if (!temp.path.empty() && temp.owner == getpid()) unlink(temp.path.c_str());
  temp.path.clear();
}

void FlushFolder(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace host::registry
