#include "registry/registry_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "registry/host_registry.h"
#include "registry/reg_document.h"
#include "winreg.h"

namespace host::registry {

namespace {

// A generation no lock file holds: the file was read without the lock, so the
// next change reloads it first.
constexpr uint64_t kUnknownGeneration = ~uint64_t{0};

// What tells one version of the file from another besides the generation: an
// editor outside may change the file without raising it.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};

  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

struct State {
  std::mutex mutex;
  bool mounted = false;
  std::filesystem::path file;
  Document doc;
  Identity identity;
  uint64_t generation = kUnknownGeneration;  // of the lock file, when the file was read under it
  // Open handles; a null key is a handle into a key deleted since.
  std::unordered_map<uintptr_t, Key*> handles;
  uintptr_t nextHandle = 0x1000;
  int failMutation = 0;
  int failBeforeRename = 0;
  bool identityBySizeOnly = false;
};

State& S() {
  static State state;
  return state;
}

Identity IdentityOf(const State& s, const struct stat& st) {
  if (s.identityBySizeOnly) return Identity{st.st_dev, 0, st.st_size, {}};
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

LONG ErrorFromErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// The exclusive lock that one change holds across processes, and the
// generation kept in the lock file: every change raises it, so a change made
// by another process is seen even when the registry file looks the same
// (a reused inode number, a timestamp of coarse grain). Each change opens the
// lock file afresh: a descriptor shared with a forked child would share its
// lock too. A link or anything but a regular file in its place is refused.
// Reads take the lock shared, and only when the lock file is there already, so
// that a registry on read-only media stays readable.
class FileLock {
 public:
  enum Mode { kExclusive, kExclusiveIfThere, kShared };

  explicit FileLock(const std::filesystem::path& file, Mode mode = kExclusive) {
    std::string path = file.string() + ".lock";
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
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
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
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  LONG error() const { return error_; }

  // The generation as decimal digits; an empty or foreign lock file is 0.
  uint64_t Generation() const {
    char text[kDigits + 1] = {};
    ssize_t n = pread(fd_, text, kDigits, 0);
    uint64_t value = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return value;
  }

  // Written in place at a fixed width, so the file never needs truncating.
  LONG SetGeneration(uint64_t value) {
    char text[kDigits + 1];
    for (int i = kDigits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
    text[kDigits] = '\n';
    ssize_t n = pwrite(fd_, text, sizeof text, 0);
    if (n == static_cast<ssize_t>(sizeof text)) return ERROR_SUCCESS;
    return ErrorFromErrno(n < 0 ? errno : ENOSPC);
  }

 private:
  static constexpr int kDigits = 20;
  int fd_ = -1;
  LONG error_ = ERROR_SUCCESS;
};

enum class ReadFailure { None, Missing, NotRegular, TooLarge, Io };

// Reads the whole file. Anything but a regular file is refused without
// waiting on it (a FIFO would block a plain open until a writer came).
ReadFailure ReadFile(const State& s, const std::filesystem::path& file, std::shared_ptr<SourceBytes>& bytes,
                     Identity& identity, int& errorNumber) {
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    return errno == ENOENT ? ReadFailure::Missing : ReadFailure::Io;
  }
  struct stat st;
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
  identity = IdentityOf(s, st);
  return ReadFailure::None;
}

// "<file>.tmp-" and twelve random letters or digits: a name nobody can have
// planted a link under in advance.
std::filesystem::path TemporaryName(const std::filesystem::path& file) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[12];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's source the name is still unique enough; the
    // exclusive create below is what keeps it safe.
    uint64_t seed = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(time(nullptr)) ^
                    reinterpret_cast<uintptr_t>(&file);
    for (unsigned char& r : random) r = static_cast<unsigned char>((seed = seed * 6364136223846793005u + 1) >> 56);
  }
  std::string name = ".tmp-";
  for (unsigned char r : random) name += kAlphabet[r % 36];
  std::filesystem::path temp = file;
  temp += name;
  return temp;
}

bool IsTemporaryOf(const std::filesystem::path& file, const std::filesystem::path& candidate) {
  std::string prefix = file.filename().string() + ".tmp-";
  return candidate.filename().string().compare(0, prefix.size(), prefix) == 0;
}

// Writing past a file-size limit raises SIGXFSZ, whose default ends the
// process. It is blocked in this thread for the write, so the write fails with
// EFBIG instead, and a signal left pending by it is taken before unblocking.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~FileSizeSignalHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    struct timespec now = {0, 0};
    if (!sigismember(&old_, SIGXFSZ)) {
      while (sigtimedwait(&set, nullptr, &now) == SIGXFSZ) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t old_;
};

// Hands the serialized bytes straight to a file; `error` is the errno of a
// failed write.
struct FileSink final : SerializeSink {
  explicit FileSink(int fd) : fd(fd) {}
  bool Write(const char* data, size_t size) override {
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
  int error = 0;
};

// The file's mode and owner stay; the bytes are replaced by rename, so a reader
// sees the old file or the new one, never a mix. The generation is raised just
// before the rename, under the lock the caller holds.
LONG WriteThrough(State& s, FileLock& lock) {
  if (s.failMutation > 0 && --s.failMutation == 0) return ERROR_DISK_FULL;
  bool failBeforeRename = s.failBeforeRename > 0 && --s.failBeforeRename == 0;

  struct stat st;
  bool exists = stat(s.file.c_str(), &st) == 0;
  // Checked by mode rather than by access(): root may write anything, but a file
  // without write bits is read-only as the device's user sees it.
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ERROR_ACCESS_DENIED;

  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temp = TemporaryName(s.file);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return ErrorFromErrno(errno);
  }
  if (fd < 0) return ERROR_WRITE_FAULT;
  auto fail = [&](int error) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return ErrorFromErrno(error);
  };
  if (exists) fchmod(fd, st.st_mode & 07777);
  {
    // Written as it is made: a file of many megabytes is never held whole.
    FileSizeSignalHeld held;
    FileSink sink(fd);
    bool exact = true;
    if (!Serialize(s.doc, sink, &exact)) return fail(sink.error);
    if (!exact) {
      close(fd);
      unlink(temp.c_str());
      return ERROR_NO_UNICODE_TRANSLATION;
    }
  }
  struct stat written;
  if (fsync(fd) != 0) return fail(errno);
  if (fstat(fd, &written) != 0) return fail(errno);
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (failBeforeRename) {
    unlink(temp.c_str());
    return ERROR_WRITE_FAULT;
  }
  // Raised even if the rename then fails: another process only reloads.
  uint64_t generation = lock.Generation() + 1;
  {
    FileSizeSignalHeld held;
    if (LONG error = lock.SetGeneration(generation)) {
      unlink(temp.c_str());
      return error;
    }
  }
  if (rename(temp.c_str(), s.file.c_str()) != 0) return fail(errno);
  // The rename is done and cannot be taken back; a failing folder flush only
  // weakens durability, so it is not reported.
  std::filesystem::path folder = s.file.parent_path();
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  s.identity = IdentityOf(s, written);
  s.generation = generation;
  return ERROR_SUCCESS;
}

// A change that leaves the document as it is (a value set to the type and
// bytes it holds): when the file on disk is the one the document was read
// from or last written as, under the lock the caller holds, the value is
// stored already and rewriting the file would change nothing. The file and its
// folder are still flushed, in case whoever wrote them last did not, and the
// call fails as a write would on a read-only file and under the test hooks.
// Otherwise the file is written as for any change.
LONG WriteUnchanged(State& s, FileLock& lock) {
  if (s.failMutation > 0 || s.failBeforeRename > 0) return WriteThrough(s, lock);
  int fd = open(s.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return WriteThrough(s, lock);
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(s, st) == s.identity &&
              lock.Generation() == s.generation;
  if (!same || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    close(fd);
    return WriteThrough(s, lock);
  }
  int flushed = fsync(fd);
  close(fd);
  if (flushed != 0) return WriteThrough(s, lock);
  std::filesystem::path folder = s.file.parent_path();
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ERROR_SUCCESS;
}

// Temporary files of writes that never finished: every write holds the lock,
// so one found while holding it is stale. Only regular files are removed.
void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path folder = file.parent_path();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryOf(file, it->path())) continue;
    struct stat st;
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(it->path().c_str());
  }
}

