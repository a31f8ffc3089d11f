// The host side of the device registry: which file holds it, and hooks for
// tests. The device's own functions (RegOpenKeyExW ...) are in winreg.h.
//
// How the file is kept:
// - Every successful change is on disk when its call returns: the whole file is
//   written to a temporary file beside it, flushed, renamed over the old one, and
//   the folder is flushed. A failed write leaves memory and file as they were.
// - A file without any write permission bit is read-only (for root too): changes
//   fail with ERROR_ACCESS_DENIED.
// - Several processes may mount one file. Each change holds an exclusive lock on
//   "<file>.lock" and raises the generation number kept in it; a change first
//   reloads the file when that number or the file's identity (inode, size,
//   modification time) differs from what it last read, so an edit made outside
//   is seen too. Reads take the lock shared and pick up changes the same way; a
//   file that another process left malformed is not loaded: reads keep the
//   last good contents and changes fail with ERROR_REGISTRY_CORRUPT.
// - On a file system whose times are coarse (whole seconds), an edit made
//   outside within the same grain as the last read or write keeps size and
//   time: until the file's time is past its grain, a change compares the
//   file's bytes with a hash of what it last read or wrote before trusting it.
// - Files beside the registry file are never followed through a link: the
//   temporary file is created new and exclusively under a random name
//   (".<file>.tmp-" and twelve lower-case letters or digits, base/new_files.h),
//   the lock file is used only when it is a regular file, and written to only
//   when it has one link. Both names are cut to fit where the file's own name
//   is near the longest its folder takes. Temporary files of exactly that form
//   that no writer holds any longer are removed under the exclusive lock by
//   whoever takes it and finds a writer's mark left in the lock file (or a
//   64th generation): at a mount or at any change. A mount creates nothing
//   beside the file.
// - A name or value that the file's encoding cannot hold exactly (a REGEDIT4
//   file is in Windows-1252) is refused with ERROR_NO_UNICODE_TRANSLATION, and
//   a change the desktop editor's import would never reach (a line after one
//   where it stops reading the file) with ERROR_NOT_SUPPORTED.
// - Past a file-size limit a change fails with ERROR_DISK_FULL; the process
//   is not ended by SIGXFSZ.
#pragma once

#include <wintypes.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::registry {

// Makes `file` the device registry (process-wide). A missing file is created
// (empty, "Windows Registry Editor Version 5.00", UTF-16LE + BOM, CRLF) only when
// createIfMissing. On failure (also when `file` is not a regular file) returns
// false, sets `error` to one line naming the file, the line and what was
// expected, and leaves the file untouched. A `file` that is a symbolic link
// is resolved here, once: the file it leads to is read, locked and replaced
// from then on, and the link stays; a link to nothing is refused. A file the
// desktop editor reads otherwise (or would not import) mounts with one line
// about it on stderr.
bool Mount(const std::filesystem::path& file, bool createIfMissing, std::string& error);
void Unmount();  // closes every open handle
// The lock file that a mount of `file` takes: "<file>.lock" beside the file a
// link leads to, its name cut and hashed where it would be too long.
std::filesystem::path LockFileOf(const std::filesystem::path& file);
bool IsMounted();

// One change of the file made of several calls (one command's label, target
// and what goes with them): from BeginChange to the matching EndChange, the
// first call of any kind (an open or a read too) takes the file's exclusive
// lock and holds it to the end, so that another process sees all of the calls
// or none, two such changes never interleave, and a key the change opened is
// not deleted under it before its writes. Each call still fails as it would
// alone, leaving memory and file as they were: room for the whole document is
// kept allocated beside the file and grown by each call, so a full disk fails
// the call that met it, and what succeeded is written once, in one durable
// save, when EndChange returns. Should that save fail, EndChange returns its
// error and every call of the change is taken back from memory. Changes nest;
// only the outermost EndChange saves. Reads inside a change see its calls.
// Process-wide, like the registry.
void BeginChange();
LONG EndChange();
// Ends the change in progress, however deeply nested, without storing it:
// every call of it is taken back from memory and the file stays as it was.
void DiscardChange();

// One reading of several values (the home screen and both softkeys): from
// BeginRead to the matching EndRead, every call sees the file as the first
// of them found it, so that a change another process stores in between shows
// all of itself or none; a change stored meanwhile is seen after EndRead.
// Writes inside still take the file as it is then. Nests; process-wide;
// Unmount ends it.
void BeginRead();
void EndRead();

// Test hook: the n-th EndChange from now that has something to save fails as
// the rename would (ERROR_WRITE_FAULT); 0 disarms.
void FailChangeEnd(int n);

// One change as the device's calls would make it: a value set (its type and
// bytes), a value removed or a key removed with everything below it. `key` is
// the path below `root` (HKEY_LOCAL_MACHINE ...), one name an element.
struct RecordedChange {
  enum Kind { kSetValue, kDeleteValue, kDeleteKey };
  Kind kind;
  HKEY root;
  std::vector<std::u16string> key;
  std::u16string name;  // the value's; empty: the key's default value
  DWORD type;
  std::vector<uint8_t> data;
};

// Recording: from StartRecording on, the device's calls change the mounted
// registry in memory only (reads see the changes) and each set and removal is
// recorded, a removal even where the key or value is missing here. Nothing is
// written to the file and no lock is taken. TakeRecording ends it, hands back the record in order
// and puts memory back as the file has it.
void StartRecording();
std::vector<RecordedChange> TakeRecording();

// Test hook: the n-th mutation from now (1 = the next) fails as a full disk would
// (ERROR_DISK_FULL), leaving memory and file unchanged; 0 disarms.
void FailMutation(int n);

// Test hook: the n-th mutation from now writes and flushes its temporary file and
// then fails before the rename (ERROR_WRITE_FAULT), as an I/O error there would;
// the temporary file is removed. 0 disarms.
void FailBeforeRename(int n);

// Test hook: the registry file's identity is taken from its size alone, as a
// file system that reuses inode numbers and keeps coarse timestamps would let
// two versions of one size look the same. false restores the full identity.
void IdentityBySizeOnly(bool on);

// Test hook: the time the store sees each file at stands still at `at`, so
// that a file whose time is later is never past its grain and an edit in place
// that keeps size and time is always told by the file's bytes. Null lets the
// clock run.
void StopClock(const struct timespec* at);

// Test hook: `before` runs at the start of every value query and every value
// set, with the value's name and outside every lock of this process, so that a
// test can have another process change the file at an exact point between two
// calls; empty removes it.
enum class ValueCall { kQuery, kSet };
void BeforeValueCall(std::function<void(ValueCall call, std::u16string_view name)> before);

// Test hook: how many key handles RegOpenKeyExW and RegCreateKeyExW have given
// out that RegCloseKey has not closed yet, over the whole process. An Unmount
// drops handles without a RegCloseKey, so they stay counted: compare the count
// before and after what is tested.
size_t OpenKeyCount();

// The handles RegFlushKey succeeded on, in order, for tests to see which roots
// a program flushed.
std::vector<HKEY> FlushedKeys();
void ClearFlushedKeys();

}  // namespace host::registry
