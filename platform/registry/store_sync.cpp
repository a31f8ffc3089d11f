// Keeping the mounted document in step with its file: reloading when another
// process or an editor outside changed it, and the locks a call takes for it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "registry/host_registry.h"
#include "registry/store_state.h"

namespace host::registry {

State& ProcessRegistry() {
  static State state;
  return state;
}

ReadMode StoreReadMode() {
  static const ReadMode mode = [] {
    const char* whole = std::getenv("QUENDAR_READ_WHOLE");
    return whole != nullptr && std::string_view(whole) == "1" ? ReadMode::kWhole : ReadMode::kLazy;
  }();
  return mode;
}

Identity IdentityOf(const State& s, const struct stat& st) {
  if (s.identityBySizeOnly) return Identity{st.st_dev, 0, st.st_size, {}};
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct timespec Now(const State& s) {
  if (s.clockStopped) return s.stoppedAt;
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// A time without a fraction of a second comes from a file system that keeps
// whole seconds (two on FAT); finer ones still step only with the kernel's
// clock tick, a few milliseconds. A tenth of a second covers that.
bool Settled(const struct timespec& modified, const struct timespec& seenAt) {
  const int64_t grain = modified.tv_nsec == 0 ? 2'000'000'000 : 100'000'000;
  const int64_t since = (static_cast<int64_t>(seenAt.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                        (static_cast<int64_t>(seenAt.tv_nsec) - modified.tv_nsec);
  return since >= grain;
}

void Remember(State& s, const struct stat& st, const struct timespec& seenAt, std::shared_ptr<const SourceBytes> bytes) {
  s.identity = IdentityOf(s, st);
  s.settled = Settled(st.st_mtim, seenAt);
  s.hashed = !s.settled;
  s.hash = 0;
  s.lastRead = s.hashed ? std::move(bytes) : nullptr;
}

Root RootOf(const Document& doc, const Key* key) {
  while (key->parent != nullptr) key = key->parent;
  for (size_t r = 0; r < kRootCount; ++r) {
    if (doc.roots[r].get() == key) return static_cast<Root>(r);
  }
  return kRootCount;
}

namespace {

// Points every open handle at the same key in `next`, or marks it deleted.
void RemapHandles(State& s, Document& next) {
  for (auto& [id, key] : s.handles) {
    if (key == nullptr) continue;
    std::vector<std::u16string> names;
    for (const Key* k = key; k->parent != nullptr; k = k->parent) names.emplace_back(k->name);
    Root root = RootOf(s.doc, key);
    Key* found = root == kRootCount ? nullptr : next.roots[root].get();
    for (auto it = names.rbegin(); it != names.rend() && found != nullptr; ++it) found = found->FindChild(*it);
    key = found;
  }
}

}  // namespace

LONG Refresh(State& s, bool strict, const FileLock* lock) {
  uint64_t generation = lock != nullptr ? lock->Generation() : kUnknownGeneration;
  struct stat st;
  if (stat(s.file.c_str(), &st) != 0) return ERROR_SUCCESS;  // gone: the next write makes it again
  bool sameGeneration = lock != nullptr && generation == s.generation;
  bool looksSame = IdentityOf(s, st) == s.identity && (lock == nullptr || sameGeneration);
  if (looksSame && (s.settled || !strict)) return ERROR_SUCCESS;
  const struct timespec seenAt = Now(s);
  // A file that only may have changed within its time's grain is compared
  // first, read a piece at a time, so that the usual outcome (it did not
  // change) costs no second copy of it beside the document.
  if (looksSame && s.hashed) {
    uint64_t hash = 0;
    const bool same = s.lastRead != nullptr ? FileHolds(s.file, st, *s.lastRead)
                                            : HashFile(s.file, st, hash) && hash == s.hash;
    if (same && IdentityOf(s, st) == s.identity) {
      s.settled = Settled(st.st_mtim, seenAt);
      return ERROR_SUCCESS;
    }
  }
  std::shared_ptr<SourceBytes> bytes;
  int errorNumber = 0;
  if (const ReadFailure failure = ReadFile(s.file, bytes, st, errorNumber); failure != ReadFailure::None) {
    if (!strict) return ERROR_SUCCESS;
    return failure == ReadFailure::Io ? ErrorFromErrno(errorNumber, ERROR_REGISTRY_IO_FAILED) : ERROR_REGISTRY_IO_FAILED;
  }
  Document next;
  std::string error;
  auto kept = bytes;
  if (!Parse(std::move(bytes), s.file.string(), next, error, StoreReadMode())) return strict ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
  RemapHandles(s, next);
  s.doc = std::move(next);
  Remember(s, st, seenAt, std::move(kept));
  s.generation = generation;
  return ERROR_SUCCESS;
}

void RefreshForRead(State& s) {
  if (!s.mounted || s.changeLock != nullptr || s.recording || s.readFresh) return;
  FileLock lock(s.file, FileLock::kShared);
  Refresh(s, false, lock.error() == ERROR_SUCCESS ? &lock : nullptr);
  s.readFresh = s.readDepth > 0;
}

void BeginRead() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  ++s.readDepth;
}

void EndRead() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.readDepth > 0 && --s.readDepth == 0) s.readFresh = false;
}

namespace {

// The file's exclusive lock for a call that changes it: the change's when one
// is in progress, else a lock of the call's own (`own`), taken with the
// document brought up to date first. A lock taken inside a change is the
// change's until it ends.
LONG TakeFileLock(State& s, std::unique_ptr<FileLock>& own, FileLock*& lock) {
  if (s.changeLock != nullptr) {
    lock = s.changeLock.get();
    return ERROR_SUCCESS;
  }
  own = std::make_unique<FileLock>(s.file);
  LONG error = own->error();
  if (error == ERROR_SUCCESS) error = Refresh(s, true, own.get());
  if (error != ERROR_SUCCESS) return error;
  // Whoever takes the lock and finds a dead writer's mark cleans up after it,
  // however long ago this process mounted: the mark is cleared by the next
  // write.
  if (own->MayHaveLeftovers()) {
    RemoveStaleTemporaries(s.file);
    own->MarkWriting(false);  // searched: a new lock file is not searched beside again
  }
  if (s.changeDepth > 0) s.changeLock = std::move(own);
  lock = s.changeLock != nullptr ? s.changeLock.get() : own.get();
  return ERROR_SUCCESS;
}

}  // namespace

LockedForChange::LockedForChange(State& s) : guard(s.mutex) {
  if (!s.mounted) return;   // Resolve reports it
  if (s.recording) return;  // memory only: no file to lock
  error = TakeFileLock(s, own, lock);
}

// Inside a change, an open or a read is the change's first look at the file
// as much as a write is: the file is held from it on, so that what it found
// (a key, a value) is still so when the change's writes come. Where the lock
// cannot be had (a read-only folder), the call reads as it would outside a
// change; the change's writes then fail on their own.
LockedForRead::LockedForRead(State& s) : guard(s.mutex) {
  if (s.mounted && !s.recording && s.changeDepth > 0) {
    std::unique_ptr<FileLock> own;
    FileLock* lock = nullptr;
    if (TakeFileLock(s, own, lock) == ERROR_SUCCESS) return;
  }
  RefreshForRead(s);
}

}  // namespace host::registry