Root RootOf(const Document& doc, const Key* key) {
  while (key->parent != nullptr) key = key->parent;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (doc.roots[r].get() == key) return static_cast<Root>(r);
  }
  return kRootCount;
}

// Points every open handle at the same key in `next`, or marks it deleted.
void RemapHandles(State& s, Document& next) {
  for (auto& [id, key] : s.handles) {
    if (key == nullptr) continue;
    detail::KeyPath names;
    for (const Key* k = key; k->parent != nullptr; k = k->parent) names.emplace_back(k->name);
    Root root = RootOf(s.doc, key);
    Key* found = root == kRootCount ? nullptr : next.roots[root].get();
    for (auto it = names.rbegin(); it != names.rend() && found != nullptr; ++it) found = found->FindChild(*it);
    key = found;
  }
}

// Loads the file again when another process changed it: when the lock
// file's generation or the file's identity differs from what was last read.
// `lock` is held by the caller; without one (no lock file yet) only the
// identity tells. With `strict`, a file that cannot be loaded fails the call;
// otherwise the last good contents stay.
LONG Refresh(State& s, bool strict, const FileLock* lock) {
  uint64_t generation = lock != nullptr ? lock->Generation() : kUnknownGeneration;
  struct stat st;
  if (stat(s.file.c_str(), &st) != 0) return ERROR_SUCCESS;  // gone: the next write makes it again
  bool sameGeneration = lock != nullptr && generation == s.generation;
  if (IdentityOf(s, st) == s.identity && (lock == nullptr || sameGeneration)) return ERROR_SUCCESS;
  std::shared_ptr<SourceBytes> bytes;
  Identity identity;
  int errorNumber = 0;
  Document next;
  std::string error;
  if (ReadFile(s, s.file, bytes, identity, errorNumber) != ReadFailure::None) {
    return strict ? ERROR_REGISTRY_IO_FAILED : ERROR_SUCCESS;
  }
  if (!Parse(std::move(bytes), s.file.string(), next, error)) return strict ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
  RemapHandles(s, next);
  s.doc = std::move(next);
  s.identity = identity;
  s.generation = generation;
  return ERROR_SUCCESS;
}

