// Mounting the registry file, unmounting it, and the store's test hooks.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <memory>
#include <mutex>

#include "registry/host_registry.h"
#include "registry/store_state.h"

namespace host::registry {

bool Mount(const std::filesystem::path& file, bool createIfMissing, std::string& error) {
  Unmount();
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  const std::filesystem::path given = std::filesystem::absolute(file);
  // A registry named through a link is the file the link leads to, resolved
  // once here: that file is locked, read and replaced, and the link stays, as
  // an editor saving through a link keeps it.
  std::filesystem::path path = given;
  struct stat named;
  if (lstat(given.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
    std::error_code ec;
    path = std::filesystem::canonical(given, ec);
    if (ec) {
      error = given.string() + ":0: expected an existing registry file (a link to " +
              (ec == std::errc::no_such_file_or_directory ? std::string("nothing") : ec.message()) + ")";
      return false;
    }
  }
  // Read under the lock, so that the generation belongs to what was read. A
  // mount creates nothing beside a file that is there: without a lock file the
  // first change makes one. A folder where no lock can be taken
  // (read-only media) still mounts.
  auto lock = std::make_unique<FileLock>(path, FileLock::kExclusiveIfThere);
  bool locked = lock->error() == ERROR_SUCCESS;
  const struct timespec seenAt = Now(s);
  std::shared_ptr<SourceBytes> bytes;
  struct stat st;
  int errorNumber = 0;
  switch (ReadFile(path, bytes, st, errorNumber)) {
    case ReadFailure::None:
      break;
    case ReadFailure::NotRegular:
      error = given.string() + ":0: expected a regular file (this is a FIFO, a device or a folder)";
      return false;
    case ReadFailure::TooLarge:
      error = given.string() + ":0: expected a registry file of at most 512 MiB";
      return false;
    case ReadFailure::Io:
      error = given.string() + ":0: expected a readable registry file (" + std::strerror(errorNumber) + ")";
      return false;
    case ReadFailure::Missing: {
      if (!createIfMissing) {
        error = given.string() + ":0: expected an existing registry file (there is none)";
        return false;
      }
      s.file = path;
      s.doc = Document::Empty();
      // Let go first: a second lock on the file from this process would wait
      // for the first.
      lock.reset();
      lock = std::make_unique<FileLock>(path);
      locked = lock->error() == ERROR_SUCCESS;
      s.generation = locked ? lock->Generation() : kUnknownGeneration;
      LONG result = locked ? WriteThrough(s, *lock) : lock->error();
      if (result != ERROR_SUCCESS) {
        error = given.string() + ":0: expected a writable folder for a new registry file (" + ErrorText(result) + ")";
        s.doc = Document();
        s.file.clear();
        return false;
      }
      s.mounted = true;
      return true;
    }
  }
  Document doc;
  std::shared_ptr<const SourceBytes> kept = bytes;
  if (!Parse(std::move(bytes), given.string(), doc, error, StoreReadMode())) return false;
  if (!doc.warning.empty()) std::fprintf(stderr, "%s\n", doc.warning.c_str());
  // A lock file made after this read holds generation 0 until a change raises
  // it, so with none there yet the first change need not reload a file whose
  // identity and bytes are still those read here.
  s.generation = locked                                       ? lock->Generation()
                 : lock->error() == ERROR_FILE_NOT_FOUND ? 0
                                                             : kUnknownGeneration;
  // Without a lock file there is nobody's write to clean up after: every
  // write makes one first.
  if (locked && lock->MayHaveLeftovers()) RemoveStaleTemporaries(path);
  s.file = path;
  s.doc = std::move(doc);
  Remember(s, st, seenAt, std::move(kept));
  s.mounted = true;
  return true;
}

std::filesystem::path LockFileOf(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::absolute(file), ec);
  return LockPathFor(ec ? std::filesystem::absolute(file) : resolved);
}

void Unmount() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  AbandonChange(s);
  s.handles.clear();
  s.doc = Document();
  s.identity = Identity();
  s.generation = kUnknownGeneration;
  s.hash = 0;
  s.hashed = false;
  s.lastRead.reset();
  s.settled = false;
  // Ends any reading, as it ends a change: what is mounted next is read afresh.
  s.readDepth = 0;
  s.readFresh = false;
  s.file.clear();
  s.mounted = false;
}

bool IsMounted() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.mounted;
}

void FailMutation(int n) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failMutation = n;
}

void FailBeforeRename(int n) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failBeforeRename = n;
}

void StopClock(const struct timespec* at) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.clockStopped = at != nullptr;
  s.stoppedAt = at != nullptr ? *at : timespec{};
}

void IdentityBySizeOnly(bool on) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.identityBySizeOnly = on;
  s.identity = Identity();  // seen afresh under the new rule at the next look
}

}  // namespace host::registry
