// The mounted registry inside the store: the document, what was last seen of
// its file, the open handles and the change in progress. Shared by the store's
// files; everything here is used under State::mutex.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "registry/file_lock.h"
#include "registry/host_registry.h"
#include "registry/reg_document.h"
#include "registry/store_files.h"

namespace host::registry {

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
  // An edit made within the grain of the file's time keeps size and time: until
  // the time is known to be past its grain (settled), a change compares the
  // file's bytes with what was last read, or with this hash of what was last
  // written. The bytes read are the document's own: comparing with them
  // costs no hash of them at the mount, which a command that only reads
  // would take for nothing, nor of the file at the change.
  std::shared_ptr<const SourceBytes> lastRead;  // null when settled, or once this process wrote the file
  uint64_t hash = 0;
  bool hashed = false;  // false: nothing to compare with, so an unsettled file is read again
  bool settled = false;
  // Open handles; a null key is a handle into a key deleted since.
  std::unordered_map<uintptr_t, Key*> handles;
  uintptr_t nextHandle = 0x1000;

  // The change in progress between BeginChange and EndChange: the lock held
  // from its first call to its end, the file holding all of it so far, and how
  // to take each call back out of memory should the whole not be stored.
  int changeDepth = 0;
  std::unique_ptr<FileLock> changeLock;
  Temporary pending;
  std::vector<std::function<void()>> undo;

  // Between BeginRead and EndRead: how deep, and whether a call has brought
  // the document up to date with the file since the outermost BeginRead.
  int readDepth = 0;
  bool readFresh = false;

  // Between StartRecording and TakeRecording: changes stay in memory, and each
  // set and removal is kept here.
  bool recording = false;
  std::vector<RecordedChange> record;

  int failMutation = 0;
  int failBeforeRename = 0;
  int failChangeEnd = 0;
  bool identityBySizeOnly = false;
  bool clockStopped = false;
  struct timespec stoppedAt = {};
};

// The one registry this process has mounted.
State& ProcessRegistry();

Identity IdentityOf(const State& s, const struct stat& st);
// The time a file is seen at: the clock, or where a test stopped it.
struct timespec Now(const State& s);
// Whether a file whose time is `modified`, seen at `seenAt`, would show any
// later change in its time.
bool Settled(const struct timespec& modified, const struct timespec& seenAt);
// What a reading of the file leaves to compare it with later: `bytes` are what was read.
void Remember(State& s, const struct stat& st, const struct timespec& seenAt, std::shared_ptr<const SourceBytes> bytes);

// How the store reads the file: lazily, or with QUENDAR_READ_WHOLE=1 in the
// environment every line at once, which gives the same registry; for a
// benchmark to compare the two.
ReadMode StoreReadMode();

// Loads the file again when another process changed it. `lock` is held by
// the caller; without one (no lock file yet) only the file tells. With
// `strict` (before a change), a file that cannot be loaded fails the call, and
// a file that looks unchanged but is not settled is compared by its bytes;
// otherwise the last good contents stay.
LONG Refresh(State& s, bool strict, const FileLock* lock);
// Before a read: the shared lock, when there is a lock file to take it on;
// nothing inside a change, whose lock this process holds already, nor after
// the first read of a BeginRead.
void RefreshForRead(State& s);

// A guard for one call that changes the document: holds the process lock and
// the file's exclusive lock (or the lock of the change in progress), the
// document reloaded first if another process changed the file. Resolve the
// handle only after this.
struct LockedForChange {
  explicit LockedForChange(State& s);
  std::lock_guard<std::mutex> guard;
  std::unique_ptr<FileLock> own;
  FileLock* lock = nullptr;
  LONG error = ERROR_SUCCESS;
};

// A guard for one call that only reads (an open, a query, an enumeration):
// holds the process lock, with the document up to date for the call. Inside a
// change of several calls it takes the change's lock, as a changing call does.
struct LockedForRead {
  explicit LockedForRead(State& s);
  std::lock_guard<std::mutex> guard;
};

// What one call adds to the file at most, and whether the file's encoding
// holds all of it: a value's line or the sections of keys made.
struct Growth {
  Growth() = default;
  Growth(const Document& doc, const Value& value) { bytes = ValueLineSize(doc, value, &exact); }
  void Add(const Document& doc, const Key& key) {
    bool fits = true;
    bytes += KeySectionSize(doc, key, &fits);
    exact = exact && fits;
  }
  uint64_t bytes = 0;
  bool exact = true;
};

// Stores the change just made to the document: durable when the call returns,
// or, inside a change of several calls, written beside the file and put in
// place when the change ends, the room kept for it grown by `growth`. A
// change the file's encoding cannot hold is refused
// (ERROR_NO_UNICODE_TRANSLATION). On failure `undo` takes it back out of
// memory at once; inside a change it is kept to take it back should the end
// fail. While recording, nothing is written and `lock` is null.
LONG Store(State& s, FileLock* lock, std::function<void()> undo, const Growth& growth);
// A change that leaves the document as it is (a value set to what it holds).
LONG StoreUnchanged(State& s, FileLock* lock);
// Writes the document durably; for a new file at mount.
LONG WriteThrough(State& s, FileLock& lock);

// Drops the change in progress without storing it (at unmount).
void AbandonChange(State& s);

// The root a key of the document is under, kRootCount for none.
Root RootOf(const Document& doc, const Key* key);

}  // namespace host::registry