// Before a read: the shared lock, when there is a lock file to take it on.
void RefreshForRead(State& s) {
  if (!s.mounted) return;
  FileLock lock(s.file, FileLock::kShared);
  Refresh(s, false, lock.error() == ERROR_SUCCESS ? &lock : nullptr);
}

bool IsPredefined(HKEY key) {
  auto value = reinterpret_cast<uintptr_t>(key);
  return value >= 0x80000000u && value < 0x80000000u + kDeviceRootCount;
}

// The key behind a handle, after any reload.
LONG Resolve(State& s, HKEY handle, Key*& key) {
  if (!s.mounted) return IsPredefined(handle) ? ERROR_REGISTRY_IO_FAILED : ERROR_INVALID_HANDLE;
  if (IsPredefined(handle)) {
    key = s.doc.roots[reinterpret_cast<uintptr_t>(handle) - 0x80000000u].get();
    return ERROR_SUCCESS;
  }
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second == nullptr) return ERROR_KEY_DELETED;
  key = it->second;
  return ERROR_SUCCESS;
}

HKEY NewHandle(State& s, Key* key) {
  uintptr_t id = s.nextHandle;
  s.nextHandle += 4;
  s.handles.emplace(id, key);
  return reinterpret_cast<HKEY>(id);
}

size_t Depth(const Key* key) {
  size_t depth = 0;
  for (; key->parent != nullptr; key = key->parent) ++depth;
  return depth;
}

Key* Walk(Key* key, const detail::KeyPath& path, size_t& found) {
  for (found = 0; found < path.size(); ++found) {
    Key* child = key->FindChild(path[found]);
    if (child == nullptr) break;
    key = child;
  }
  return key;
}

bool Within(const Key* key, const Key* ancestor) {
  for (; key != nullptr; key = key->parent) {
    if (key == ancestor) return true;
  }
  return false;
}

// Takes the process lock and then the file lock, reloading first if another
// process changed the file; Resolve the handle only after this.
struct Mutation {
  explicit Mutation(State& s) : guard(s.mutex) {
    if (!s.mounted) return;  // Resolve reports it
    lock.emplace(s.file);
    error = lock->error();
    if (error == ERROR_SUCCESS) error = Refresh(s, true, &*lock);
  }
  std::lock_guard<std::mutex> guard;
  std::optional<FileLock> lock;
  LONG error = ERROR_SUCCESS;
};

}  // namespace

