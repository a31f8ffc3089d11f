// Storing changes: each call durable by itself, or several calls as one
// change of the file, saved once when the change ends.

#include <fcntl.h>
#include <unistd.h>

#include "registry/host_registry.h"
#include "registry/store_state.h"

namespace host::registry {

namespace {

// The test hooks, and a file without write bits: checked by mode rather than
// by access(), since root may write anything, but a file without write bits is
// read-only as the device's user sees it.
LONG Prepare(State& s, bool& failBeforeRename, struct stat& st, bool& exists) {
  failBeforeRename = false;
  if (s.failMutation > 0 && --s.failMutation == 0) return ERROR_DISK_FULL;
  failBeforeRename = s.failBeforeRename > 0 && --s.failBeforeRename == 0;
  exists = stat(s.file.c_str(), &st) == 0;
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The generation is raised just before the rename, under the lock the caller
// holds, and stays raised even if the rename then fails: another process only
// reloads. A reader sees the old file or the new one, never a mix.
LONG Install(State& s, FileLock& lock, Temporary& temp) {
  uint64_t generation = lock.Generation() + 1;
  if (LONG error = lock.SetGeneration(generation)) {
    DiscardTemporary(temp);
    return error;
  }
  const struct timespec seenAt = Now(s);
  const struct stat written = temp.written;
  const bool hashed = temp.hashed;
  const uint64_t hash = temp.hash;
  if (LONG error = InstallTemporary(temp, s.file)) return error;
  s.identity = IdentityOf(s, written);
  s.settled = Settled(written.st_mtim, seenAt);
  s.hashed = hashed;
  s.hash = hash;
  s.lastRead.reset();
  s.generation = generation;
  return ERROR_SUCCESS;
}

// Inside a change: the space of the whole document allocated beside the file,
// kept as a running total that each call grows by what it adds, so that a
// full disk or a size limit fails the call that met it without the document
// being gone through at every call; the document is written into it once and
// flushed when the change ends.
LONG WritePending(State& s, uint64_t growth) {
  bool failBeforeRename = false, exists = false;
  struct stat st;
  if (LONG error = Prepare(s, failBeforeRename, st, exists)) return error;
  if (failBeforeRename) return ERROR_WRITE_FAULT;
  if (s.pending.fd < 0) {
    if (LONG error = s.changeLock->MarkWriting(true)) return error;
  }
  // The change's file is never hashed (a change right after reads the file
  // again).
  return ReserveTemporary(s.file, s.doc, exists ? &st : nullptr, growth, s.pending);
}

// Clears the writer's mark once no temporary file of this change is left.
void Unmark(State& s, FileLock& lock) {
  if (s.pending.fd < 0) lock.MarkWriting(false);
}

LONG Write(State& s, FileLock& lock, uint64_t growth) {
  return s.changeDepth > 0 ? WritePending(s, growth) : WriteThrough(s, lock);
}

}  // namespace

LONG WriteThrough(State& s, FileLock& lock) {
  bool failBeforeRename = false, exists = false;
  struct stat st;
  if (LONG error = Prepare(s, failBeforeRename, st, exists)) return error;
  if (LONG error = lock.MarkWriting(true)) return error;
  Temporary temp;
  LONG result = WriteTemporary(s.file, s.doc, exists ? &st : nullptr, true, temp);
  if (result == ERROR_SUCCESS) result = FlushTemporary(temp);
  if (result == ERROR_SUCCESS && failBeforeRename) {
    DiscardTemporary(temp);
    result = ERROR_WRITE_FAULT;
  }
  if (result == ERROR_SUCCESS) result = Install(s, lock, temp);
  Unmark(s, lock);
  return result;
}

LONG Store(State& s, FileLock* lock, std::function<void()> undo, const Growth& growth) {
  if (s.recording) return ERROR_SUCCESS;
  if (!growth.exact) {
    undo();
    return ERROR_NO_UNICODE_TRANSLATION;
  }
  if (LONG error = Write(s, *lock, growth.bytes)) {
    undo();
    return error;
  }
  if (s.changeDepth > 0) s.undo.push_back(std::move(undo));
  return ERROR_SUCCESS;
}

// When the file on disk is the one the document was read from or last written
// as (under the lock the caller holds), the value is stored already and
// rewriting the file would change nothing; inside a change whose file is
// written already, that file holds it. The file and its folder are still
// flushed, in case whoever wrote them last did not, and the call fails as a
// write would on a read-only file and under the test hooks. Otherwise the file
// is written as for any change.
LONG StoreUnchanged(State& s, FileLock* held) {
  if (s.recording) return ERROR_SUCCESS;
  FileLock& lock = *held;
  if (s.failMutation > 0 || s.failBeforeRename > 0) return Write(s, lock, 0);
  if (s.pending.fd >= 0) return ERROR_SUCCESS;
  int fd = open(s.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Write(s, lock, 0);
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(s, st) == s.identity &&
              lock.Generation() == s.generation;
  if (!same || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    close(fd);
    return Write(s, lock, 0);
  }
  int flushed = fsync(fd);
  close(fd);
  if (flushed != 0) return Write(s, lock, 0);
  FlushFolder(s.file);
  return ERROR_SUCCESS;
}

void AbandonChange(State& s) {
  const bool pending = s.pending.fd >= 0 && s.pending.owner == getpid();
  DiscardTemporary(s.pending);
  if (pending && s.changeLock != nullptr) s.changeLock->MarkWriting(false);
  s.undo.clear();
  s.changeLock.reset();
  s.changeDepth = 0;
}

void BeginChange() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  ++s.changeDepth;
}

// The one durable save of the change: its file flushed, the generation raised,
// the file renamed into place. Should that fail, every call of the change is
// taken back out of memory, newest first, so memory and file agree again.
LONG EndChange() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.changeDepth == 0 || --s.changeDepth > 0) return ERROR_SUCCESS;
  if (s.changeLock == nullptr) return ERROR_SUCCESS;  // nothing was changed
  LONG result = ERROR_SUCCESS;
  if (s.failChangeEnd > 0 && --s.failChangeEnd == 0) {
    result = ERROR_WRITE_FAULT;
  } else if (s.pending.fd >= 0) {
    if (s.pending.reservedOnly) result = FillTemporary(s.doc, s.pending);
    if (result == ERROR_SUCCESS) result = FlushTemporary(s.pending);
    if (result == ERROR_SUCCESS) result = Install(s, *s.changeLock, s.pending);
  }
  DiscardTemporary(s.pending);
  s.changeLock->MarkWriting(false);
  if (result != ERROR_SUCCESS) {
    for (auto it = s.undo.rbegin(); it != s.undo.rend(); ++it) (*it)();
  }
  s.undo.clear();
  s.changeLock.reset();
  return result;
}

void DiscardChange() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.changeDepth == 0) return;
  for (auto it = s.undo.rbegin(); it != s.undo.rend(); ++it) (*it)();
  AbandonChange(s);
}

void FailChangeEnd(int n) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.failChangeEnd = n;
}

}  // namespace host::registry
