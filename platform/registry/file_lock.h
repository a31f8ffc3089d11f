// The lock beside the registry file ("<file>.lock", LockPathFor): an exclusive lock that one
// change holds across processes, and the generation kept in it. Every change
// raises the generation, so a change made by another process is seen even when
// the registry file looks the same (a reused inode number, a timestamp of
// coarse grain).
#pragma once

#include <cstdint>
#include <filesystem>

#include "wintypes.h"

namespace host::registry {

// "<file>.lock"; for a name too long for its folder to take ".lock" more,
// the name cut and a hash of the whole name, which every process that mounts
// the file makes alike.
std::filesystem::path LockPathFor(const std::filesystem::path& file);

class FileLock {
 public:
  // kExclusive makes the lock file when it is missing; kExclusiveIfThere and
  // kShared only take one that is there, so that a read creates nothing and a
  // registry on read-only media stays readable.
  enum Mode { kExclusive, kExclusiveIfThere, kShared };

  explicit FileLock(const std::filesystem::path& file, Mode mode = kExclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // ERROR_SUCCESS when the lock is held; ERROR_FILE_NOT_FOUND when there is no
  // lock file to take it on.
  LONG error() const { return error_; }

  // The generation as decimal digits; an empty or foreign lock file is 0.
  uint64_t Generation() const;
  LONG SetGeneration(uint64_t value);

  // A writer marks the lock file before it makes a temporary file and clears
  // the mark once none of its is left, so that a mark found by the next holder
  // says a writer died with its temporary file beside the registry's.
  LONG MarkWriting(bool writing);
  // Whether the folder is to be searched for temporary files left behind: a
  // writer's mark, a new lock file that no change has searched beside yet
  //, or every 64th generation, so that one whose mark a crash
  // lost before it reached the disk goes in the end.
  bool MayHaveLeftovers() const;

 private:
  static constexpr int kDigits = 20;  // then a line break, then the writer's mark
  int fd_ = -1;
  LONG error_ = ERROR_SUCCESS;
};

// A generation no lock file holds: the file was read without the lock, so the
// next change reloads it first.
inline constexpr uint64_t kUnknownGeneration = ~uint64_t{0};

}  // namespace host::registry