bool Mount(const std::filesystem::path& file, bool createIfMissing, std::string& error) {
  Unmount();
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  std::filesystem::path path = std::filesystem::absolute(file);
  // Read under the lock, so that the generation belongs to what was read. A
  // failed mount leaves the folder as it was, so the lock file is made only
  // once the registry is known good; without one the first change reloads. A
  // folder where no lock can be taken (read-only media) still mounts.
  auto lock = std::make_unique<FileLock>(path, FileLock::kExclusiveIfThere);
  bool locked = lock->error() == ERROR_SUCCESS;
  std::shared_ptr<SourceBytes> bytes;
  Identity identity;
  int errorNumber = 0;
  switch (ReadFile(s, path, bytes, identity, errorNumber)) {
    case ReadFailure::None:
      break;
    case ReadFailure::NotRegular:
      error = path.string() + ":0: expected a regular file (this is a FIFO, a device or a folder)";
      return false;
    case ReadFailure::TooLarge:
      error = path.string() + ":0: expected a registry file of at most 512 MiB";
      return false;
    case ReadFailure::Io:
      error = path.string() + ":0: expected a readable registry file (" + std::strerror(errorNumber) + ")";
      return false;
    case ReadFailure::Missing: {
      if (!createIfMissing) {
        error = path.string() + ":0: expected an existing registry file (there is none)";
        return false;
      }
      s.file = path;
      s.doc = Document::Empty();
      lock = std::make_unique<FileLock>(path);
      locked = lock->error() == ERROR_SUCCESS;
      s.generation = locked ? lock->Generation() : kUnknownGeneration;
      LONG result = locked ? WriteThrough(s, *lock) : lock->error();
      if (result != ERROR_SUCCESS) {
        error = path.string() + ":0: expected a writable folder for a new registry file (error " +
                std::to_string(result) + ")";
        s.doc = Document();
        s.file.clear();
        return false;
      }
      s.mounted = true;
      return true;
    }
  }
  Document doc;
  if (!Parse(std::move(bytes), path.string(), doc, error)) return false;
  s.generation = locked ? lock->Generation() : kUnknownGeneration;
  if (!locked) lock = std::make_unique<FileLock>(path);
  if (lock->error() == ERROR_SUCCESS) RemoveStaleTemporaries(path);
  s.file = path;
  s.doc = std::move(doc);
  s.identity = identity;
  s.mounted = true;
  return true;
}

void Unmount() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.handles.clear();
  s.doc = Document();
  s.identity = Identity();
  s.generation = kUnknownGeneration;
  s.file.clear();
  s.mounted = false;
}

bool IsMounted() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.mounted;
}

void FailMutation(int n) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failMutation = n;
}

void FailBeforeRename(int n) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failBeforeRename = n;
}

void IdentityBySizeOnly(bool on) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.identityBySizeOnly = on;
  s.identity = Identity();  // seen afresh under the new rule at the next look
}

