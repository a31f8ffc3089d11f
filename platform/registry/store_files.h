// The registry file on disk: read whole, written whole to a temporary file
// beside it and renamed into place, the folder flushed; the errors the device
// reports for each failure; the temporary files an interrupted write leaves.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/file_size_signal.h"
#include "base/new_files.h"
#include "registry/reg_document.h"
#include "wintypes.h"

namespace host::registry {

// The device's error for a host one, `otherwise` for one it has no word for.
// Several host errors share a Win32 one; ErrorText gives it back in words.
LONG ErrorFromErrno(int error, LONG otherwise = ERROR_WRITE_FAULT);
std::string ErrorText(LONG error);

using host::FileSizeSignalHeld;

// A fast 64-bit hash of a file's bytes, to tell two versions apart that the
// file system shows with the same size and time. Not for anything an attacker
// chooses: it only decides whether to read the file again.
class ContentHash {
 public:
  void Add(const char* data, size_t size);
  uint64_t Value() const;

 private:
  void Block(const unsigned char* block);
  uint64_t lanes_[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x27D4EB2F165667C5u};
  unsigned char pending_[32] = {};
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

enum class ReadFailure { None, Missing, NotRegular, TooLarge, Io };

// Reads the whole file and what fstat says of it. Anything but a regular file
// is refused without waiting on it (a FIFO would block a plain open until a
// writer came).
ReadFailure ReadFile(const std::filesystem::path& file, std::shared_ptr<SourceBytes>& bytes, struct stat& st,
                     int& errorNumber);

// Hashes the file as ContentHash would its bytes, with what fstat says of it.
// False when it cannot be read whole as a regular file.
bool HashFile(const std::filesystem::path& file, struct stat& st, uint64_t& hash);
// Whether the file holds `bytes` and nothing else, with what fstat says of it.
// False too when it cannot be read whole as a regular file.
bool FileHolds(const std::filesystem::path& file, struct stat& st, const SourceBytes& bytes);

// A document written to a new file beside the registry file, not yet in place.
struct Temporary {
  std::filesystem::path path;
  int fd = -1;
  struct stat written = {};
  bool hashed = false;
  uint64_t hash = 0;  // of the bytes written, when hashed
  pid_t owner = 0;    // a forked child that drops it leaves its parent's file alone
  // Reserved only: space for a document of `reserved` bytes is allocated, and
  // the document is written into it by FillTemporary. `needed` is what the
  // document takes at most by now.
  bool reservedOnly = false;
  off_t reserved = 0;
  uint64_t needed = 0;
};

// Writes `doc` to a temporary file created new and exclusively under a random
// name, with the mode and owner of `like` when given, hashing its bytes when
// `hash`. Not flushed. On failure nothing is left behind.
LONG WriteTemporary(const std::filesystem::path& file, const Document& doc, const struct stat* like, bool hash,
                    Temporary& out);
// Inside a change of several calls: keeps space allocated for `doc` as
// written, so that a full disk or a size limit fails the call that met it
// while the document is written only once, at the end. The first call makes
// the reservation for the document as it is; each later one grows it by the
// `growth` its call added at most, so that no call goes through the whole
// document, unless the disk has no room for that much: then the document's
// exact size decides. A failure leaves `temp` as it was.
LONG ReserveTemporary(const std::filesystem::path& file, const Document& doc, const struct stat* like,
                      uint64_t growth, Temporary& temp);
// Writes `doc` into a reservation from its start and cuts the file to it.
LONG FillTemporary(const Document& doc, Temporary& temp);
// Flushes the temporary file's bytes to disk; on failure it is removed.
LONG FlushTemporary(Temporary& temp);
// Renames it over `file` and flushes the folder; on failure it is removed.
LONG InstallTemporary(Temporary& temp, const std::filesystem::path& file);
void DiscardTemporary(Temporary& temp);

// Flushes the folder's entries (after a rename). A failure here only weakens
// durability, and the rename cannot be taken back, so it is not reported.
void FlushFolder(const std::filesystem::path& file);

// Removes the files of the form WriteTemporary makes, ".<file>.tmp-" and
// twelve random lower-case letters or digits (the name cut to fit,
// NewFilePrefixFor), that no writer holds (a writer's temporary file
// is in use while its descriptor is open): those a write left that never
// finished.
void RemoveStaleTemporaries(const std::filesystem::path& file);

}  // namespace host::registry