namespace detail {

std::vector<HKEY>& FlushLog() {
  static std::vector<HKEY>* log = new std::vector<HKEY>;
  return *log;
}

LONG OpenKey(HKEY parent, const KeyPath& path, HKEY* result) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  RefreshForRead(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  size_t found = 0;
  key = Walk(key, path, found);
  if (found < path.size()) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(s, key);
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY parent, const KeyPath& path, HKEY* result, DWORD* disposition) {
  State& s = S();
  {
    // Opening what exists already changes nothing and needs no file lock.
    std::lock_guard<std::mutex> guard(s.mutex);
    RefreshForRead(s);
    Key* key = nullptr;
    if (LONG error = Resolve(s, parent, key)) return error;
    if (Depth(key) + path.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
    size_t found = 0;
    key = Walk(key, path, found);
    if (found == path.size()) {
      *result = NewHandle(s, key);
      if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
      return ERROR_SUCCESS;
    }
  }
  Mutation m(s);
  if (m.error != ERROR_SUCCESS) return m.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  size_t found = 0;
  key = Walk(key, path, found);
  if (found == path.size()) {  // another process made it meanwhile
    *result = NewHandle(s, key);
    if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  Key* top = key;
  for (size_t i = found; i < path.size(); ++i) {
    key = key->AddChild(path[i]);
    key->explicitSection = true;
  }
  if (LONG error = WriteThrough(s, *m.lock)) {
    top->RemoveChild(top->children.size() - 1);
    return error;
  }
  *result = NewHandle(s, key);
  if (disposition != nullptr) *disposition = REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

LONG QueryValue(HKEY handle, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  RefreshForRead(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  const Value* value = key->FindValue(name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  auto needed = static_cast<DWORD>(value->data.size());
  if (data != nullptr && *size < needed) {
    if (type != nullptr) *type = value->type;
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed != 0) std::memcpy(data, value->data.data(), needed);
  if (type != nullptr) *type = value->type;
  if (size != nullptr) *size = needed;
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY handle, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  State& s = S();
  Mutation m(s);
  if (m.error != ERROR_SUCCESS) return m.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  Bytes bytes(data, data + size, key->values.get_allocator());
  size_t at = key->ValueIndex(name);
  if (at == key->values.size()) {
    Value& added = key->AddValue(name);
    added.type = type;
    added.data = std::move(bytes);
    if (LONG error = WriteThrough(s, *m.lock)) {
      key->RemoveValue(at);
      return error;
    }
    return ERROR_SUCCESS;
  }
  // The name keeps the spelling it was created with, and its place.
  Value& value = key->values[at];
  if (value.type == type && value.data == bytes) return WriteUnchanged(s, *m.lock);
  uint32_t oldType = value.type;
  Span oldText = value.text;
  value.data.swap(bytes);
  value.type = type;
  value.text = Span();
  if (LONG error = WriteThrough(s, *m.lock)) {
    value.data.swap(bytes);
    value.type = oldType;
    value.text = oldText;
    return error;
  }
  return ERROR_SUCCESS;
}

LONG DeleteKey(HKEY parent, const KeyPath& path) {
  State& s = S();
  Mutation m(s);
  if (m.error != ERROR_SUCCESS) return m.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  size_t found = 0;
  key = Walk(key, path, found);
  if (found < path.size()) return ERROR_FILE_NOT_FOUND;
  if (key->parent == nullptr) return ERROR_ACCESS_DENIED;
  Key* above = key->parent;
  size_t at = above->ChildIndex(key);
  KeyPtr removed = above->RemoveChild(at);
  if (LONG error = WriteThrough(s, *m.lock)) {
    above->InsertChild(at, std::move(removed));
    return error;
  }
  for (auto& [id, open] : s.handles) {
    if (open != nullptr && Within(open, removed.get())) open = nullptr;
  }
  return ERROR_SUCCESS;
}

LONG DeleteValue(HKEY handle, std::u16string_view name) {
  State& s = S();
  Mutation m(s);
  if (m.error != ERROR_SUCCESS) return m.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  size_t at = key->ValueIndex(name);
  if (at == key->values.size()) return ERROR_FILE_NOT_FOUND;
  Value removed = key->RemoveValue(at);
  if (LONG error = WriteThrough(s, *m.lock)) {
    key->InsertValue(at, std::move(removed));
    return error;
  }
  return ERROR_SUCCESS;
}

namespace {

// Copies a name with its terminating zero when it fits (*chars is the buffer
// size in characters); the length without the zero goes back in *chars.
LONG CopyName(std::u16string_view from, WCHAR* name, DWORD* chars) {
  if (*chars <= from.size()) return ERROR_MORE_DATA;
  std::memcpy(name, from.data(), from.size() * sizeof(WCHAR));
  name[from.size()] = 0;
  *chars = static_cast<DWORD>(from.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG EnumKey(HKEY handle, DWORD index, WCHAR* name, DWORD* nameChars) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  RefreshForRead(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  if (index >= key->children.size()) return ERROR_NO_MORE_ITEMS;
  return CopyName(key->children[index]->name, name, nameChars);
}

LONG EnumValue(HKEY handle, DWORD index, WCHAR* name, DWORD* nameChars, DWORD* type, BYTE* data, DWORD* size) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  RefreshForRead(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = key->values[index];
  auto needed = static_cast<DWORD>(value.data.size());
  if (*nameChars <= value.name.size() || (data != nullptr && *size < needed)) {
    if (data != nullptr && *size < needed) *size = needed;
    return ERROR_MORE_DATA;
  }
  CopyName(value.name, name, nameChars);
  if (data != nullptr && needed != 0) std::memcpy(data, value.data.data(), needed);
  if (type != nullptr) *type = value.type;
  if (size != nullptr) *size = needed;
  return ERROR_SUCCESS;
}

LONG CloseKey(HKEY handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (IsPredefined(handle)) return ERROR_SUCCESS;
  return s.handles.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG FlushKey(HKEY handle) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  LONG result = Resolve(s, handle, key);
  // Every change is on disk already; the barrier only leaves a trace for tests.
  if (result == ERROR_SUCCESS) FlushLog().push_back(handle);
  return result;
}

}  // namespace detail

}  // namespace host::registry

namespace host::registry {

std::vector<HKEY> FlushedKeys() {
  std::lock_guard<std::mutex> guard(S().mutex);
  return detail::FlushLog();
}

void ClearFlushedKeys() {
  std::lock_guard<std::mutex> guard(S().mutex);
  detail::FlushLog().clear();
}

}  // namespace host::registry
